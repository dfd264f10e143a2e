#pragma once

#include "tovaro-get/options.h"
#include "tovaro-get/pagemodule.h"

// tovaro-get URL...: runs page addresses through the task manager CDown as the app does: task
// keys, at most --max downloads at once (the rest queued), the history file (its folder made
// when missing; loaded when it exists, saved as CDown saves it and once more at the end, a
// failed save being an error), and with --save-to the title-named copy of the original format
// in that folder (a free name when another file has it); without it downloads stay in the data
// folder. Reports reach the main thread's event loop through CEventBridge, as in the app.
// With --events every engine event relayed by CDown is one line on standard output,
// KEY<TAB>CODE<TAB>VALUE<TAB>TEXT (VALUE as %.17g, 0 without payload; tabs and line breaks of
// TEXT become blanks, other control characters "?"); otherwise the title, a progress line
// (ending at 100 % on success) and the outcome, a failure in words, go to standard error. SIGINT
// and SIGTERM stop every task, keeping the resume state, and save the history. With --profile NAME
// (a profile of --list-profiles) each finished download is converted as the app hands it over
// (CDown::getConvertInfo, then CConvert::ConvertVideo through the module of converterapi.h; at most
// four at once, the rest waiting) into the --save-to folder (else the data folder), with the
// conversion's progress and outcome, or the engine's error text, on standard error. Returns
// EXIT_ALL_DONE when every task ended with code 4 (9 with --info-only) and, with
// --profile, its conversion succeeded (or had nothing to do); EXIT_SOME_FAILED otherwise;
// EXIT_USAGE for a bad --proxy or an unknown --profile.
// A failure is told in words by host.describeFailure. Runs inside tovaro-get-page.so.
int RunPageMode(const Options& options, const PageHost& host);
