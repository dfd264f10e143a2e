#pragma once
// Pictures prepared for drawing: read from their file once, scaled and cropped to the picture
// size, with the reflection already below them. Kept by file name, so sorting or filtering the
// rows prepares nothing again; a change of size empties the cache.
//
// A prepared image holds, from the top: the picture, then its reflection, all inside a border
// one image pixel wide that is fully transparent. Drawn turned and smoothly filtered, that border
// blends the slanted edges into the background without antialiasing every slide.

#include <QCache>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

class CSlideCache {
public:
    // picture: the size the picture is cropped to, in widget pixels; reflection: the height of
    // the reflection; scale: image pixels per widget pixel (the screen's pixel ratio).
    void setSizes(QSize picture, int reflection, qreal scale);
    // The prepared image for the file. A file that cannot be read as a picture, or an empty
    // name, gives the placeholder.
    const QImage& slide(const QString& file);
    // The parts of a prepared image, in image pixels, border included...
    QRectF pictureSource() const;
    QRectF reflectionSource() const;
    // ...and where a part goes in picture coordinates (the picture's top left corner is 0,0).
    QRectF target(const QRectF& source) const;
    // How many files were read and prepared since the last change of size (for tests and the
    // benchmark: a paint must not prepare pictures again).
    int preparedCount() const { return m_iPrepared; }

private:
    QImage prepare(const QImage& source) const;
    QImage placeholder() const;
    // The picture size in image pixels.
    QSize pixels() const;
    int reflectionPixels() const;

    QSize m_picture{1, 1};
    int m_iReflection = 1;
    qreal m_dScale = 1;
    // About four screens of slides either way; each entry is a few hundred kilobytes at most.
    QCache<QString, QImage> m_cache{160};
    QImage m_placeholder;
    int m_iPrepared = 0;
};
