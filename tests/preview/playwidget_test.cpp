// The preview window and its player wrapper on clips made at test time, with the dummy sound
// device: the state table, the event rows, seek and volume, failures, closing.
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <climits>
#include <fstream>

#include "mediaclips.h"
#include "preview/orvel.h"
#include "preview/playwidget.h"
#include "skin/button.h"
#include "skin/labelticker.h"
#include "skin/labelvolume.h"
#include "skin/skinpicture.h"
#include "skin/slider.h"
#include "veska/play.h"
#include "videoview/videownd.h"

namespace {

constexpr int kBound = 10000;  // ms: the longest wait for the engine

int NoEvent(tagMdesEvent*, void*)
{
    return 0;
}

}  // namespace

class PlayWidgetTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void timeStrings_data();
    void timeStrings();
    void fileBaseNames_data();
    void fileBaseNames();
    void seekTargetIsClampedNotCut_data();
    void seekTargetIsClampedNotCut();

    void orvelPlaysAgainAfterStop();
    void orvelRetriesACreationThatFailed();
    void orvelRePlayOfAMissingFileFails();

    void stateTableOfTheControls();
    void eventRows_data();
    void eventRows();
    void rightEndOfTheSliderSeeks9995();
    void volumeWhileStoppedSendsNothingAndMuteHolds();
    void closingClearsTheFlagAndTheNextPreviewOpensANewWindow();
    void missingFileOpensStoppedAndALaterGoodFilePlays();
    void endArrivingDuringADragLeavesNoDragBehind();
    void eventsOfTheEndedPlayerNeverReachTheNextFile();
    void picturesOfTheWindow();

private:
    struct Look {
        int page;
        bool stopEnabled;
        CSlider::State slider;
    };
    static Look LookOf(CPlayWidget& w)
    {
        return {w.m_pPlayStack->currentIndex(), w.m_pStopBtn->isEnabled(),
                w.m_pPosSlider->GetState()};
    }
    static void VerifyStopped(CPlayWidget& w);
    static void VerifyPlaying(CPlayWidget& w);
    // Waits until the time label has left zero (the engine reported a position).
    static bool WaitForPosition(CPlayWidget& w, int atLeastMs = 1);
    static long long LabelMs(CPlayWidget& w);

    QTemporaryDir m_dir;
    QString m_clip;     // 3 s, 320x240, sound
    QString m_short;    // 1 s, 160x120, sound
    QString m_missing;  // never made
};

void PlayWidgetTest::initTestCase()
{
    qputenv("SDL_AUDIODRIVER", "dummy");
    QVERIFY(m_dir.isValid());
    m_clip = m_dir.filePath(QStringLiteral("Sunset at the pier.mp4"));
    testmedia::ClipSpec spec;
    spec.seconds = 3;
    spec.width = 320;
    spec.height = 240;
    QVERIFY(testmedia::MakeClip(m_clip.toStdString(), spec));
    m_missing = m_dir.filePath(QStringLiteral("missing.mp4"));
    m_short = m_dir.filePath(QStringLiteral("Converted.mp4"));
    testmedia::ClipSpec shortSpec;
    shortSpec.seconds = 1;
    QVERIFY(testmedia::MakeClip(m_short.toStdString(), shortSpec));
}

// The handle is pressed (a drag begins), the end of the file arrives and stops the window, the
// button is let go over the disabled slider: after Play, a pointer merely moving over the
// slider seeks nothing.
void PlayWidgetTest::endArrivingDuringADragLeavesNoDragBehind()
{
    CPlayWidget w(QString(), m_clip, nullptr, nullptr, QString());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.pauseEvent() >= 0);
    QTest::qWait(50);  // the events sent before the pause are handled
    CSlider* slider = w.m_pPosSlider;
    slider->SetValue(0);
    const int handleWidth = qRound(
        SkinPixmap(QStringLiteral(":/res/Resources/slider.png")).deviceIndependentSize().width());
    const QPoint handle(handleWidth / 2, slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, {}, handle);
    QVERIFY(slider->IsDragging());

    long long duration = 0;
    QVERIFY(w.m_pOrvel->GetMediaDuration(&duration) >= 0);
    tagMdesEvent end{0, 3, uint32_t(duration), duration};
    w.updatePalyWindowFun(&end);
    VerifyStopped(w);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, handle + QPoint(40, 0));
    QVERIFY(!slider->IsDragging());

    QTest::mouseClick(w.m_pPlayBtn, Qt::LeftButton);
    VerifyPlaying(w);
    QVERIFY(w.pauseEvent() >= 0);
    for (int x : {60, 120, 200}) {
        const QPoint at(x, slider->height() / 2);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), slider->mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
    }
    QCOMPARE(w.m_pOrvel->GetLastSeekTarget(), -1);
}

