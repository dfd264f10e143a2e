#include "mystyle.h"

CMStyle::CMStyle() : QProxyStyle() {}

void CMStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                          const QWidget* widget) const
{
    if (element == CE_FocusFrame) return;
    QProxyStyle::drawControl(element, option, painter, widget);
}

void CMStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const
{
    if (element == PE_FrameFocusRect) return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
