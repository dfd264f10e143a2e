/*
 * Merges the stream parts a download left into one media file through a caller-supplied
 * stream-copy function. A ".video.part" file is merged with the ".audio.part" file of the same
 * stem, and any other ".part" file is copied alone. Output names are tried as the stem, then
 * stem-1 up to stem-19. On success the parts are deleted and the name the copy wrote back is
 * returned; otherwise error gets a sentence and an empty string is returned.
 */
#include "jobs/streammerge.h"

#include <QFile>
#include <QFileInfo>

#include "veska/errors.h"

namespace streammerge {

namespace {

const QLatin1String kPart(".part");
const QLatin1String kVideoPart(".video.part");
const QLatin1String kAudioPart(".audio.part");

QString Words(int code)
{
    // The copy function returns negated engine codes, so the sign is flipped before matching.
    switch (-code) {
        case MDES_ERR_OPEN_FILE:
            return QStringLiteral("a part is not a media file the engine reads");
        case MDES_ERR_NO_MEDIA_STREAM:
            return QStringLiteral("the parts hold no video or audio");
        case MDES_ERR_CREATE_OUTPUT:
            return QStringLiteral("the merged file could not be created");
        default:
            return QStringLiteral("the media engine failed (code %1)").arg(code);
    }
}

}  // namespace

bool IsPartFile(const QString& path)
{
    // An audio part is left out because it is merged only through its video part.
    return path.endsWith(kPart) && !path.endsWith(kAudioPart);
}

QString MergeStreamParts(const QString& partPath, StreamCopyFunc copy, QString& error)
{
    if (!copy) {
        error = QStringLiteral("could not merge the downloaded streams: no media engine");
        return QString();
    }
    QStringList parts;
    QString stem;
    if (partPath.endsWith(kVideoPart)) {
        // For "a/b.video.part" the stem is "a/b" and the parts are "a/b.video.part" and
        // "a/b.audio.part".
        stem = partPath.left(partPath.size() - kVideoPart.size());
        parts << partPath << stem + kAudioPart;
    } else {
        stem = partPath.left(partPath.size() - kPart.size());
        parts << partPath;
    }
    for (const QString& part : parts) {
        if (!QFileInfo(part).isFile()) {
            error = QStringLiteral("the downloaded stream %1 is missing").arg(part);
            return QString();
        }
    }
    // names holds the encoded bytes that inputs points into, so it must outlive every copy call.
    QList<QByteArray> names;
    std::vector<const char*> inputs;
    for (const QString& part : parts) names << QFile::encodeName(part);
    for (const QByteArray& name : names) inputs.push_back(name.constData());

    // A name an earlier attempt left (or anyone else's file) is never replaced.
    int code = -MDES_ERR;
    for (int attempt = 0; attempt < 20; ++attempt) {
        const QString candidate =
            attempt == 0 ? stem : stem + QLatin1Char('-') + QString::number(attempt);
        char merged[4096] = {0};
        code = copy(inputs.data(), static_cast<int>(inputs.size()),
                    QFile::encodeName(candidate).constData(), merged, sizeof merged);
        if (code == 0) {
            for (const QString& part : parts) QFile::remove(part);
            return QFile::decodeName(merged);
        }
        // Only a failure to create the output moves on to the next name; any other failure ends
        // the attempts.
        if (code != -MDES_ERR_CREATE_OUTPUT) break;
    }
    error = QStringLiteral("could not merge the downloaded streams: %1").arg(Words(code));
    return QString();
}

}  // namespace streammerge