// Why Play right after a conversion sometimes showed the stopped look: the conversion's end
// keeps the GUI thread busy (history, library) while the preview's player goes on reporting
// positions of the file it plays. Play then starts the converted file in the same window, and
// the old player's queued positions, beyond the new file's duration, stopped it.
void PlayWidgetTest::eventsOfTheEndedPlayerNeverReachTheNextFile()
{
    CPlayWidget w(QString(), m_clip, nullptr, nullptr, QString());
    QVERIFY(WaitForPosition(w, 1500));
    // The busy GUI thread: the player's reports wait in the queue.
    QThread::msleep(300);
    w.playAgain(m_short);
    VerifyPlaying(w);
    QCOMPARE(w.m_pTicker->text(), QStringLiteral("Converted"));
    QTest::qWait(50);
    VerifyPlaying(w);  // the stale positions (1.5 s and more of a 1 s file) were dropped
    // The new file's own reports arrive and its end stops the window.
    QVERIFY(QTest::qWaitFor([&] { return w.getState() == STATE_STOP; }, kBound));
}

void PlayWidgetTest::VerifyStopped(CPlayWidget& w)
{
    QCOMPARE(w.getState(), STATE_STOP);
    QCOMPARE(w.m_pPlayStack->currentIndex(), 0);
    QVERIFY(!w.m_pStopBtn->isEnabled());
    QCOMPARE(w.m_pPosSlider->GetState(), CSlider::Disabled);
    QCOMPARE(w.m_pPosSlider->GetValue(), 0);
    QCOMPARE(w.m_pTimeLabel->text(), QStringLiteral("00:00:00 / 00:00:00"));
}

void PlayWidgetTest::VerifyPlaying(CPlayWidget& w)
{
    QCOMPARE(w.getState(), STATE_PLAY);
    QCOMPARE(w.m_pPlayStack->currentIndex(), 1);
    QVERIFY(w.m_pStopBtn->isEnabled());
    QCOMPARE(w.m_pPosSlider->GetState(), CSlider::Normal);
    QVERIFY(w.m_pOrvel->GetPlayer() != 0);
}

long long PlayWidgetTest::LabelMs(CPlayWidget& w)
{
    const QTime t = QTime::fromString(w.m_pTimeLabel->text().section(QLatin1Char(' '), 0, 0),
                                      QStringLiteral("hh:mm:ss"));
    return t.isValid() ? t.msecsSinceStartOfDay() : -1;
}

bool PlayWidgetTest::WaitForPosition(CPlayWidget& w, int atLeastMs)
{
    return QTest::qWaitFor([&] { return LabelMs(w) >= atLeastMs; }, kBound);
}

void PlayWidgetTest::timeStrings_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<bool>("withMs");
    QTest::addColumn<QString>("text");
    QTest::newRow("1500 stays") << 1500 << false << "00:00:01";
    QTest::newRow("1501 rounds up") << 1501 << false << "00:00:02";
    QTest::newRow("3 599 600 to the hour") << 3599600 << false << "01:00:00";
    QTest::newRow("59 501 to the minute") << 59501 << false << "00:01:00";
    QTest::newRow("zero") << 0 << false << "00:00:00";
    QTest::newRow("milliseconds, no rounding") << 1501 << true << "00:00:01.501";
    QTest::newRow("hours with milliseconds") << 3723004 << true << "01:02:03.004";
}

void PlayWidgetTest::timeStrings()
{
    QFETCH(int, ms);
    QFETCH(bool, withMs);
    QFETCH(QString, text);
    QString out;
    CPlayWidget::GetTimeString(ms, out, withMs);
    QCOMPARE(out, text);
}

void PlayWidgetTest::fileBaseNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("folder and extension") << "/home/a/Videos/clip.mp4"
                                          << "clip";
    QTest::newRow("no slash") << "clip.mp4"
                              << "";
    QTest::newRow("only the last dot goes") << "/a/x.tar.gz"
                                            << "x.tar";
    QTest::newRow("dot in a folder only") << "/a/b.c/name"
                                          << "name";
    QTest::newRow("trailing slash") << "/a/b/"
                                    << "";
}

void PlayWidgetTest::fileBaseNames()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(CPlayWidget::GetFileBaseName(path), name);
}

