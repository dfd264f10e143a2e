/*
 * Parses the service's XML answer into tagUpdateAnswer with QtXml's DOM, and compares dotted
 * version texts part by part.
 */
#include "update/updateanswer.h"

#include <QDomDocument>
#include <QDomElement>
#include <QStringList>

namespace {

QString ChildText(const QDomElement& parent, const QString& name)
{
    // A missing element gives a null element, whose text is empty.
    return parent.firstChildElement(name).text();
}

}  // namespace

bool ReadUpdateAnswer(const QByteArray& data, tagUpdateAnswer& answer, QString& strError)
{
    // The reset means a failed parse leaves no field from an earlier answer.
    answer = tagUpdateAnswer();
    QDomDocument doc;
    QString message;
    int line = 0;
    int column = 0;
    // Namespace processing is off, so names such as "upd:ProductVer" match literally, prefix
    // included.
    if (!doc.setContent(data, false, &message, &line, &column)) {
        strError = message;
        return false;
    }
    const QDomElement root = doc.documentElement();
    answer.strProductCode = ChildText(root, "upd:ProductCode");
    answer.strDisplayName = ChildText(root, "upd:ProductDisplayName");
    answer.strVersion = ChildText(root, "upd:ProductVer");
    answer.strState = ChildText(root, "upd:ProductState");
    answer.strDownloadUrl = ChildText(root, "upd:DownloadURL");
    answer.strDescUrl = ChildText(root, "upd:ProductDescURL");
    answer.strCheckSum = ChildText(root, "upd:CheckSUM");
    // Format and Description sit inside WhatsNew. Without WhatsNew both stay empty.
    const QDomElement whatsNew = root.firstChildElement("upd:WhatsNew");
    answer.strFormat = ChildText(whatsNew, "upd:Format");
    answer.strDescription = QString::fromUtf8(
        QByteArray::fromBase64(ChildText(whatsNew, "upd:Description").toLatin1()));
    return true;
}

bool IsNewerVersion(const QString& strNew, const QString& strCurrent)
{
    if (strNew == strCurrent) return false;
    const QStringList newParts = strNew.split('.');
    const QStringList curParts = strCurrent.split('.');
    // "1.10" against "1.9" is newer because 10 > 9. "1.2.0" against "1.2" is newer, but "1.2"
    // against "1.2.0" is not. Texts that differ only in form, like "1.02" and "1.2", count as
    // newer because their parts and part counts are equal.
    const qsizetype shared = qMin(newParts.size(), curParts.size());
    for (qsizetype i = 0; i < shared; ++i) {
        // toLongLong gives 0 for a part that is not a number.
        const qlonglong n = newParts[i].toLongLong();
        const qlonglong c = curParts[i].toLongLong();
        if (n != c) return n > c;
    }
    return newParts.size() >= curParts.size();
}
