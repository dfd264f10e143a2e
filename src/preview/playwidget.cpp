/*
 * Builds the preview window, wires its buttons and sliders to a COrvel that plays the file, and
 * turns the engine's events into time text and slider moves. The constructor creates and lays out
 * the widgets first, because the COrvel needs the video window, and then starts playback. Engine
 * events travel from the player thread through updatePalyWindowFun and a queued signal to
 * playerEvent. playerEvent drops those of ended players before updatePalyWindowUIFun acts on the
 * rest. The position slider works in 0..kSliderEnd, and the window's look follows m_eState through
 * showPlaying and showStopped.
 */
#include "preview/playwidget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>

#include "orvel.h"
#include "skin/button.h"
#include "skin/labelticker.h"
#include "skin/labelvolume.h"
#include "skin/slider.h"
#include "videoview/videownd.h"

namespace {

const char kZeroTime[] = "00:00:00 / 00:00:00";
// Also the position scale of COrvel::SeekToPos, so a slider value passes straight through to the
// seek.
constexpr int kSliderEnd = 10000;
// The right end of the position slider seeks a little before the end.
constexpr int kSliderLastSeek = 9995;

void AssertGuiThread()
{
    // Q_ASSERT is checked only in debug builds; release builds skip the test.
    Q_ASSERT(QThread::currentThread() == qApp->thread());
}

int CallbackVeskaEvent(tagMdesEvent* event, void* user)
{
    // user is the window handed to the engine as pUser, and the call runs on the engine's player
    // thread.
    if (user) static_cast<CPlayWidget*>(user)->updatePalyWindowFun(event);
    return 0;
}

}  // namespace

CPlayWidget::CPlayWidget(QString, QString file, void* openFlag, QWidget*, QString title)
    : CDialog(QStringLiteral(":/res/Resources/msg_ctop.png"), nullptr, Qt::WindowFlags())
{
    setWindowTitle(title);
    createWidget();
    layoutWidget();
    m_strPath = file;
    initData();
    connectStolToSignals();
    // m_nWidth, m_nHeight and m_pVideoWnd are set by createWidget and initData above, so this must
    // come after them.
    tagOrvelInfo info{m_strPath, m_nWidth, m_nHeight, &CallbackVeskaEvent, this, m_pVideoWnd};
    m_pOrvel = new COrvel(&info);
    m_pOpenFlag = static_cast<int*>(openFlag);
    // If Play fails, the widgets keep the stopped look that createWidget gave them.
    playEvent();
}

CPlayWidget::~CPlayWidget()
{
    // A null openFlag left this null, and then nothing is written.
    if (m_pOpenFlag) *m_pOpenFlag = 0;
    // Joins the engine's player thread: no event comes after this.
    delete m_pOrvel;
    m_pOrvel = nullptr;
}

