#pragma once
// Naming helpers shared by the task manager and the main program.

#include <QString>

#include "jobs/jobs_export.h"

// The separator used to join folders and names.
constexpr char g_BackSlash[] = "/";

// The clean base name for a video title: drops the 15 characters & ; \ / : * ? " < > | ' , ! ^,
// then every character outside the printable range from blank to "z" (Latin-1 characters,
// other scripts, "{", "|", "}", "~" and "?"). May be empty; callers then use the task key.
JOBS_EXPORT QString RemoveSpecialChar(QString text);
