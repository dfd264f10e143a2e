#pragma once
// The program's texts in the user's language: the translations built from translations/*.ts
// ("tovaro_<lang>.qm") and Qt's own ("qtbase_<lang>.qm", for the standard buttons), installed
// into the application before any window is made.

#include <QString>
#include <QStringList>

// The folders searched for "tovaro_<lang>.qm", in order: "translations" beside the program (the
// build tree), then "../share/tovaro/translations" (the installed tree).
QStringList TranslationFolders();

// Loads the translation for language from the first of folders that has one (a locale name, "de" or
// "fr_FR"), or for the system's languages when it is empty, and installs it into the application.
// Returns the name of the locale loaded, or "" when the texts stay the English source (also for
// English itself). GUI thread, before widgets are made; calling it again replaces the previous
// translation.
QString InstallTranslations(const QString& language,
                            const QStringList& folders = TranslationFolders());
