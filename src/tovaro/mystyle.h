#pragma once
// CMStyle: the platform style without focus rings, and the skin's own colours.

#include <QProxyStyle>

class CMStyle : public QProxyStyle {
public:
    CMStyle();
    // Makes this the application's style and its standard palette the application's palette.
    static void Apply();
    // The skin's pictures are light, so its texts are dark whatever colour scheme the desktop
    // uses; Apply() makes this the program's palette, in place of the desktop's.
    QPalette standardPalette() const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
