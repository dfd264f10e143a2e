#include "jobs/naming.h"

QString RemoveSpecialChar(QString text)
{
    static const QChar removed[] = {u'&', u';', u'\\', u'/',  u':', u'*', u'?', u'"',
                                    u'<', u'>', u'|',  u'\'', u',', u'!', u'^'};
    for (QChar c : removed) text.remove(c);

    // toLatin1 turns every character outside Latin-1 into "?", which the filter below drops.
    const QByteArray latin1 = text.toLatin1();
    QByteArray kept;
    kept.reserve(latin1.size());
    for (char c : latin1) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b <= 0x7a && b != '?') kept.append(c);
    }
    return QString::fromLatin1(kept);
}
