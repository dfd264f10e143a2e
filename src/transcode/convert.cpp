#include "transcode/convert.h"

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>

#include <QByteArray>
#include <QFile>
#include <QStringList>

namespace {

// The work ids of the runs started and not yet ended, as decimal text. Touched by the callers
// of RunThread (GUI and download threads) and by the engine's callback threads.
QStringList g_ConverteringList;
// g_ConverteringLock guards g_ConverteringList.
std::mutex g_ConverteringLock;

// Copies the text in the local 8-bit encoding into a fixed field, cut to fit with its
// terminator (a longer extension or format name is a fault of the profile; the engine then
// refuses the unknown name).
template <size_t N>
void CopyField(char (&field)[N], const QString& text)
{
    const QByteArray bytes = QFile::encodeName(text);
    const size_t n = std::min(static_cast<size_t>(bytes.size()), N - 1);
    std::memcpy(field, bytes.constData(), n);
    field[n] = '\0';
}

constexpr double kMinFrameRate = 25.0;

// The CConverts that exist and how many of their progress callbacks are running. A timeline
// released after its CConvert still sends each active run's last report to it: such a report
// finds its CConvert gone and is dropped, and a CConvert being destroyed waits for the
// reports already inside it.
std::mutex g_liveLock;  // guards g_live
std::condition_variable g_liveIdle;
std::map<const CConvert*, int> g_live;  // CConvert -> callbacks running in it

}  // namespace

void* CConvertInit(const char* name, int mode)
{
    return CreateTimelineEx(name, mode);
}

int CConvertUnInit(void* timeline)
{
    return timeline ? DestroyTimeline(timeline) : -1;
}

void MakeExportSetting(const Profile_Desc& desc, tagMdesExportSetting* s)
{
    std::memset(s, 0, sizeof *s);
    s->nVideoCodec = desc.includeVideo ? desc.vCodecID : -1;
    s->nVideoBitRate = desc.vBitRate;
    s->nWidth = desc.vSize_Width;
    s->nHeight = desc.vSize_Height;
    if (desc.vFps == 0)
        s->dFrameRate = -1.0;
    else if (desc.vFps < kMinFrameRate)
        s->dFrameRate = kMinFrameRate;
    else
        s->dFrameRate = desc.vFps;
    s->dAspect = desc.vAspect == 0 ? -1.0 : desc.vAspect;
    s->nCodecLevel =
        desc.vCodecLevel == -1 || desc.vCodecLevelHigh == -1
            ? -1
            : static_cast<int32_t>((static_cast<uint32_t>(desc.vCodecLevelHigh) << 16) |
                                   static_cast<uint32_t>(desc.vCodecLevel));
    s->nReserved1 = 0;
    s->nVideoQuality = desc.vQuality;
    s->nAudioCodec = desc.includeAudio ? desc.aCodecID : -1;
    s->nAudioBitRate = desc.aBitRate;
    s->nSampleRate = desc.aSampleRate;
    s->nChannels = desc.aChannels;
    s->nReserved2 = -1;
    s->nReserved3 = -1;
    s->nReserved4 = 0;
    s->nAudioQuality = desc.aQuality;
    CopyField(s->szFormat, desc.outFormat);
    CopyField(s->szExt, desc.fileTypeExt);
}

CConvert::CConvert(void* timeline, void* user, int (*callback)(tagTMdesProgInfo*, void*))
    : m_callback(callback), m_user(user), m_timeline(timeline)
{
    {
        std::lock_guard<std::mutex> hold(g_liveLock);
        g_live[this] = 0;
    }
    {
        std::lock_guard<std::mutex> hold(g_ConverteringLock);
        g_ConverteringList.clear();
    }
    if (m_timeline) SetNumOfConcurrentTasks(m_timeline, MDES_MAX_RUNS);
}

CConvert::~CConvert()
{
    {
        std::unique_lock<std::mutex> hold(g_liveLock);
        g_liveIdle.wait(hold, [this] { return g_live[this] == 0; });
        g_live.erase(this);
    }
    std::lock_guard<std::mutex> hold(g_ConverteringLock);
    g_ConverteringList.clear();
    g_ConverteringList.squeeze();
}

