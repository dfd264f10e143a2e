/*
 * Reads UTF-8, a null pointer as empty, turns tab, line feed and carriage return into blanks and
 * other control characters into "?", and writes UTF-8 back.
 */
#include "tovaro-get/terminaltext.h"

#include <QString>

std::string PrintableText(const char* utf8)
{
    QString text = QString::fromUtf8(utf8 ? utf8 : "");
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
        else if (c.category() == QChar::Other_Control)
            c = u'?';
    }
    return text.toUtf8().toStdString();
}
