#pragma once
// The page form of tovaro-get (page addresses through the task manager, and the profile list)
// lives in the module tovaro-get-page.so with QtCore and what it brings (ICU, GLib): a --file
// download never loads them. main decides which form runs (RunForm); nothing else loads the
// module.
//
// The module holds no engine of its own: the program exports the engine's five functions
// (engine.dynlist) and the module's task manager binds to them when it is loaded, so one
// engine serves the process. What else of the program the module uses comes through PageHost.

#include <string>

#include "tovaro-get/failure.h"
#include "tovaro-get/options.h"

// The program's services lent to the module.
struct PageHost {
    std::string (*describeFailure)(const FailureFacts& facts);  // DescribeFailure
};

// The module's entry points; options.strDataDir is always filled in.
struct PageModuleApi {
    int (*runPageMode)(const Options& options, const PageHost& host);
    int (*runListProfiles)(const Options& options);
};

// The name of the one exported symbol: a function returning a const PageModuleApi*.
constexpr const char kPageModuleSymbol[] = "TovaroGetPageModule";
constexpr const char kPageModule[] = "tovaro-get-page.so";
