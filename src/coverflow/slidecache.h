#pragma once
// Pictures prepared for drawing: read from their file once, scaled and cropped to the picture
// size, with the reflection already below them. Kept by file name, so sorting or filtering the
// rows prepares nothing again; a change of size empties the cache.

#include <QCache>
#include <QImage>
#include <QSize>
#include <QString>

class CSlideCache {
public:
    // picture: the size the picture is cropped to; reflection: the height of the reflection.
    void setSizes(QSize picture, int reflection);
    // The prepared image for the file (picture size wide, picture + reflection high). A file that
    // cannot be read as a picture, or an empty name, gives the placeholder.
    const QImage& slide(const QString& file);
    // How many files were read and prepared since the last change of size (for tests and the
    // benchmark: a paint must not prepare pictures again).
    int preparedCount() const { return m_iPrepared; }

private:
    QImage prepare(const QImage& source) const;
    QImage placeholder() const;

    QSize m_picture{1, 1};
    int m_iReflection = 1;
    // About four screens of slides either way; each entry is a few hundred kilobytes at most.
    QCache<QString, QImage> m_cache{160};
    QImage m_placeholder;
    int m_iPrepared = 0;
};
