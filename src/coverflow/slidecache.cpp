#include "slidecache.h"

#include <algorithm>
#include <cmath>

#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kBorder = 1;
}

void CSlideCache::setSizes(QSize picture, int reflection, qreal scale)
{
    scale = std::max<qreal>(scale, 1.0);
    if (picture == m_picture && reflection == m_iReflection && scale == m_dScale) return;
    m_picture = picture;
    m_iReflection = reflection;
    m_dScale = scale;
    m_cache.clear();
    m_placeholder = QImage();
    m_iPrepared = 0;
}

QSize CSlideCache::pixels() const
{
    return QSize(std::max(1, int(std::lround(m_picture.width() * m_dScale))),
                 std::max(1, int(std::lround(m_picture.height() * m_dScale))));
}

int CSlideCache::reflectionPixels() const
{
    return std::max(1, int(std::lround(m_iReflection * m_dScale)));
}

QRectF CSlideCache::pictureSource() const
{
    const QSize p = pixels();
    return QRectF(0, 0, p.width() + 2 * kBorder, p.height() + kBorder);
}

QRectF CSlideCache::reflectionSource() const
{
    const QSize p = pixels();
    return QRectF(0, p.height() + kBorder, p.width() + 2 * kBorder, reflectionPixels() + kBorder);
}

QRectF CSlideCache::target(const QRectF& source) const
{
    // The picture's pixels are stretched over exactly the picture's size, the border beyond it.
    const QSize p = pixels();
    const qreal sx = m_picture.width() / qreal(p.width());
    const qreal sy = m_picture.height() / qreal(p.height());
    return QRectF((source.x() - kBorder) * sx, (source.y() - kBorder) * sy, source.width() * sx,
                  source.height() * sy);
}

const QImage& CSlideCache::slide(const QString& file)
{
    if (file.isEmpty())
        return m_placeholder.isNull() ? (m_placeholder = placeholder()) : m_placeholder;
    if (const QImage* hit = m_cache.object(file)) return *hit;

    QImageReader reader(file);
    reader.setAutoTransform(true);
    // Decoding near the target size is much cheaper for large photos; the crop below keeps the
    // aspect right whatever the reader's own scaling chose.
    const QSize want = pixels();
    const QSize full = reader.size();
    if (full.isValid() && full.width() > 2 * want.width() && full.height() > 2 * want.height())
        reader.setScaledSize(full.scaled(want * 2, Qt::KeepAspectRatioByExpanding));
    const QImage source = reader.read();
    ++m_iPrepared;
    if (source.isNull()) {
        if (m_placeholder.isNull()) m_placeholder = placeholder();
        // Remembered under the name too, so an unreadable file is not read at every paint.
        m_cache.insert(file, new QImage(m_placeholder));
    } else {
        m_cache.insert(file, new QImage(prepare(source)));
    }
    return *m_cache.object(file);
}

QImage CSlideCache::prepare(const QImage& source) const
{
    const QSize size = pixels();
    const int w = size.width();
    const int h = size.height();
    const int r = reflectionPixels();
    // Filling the whole slide, cropped in the middle, keeps every slide the same shape.
    const QImage scaled =
        source.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QImage picture = scaled.copy((scaled.width() - w) / 2, (scaled.height() - h) / 2, w, h);

    QImage out(w + 2 * kBorder, h + r + 2 * kBorder, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(QPoint(kBorder, kBorder), picture);

    // The reflection: the lower part of the picture upside down, fading out downwards.
    QImage mirror = picture.mirrored(false, true).copy(0, 0, w, r);
    mirror = mirror.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter fade(&mirror);
        fade.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient g(0, 0, 0, r);
        g.setColorAt(0, QColor(0, 0, 0, 110));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        fade.fillRect(mirror.rect(), g);
    }
    p.drawImage(QPoint(kBorder, kBorder + h), mirror);
    return out;
}

QImage CSlideCache::placeholder() const
{
    // A dark film frame with a play mark: reads as "a video without a picture" at any size.
    const QSize size = pixels();
    const int w = size.width();
    const int h = size.height();
    QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 0, h);
    back.setColorAt(0, QColor(0x4a, 0x4e, 0x55));
    back.setColorAt(1, QColor(0x24, 0x26, 0x2a));
    p.fillRect(picture.rect(), back);
    const double hole = std::max(2.0, h / 14.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x14, 0x15, 0x17));
    p.drawRect(QRectF(0, 0, w, hole * 2));
    p.drawRect(QRectF(0, h - hole * 2, w, hole * 2));
    p.setBrush(QColor(0x5c, 0x60, 0x68));
    for (double x = hole * 0.6; x + hole < w; x += hole * 2) {
        p.drawRoundedRect(QRectF(x, hole * 0.5, hole, hole), hole / 4, hole / 4);
        p.drawRoundedRect(QRectF(x, h - hole * 1.5, hole, hole), hole / 4, hole / 4);
    }
    const double radius = h * 0.2;
    const QPointF c(w / 2.0, h / 2.0);
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawEllipse(c, radius, radius);
    QPainterPath play;
    play.moveTo(c + QPointF(-radius * 0.35, -radius * 0.5));
    play.lineTo(c + QPointF(radius * 0.55, 0));
    play.lineTo(c + QPointF(-radius * 0.35, radius * 0.5));
    play.closeSubpath();
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawPath(play);
    p.end();
    return prepare(picture);
}