void PlayWidgetTest::seekTargetIsClampedNotCut_data()
{
    QTest::addColumn<qlonglong>("duration");
    QTest::addColumn<uint>("position");
    QTest::addColumn<int>("target");
    QTest::newRow("half") << 3000LL << 5000u << 1500;
    QTest::newRow("the slider's right end") << 3000LL << 9995u << 2998;
    QTest::newRow("no duration") << 0LL << 5000u << 0;
    // 2^32 + 1000 ms: the low 32 bits would seek to 1 s.
    QTest::newRow("beyond 32 bits") << 4294968296LL << 10000u << INT_MAX;
}

void PlayWidgetTest::seekTargetIsClampedNotCut()
{
    QFETCH(qlonglong, duration);
    QFETCH(uint, position);
    QFETCH(int, target);
    QCOMPARE(SeekTarget(duration, position), target);
}

void PlayWidgetTest::orvelPlaysAgainAfterStop()
{
    tagOrvelInfo info{m_clip, 466, 350, &NoEvent, nullptr, nullptr};
    COrvel orvel(&info);
    QVERIFY(orvel.GetPlayer() != 0);
    QCOMPARE(orvel.GetPlayState(), int(COrvel::PLAYING));
    QVERIFY(orvel.Play() >= 0);
    long long duration = 0;
    QVERIFY(orvel.GetMediaDuration(&duration) >= 0);
    QVERIFY(qAbs(duration - 3000) < 100);
    QCOMPARE(orvel.Stop(), 0);
    QCOMPARE(orvel.GetPlayer(), 0);
    QCOMPARE(orvel.GetPlayState(), int(COrvel::STOPPED));
    QVERIFY(orvel.Stop() < 0);
    QVERIFY(orvel.Pause() < 0);
    // The entry Stop removed is added again: a player, and the duration readable again.
    QVERIFY(orvel.Play() >= 0);
    QVERIFY(orvel.GetPlayer() != 0);
    QVERIFY(orvel.GetMediaDuration(&duration) >= 0);
    QCOMPARE(orvel.Pause(), 0);
    QCOMPARE(orvel.GetPlayState(), int(COrvel::PAUSED));
}

void PlayWidgetTest::orvelRetriesACreationThatFailed()
{
    const QString later = m_dir.filePath(QStringLiteral("later.mp4"));
    tagOrvelInfo info{later, 466, 350, &NoEvent, nullptr, nullptr};
    COrvel orvel(&info);
    QCOMPARE(orvel.GetPlayer(), 0);
    QVERIFY(orvel.Play() < 0);
    QVERIFY(orvel.ChangeVolume(50) < 0);
    QVERIFY(orvel.SeekToPos(5000) < 0);
    QVERIFY(QFile::copy(m_clip, later));
    QVERIFY(orvel.Play() >= 0);
    QVERIFY(orvel.GetPlayer() != 0);
}

void PlayWidgetTest::orvelRePlayOfAMissingFileFails()
{
    tagOrvelInfo info{m_clip, 466, 350, &NoEvent, nullptr, nullptr};
    COrvel orvel(&info);
    QVERIFY(orvel.Play() >= 0);
    QVERIFY(orvel.RePlay(m_missing) < 0);
    QCOMPARE(orvel.GetPlayer(), 0);
    QCOMPARE(orvel.GetPlayState(), int(COrvel::STOPPED));
    QCOMPARE(orvel.GetPath(), m_missing);
    QVERIFY(orvel.RePlay(m_clip) >= 0);
    QVERIFY(orvel.GetPlayer() != 0);
    QCOMPARE(orvel.GetPlayState(), int(COrvel::PLAYING));
}

