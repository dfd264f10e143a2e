#pragma once
// The preview window: plays one media file with play/pause, stop, a position slider with
// elapsed and total time, a mute toggle and a volume slider. Top-level, deleted when closed.
//
// Threads. The window lives on the GUI thread and makes every engine call there. The engine
// calls CallbackVeskaEvent on its player thread; updatePalyWindowFun only emits
// updatePalyWindowUI, which the automatic connection queues to the GUI thread. The destructor
// releases the player (joining its thread) before anything of the window goes, so no event
// reaches a destroyed window.
//
// Every event carries the number of the player that sent it. Stop and playAgain end a player
// (joining its thread) and then count on, so its events still queued when the next player
// starts (a busy GUI thread lets many wait) are dropped instead of acting on the next file.

#include <atomic>

#include <QString>

#include "preview/preview_export.h"
#include "skin/dialog.h"

class CButton;
class CLabelTicker;
class CLabelVolume;
class COrvel;
class CSlider;
class CVideoWnd;
class QLabel;
class QStackedWidget;
struct tagMdesEvent;

enum eState { STATE_PLAY = 1, STATE_PAUSE = 2, STATE_STOP = 3 };

class PREVIEW_EXPORT CPlayWidget : public CDialog {
    Q_OBJECT
public:
    // The first text is not used. openFlag points to an int the window sets to 0 when it is
    // destroyed (may be null). owner is accepted, but the window has no parent. Playback starts
    // at once; a file that cannot be played opens the window in the stopped look.
    CPlayWidget(QString unused, QString file, void* openFlag, QWidget* owner, QString title);
    ~CPlayWidget() override;

    // Plays another file in this window; a file that cannot be played leaves the stopped look.
    void playAgain(QString file);
    void setVideoName(QString& name);
    void play() { playEvent(); }
    void pause() { pauseEvent(); }
    void stop() { stopEvent(); }
    void setState(eState state) { m_eState = state; }
    eState getState() const { return m_eState; }

    // "hh:mm:ss", or "hh:mm:ss.fff" with milliseconds; without them a remainder over 500 ms
    // rounds up to the next second.
    static void GetTimeString(long milliseconds, QString& out, bool withMilliseconds);
    // The text after the last "/" without its extension; empty when path holds no "/".
    static QString GetFileBaseName(QString& path);

    // Called by the event callback, on the engine's thread.
    void updatePalyWindowFun(tagMdesEvent* event);

signals:
    // player: the number of the player that sent the event (see above).
    void updatePalyWindowUI(long long llTime, int iVeska, int player);

public slots:
    int playEvent();
    int pauseEvent();
    int stopEvent();
    void sliderPressedControl();
    void sliderReleasedControl();
    void sliderChangedControl(int iValue);
    void playVolumeMove(int iVolume);
    void volumeControl(bool b);
    // An event of the current player.
    void updatePalyWindowUIFun(long long llTime, int iVeska);

private slots:
    void playerEvent(long long llTime, int iVeska, int player);

private:
    friend class PlayWidgetTest;

    void createWidget();
    void layoutWidget();
    void initData();
    void connectStolToSignals();
    // The controls of a state: the pause button and an enabled slider while playing, the play
    // button while paused; stopped also resets the slider and the time.
    void showPlaying();
    void showStopped();
    // After a player was ended: its events still on their way are stale from here on.
    void playerEnded() { ++m_player; }

    QString m_strPath;
    eState m_eState = STATE_STOP;
    int m_nWidth = 466;
    int m_nHeight = 350;
    int* m_pOpenFlag = nullptr;
    COrvel* m_pOrvel = nullptr;
    // The current player's number: written on the GUI thread, read by the player thread.
    std::atomic<int> m_player{0};

    CLabelTicker* m_pTicker = nullptr;
    QLabel* m_pTimeLabel = nullptr;
    CVideoWnd* m_pVideoWnd = nullptr;
    QWidget* m_pVideoPanel = nullptr;
    CSlider* m_pPosSlider = nullptr;
    CSlider* m_pVolumeSlider = nullptr;
    CLabelVolume* m_pVolumeToggle = nullptr;
    CButton* m_pPlayBtn = nullptr;
    CButton* m_pPauseBtn = nullptr;
    CButton* m_pStopBtn = nullptr;
    QStackedWidget* m_pPlayStack = nullptr;
};
