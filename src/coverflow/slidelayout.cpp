#include "slidelayout.h"

#include <algorithm>
#include <cmath>

namespace {
// Shares of the current picture's width and height; together they make the strip's look.
constexpr double kReflection = 0.3;  // reflection height per picture height
constexpr double kFirstGap = 0.72;   // centre to the first side slide, per picture width
constexpr double kSpacing = 0.27;    // between further side slides, per picture width
constexpr double kSideScale = 0.78;  // side slides' size per the current one's
constexpr double kSideAngle = 62.0;  // degrees a side slide is turned
constexpr double kDepth = 2.2;       // eye distance per picture width: the strength of perspective
constexpr int kTopMargin = 10;
constexpr int kCaptionHeight = 20;
constexpr int kBarGap = 2;  // between the caption and the position bar
constexpr int kBarHeight = 4;
constexpr int kBottomMargin = 3;
constexpr double kBarShare = 0.5;  // the bar's width per the widget's
constexpr double kPi = 3.14159265358979323846;
}  // namespace

void CSlideLayout::setViewSize(QSize size)
{
    m_viewSize = size;
}

void CSlideLayout::setSlideSize(QSize size)
{
    if (!size.isEmpty()) m_slideSize = size;
}

QSize CSlideLayout::pictureSize() const
{
    const int room =
        m_viewSize.height() - kTopMargin - kCaptionHeight - kBarGap - kBarHeight - kBottomMargin;
    double scale = room / (m_slideSize.height() * (1.0 + kReflection));
    // A strip squeezed flat still draws something the user can recognise.
    scale = std::max(scale, 0.25);
    return QSize(std::max(1, int(m_slideSize.width() * scale)),
                 std::max(1, int(m_slideSize.height() * scale)));
}

int CSlideLayout::reflectionHeight() const
{
    return std::max(1, int(pictureSize().height() * kReflection));
}

QRect CSlideLayout::captionRect() const
{
    return QRect(8, barRect().top() - kBarGap - kCaptionHeight, m_viewSize.width() - 16,
                 kCaptionHeight);
}

QRect CSlideLayout::barRect() const
{
    const int width = int(m_viewSize.width() * kBarShare);
    return QRect((m_viewSize.width() - width) / 2, m_viewSize.height() - kBottomMargin - kBarHeight,
                 width, kBarHeight);
}

QRectF CSlideLayout::barThumb(double pos, int count) const
{
    if (count < 2) return QRectF();
    const QRectF track(barRect());
    // The thumb's share of the bar is the share of the slides in sight, but always graspable.
    const double share = std::min(1.0, (2.0 * sideReach() + 1.0) / count);
    const double width = std::max(track.width() * share, std::min(track.width(), 6.0 * kBarHeight));
    const double t = std::clamp(pos / (count - 1), 0.0, 1.0);
    return QRectF(track.left() + (track.width() - width) * t, track.top(), width, track.height());
}

bool CSlideLayout::onBar(QPoint point, int count) const
{
    // A little taller than drawn: four pixels are hard to hit.
    return count >= 2 && barRect().adjusted(0, -6, 0, kBottomMargin).contains(point);
}

int CSlideLayout::slideAtBar(int x, int count) const
{
    if (count < 2) return 0;
    const QRectF track(barRect());
    const double width = barThumb(0, count).width();
    if (track.width() <= width) return 0;
    const double t =
        std::clamp((x - track.left() - width / 2.0) / (track.width() - width), 0.0, 1.0);
    return int(std::lround(t * (count - 1)));
}

int CSlideLayout::sideReach() const
{
    const double width = pictureSize().width();
    const double half = m_viewSize.width() / 2.0;
    // A slide at the edge is still partly inside while its centre is within half a picture.
    const double beyondFirst = half + width * 0.5 - width * kFirstGap;
    return 1 + std::max(0, int(std::ceil(beyondFirst / (width * kSpacing))));
}

double CSlideLayout::slideSpacing() const
{
    return pictureSize().width() * kSpacing;
}

tagSlidePlace CSlideLayout::place(int index, double pos) const
{
    const QSize picture = pictureSize();
    const double w = picture.width();
    const double d = index - pos;
    const double a = std::fabs(d);
    const double side = d < 0 ? -1.0 : 1.0;

    // Between the centre and the first side place everything blends linearly, so a moving strip
    // turns each slide smoothly instead of flipping it.
    const double t = std::min(a, 1.0);
    double x = m_viewSize.width() / 2.0 + side * w * kFirstGap * t;
    if (a > 1.0) x += side * w * kSpacing * (a - 1.0);
    const double scale = 1.0 - (1.0 - kSideScale) * t;
    const double angle = side * kSideAngle * t * kPi / 180.0;

    // A turn about the vertical axis seen from kDepth away: the outer edge recedes.
    const QTransform turn(std::cos(angle), 0, std::sin(angle) / (kDepth * w), 0, 1, 0, 0, 0, 1);
    const double baseline = kTopMargin + picture.height();
    tagSlidePlace p;
    p.iIndex = index;
    p.transform = QTransform::fromTranslate(-w / 2.0, -picture.height()) *
                  QTransform::fromScale(scale, scale) * turn *
                  QTransform::fromTranslate(x, baseline);
    p.dLight = a <= 1.0 ? 1.0 - 0.25 * a : std::max(0.2, 0.75 - 0.09 * (a - 1.0));
    return p;
}

QVector<tagSlidePlace> CSlideLayout::visibleSlides(double pos, int count) const
{
    QVector<tagSlidePlace> out;
    if (count <= 0) return out;
    const int reach = sideReach();
    const int centre = int(std::lround(pos));
    const int first = std::max(0, centre - reach - 1);
    const int last = std::min(count - 1, centre + reach + 1);
    // Left side from the outside in, then the right side from the outside in, then the nearest.
    QVector<int> order;
    for (int i = first; i <= last; ++i) order.append(i);
    std::stable_sort(order.begin(), order.end(),
                     [pos](int a, int b) { return std::fabs(a - pos) > std::fabs(b - pos); });
    const QRectF view(QPointF(0, 0), QSizeF(m_viewSize));
    const QRectF whole(0, 0, pictureSize().width(), pictureSize().height() + reflectionHeight());
    for (int i : order) {
        tagSlidePlace p = place(i, pos);
        if (p.transform.mapRect(whole).intersects(view)) out.append(p);
    }
    return out;
}

int CSlideLayout::slideAt(QPoint point, double pos, int count) const
{
    const QVector<tagSlidePlace> slides = visibleSlides(pos, count);
    const QRectF picture(QPointF(0, 0), QSizeF(pictureSize()));
    for (auto it = slides.crbegin(); it != slides.crend(); ++it) {
        bool invertible = false;
        const QTransform back = it->transform.inverted(&invertible);
        if (invertible && picture.contains(back.map(QPointF(point)))) return it->iIndex;
    }
    return -1;
}
