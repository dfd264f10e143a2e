#pragma once
// A tool tip showing text exactly as it is. Tool tips read text that looks like markup as
// markup, and titles, failure reasons and addresses come from outside: the text is given as the
// markup that shows it. Empty for empty.

#include <QString>
#include <QTextDocument>

inline QString PlainToolTip(const QString& text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}
