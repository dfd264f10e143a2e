/*
 * Drives one preview playback through the media engine. A timeline holds the file as a media
 * entry, and a player is created on that entry with the window's size, callback and video surface.
 * The constructor adds the file and creates the player. Stop destroys the player and removes the
 * entry; Play then adds the entry again and creates a new player. RePlay swaps the file on the
 * same timeline, and seek positions in 0..10000 are turned into times by SeekTarget.
 */
#include "orvel.h"

#include <QByteArray>

#include <algorithm>
#include <climits>

#include "veska/errors.h"
#include "veska/mdes.h"
#include "videoview/videownd.h"

COrvel::COrvel(tagOrvelInfo* info)
{
    m_pTimeline = CreateTimelineEx("olvex/Tovaro", -1);
    m_info = *info;
    m_nMediaID = AddVideoFile(m_info.strPath);
    m_pVideoWnd = info->pVideoWnd;
    IniVideoPlay();
    // The state is PLAYING even when the player could not be created; Play then tries again.
    m_nPlayState = PLAYING;
}

COrvel::~COrvel()
{
    if (m_nPlayer) VeskaDestroy(m_nPlayer);
    if (m_pTimeline) DestroyTimeline(m_pTimeline);
}

int COrvel::AddVideoFile(const QString& path)
{
    if (!m_pTimeline) return -1;
    // local must outlive the call, since szPath points into its bytes.
    QByteArray local = path.toLocal8Bit();
    tagMdesMediaInfo info{};
    info.nKind = 1;
    info.szPath = local.data();
    return MdesAddMedia3(m_pTimeline, &info, 0, 0, 1);
}

int COrvel::IniVideoPlay()
{
    // Cleared first, so a failure below leaves "no player" rather than a stale number.
    m_nPlayer = 0;
    // The entry Stop removed, or one that could not be added, is added again.
    if (m_nMediaID < 0 || m_bMediaRemoved) {
        m_nMediaID = AddVideoFile(m_info.strPath);
        m_bMediaRemoved = false;
        if (m_nMediaID < 0) return m_nMediaID;
    }
    tagMdesPlayInfo info{};
    info.pTimeline = m_pTimeline;
    info.nMediaID = m_nMediaID;
    info.nWidth = m_info.nWidth;
    info.nHeight = m_info.nHeight;
    info.pCallback = m_info.pCallback;
    info.pUser = m_info.pUser;
    info.pSurface = m_pVideoWnd;
    info.pFrameSink = m_pVideoWnd ? &CVideoWnd::FrameSink : nullptr;
    const int r = VeskaCreate(&info, &m_nPlayer);
    // A failed creation leaves no player, so the next Play tries again.
    if (r < 0) m_nPlayer = 0;
    return r;
}

int COrvel::Play()
{
    if (!m_nPlayer) IniVideoPlay();
    // Without a player the state is left as it was.
    if (!m_nPlayer) return -1;
    m_nPlayState = PLAYING;
    return VeskaPlay(m_nPlayer);
}

int COrvel::Pause()
{
    if (!m_nPlayer) return -1;
    m_nPlayState = PAUSED;
    return VeskaPause(m_nPlayer);
}

int COrvel::Stop()
{
    // With no player (already stopped, or never created) nothing changes, -1 comes back and the
    // media entry stays in place.
    if (!m_nPlayer || m_nMediaID < 0) return -1;
    m_nPlayState = STOPPED;
    VeskaDestroy(m_nPlayer);
    m_nPlayer = 0;
    MdesRemoveMedia(m_pTimeline, m_nMediaID);
    m_bMediaRemoved = true;
    return 0;
}

int COrvel::RePlay(const QString& path)
{
    Stop();
    // An entry left by a player that never came up goes too, so the timeline holds one file.
    if (m_nMediaID >= 0 && !m_bMediaRemoved) MdesRemoveMedia(m_pTimeline, m_nMediaID);
    m_info.strPath = path;
    m_nMediaID = AddVideoFile(path);
    m_bMediaRemoved = false;
    // Play sets PLAYING only when it succeeds; on failure the state stays STOPPED.
    m_nPlayState = STOPPED;
    if (m_nMediaID < 0) return m_nMediaID;
    return Play();
}

int SeekTarget(long long duration, unsigned position)
{
    // The position is in hundredths of a percent: duration 60000 with position 5000 gives 30000.
    const long long target = duration * static_cast<long long>(position) / 10000;
    return static_cast<int>(std::clamp<long long>(target, 0, INT_MAX));
}

int COrvel::SeekToPos(unsigned position)
{
    long long duration = 0;
    // Read before the player check; when the read fails, duration stays 0 and the target becomes
    // 0.
    MdesGetMediaDuration(m_pTimeline, m_nMediaID, &duration);
    if (!m_nPlayer) return -1;
    m_nLastSeekTarget = SeekTarget(duration, position);
    return VeskaSeekToPos(m_nPlayer, m_nLastSeekTarget);
}

int COrvel::ChangeVolume(int volume)
{
    ++m_nVolumeCalls;
    // Recorded even without a player, so tests also see calls made while stopped.
    m_nLastVolume = volume;
    if (!m_nPlayer) return -1;
    return VeskaChangeVolume(m_nPlayer, volume);
}

int COrvel::GetMediaDuration(long long* duration)
{
    return MdesGetMediaDuration(m_pTimeline, m_nMediaID, duration);
}