void CPlayWidget::createWidget()
{
    m_pTicker = new CLabelTicker(QString(), QString(), this, 2, 490);
    m_pTimeLabel = new QLabel(QString::fromLatin1(kZeroTime), this);
    m_pVideoWnd = new CVideoWnd(this);
    m_pPlayBtn = new CButton(QStringLiteral(":/res/Resources/play.png"), QString(), this);
    m_pPauseBtn = new CButton(QStringLiteral(":/res/Resources/pause.png"), QString(), this);
    m_pStopBtn = new CButton(QStringLiteral(":/res/Resources/stop.png"), QString(), this);
    // Stop and the position slider start disabled, which is the stopped look, until showPlaying.
    m_pStopBtn->setEnabled(false);
    m_pPlayStack = new QStackedWidget(this);
    // The stack is sized to the play button, so both buttons share one slot.
    m_pPlayStack->setMinimumSize(m_pPlayBtn->size());
    m_pPlayStack->setMaximumSize(m_pPlayBtn->size());
    m_pPlayStack->addWidget(m_pPlayBtn);
    m_pPlayStack->addWidget(m_pPauseBtn);
    // Page 0 shows the play button and page 1 the pause button; showPlaying and showStopped switch
    // between them.
    m_pPlayStack->setCurrentIndex(0);

    m_pPosSlider = new CSlider(QStringLiteral(":/res/Resources/slider.png"), this);
    m_pPosSlider->SetState(CSlider::Disabled);
    m_pPosSlider->SetMinValue(0);
    m_pPosSlider->SetMaxValue(kSliderEnd);
    m_pPosSlider->SetValue(0);
    m_pVolumeSlider = new CSlider(QStringLiteral(":/res/Resources/volmeslider.png"), this);
    m_pVolumeSlider->SetMinValue(0);
    m_pVolumeSlider->SetMaxValue(100);
    m_pVolumeSlider->setFixedWidth(70);
    // Volume runs 0..100 and starts at 100.
    m_pVolumeSlider->SetValue(100);
    m_pVolumeToggle = new CLabelVolume(QStringLiteral(":/res/Resources/volume.png"), this);
    m_pVolumeToggle->SetVolumeOpen(true);

    m_pVideoPanel = new QWidget(this);
    m_pVideoPanel->setStyleSheet(QStringLiteral("QWidget{background-color:black};"));
    m_pVideoPanel->setFixedSize(490, 350);
}

void CPlayWidget::layoutWidget()
{
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(m_pTicker, 1, Qt::AlignCenter);
    titleRow->addStretch();

    auto* panelLayout = new QHBoxLayout(m_pVideoPanel);
    panelLayout->setSpacing(0);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(m_pVideoWnd, 1, Qt::AlignCenter);

    auto* sliderRow = new QHBoxLayout;
    sliderRow->setSpacing(0);
    sliderRow->setContentsMargins(8, 0, 8, 0);
    sliderRow->addWidget(m_pPosSlider);

    auto* stackBox = new QHBoxLayout;
    stackBox->setSpacing(0);
    stackBox->setContentsMargins(0, 0, 0, 0);
    stackBox->addWidget(m_pPlayStack);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(0);
    buttonRow->setContentsMargins(15, 0, 15, 0);
    buttonRow->addLayout(stackBox);
    buttonRow->addSpacing(8);
    buttonRow->addWidget(m_pStopBtn);
    buttonRow->addStretch();
    buttonRow->addWidget(m_pTimeLabel);
    buttonRow->addSpacing(20);
    buttonRow->addWidget(m_pVolumeToggle);
    buttonRow->addSpacing(2);
    buttonRow->addWidget(m_pVolumeSlider);
    buttonRow->addSpacing(10);

    auto* window = new QVBoxLayout(this);
    window->setSpacing(0);
    window->setContentsMargins(0, 0, 0, 0);
    window->addSpacing(8);
    window->addLayout(titleRow);
    window->addWidget(m_pVideoPanel, 1, Qt::AlignCenter);
    window->addSpacing(8);
    window->addStretch();
    window->addLayout(sliderRow);
    window->addSpacing(5);
    window->addLayout(buttonRow);
    window->addSpacing(10);
}

void CPlayWidget::initData()
{
    // Closing the window deletes it, which runs the destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(500, 450);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    // The video size handed to the COrvel.
    m_nWidth = 466;
    m_nHeight = 350;
    m_pVideoWnd->setMinimumSize(m_nWidth, m_nHeight);
    m_pVideoWnd->setMaximumSize(m_nWidth, m_nHeight);
}

void CPlayWidget::connectStolToSignals()
{
    connect(m_pPlayBtn, &CButton::clicked, this, &CPlayWidget::playEvent);
    connect(m_pPauseBtn, &CButton::clicked, this, &CPlayWidget::pauseEvent);
    connect(m_pStopBtn, &CButton::clicked, this, &CPlayWidget::stopEvent);
    connect(m_pPosSlider, &CSlider::sliderPressed, this, &CPlayWidget::sliderPressedControl);
    connect(m_pPosSlider, &CSlider::sliderReleased, this, &CPlayWidget::sliderReleasedControl);
    connect(m_pPosSlider, &CSlider::valueChanged, this, &CPlayWidget::sliderChangedControl);
    connect(m_pVolumeSlider, &CSlider::valueChanged, this, &CPlayWidget::playVolumeMove);
    connect(m_pVolumeToggle, &CLabelVolume::SendVolumeOption, this, &CPlayWidget::volumeControl);
    connect(this, &CPlayWidget::updatePalyWindowUI, this, &CPlayWidget::playerEvent);
}

