#pragma once
// CMStyle: the platform style without focus rings.

#include <QProxyStyle>

class CMStyle : public QProxyStyle {
public:
    CMStyle();
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
