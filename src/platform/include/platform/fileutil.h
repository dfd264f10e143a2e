#pragma once
// Folder and file helpers. Failures are reported only through the results.

#include <QString>

// True when path exists (a file counts); otherwise creates the folder with every missing
// parent and returns whether that worked.
bool CreateFolder(const QString& path);

// Removes the folder path with everything in it; true when the folder is gone afterwards (and
// when it did not exist). Symbolic links are removed themselves, never followed: neither the
// target of a link nor its permissions are touched, also when path itself is a link. Read-only
// files inside are made writable first.
bool deleteDir(QString path);

// Whether a file or folder exists at path.
bool isFileExtist(const QString& path);
