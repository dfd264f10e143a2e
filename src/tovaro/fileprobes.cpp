// COlvexYoutubeConverter: what the media engine reads from a task's file: the duration a row
// shows while the file downloads, and the picture size the task manager records (the choice to
// download again before a conversion depends on it).
//
// Decisions kept here:
// - A file is probed from half a mebibyte on, once per row and download run.
// - Probes run one at a time on m_probes, off the GUI thread; their results come back queued.
#include <QFileInfo>

#include "globals.h"
#include "jobs/down.h"
#include "mainwindow.h"
#include "taskwidget.h"
#include "transcode/convert.h"
#include "wtreeitem.h"

namespace {

constexpr qint64 kProbeMinimumBytes = 524288;

}  // namespace

void COlvexYoutubeConverter::probeDuration(CWTreeItem* row)
{
    if (row->getVideoTime()) return;
    const QFileInfo file(row->getFileName());
    if (row->getFileName().isEmpty() || !file.exists() || file.size() < kProbeMinimumBytes) return;
    // Once per row and run, whatever the outcome: a file whose index sits at its end cannot
    // be read before it is complete, and trying again at every event would stall the window.
    row->setVideoTime(true);
    probeFile(row->getMD5(), file.filePath(), true);
}

void COlvexYoutubeConverter::probeFile(const QString& key, const QString& path, bool duration)
{
    // Probing a file reads and parses it for tens of milliseconds, and up to hundreds while
    // it is still being written (holes between its ranges): it runs off the GUI thread and
    // its results come back queued.
    CConvert* convert = m_pConvert;
    m_probes.setMaxThreadCount(1);
    m_probes.start([this, convert, key, path, duration] {
        const int media = convert->AddVideoFile(path);
        if (media < 0) return;
        long long length = 0;
        if (duration) convert->getMediaDuration(media, &length);
        int width = 0;
        int height = 0;
        const bool sized = convert->getMediaVideoSize(media, &width, &height) >= 0;
        convert->RemoveMedia(media);
        QMetaObject::invokeMethod(
            this,
            [this, key, duration, length, sized, width, height] {
                if (sized && m_pDown) m_pDown->setVideoPictureSize(key, width, height);
                if (duration) durationProbed(key, length);
            },
            Qt::QueuedConnection);
    });
}

void COlvexYoutubeConverter::durationProbed(const QString& key, long long duration)
{
    AssertGuiThread("durationProbed");
    CWTreeItem* row = getTreeItem(key);
    if (!row || !m_pDown) return;
    m_pDown->setDuration(key, duration);
    m_taskWidget->setItemDuration(row, duration);
}

void COlvexYoutubeConverter::recordPictureSize(const QString& key, int mediaId)
{
    int width = 0;
    int height = 0;
    if (m_pConvert->getMediaVideoSize(mediaId, &width, &height) >= 0)
        m_pDown->setVideoPictureSize(key, width, height);
}

void COlvexYoutubeConverter::recordDownloadedPicture(const QString& key)
{
    const QString file = m_pDown->getFileName(m_pDown->getXMLInfo(key));
    if (file.isEmpty() || !QFileInfo(file).isFile()) return;
    const int media = m_pConvert->AddVideoFile(file);
    if (media < 0) return;
    recordPictureSize(key, media);
    m_pConvert->RemoveMedia(media);
}
