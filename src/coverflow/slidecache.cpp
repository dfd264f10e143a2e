#include "slidecache.h"

#include <algorithm>

#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

void CSlideCache::setSizes(QSize picture, int reflection)
{
    if (picture == m_picture && reflection == m_iReflection) return;
    m_picture = picture;
    m_iReflection = reflection;
    m_cache.clear();
    m_placeholder = QImage();
    m_iPrepared = 0;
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
    const QSize full = reader.size();
    if (full.isValid() && full.width() > 2 * m_picture.width() &&
        full.height() > 2 * m_picture.height()) {
        reader.setScaledSize(full.scaled(m_picture * 2, Qt::KeepAspectRatioByExpanding));
    }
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
    const int w = m_picture.width();
    const int h = m_picture.height();
    // Filling the whole slide, cropped in the middle, keeps every slide the same shape.
    const QImage scaled =
        source.scaled(m_picture, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect crop((scaled.width() - w) / 2, (scaled.height() - h) / 2, w, h);

    QImage out(w, h + m_iReflection, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(QPoint(0, 0), scaled, crop);

    // The reflection: the lower part of the picture upside down, fading out downwards.
    QImage mirror = scaled.copy(crop).mirrored(false, true).copy(0, 0, w, m_iReflection);
    mirror = mirror.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter fade(&mirror);
        fade.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient g(0, 0, 0, m_iReflection);
        g.setColorAt(0, QColor(0, 0, 0, 110));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        fade.fillRect(mirror.rect(), g);
    }
    p.drawImage(QPoint(0, h), mirror);
    return out;
}

QImage CSlideCache::placeholder() const
{
    // A dark film frame with a play mark: reads as "a video without a picture" at any size.
    const int w = m_picture.width();
    const int h = m_picture.height();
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
    const double r = h * 0.2;
    const QPointF c(w / 2.0, h / 2.0);
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawEllipse(c, r, r);
    QPainterPath play;
    play.moveTo(c + QPointF(-r * 0.35, -r * 0.5));
    play.lineTo(c + QPointF(r * 0.55, 0));
    play.lineTo(c + QPointF(-r * 0.35, r * 0.5));
    play.closeSubpath();
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawPath(play);
    p.end();
    return prepare(picture);
}
