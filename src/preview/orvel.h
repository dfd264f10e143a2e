#pragma once
// COrvel: one timeline, one media entry and one player of the media engine, for the preview
// window. Every operation returns an int, negative on failure. GUI thread only; the engine
// calls the event callback on its player thread, and never after the player is destroyed
// (Stop, RePlay and the destructor join that thread).

#include <QString>

#include "veska/play.h"

class CVideoWnd;

// The record the window creates its COrvel with.
struct tagOrvelInfo {
    QString strPath;
    int nWidth;
    int nHeight;
    MdesEventCallback pCallback;
    void* pUser;
    CVideoWnd* pVideoWnd;
};

class COrvel {
public:
    enum { PLAYING = 1, PAUSED = 2, STOPPED = 3 };

    explicit COrvel(tagOrvelInfo* info);
    ~COrvel();
    COrvel(const COrvel&) = delete;
    COrvel& operator=(const COrvel&) = delete;

    // Creates the player first when there is none: after Stop, and after a creation that
    // failed, so a file that could not be played at first can be tried again.
    int Play();
    int Pause();
    // Destroys the player and removes the media entry; Play adds the file again.
    int Stop();
    // Stops, then plays path: Play's result, or the negative result of adding the file.
    int RePlay(const QString& path);
    // position in 0..10000 of the duration.
    int SeekToPos(unsigned position);
    int ChangeVolume(int volume);
    int GetMediaDuration(long long* duration);
    // The media id of path on the timeline, or a negative code.
    int AddVideoFile(const QString& path);
    int IniVideoPlay();

    int GetPlayState() const { return m_nPlayState; }
    int GetPlayer() const { return m_nPlayer; }
    int GetMediaID() const { return m_nMediaID; }
    QString GetPath() const { return m_info.strPath; }
    // The last position handed to the engine's seek, -1 before any (for tests).
    int GetLastSeekTarget() const { return m_nLastSeekTarget; }
    // How often ChangeVolume was called, and its last volume (for tests).
    int GetVolumeCalls() const { return m_nVolumeCalls; }
    int GetLastVolume() const { return m_nLastVolume; }

private:
    int m_nPlayer = 0;  // 0: no player
    void* m_pTimeline = nullptr;
    int m_nMediaID = -1;  // negative: none
    // The entry was removed from the timeline by Stop; the id is kept but names nothing.
    bool m_bMediaRemoved = false;
    int m_nPlayState = PLAYING;
    tagOrvelInfo m_info;  // own copy of the creation record
    CVideoWnd* m_pVideoWnd = nullptr;
    int m_nLastSeekTarget = -1;
    int m_nVolumeCalls = 0;
    int m_nLastVolume = -1;
};

// The seek target for position (0..10000) of duration milliseconds, kept inside 0..INT32_MAX.
int SeekTarget(long long duration, unsigned position);
