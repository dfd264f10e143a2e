/*
 * Finds skin pictures by name and caches them. SkinImage looks a name up through findImage, which
 * tries the skin folder, then Qt resources, then the path as given, each time preferring an "@2x"
 * file on a high-density screen. Results, misses included, are cached per folder, ratio and path,
 * and a miss comes back as a marked placeholder. SetSkinFolder changes the folder and empties the
 * cache. The Variant and Piece helpers build the neighbouring names that buttons and sliders load.
 */
#include "skin/skinpicture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>

#include <mutex>

namespace {

// Stored as image text on the placeholder; IsSkinFallback checks only that this entry is present.
const char kFallbackKey[] = "tovaro-skin-fallback";

QString& skinFolderOverride()
{
    static QString folder;
    return folder;
}

// Pictures found, by skin folder, path and device pixel ratio: every row of a long list and
// every button asks for the same few pictures, which are read and decoded once (a picture not
// found is kept as a null image). The mutex guards the hash; QImage copies are shallow and safe
// to hand to any thread.
struct PictureCache {
    std::mutex lock;
    QHash<QString, QImage> images;
};

PictureCache& pictureCache()
{
    static PictureCache cache;
    return cache;
}

// Each call draws a fresh 24 by 24 placeholder, so a widget sized from a missing picture gets that
// size.
QImage fallbackImage()
{
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xee, 0xee, 0xee));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xd0, 0x20, 0x90), 2));
    p.drawRect(QRectF(1, 1, 22, 22));
    p.drawLine(QPointF(5, 5), QPointF(19, 19));
    p.drawLine(QPointF(19, 5), QPointF(5, 19));
    p.end();
    image.setText(QString::fromLatin1(kFallbackKey), QStringLiteral("1"));
    return image;
}

// Loads file, preferring its "@2x" twin on a high-density screen.
QImage loadScaled(const QString& file)
{
    const qreal ratio = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                            ? qApp->devicePixelRatio()
                            : 1.0;
    // Any ratio above 1, such as 1.5, tries the twin, which is then marked as 2x so its
    // device-independent size is half its pixel size.
    if (ratio > 1.0) {
        const int dot = file.lastIndexOf(QLatin1Char('.'));
        const int slash = file.lastIndexOf(QLatin1Char('/'));
        const QString twin = dot > slash ? file.left(dot) + QStringLiteral("@2x") + file.mid(dot)
                                         : file + QStringLiteral("@2x");
        QImage image(twin);
        if (!image.isNull()) {
            image.setDevicePixelRatio(2.0);
            return image;
        }
    }
    return QImage(file);
}

}  // namespace

void SetSkinFolder(const QString& folder)
{
    skinFolderOverride() = folder;
    // Setting the folder again reads its pictures again.
    PictureCache& cache = pictureCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    cache.images.clear();
}

QString SkinFolder()
{
    // Without an override the folder is taken beside the executable, not in the working directory.
    if (!skinFolderOverride().isEmpty()) return skinFolderOverride();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/res/skin");
}

namespace {

QImage findImage(const QString& path)
{
    if (!path.isEmpty()) {
        QString tail = path;
        const bool resource = tail.startsWith(QLatin1String(":/"));
        if (resource) tail.remove(0, 2);
        while (tail.startsWith(QLatin1String("./"))) tail.remove(0, 2);
        const bool absolute = !resource && QFileInfo(tail).isAbsolute();
        // Example: "./res/skin/msg_back.png" becomes "res/skin/msg_back.png". It then tries
        // SkinFolder()/msg_back.png, then ":/res/skin/msg_back.png", then "res/skin/msg_back.png"
        // against the working directory. A ":/" path skips the last step, and an absolute path
        // goes straight to it.
        if (!absolute) {
            QString name = tail;
            if (name.startsWith(QLatin1String("res/skin/"))) name.remove(0, 9);
            QImage image = loadScaled(SkinFolder() + QLatin1Char('/') + name);
            if (image.isNull()) image = loadScaled(QStringLiteral(":/") + tail);
            if (!image.isNull()) return image;
        }
        if (!resource) {
            QImage image = loadScaled(tail);
            if (!image.isNull()) return image;
        }
    }
    return QImage();
}

}  // namespace

QImage SkinImage(const QString& path)
{
    const qreal ratio = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                            ? qApp->devicePixelRatio()
                            : 1.0;
    // The ratio is part of the key because loadScaled picks a different file at different ratios.
    const QString key =
        SkinFolder() + QLatin1Char('\n') + QString::number(ratio) + QLatin1Char('\n') + path;
    PictureCache& cache = pictureCache();
    {
        std::lock_guard<std::mutex> hold(cache.lock);
        const auto found = cache.images.constFind(key);
        if (found != cache.images.constEnd()) return found->isNull() ? fallbackImage() : *found;
    }
    // Loaded outside the lock so disk reads do not hold up other threads; two threads missing the
    // same key both load it and the later insert wins.
    const QImage image = findImage(path);
    {
        std::lock_guard<std::mutex> hold(cache.lock);
        cache.images.insert(key, image);
    }
    return image.isNull() ? fallbackImage() : image;
}

QPixmap SkinPixmap(const QString& path)
{
    return QPixmap::fromImage(SkinImage(path));
}

bool IsSkinFallback(const QImage& image)
{
    return !image.text(QString::fromLatin1(kFallbackKey)).isEmpty();
}

QString SkinVariant(const QString& path, const QString& suffix)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // Example: "x/btn.png" with "_on" gives "x/btn_on.png"; a name without an extension, or whose
    // only dot is in a folder name, gets the suffix appended.
    if (dot < 0 || dot < path.lastIndexOf(QLatin1Char('/'))) return path + suffix;
    return path.left(dot) + suffix + path.mid(dot);
}

QString SkinPngVariant(const QString& path, const QString& suffix)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // Unlike SkinVariant, the extension is always replaced by ".png": "x/bar.svg" with "_bl" gives
    // "x/bar_bl.png".
    const QString base =
        dot < 0 || dot < path.lastIndexOf(QLatin1Char('/')) ? path : path.left(dot);
    return base + suffix + QStringLiteral(".png");
}

QString SkinPiece(const QString& path, const QString& suffix)
{
    const int cut = path.lastIndexOf(QLatin1Char('_'));
    // Replaces everything from the last underscore: "x/bar_l.png" with "_c" gives "x/bar_c.png".
    // With no underscore, the suffix and ".png" are appended to the whole path.
    return (cut < 0 ? path : path.left(cut)) + suffix + QStringLiteral(".png");
}
