#pragma once
// Where each slide of the strip is drawn. Pure geometry: given the widget's size, the slide size
// and the strip's position (a fractional slide number while moving), it gives every visible slide
// a projective transform from picture coordinates to widget coordinates.
//
// Picture coordinates: the picture fills (0,0)-(pictureSize); its reflection hangs below it, from
// y = pictureSize.height() down by reflectionHeight(). The current picture is drawn at scale 1,
// the others smaller and turned about their vertical centre line to face the middle.

#include <QRect>
#include <QSize>
#include <QTransform>
#include <QVector>

struct tagSlidePlace {
    int iIndex;
    QTransform transform;
    // 1 for the current slide, lower towards the sides; 0 would be invisible.
    double dLight;
};

class CSlideLayout {
public:
    void setViewSize(QSize size);
    void setSlideSize(QSize size);

    // The current picture's size in pixels: the slide size scaled to fit the widget's height.
    // Pictures are prepared once at this size.
    QSize pictureSize() const;
    int reflectionHeight() const;
    // Where the current slide's title is written.
    QRect captionRect() const;
    // The position bar under the caption: its track, and its thumb for position pos among count
    // slides (empty with fewer than two slides, when no bar is shown).
    QRect barRect() const;
    QRectF barThumb(double pos, int count) const;
    // Whether point is on the bar, and which slide the bar's horizontal position x stands for.
    bool onBar(QPoint point, int count) const;
    int slideAtBar(int x, int count) const;

    // The slides that fall inside the widget at position pos, in drawing order: the outermost
    // first, the current one last, so nearer slides overlap farther ones.
    QVector<tagSlidePlace> visibleSlides(double pos, int count) const;
    // The slide whose picture is under point, the front-most one; -1 for none.
    int slideAt(QPoint point, double pos, int count) const;
    // How many slides on each side can be visible at once.
    int sideReach() const;
    // Pixels between two side slides: how far a drag moves the strip by one slide.
    double slideSpacing() const;

private:
    tagSlidePlace place(int index, double pos) const;

    QSize m_viewSize{798, 230};
    QSize m_slideSize{120, 90};
};
