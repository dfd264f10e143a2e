// tovaro-get-page.so: the page form of tovaro-get, loaded on demand (see pagemodule.h).

#include "tovaro-get/pagemodule.h"
#include "tovaro-get/pagemode.h"
#include "tovaro-get/profilemode.h"

namespace {

const PageModuleApi kApi = {&RunPageMode, &RunListProfiles};

}  // namespace

extern "C" __attribute__((visibility("default"))) const PageModuleApi* TovaroGetPageModule()
{
    return &kApi;
}
