#pragma once
// tovaro-get keeps what only some runs need in modules beside the program, loaded on demand:
// the page form (task manager, profile list, QtCore) and the conversion (the media stack).

#include <string>

// Loads the module from beside the program, else from the installed library folder, and
// returns the address of its entry symbol; null with why on failure. A loaded module stays
// loaded for the rest of the run.
void* LoadModuleEntry(const char* module, const char* symbol, std::string& error);
