#pragma once
// The user's copy of a finished download, made without a second copy of its bytes where the
// file system allows it. The engine never writes into a file that has other names
// (sysutility::DetachFromOtherNames), so a shared copy stays as it was whatever later happens
// to the download: a re-download, a resume, a rename or a delete.

#include <QString>

enum class UserCopyMethod {
    Clone,     // a reflink clone: its own file that shares the data until either is changed
    HardLink,  // a second name of the download's file (same file system, no clone offered)
    Bytes,     // a copy of every byte (another file system, or no link allowed)
};

// Makes a new file in folder, under a hidden temporary name, holding source's bytes: a clone,
// else a hard link, else a copy, in that order. Returns its path (the caller moves it to its
// name or removes it) and sets method; on failure returns "" with error saying why.
QString MakeUserCopy(const QString& source, const QString& folder, UserCopyMethod& method,
                     QString& error);