void PlayWidgetTest::stateTableOfTheControls()
{
    int open = 1;
    CPlayWidget w(QString(), m_clip, &open, nullptr, QStringLiteral("Preview"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Preview"));
    QCOMPARE(w.size(), QSize(500, 450));
    QVERIFY(w.testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(w.parentWidget(), nullptr);
    QCOMPARE(w.m_pTicker->text(), QStringLiteral("Sunset at the pier"));
    VerifyPlaying(w);
    QVERIFY(WaitForPosition(w, 1000));  // the slider follows the position
    QVERIFY(w.m_pPosSlider->GetValue() > 0);

    QVERIFY(w.pauseEvent() >= 0);
    QCOMPARE(w.getState(), STATE_PAUSE);
    QCOMPARE(w.m_pPlayStack->currentIndex(), 0);
    QVERIFY(w.m_pStopBtn->isEnabled());
    QCOMPARE(w.m_pPosSlider->GetState(), CSlider::Normal);

    QTest::mouseClick(w.m_pPlayBtn, Qt::LeftButton);
    VerifyPlaying(w);

    QTest::mouseClick(w.m_pStopBtn, Qt::LeftButton);
    VerifyStopped(w);
    QCOMPARE(w.m_pOrvel->GetPlayer(), 0);
    // Events already on their way when Stop joined the engine thread change nothing.
    QTest::qWait(50);
    VerifyStopped(w);

    // Play after stop starts the file again.
    QVERIFY(w.playEvent() >= 0);
    VerifyPlaying(w);
    QVERIFY(WaitForPosition(w));
    QVERIFY(LabelMs(w) < 2500);
    QCOMPARE(open, 1);
}

void PlayWidgetTest::eventRows_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("position");  // -1: beyond the duration
    QTest::addColumn<bool>("stops");
    QTest::addColumn<QString>("label");
    QTest::newRow("a position") << 0 << 1 << 1501 << false << "00:00:02 / 00:00:03";
    QTest::newRow("kind 2 is a position too") << 0 << 2 << 1000 << false << "00:00:01 / 00:00:03";
    QTest::newRow("non-zero status is ignored") << 1 << 3 << 0 << false << "";
    QTest::newRow("position 0 is ignored") << 0 << 1 << 0 << false << "";
    QTest::newRow("other kinds are ignored") << 0 << 4 << 1500 << false << "";
    QTest::newRow("the end stops") << 0 << 3 << 3000 << true << "";
    QTest::newRow("kind 5 stops") << 0 << 5 << 0 << true << "";
    QTest::newRow("kind 7 stops") << 0 << 7 << 0 << true << "";
    QTest::newRow("beyond the duration stops") << 0 << 1 << -1 << true << "";
}

void PlayWidgetTest::eventRows()
{
    QFETCH(int, status);
    QFETCH(int, kind);
    QFETCH(int, position);
    QFETCH(bool, stops);
    QFETCH(QString, label);
    CPlayWidget w(QString(), m_clip, nullptr, nullptr, QString());
    // Paused, the engine sends nothing more; what it sent before is handled first.
    QVERIFY(w.pauseEvent() >= 0);
    QTest::qWait(50);
    const QString labelBefore = w.m_pTimeLabel->text();
    const int sliderBefore = w.m_pPosSlider->GetValue();
    long long duration = 0;
    QVERIFY(w.m_pOrvel->GetMediaDuration(&duration) >= 0);

    tagMdesEvent event{status, kind, position < 0 ? uint32_t(duration + 1) : uint32_t(position),
                       duration};
    w.updatePalyWindowFun(&event);
    if (stops) {
        VerifyStopped(w);
        QCOMPARE(w.m_pOrvel->GetPlayer(), 0);
    } else if (!label.isEmpty()) {
        QCOMPARE(w.getState(), STATE_PAUSE);
        QCOMPARE(w.m_pTimeLabel->text(), label);
        QCOMPARE(w.m_pPosSlider->GetValue(), int(position * 10000LL / duration));
    } else {
        QCOMPARE(w.getState(), STATE_PAUSE);
        QCOMPARE(w.m_pTimeLabel->text(), labelBefore);
        QCOMPARE(w.m_pPosSlider->GetValue(), sliderBefore);
    }
}

void PlayWidgetTest::rightEndOfTheSliderSeeks9995()
{
    CPlayWidget w(QString(), m_clip, nullptr, nullptr, QString());
    w.show();
    QVERIFY(w.pauseEvent() >= 0);
    long long duration = 0;
    QVERIFY(w.m_pOrvel->GetMediaDuration(&duration) >= 0);
    CSlider* slider = w.m_pPosSlider;
    // A click in the middle seeks there; a click at the right end seeks to 9995/10000.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, 5));
    const int middle = w.m_pOrvel->GetLastSeekTarget();
    QVERIFY(qAbs(middle - duration / 2) < duration / 20);
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 1, 5));
    QCOMPARE(slider->GetValue(), 10000);
    QCOMPARE(w.m_pOrvel->GetLastSeekTarget(), SeekTarget(duration, 9995));
    QVERIFY(w.m_pOrvel->GetLastSeekTarget() < duration);
    // The engine answers with the landing position, which moves the slider near the end.
    QVERIFY(QTest::qWaitFor([&] { return LabelMs(w) >= 2000; }, kBound));
}

