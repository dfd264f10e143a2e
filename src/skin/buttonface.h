#pragma once
// Painting shared by the picture buttons CButton and CPressButton. GUI thread only.

#include <QColor>
#include <QImage>
#include <QString>

class QWidget;

// The faces of a picture button, indexed by its state: 0 normal, 1 hover, 2 pressed, 3 disabled
// (the buttons' ButtonState values).
struct ButtonFaces {
    const QImage* pictures[4];
    const QString& text;
    int textOffset;
    const QColor& textColor;
    const QColor& disabledColor;
};

// Draws the picture of the state at the button's top left, then the text (when there is one)
// centred from the text offset on, in the disabled colour for state 3.
void PaintButtonFace(QWidget* button, int state, const ButtonFaces& faces);
