#pragma once

#include "tovaro-get/options.h"

// tovaro-get's page mode, for now straight on the engine's five functions: each page address
// is one task (key: MD5 of the address, as the task manager names it), run one after another.
// Engine data and downloads go to the data folder. With bEvents every engine event is one line
// on standard output, KEY<TAB>CODE<TAB>VALUE<TAB>TEXT (VALUE as %.17g, 0 without payload);
// otherwise the title and a progress line go to standard error. SIGINT and SIGTERM stop the
// running task cleanly and keep its resume state. Returns EXIT_ALL_DONE when every task ended
// with code 4 (9 with bInfoOnly), EXIT_SOME_FAILED otherwise, EXIT_USAGE for a bad --proxy or
// an option that needs the task manager (--save-to, --history, --max, --profile).
int RunPageMode(const Options& options);