void CPlayWidget::showPlaying()
{
    m_eState = STATE_PLAY;
    m_pPlayStack->setCurrentIndex(1);
    m_pStopBtn->setEnabled(true);
    m_pPosSlider->SetState(CSlider::Normal);
}

void CPlayWidget::showStopped()
{
    m_eState = STATE_STOP;
    m_pPosSlider->SetValue(0);
    m_pPosSlider->SetState(CSlider::Disabled);
    m_pTimeLabel->setText(QString::fromLatin1(kZeroTime));
    m_pPlayStack->setCurrentIndex(0);
    m_pStopBtn->setEnabled(false);
}

int CPlayWidget::playEvent()
{
    AssertGuiThread();
    // When no player can be created, the look stays as it was.
    const int r = m_pOrvel->Play();
    if (r < 0) return r;
    // A player made anew (after Stop) starts at full volume: muted must stay muted.
    m_pOrvel->ChangeVolume(m_pVolumeToggle->isVolumeOpen() ? m_pVolumeSlider->GetValue() : 0);
    m_pTicker->setText(GetFileBaseName(m_strPath));
    showPlaying();
    return r;
}

int CPlayWidget::pauseEvent()
{
    AssertGuiThread();
    const int r = m_pOrvel->Pause();
    // Fails when there is no player, as while stopped, and then leaves the look unchanged.
    if (r < 0) return r;
    m_eState = STATE_PAUSE;
    // Back to the play button; the slider stays enabled, so a paused file can still be sought.
    m_pPlayStack->setCurrentIndex(0);
    m_pStopBtn->setEnabled(true);
    return r;
}

int CPlayWidget::stopEvent()
{
    AssertGuiThread();
    const int r = m_pOrvel->Stop();
    // Stop fails when there is no player, so a second stop changes nothing and moves no player
    // number on.
    if (r < 0) return r;
    playerEnded();
    showStopped();
    // Blanks the last frame left in the video window.
    m_pVideoWnd->Clear();
    return r;
}

void CPlayWidget::playAgain(QString file)
{
    AssertGuiThread();
    m_strPath = file;
    const int r = m_pOrvel->RePlay(file);
    // Counted on whatever RePlay returned, since its Stop has already ended the old player.
    playerEnded();
    if (r >= 0) {
        m_pOrvel->ChangeVolume(m_pVolumeToggle->isVolumeOpen() ? m_pVolumeSlider->GetValue() : 0);
        m_pTicker->setText(GetFileBaseName(file));
        showPlaying();
        // Brings the window forward for the new file.
        if (!isActiveWindow()) activateWindow();
    } else {
        // Nothing plays: the old file was stopped and the new one could not be opened.
        showStopped();
        m_pVideoWnd->Clear();
    }
    // A minimized window is restored whether the new file plays or not.
    if (isMinimized()) showNormal();
}

void CPlayWidget::setVideoName(QString& name)
{
    m_pTicker->setText(name);
}

void CPlayWidget::volumeControl(bool on)
{
    AssertGuiThread();
    // While stopped there is no player; playEvent applies the toggle and the slider then.
    if (m_eState != STATE_STOP) m_pOrvel->ChangeVolume(on ? m_pVolumeSlider->GetValue() : 0);
}

void CPlayWidget::playVolumeMove(int volume)
{
    AssertGuiThread();
    // While muted only the slider moves; volumeControl applies its value on unmute.
    if (m_eState != STATE_STOP && m_pVolumeToggle->isVolumeOpen()) m_pOrvel->ChangeVolume(volume);
}

