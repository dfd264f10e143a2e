#include "languageloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

// The translators installed now; replaced as a whole by the next call.
std::unique_ptr<QTranslator>& ownTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

std::unique_ptr<QTranslator>& qtTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

}  // namespace

QStringList TranslationFolders()
{
    const QString dir = QCoreApplication::applicationDirPath();
    return {dir + "/translations", QDir::cleanPath(dir + "/../share/tovaro/translations")};
}

QString InstallTranslations(const QString& language, const QStringList& folders)
{
    for (auto* slot : {&ownTranslator(), &qtTranslator()}) {
        if (*slot) QCoreApplication::removeTranslator(slot->get());
        slot->reset();
    }
    const QLocale locale = language.isEmpty() ? QLocale::system() : QLocale(language);
    // English is the source language: nothing to load, and no other language's file may win
    // through the system's list of further languages.
    if (locale.language() == QLocale::English || locale.language() == QLocale::C) return QString();

    auto own = std::make_unique<QTranslator>();
    bool found = false;
    for (const QString& folder : folders) {
        // Tries "tovaro_de_DE.qm", then "tovaro_de.qm", for each of the locale's UI languages.
        if (own->load(locale, "tovaro", "_", folder)) {
            found = true;
            break;
        }
    }
    if (!found) return QString();
    QCoreApplication::installTranslator(own.get());
    const QString loaded = own->language();
    ownTranslator() = std::move(own);

    auto qt = std::make_unique<QTranslator>();
    if (qt->load(locale, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt.get());
        qtTranslator() = std::move(qt);
    }
    return loaded.isEmpty() ? locale.name() : loaded;
}
