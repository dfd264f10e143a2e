/*
 * Shows a fixed text as underlined rich text, switching between two colours and cursors as the
 * pointer enters, moves and leaves, and opens the stored link on a press of any mouse button.
 */
#include "skin/labelpress.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
const char kNormalColour[] = "#4F94CD";
const char kHoverColour[] = "#EE0000";
}  // namespace

CLabelPress::CLabelPress(const QString& link, const QString& text, QWidget* parent)
    : QLabel(parent), m_strLink(link), m_strText(text)
{
    setMouseTracking(true);
    showIn(kNormalColour);
    // Width is capped at the text's advance plus 2 pixels and height at 22, measured with the font
    // current at construction.
    setMaximumSize(fontMetrics().horizontalAdvance(m_strText) + 2, 22);
}

QSize CLabelPress::sizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(m_strText), height());
}

void CLabelPress::showIn(const char* colour)
{
    // The text is HTML-escaped so markup characters in it show literally inside the colour and
    // underline tags.
    setText(QStringLiteral("<u><font color=%1>%2</font></u>")
                .arg(QLatin1String(colour), m_strText.toHtmlEscaped()));
}

void CLabelPress::enterEvent(QEnterEvent* event)
{
    setCursor(Qt::PointingHandCursor);
    showIn(kHoverColour);
    QLabel::enterEvent(event);
}

void CLabelPress::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(Qt::PointingHandCursor);
    showIn(kHoverColour);
    QLabel::mouseMoveEvent(event);
}

void CLabelPress::leaveEvent(QEvent* event)
{
    setCursor(Qt::ArrowCursor);
    showIn(kNormalColour);
    QLabel::leaveEvent(event);
}

void CLabelPress::mousePressEvent(QMouseEvent* event)
{
    // Only web pages: the link is a setting, and another scheme would run a local handler.
    const QUrl url(m_strLink);
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        QDesktopServices::openUrl(url);
    QLabel::mousePressEvent(event);
}