void CPlayWidget::sliderPressedControl() {}

void CPlayWidget::sliderReleasedControl() {}

void CPlayWidget::sliderChangedControl(int value)
{
    AssertGuiThread();
    // The right end maps to 9995 and every other value passes as is: 5000 seeks to half the
    // duration.
    m_pOrvel->SeekToPos(static_cast<unsigned>(value < kSliderEnd ? value : kSliderLastSeek));
}

void CPlayWidget::updatePalyWindowFun(tagMdesEvent* event)
{
    // Runs on the player thread; only the signal is emitted here, and no widget is touched.
    if (!event || event->nStatus != 0) return;
    int kind = event->nKind;
    // Kind 2 is handled as kind 1, and kinds 5 and 7 as kind 3. Other kinds pass unchanged, and
    // updatePalyWindowUIFun acts only on 1 and 3.
    if (kind == 2)
        kind = 1;
    else if (kind == 5 || kind == 7)
        kind = 3;
    // The number is read while the sending player still runs; the window's number changes only
    // after a player has been ended and joined.
    emit updatePalyWindowUI(static_cast<long long>(event->nPosition), kind, m_player.load());
}

void CPlayWidget::playerEvent(long long llTime, int iVeska, int player)
{
    if (player != m_player.load()) return;  // from a player that has been ended
    updatePalyWindowUIFun(llTime, iVeska);
}

void CPlayWidget::updatePalyWindowUIFun(long long llTime, int iVeska)
{
    AssertGuiThread();
    if (iVeska == 3) {
        // Stops through stopEvent, which also resets the look and ends the player's number.
        stopEvent();
        return;
    }
    // Only position events with a positive time update the display.
    if (iVeska != 1 || llTime <= 0) return;
    long long duration = 0;
    if (m_pOrvel->GetMediaDuration(&duration) < 0) duration = 0;
    // With no known duration there is no update; a failed read counts as 0.
    if (duration <= 0) return;
    // A position past the duration is taken as the end of the file.
    if (llTime > duration) {
        stopEvent();
        return;
    }
    // Time 30000 of 120000 ms shows "00:00:30 / 00:02:00" and puts the slider at 30000 * 10000 /
    // 120000 = 2500.
    QString elapsed, total;
    GetTimeString(static_cast<long>(llTime), elapsed, false);
    GetTimeString(static_cast<long>(duration), total, false);
    m_pTimeLabel->setText(elapsed + QStringLiteral(" / ") + total);
    // The pointer dragging the handle decides where it is until it lets go.
    if (!m_pPosSlider->IsDragging())
        m_pPosSlider->SetValue(static_cast<int>(llTime * kSliderEnd / duration));
}

void CPlayWidget::GetTimeString(long milliseconds, QString& out, bool withMilliseconds)
{
    // The milliseconds are cut to int before they are split into hours, minutes, seconds and rest.
    const int ms = static_cast<int>(milliseconds);
    int h = ms / 3600000;
    int m = ms / 60000 - 60 * h;
    int s = ms / 1000 - 60 * (ms / 60000);
    const int f = ms % 1000;
    if (withMilliseconds) {
        out = QString::asprintf("%02d:%02d:%02d.%03d", h, m, s, f);
        return;
    }
    // The round-up carries through minutes into hours: 3599600 ms gives "01:00:00", and 59600 ms
    // gives "00:01:00".
    if (f > 500) {
        if (s < 59) {
            ++s;
        } else {
            s = 0;
            if (m > 58) {
                m = 0;
                ++h;
            } else {
                ++m;
            }
        }
    }
    out = QString::asprintf("%02d:%02d:%02d", h, m, s);
}

QString CPlayWidget::GetFileBaseName(QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QString();
    QString name = path.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes: "/v/clip.part.mp4" gives "clip.part", and "/v/.cfg" gives an
    // empty name.
    if (dot >= 0) name.truncate(dot);
    return name;
}