void PlayWidgetTest::volumeWhileStoppedSendsNothingAndMuteHolds()
{
    CPlayWidget w(QString(), m_clip, nullptr, nullptr, QString());
    w.show();
    COrvel* orvel = w.m_pOrvel;
    QCOMPARE(orvel->GetLastVolume(), 100);  // play applies the slider's value
    QTest::mouseClick(w.m_pVolumeSlider, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(orvel->GetLastVolume(), w.m_pVolumeSlider->GetValue());
    QVERIFY(orvel->GetLastVolume() < 20);

    QVERIFY(w.stopEvent() >= 0);
    const int calls = orvel->GetVolumeCalls();
    QTest::mouseClick(w.m_pVolumeSlider, Qt::LeftButton, {},
                      QPoint(w.m_pVolumeSlider->width() / 2, 5));
    QTest::mouseClick(w.m_pVolumeToggle, Qt::LeftButton);  // muted
    QVERIFY(!w.m_pVolumeToggle->isVolumeOpen());
    QCOMPARE(orvel->GetVolumeCalls(), calls);

    // Play after stop makes a new player: muted stays muted.
    QVERIFY(w.playEvent() >= 0);
    QCOMPARE(orvel->GetLastVolume(), 0);
    QTest::mouseClick(w.m_pVolumeToggle, Qt::LeftButton);  // sound on: the slider's value
    QCOMPARE(orvel->GetLastVolume(), w.m_pVolumeSlider->GetValue());
    QVERIFY(qAbs(orvel->GetLastVolume() - 50) <= 5);
}

void PlayWidgetTest::closingClearsTheFlagAndTheNextPreviewOpensANewWindow()
{
    // Closed while the engine sends events: the destroy joins the engine thread first, so no
    // event reaches the destroyed window (the address sanitizer build runs this too).
    int open = 0;
    QPointer<CPlayWidget> previous;
    for (int round = 0; round < 3; ++round) {
        QVERIFY(open == 0);  // as the library view checks before it opens a preview
        open = 1;
        QPointer<CPlayWidget> w =
            new CPlayWidget(QString(), m_clip, &open, nullptr, QStringLiteral("Preview"));
        QVERIFY(w != previous);
        w->show();
        QVERIFY(WaitForPosition(*w, round * 100));
        QVERIFY(w->close());
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), kBound);
        QCOMPARE(open, 0);
        previous = w;
    }
}

void PlayWidgetTest::missingFileOpensStoppedAndALaterGoodFilePlays()
{
    CPlayWidget w(QString(), m_missing, nullptr, nullptr, QString());
    VerifyStopped(w);
    QTest::mouseClick(w.m_pPlayBtn, Qt::LeftButton);
    VerifyStopped(w);

    w.playAgain(m_clip);
    VerifyPlaying(w);
    QCOMPARE(w.m_pTicker->text(), QStringLiteral("Sunset at the pier"));
    QVERIFY(WaitForPosition(w));

    // Another file that cannot be opened: nothing plays, so the stopped look.
    w.playAgain(m_missing);
    VerifyStopped(w);
    QCOMPARE(w.m_strPath, m_missing);

    // The play button tries again once the file is there.
    QVERIFY(QFile::copy(m_clip, m_missing));
    QTest::mouseClick(w.m_pPlayBtn, Qt::LeftButton);
    VerifyPlaying(w);
    QVERIFY(WaitForPosition(w));
    QVERIFY(QFile::remove(m_missing));
}

void PlayWidgetTest::picturesOfTheWindow()
{
    CPlayWidget w(QString(), m_clip, nullptr, nullptr, QStringLiteral("Preview"));
    QString title = QStringLiteral("Sunset at the pier, filmed from the boardwalk at dusk");
    w.setVideoName(title);
    w.show();
    QVERIFY(WaitForPosition(w, 1000));
    QVERIFY(!w.m_pVideoWnd->CurrentFrame().isNull());
    const QString folder = QString::fromLocal8Bit(qgetenv("TOVARO_GRAB_DIR"));
    auto grab = [&](const char* name) {
        const QImage image = w.grab().toImage();
        QCOMPARE(image.size(), QSize(500, 450));
        if (!folder.isEmpty()) QVERIFY(image.save(folder + QLatin1Char('/') + name));
    };
    grab("preview-playing.png");
    // A real frame fills the surface: the testsrc2 picture is not black in its middle.
    const QImage surface = w.m_pVideoWnd->grab().toImage();
    QVERIFY(surface.pixel(surface.width() / 2, surface.height() / 2) != qRgb(0, 0, 0));
    QVERIFY(w.pauseEvent() >= 0);
    QTest::qWait(50);
    grab("preview-paused.png");
    QVERIFY(w.stopEvent() >= 0);
    grab("preview-stopped.png");
}

QTEST_MAIN(PlayWidgetTest)
#include "playwidget_test.moc"
