#pragma once
// The list of output profiles, read from a profile file (docs/formats/pro.md). The file
// shipped with the program is built into the library as ":/formats/pro.xml".

#include <QList>
#include <QString>

#include "formats/formats_export.h"
#include "formats/profiledesc.h"

// One profile of the list: its short name (the "name" attribute, as typed on a command line)
// and its record.
struct tagProfileEntry {
    QString strName;
    Profile_Desc desc;
};

class FORMATS_EXPORT CProfileList {
public:
    // The profile file built into the library.
    static QString DefaultPath();

    // Replaces the list with the profiles of the file. On a missing or malformed file, or a
    // profile lacking a field or holding a value that is not a number where one is due, the
    // list is left empty, false is returned and errorText() says why.
    bool Load(const QString& path);

    // Writes entries to path in the same form, replacing the file only once every byte is
    // written. On failure false, the old file untouched, and error (when given) says why.
    static bool Save(const QString& path, const QList<tagProfileEntry>& entries,
                     QString* error = nullptr);

    const QList<tagProfileEntry>& entries() const { return m_entries; }
    QString errorText() const { return m_error; }

    // The profile whose short name or title equals name, ignoring case; null if none. The
    // pointer lives until the next Load.
    const tagProfileEntry* find(const QString& name) const;

private:
    QList<tagProfileEntry> m_entries;
    QString m_error;
};
