#pragma once

#include "tovaro-get/options.h"

// tovaro-get --list-profiles: prints the output profiles built into libformats, one a line:
// NAME<TAB>EXTENSION<TAB>TITLE, NAME being what --profile takes. Returns EXIT_ALL_DONE, or
// EXIT_SOME_FAILED when the profile list cannot be read.
int RunListProfiles(const Options& options);
