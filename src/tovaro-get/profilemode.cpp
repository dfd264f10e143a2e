/*
 * Prints each entry of the built-in profile list as one tab-separated line of name, extension and
 * title. A list that cannot load is reported on standard error with its error text and fails the
 * run.
 */
#include "tovaro-get/profilemode.h"

#include <cstdio>

#include "formats/profilelist.h"

int RunListProfiles(const Options&)
{
    CProfileList profiles;
    if (!profiles.Load(CProfileList::DefaultPath())) {
        std::fprintf(stderr, "tovaro-get: cannot read the profiles: %s\n",
                     qPrintable(profiles.errorText()));
        return EXIT_SOME_FAILED;
    }
    for (const tagProfileEntry& entry : profiles.entries())
        std::printf("%s\t%s\t%s\n", entry.strName.toUtf8().constData(),
                    entry.desc.fileTypeExt.toUtf8().constData(),
                    entry.desc.pspTitle.toUtf8().constData());
    return EXIT_ALL_DONE;
}
