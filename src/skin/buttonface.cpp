/*
 * Paints one picture button face: the state's picture, then any caption.
 */
#include "skin/buttonface.h"

#include <QPainter>
#include <QWidget>

void PaintButtonFace(QWidget* button, int state, const ButtonFaces& faces)
{
    const int disabled = 3;
    QPainter p(button);
    // States outside 0..3 draw picture 0 rather than index past the four faces.
    p.drawImage(QPoint(0, 0), *faces.pictures[state >= 0 && state <= disabled ? state : 0]);
    if (faces.text.isEmpty()) return;
    p.setPen(state == disabled ? faces.disabledColor : faces.textColor);
    p.drawText(QRect(faces.textOffset, 0, button->width(), button->height()), Qt::AlignCenter,
               faces.text);
}
