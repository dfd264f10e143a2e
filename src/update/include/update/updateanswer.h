#pragma once
// Reading the update service's answer and comparing version texts. QtCore and QtXml only, so the
// answer reader can be fuzzed without a network stack.

#include <QByteArray>
#include <QString>

// The elements of one answer ("upd:" names, read without namespace processing).
struct tagUpdateAnswer {
    QString strProductCode;
    QString strDisplayName;
    QString strVersion;
    QString strState;
    QString strDownloadUrl;  // "upd:DownloadURL" as received, before the product is appended
    QString strDescUrl;
    QString strCheckSum;
    QString strFormat;
    QString strDescription;  // "upd:Description" decoded from base64, read as UTF-8
};

// Parses an answer. False when it is not well-formed XML; strError then holds the parser's
// message. A missing element leaves its field empty.
bool ReadUpdateAnswer(const QByteArray& data, tagUpdateAnswer& answer, QString& strError);

// True when strNew names a later version than strCurrent. Equal texts are not later. Otherwise
// both are split at "." (empty parts kept) and the parts present in both are compared as
// decimal numbers (a part that is not a number counts as 0); the first difference decides.
// When the shared parts are equal, strNew is later exactly when it has at least as many parts.
bool IsNewerVersion(const QString& strNew, const QString& strCurrent);
