#pragma once
// tovaro-get keeps what only some runs need in modules, loaded on demand:
// the page form (task manager, profile list, QtCore) and the conversion (the media stack).

#include <string>

// Loads the module from the library folder the install gives it (../<libdir>/tovaro from the
// program, in the build folder too) and returns the address of its entry symbol; null with why on
// failure. A loaded module stays loaded for the rest of the run.
void* LoadModuleEntry(const char* module, const char* symbol, std::string& error);
