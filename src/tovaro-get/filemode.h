#pragma once

#include <string>

#include "tovaro-get/options.h"

// tovaro-get --file URL OUTPUT: downloads one plain file with the segmented downloader and the
// resume database in the data folder. Run again after an interruption (Ctrl-C, kill -9) it
// continues from the stored block positions and ends with the same bytes. SIGINT and SIGTERM
// stop cleanly and keep the resume state. A progress line goes to standard error when that is a
// terminal. Returns EXIT_ALL_DONE when the file is complete, EXIT_SOME_FAILED otherwise.
int RunFileMode(const Options& options);

// Resume key of a file download: "FILE-" and 16 hexadecimal digits of a hash of the URL and the
// absolute output path, so the same command line finds its own blocks again.
std::string FileTaskId(const std::string& url, const std::string& absoluteOutput);

// Sets the engine's HTTP proxy from "HOST:PORT" for every later request; false (and nothing
// set) when the text is not of that form.
bool ApplyProxy(const std::string& text);
