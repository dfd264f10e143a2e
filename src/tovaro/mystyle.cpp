/*
 * CMStyle hands all drawing to the platform style it wraps, except focus frames, which it drops.
 * Apply installs it for the whole application and takes the application palette from its own
 * standardPalette. The palette keeps light backgrounds with dark text. Disabled texts are grey.
 */
#include "mystyle.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>

CMStyle::CMStyle() : QProxyStyle() {}

void CMStyle::Apply()
{
    // QApplication takes ownership of the new style. The palette is set only after this so that
    // style() returns the CMStyle, and standardPalette() is this class's override.
    QApplication::setStyle(new CMStyle);
    // Set explicitly, the palette stays when the desktop changes its colour scheme.
    QApplication::setPalette(QApplication::style()->standardPalette());
}

QPalette CMStyle::standardPalette() const
{
    const QColor text(0x1e, 0x1e, 0x1e);
    const QColor window(0xec, 0xec, 0xec);
    // The roles in order are window text, button, light, dark, mid, text, bright text, base and
    // window. The base is white, and both text roles use the same near-black.
    QPalette p(text, QColor(0xe6, 0xe6, 0xe6), Qt::white, QColor(0x9c, 0x9c, 0x9c),
               QColor(0xc4, 0xc4, 0xc4), text, Qt::white, Qt::white, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::AlternateBase, QColor(0xf4, 0xf8, 0xfd));
    p.setColor(QPalette::Highlight, QColor(0x5c, 0x94, 0xcd));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Link, QColor(0x1a, 0x5f, 0xb4));
    p.setColor(QPalette::LinkVisited, QColor(0x5a, 0x3f, 0x94));
    // Only the three text roles of the disabled group change, so greyed-out labels, entries and
    // buttons all share one grey.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x90, 0x90, 0x90));
    return p;
}

void CMStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                          const QWidget* widget) const
{
    // The focus frame widget is drawn as nothing.
    if (element == CE_FocusFrame) return;
    QProxyStyle::drawControl(element, option, painter, widget);
}

void CMStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const
{
    // Focus rectangles around items and buttons are skipped.
    if (element == PE_FrameFocusRect) return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