int CConvert::AddVideoFile(const QString& path)
{
    if (!m_timeline) return -1;
    QByteArray local = QFile::encodeName(path);
    tagMdesMediaInfo info{};
    info.nKind = 1;
    info.szPath = local.data();
    return MdesAddMedia3(m_timeline, &info, 0, 0, 1);
}

int CConvert::setExportSetting(const Profile_Desc& desc, int fileId)
{
    if (!m_timeline) return -1;
    tagMdesExportSetting setting;
    MakeExportSetting(desc, &setting);
    return MdesSetExportSetting(m_timeline, fileId, &setting);
}

int CConvert::RunThread(const QString& output, int* fileIds, int count)
{
    if (!m_timeline) return -1;
    const QByteArray local = QFile::encodeName(output);
    // Held across the start so a run that ends at once cannot report before its id is listed.
    std::lock_guard<std::mutex> hold(g_ConverteringLock);
    const int workId = MdesRun2(m_timeline, fileIds, count, local.constData(),
                                &CConvert::CovertInfoCallBack, this);
    if (workId >= 0) g_ConverteringList.append(QString::number(workId));
    return workId;
}

int CConvert::ConvertVideo(void* info, int& fileId, int& workId)
{
    const auto* request = static_cast<const tagConvertInfo*>(info);
    if (request->bConvert == 0) {
        fileId = -1;
        workId = -1;
        return CONVERT_NOTHING_TO_DO;
    }
    fileId = AddVideoFile(request->strSrcFile);
    if (fileId < 0) return fileId;
    const int r = setExportSetting(request->desc, fileId);
    if (r < 0) return r;
    workId = RunThread(request->strDstFile, &fileId, 1);
    return workId;
}

int CConvert::Pause(int workId)
{
    return m_timeline ? MdesSuspend(m_timeline, workId) : -1;
}

int CConvert::Resume(int workId)
{
    return m_timeline ? MdesResume(m_timeline, workId) : -1;
}

int CConvert::Skip(int workId)
{
    return m_timeline ? MdesSkip(m_timeline, workId) : -1;
}

int CConvert::RemoveMedia(int fileId)
{
    return m_timeline ? MdesRemoveMedia(m_timeline, fileId) : -1;
}

int CConvert::getMediaEncodedSize(int fileId, long long* size)
{
    return m_timeline ? MdesGetMediaEncodedSize(m_timeline, fileId, size) : -1;
}

int CConvert::getMediaDuration(int fileId, long long* duration)
{
    return m_timeline ? MdesGetMediaDuration(m_timeline, fileId, duration) : -1;
}

int CConvert::getMediaVideoSize(int fileId, int* width, int* height)
{
    return m_timeline ? MdesGetMediaVideoSize(m_timeline, fileId, width, height) : -1;
}

QString CConvert::getMediaPathName(int fileId)
{
    if (!m_timeline) return QString();
    char* path = nullptr;
    if (MdesGetMediaPathName(m_timeline, fileId, &path) < 0 || !path) return QString();
    return QFile::decodeName(path);
}

bool CConvert::HaveConvertingVideo()
{
    std::lock_guard<std::mutex> hold(g_ConverteringLock);
    return !g_ConverteringList.isEmpty();
}

void CConvert::CopyProFile(Profile_Desc* dest, Profile_Desc* src)
{
    ::CopyProFile(dest, src);
}

int CConvert::CovertInfoCallBack(tagTMdesProgInfo* info, void* user)
{
    auto* self = static_cast<CConvert*>(user);
    {
        std::lock_guard<std::mutex> hold(g_liveLock);
        auto it = g_live.find(self);
        if (it == g_live.end()) return 0;  // the CConvert is gone
        ++it->second;
    }
    if (MdesRunEnded(*info)) {
        const QString id = QString::number(info->nWorkID);
        std::lock_guard<std::mutex> hold(g_ConverteringLock);
        g_ConverteringList.removeOne(id);
    }
    const int result = self->m_callback ? self->m_callback(info, self->m_user) : 0;
    {
        std::lock_guard<std::mutex> hold(g_liveLock);
        --g_live[self];
    }
    g_liveIdle.notify_all();
    return result;
}
