#pragma once

#include "tovaro-get/options.h"

// tovaro-get --list-formats URL: resolves the page as a download would (the site table, then
// the resolver the options choose) and prints its formats as a table on standard output, one
// row per format with its id for --format; formats that can never be fetched say why. Returns
// EXIT_ALL_DONE when the page has formats, EXIT_SOME_FAILED (with the reason on standard
// error) otherwise, EXIT_USAGE for a bad --proxy.
int RunListFormats(const Options& options);
