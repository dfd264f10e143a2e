// The skinned controls through QTest mouse events, the picture lookup, and pictures of each
// control in each state (shots/ beside the test program; skin-controls.png is the sheet).
#include <QDesktopServices>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include "shots.h"
#include "skin/button.h"
#include "skin/dialog.h"
#include "skin/labelpress.h"
#include "skin/labelticker.h"
#include "skin/labelvolume.h"
#include "skin/lineedit.h"
#include "skin/pressbutton.h"
#include "skin/profilebutton.h"
#include "skin/skinpicture.h"
#include "skin/slider.h"

// Qt Test runs each private slot as a separate test function, in declaration order; the slots
// ending in _data fill the row tables for the slot of the same name.
class ControlsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and clears the skin folder, so a temporary folder set by one
    // test cannot change the pictures that the next test resolves.
    void init() { SetSkinFolder(QString()); }
    void namingRule();
    void describedPicturesAreBuiltIn();
    void skinFolderComesFirstAndMissingPicturesAreVisible();
    void picturesAreReadOnceUntilTheFolderIsSetAgain();
    void buttonStateTables_data();
    void buttonStateTables();
    void pressButtonStartsPressedAndTogglesOnlyWithItsFlag();
    void profileButtonElidesWithToolTipAndTakesNullImages();
    void sliderArithmetic();
    void sliderDragMovesByThePointerDistance();
    void sliderWithoutRoomOrRangeIgnoresPresses();
    void sliderKeepsOddHandlesInsideTheRange();
    void tickerScrollsOnlyWiderTextsAndPausesUnderThePointer();
    void lineEditPaths_data();
    void lineEditPaths();
    void labelVolume();
    void labelPressOpensOnlyWebLinks();
    void dialogPaintingsAndSmallSizes();
    void dialogDragsFromItsBands();
    void contactSheet();
};

namespace {

// A folder of plain-colour pictures the test makes, used as the skin folder.
class PictureFolder {
public:
    // Writes a solid-colour ARGB32 picture of the given size under the temporary directory; a name
    // with folders, such as "res/Resources/stop.png", mirrors a nested skin path. QVERIFY in this
    // void helper returns from it on failure and marks the running test as failed.
    void add(const QString& name, QSize size, QColor colour)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        // Saving does not create folders, so the picture's parent folder is made first.
        QDir().mkpath(QFileInfo(m_dir.filePath(name)).path());
        QVERIFY(image.save(m_dir.filePath(name)));
    }
    QString path() const { return m_dir.path(); }

private:
    // The temporary directory and every picture in it are removed when the PictureFolder goes out
    // of scope, so each test's pictures last only for that test.
    QTemporaryDir m_dir;
};

// Sends an enter event at local point (2, 2) straight to the widget, so hover handling runs
// without a shown window or a real pointer.
void enter(QWidget* w)
{
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &e);
}

void leave(QWidget* w)
{
    // A plain Leave event, sent directly, ends the hover started by enter().
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

// A pointer move with whatever buttons are held; QTest moves a hidden widget's pointer only
// while a button is down.
void move(QWidget* w, QPoint pos)
{
    // The button field is NoButton because a move changes no button, while the held-buttons mask
    // comes from QGuiApplication::mouseButtons(); a move after a QTest press therefore reports the
    // held button, the way a drag does.
    QMouseEvent e(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton,
                  QGuiApplication::mouseButtons(), Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

bool samePicture(const QPixmap& shown, const QString& path)
{
    // Both sides are converted to premultiplied ARGB32 first, so a difference in pixel format
    // alone does not count as a different picture.
    const auto format = QImage::Format_ARGB32_Premultiplied;
    return shown.toImage().convertToFormat(format) == SkinImage(path).convertToFormat(format);
}

// Plays the steps on w: E enter, L leave, M move inside, P/R left press/release, p/r right
// press/release, D disable, N enable (enable is the class's own operation).
template <class Button>
void play(Button* w, const QString& steps, void (*setEnabled)(Button*, bool))
{
    // Each character is one step, applied in order; characters not in the switch are skipped.
    for (QChar c : steps) {
        switch (c.toLatin1()) {
            case 'E':
                enter(w);
                break;
            case 'L':
                leave(w);
                break;
            case 'M':
                move(w, QPoint(3, 3));
                break;
            case 'P':
                QTest::mousePress(w, Qt::LeftButton, {}, QPoint(2, 2));
                break;
            case 'R':
                QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(2, 2));
                break;
            case 'p':
                QTest::mousePress(w, Qt::RightButton, {}, QPoint(2, 2));
                break;
            case 'r':
                QTest::mouseRelease(w, Qt::RightButton, {}, QPoint(2, 2));
                break;
            // setEnabled may be null. Only the rows whose press column is -1 contain D or N, and
            // those rows never reach the press button, so the null pointer is never called.
            case 'D':
                setEnabled(w, false);
                break;
            case 'N':
                setEnabled(w, true);
                break;
        }
    }
}

// SaveShot writes the picture and returns it, and the same image goes into the sheet with its
// caption, so the sheet and the single file show the same render.
QImage stateShot(QWidget* w, const QString& name, QList<QPair<QString, QImage>>& sheet,
                 const QString& caption)
{
    const QImage image = SaveShot(w, name);
    sheet.append({caption, image});
    return image;
}

}  // namespace

// Checks the three naming rules that the controls use to derive their state and piece pictures
// from one given path.
void ControlsTest::namingRule()
{
    // SkinVariant puts the suffix in front of the extension: "play.png" with "_on" becomes
    // "play_on.png".
    QCOMPARE(SkinVariant("./res/skin/play.png", "_on"), QString("./res/skin/play_on.png"));
    QCOMPARE(SkinVariant("./res/skin/combox_l.png", "_arrow_dis"),
             QString("./res/skin/combox_l_arrow_dis.png"));
    // The dot in the folder name "a.b" is not taken as an extension; with no extension in the file
    // name, the suffix goes at the very end.
    QCOMPARE(SkinVariant("a.b/c", "_on"), QString("a.b/c_on"));
    // SkinPngVariant also changes the extension to .png: "slider.jpg" with "_bl" becomes
    // "slider_bl.png".
    QCOMPARE(SkinPngVariant(":/res/Resources/slider.jpg", "_bl"),
             QString(":/res/Resources/slider_bl.png"));
    // SkinPiece replaces the part after the last underscore of the base name instead of appending:
    // "msg_ctop" with "_rbot" becomes "msg_rbot".
    QCOMPARE(SkinPiece(":/res/Resources/msg_ctop.png", "_rbot"),
             QString(":/res/Resources/msg_rbot.png"));
    QCOMPARE(SkinPiece(":/new/image/image/msg_ctop.png", "_ltop"),
             QString(":/new/image/image/msg_ltop.png"));
}

// With the skin folder cleared by init, every listed path must resolve to a real picture and not
// to the fallback, and each must have a double-size twin.
void ControlsTest::describedPicturesAreBuiltIn()
{
    const char* names[] = {"main",
                           "addurl",
                           "start",
                           "pause",
                           "delete",
                           "play",
                           "show",
                           "li",
                           "sh",
                           "tasklist",
                           "library",
                           "wellcome",
                           "facebook",
                           "twitter",
                           "regist",
                           "msg_back",
                           "msg_question",
                           "msg_information",
                           "msg_warning",
                           "msg_critical",
                           "run-icon",
                           "ready-icon",
                           "pause-icon",
                           "stop-icon",
                           "error-icon",
                           "cover-icon",
                           "success-icon",
                           "video_dis",
                           "video",
                           "time",
                           "file_video",
                           "M_Delete",
                           "c_back",
                           "c_downloader",
                           "c_covert",
                           "searchs",
                           "open-icon",
                           "combox_l",
                           "combox_l_l",
                           "combox_l_c",
                           "combox_l_r",
                           "combox_l_arrow",
                           "combox_l_arrow_on",
                           "combox_l_arrow_dis",
                           "startup",
                           "addurl_on",
                           "addurl_down",
                           "addurl_disable"};
    QStringList paths;
    // The "./res/skin/" names are relative paths that SkinImage resolves; the other groups are
    // resource paths used as they stand.
    for (const char* name : names) paths << QStringLiteral("./res/skin/%1.png").arg(name);
    for (const char* name : {"play", "pause", "stop", "slider", "slider_bl", "slider_pc",
                             "slider_on", "volmeslider", "volmeslider_br", "volume", "volume_on",
                             "volume_off", "volume_off_on", "msg_ctop", "msg_ltop", "msg_rbot"})
        paths << QStringLiteral(":/res/Resources/%1.png").arg(name);
    for (const char* name : {"msg_ctop", "msg_lcur", "msg_cbot", "update", "info", "but", "but_on",
                             "but_down", "but_disable"})
        paths << QStringLiteral(":/new/image/image/%1.png").arg(name);
    for (const char* name : {"light_red", "light_red_on", "light_yellow", "light_yellow_down"})
        paths << QStringLiteral(":/new/mac/image/%1.png").arg(name);
    for (const char* name : {"mp4", "mov", "mkv", "webm", "avi", "flv", "3gp", "mp3", "m4a"})
        paths << QStringLiteral(":/formats/images/%1.png").arg(name);
    paths << ":/icons/tovaro.png";
    for (const QString& path : paths) {
        const QImage image = SkinImage(path);
        QVERIFY2(!IsSkinFallback(image), qPrintable(path));
        // The 2x picture is the same picture at twice the size.
        QString twin = path;
        twin.replace(".png", "@2x.png").replace("./res", ":/res");
        QCOMPARE(QImage(twin).size(), image.size() * 2);
    }
    // The splash animation: every frame readable, all of one size.
    QImageReader movie(":/res/skin/splash.gif");
    QVERIFY(movie.supportsAnimation());
    QCOMPARE(movie.imageCount(), 24);
    // Each read() moves on to the next frame, so the loop reads the 24 frames in order; a null
    // frame reports the reader's error text.
    for (int i = 0; i < movie.imageCount(); ++i) {
        const QImage frame = movie.read();
        QVERIFY2(!frame.isNull(), qPrintable(movie.errorString()));
        QCOMPARE(frame.size(), QSize(478, 4));
    }
    // The style sheet reads its images straight from the resource tree.
    for (const char* name : {"item_down", "item_null", "item_hot", "searchbox", "delete",
                             "delete_down", "savebtn_disable", "savebtn_on", "savebtn"})
        QVERIFY2(!QImage(QStringLiteral(":/Resource/conver/qss/image/%1.png").arg(name)).isNull(),
                 name);
}

void ControlsTest::skinFolderComesFirstAndMissingPicturesAreVisible()
{
    // The test requires that "./res/skin/play.png" be found as "play.png" at the top of the
    // folder, while ":/res/Resources/stop.png" is found under the same relative path
    // "res/Resources/stop.png" inside it.
    PictureFolder folder;
    folder.add("play.png", QSize(50, 20), Qt::red);
    folder.add("res/Resources/stop.png", QSize(30, 10), Qt::green);
    SetSkinFolder(folder.path());
    QCOMPARE(SkinImage("./res/skin/play.png").size(), QSize(50, 20));
    QCOMPARE(SkinImage(":/res/Resources/stop.png").size(), QSize(30, 10));
    // A resource path with no file in the folder still resolves to its built-in picture.
    QVERIFY(!IsSkinFallback(SkinImage(":/res/Resources/play.png")));  // built in, not replaced

    // A missing relative path, a missing resource, a missing absolute path and an empty path all
    // resolve to the 24 x 24 fallback, which IsSkinFallback recognises, so a missing picture stays
    // visible instead of vanishing.
    for (const char* missing :
         {"./res/skin/nothing.png", ":/res/Resources/nothing.png", "/no/such/file.png", ""}) {
        const QImage image = SkinImage(missing);
        QVERIFY2(IsSkinFallback(image), missing);
        QCOMPARE(image.size(), QSize(24, 24));
    }
    // Controls built on a missing picture take their size from the fallback: the button is 24 x
    // 24, and the slider's size hint is 72 wide and 24 high.
    CButton button("./res/skin/nothing.png");
    QCOMPARE(button.size(), QSize(24, 24));
    CSlider slider("./res/skin/nothing.png");
    QCOMPARE(slider.sizeHint(), QSize(72, 24));
}

// Every row of a long task list asks for the same pictures: each is read once. Setting the
// skin folder again reads the folder's pictures again.
void ControlsTest::picturesAreReadOnceUntilTheFolderIsSetAgain()
{
    PictureFolder folder;
    folder.add("play.png", QSize(50, 20), Qt::red);
    SetSkinFolder(folder.path());
    const QImage first = SkinImage("./res/skin/play.png");
    // An equal cacheKey means that the second call returned the same cached image data instead of
    // reading the file again.
    QCOMPARE(SkinImage("./res/skin/play.png").cacheKey(), first.cacheKey());
    CButton a("./res/skin/play.png"), b("./res/skin/play.png");
    // Both buttons take their size from the one cached 50 x 20 picture.
    QCOMPARE(a.size(), QSize(50, 20));
    QCOMPARE(b.size(), QSize(50, 20));

    // The file on disk is replaced with a green 30 x 10 picture, but the red 50 x 20 one is still
    // returned from the cache; only setting the folder again, even with the same path, makes the
    // new file be read.
    folder.add("play.png", QSize(30, 10), Qt::green);
    QCOMPARE(SkinImage("./res/skin/play.png").size(), QSize(50, 20));
    SetSkinFolder(folder.path());
    QCOMPARE(SkinImage("./res/skin/play.png").size(), QSize(30, 10));
    QCOMPARE(SkinImage("./res/skin/play.png").pixelColor(0, 0), QColor(Qt::green));
    // A picture not found stays visible as the fallback, from the cache as well.
    QVERIFY(IsSkinFallback(SkinImage("./res/skin/nothing.png")));
    QVERIFY(IsSkinFallback(SkinImage("./res/skin/nothing.png")));
}

// Each row is a step string for play() and the state expected afterwards from each of the three
// button classes, compared as plain ints against each class's own state enum.
void ControlsTest::buttonStateTables_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("button");   // CButton
    QTest::addColumn<int>("press");    // CPressButton, toggle flag 0; -1: no such operation
    QTest::addColumn<int>("profile");  // CProfileButton
    // The rows show where the classes differ: after a move without an enter, only the press button
    // stays at 0; after leaving while pressed, only CButton keeps state 2; after releasing
    // outside, only the profile button ends at 1.
    QTest::newRow("enter") << "E" << 1 << 1 << 1;
    QTest::newRow("enter, leave") << "EL" << 0 << 0 << 0;
    QTest::newRow("move in without enter") << "M" << 1 << 0 << 1;
    QTest::newRow("press") << "EP" << 2 << 1 << 2;
    QTest::newRow("press, release") << "EPR" << 0 << 1 << 1;
    QTest::newRow("pressed, then moved") << "EPM" << 1 << 1 << 1;
    QTest::newRow("leave while pressed") << "EPL" << 2 << 0 << 0;
    QTest::newRow("released outside") << "EPLR" << 0 << 0 << 1;
    QTest::newRow("right button") << "Epr" << 1 << 1 << 1;
    // A disabled button ignores enter, move, press, release and leave, and reports 3 at the end.
    QTest::newRow("disabled ignores the mouse") << "DEMPRL" << 3 << -1 << 3;
    QTest::newRow("enabled again") << "EPDN" << 0 << -1 << 0;
}

// Every row builds fresh controls, so no state carries over from one class or one row to the next.
void ControlsTest::buttonStateTables()
{
    QFETCH(QString, steps);
    QFETCH(int, button);
    QFETCH(int, press);
    QFETCH(int, profile);

    CButton b("./res/skin/play.png");
    QSignalSpy bClicks(&b, &QToolButton::clicked);
    // CButton uses QWidget::setEnabled, while the profile button below uses its own SetEnabled.
    play<CButton>(&b, steps, [](CButton* w, bool on) { w->setEnabled(on); });
    QCOMPARE(int(b.GetState()), button);

    if (press >= 0) {
        CPressButton pb("./res/skin/tasklist.png");
        play<CPressButton>(&pb, steps, nullptr);
        QCOMPARE(int(pb.GetState()), press);
    }

    CProfileButton pr("./res/skin/combox_l.png");
    // The profile button is given a width of 200 before any event arrives.
    pr.resize(200, pr.height());
    QSignalSpy prClicks(&pr, &CProfileButton::clicked);
    play<CProfileButton>(&pr, steps, [](CProfileButton* w, bool on) { w->SetEnabled(on); });
    QCOMPARE(int(pr.GetState()), profile);
    // The profile button reports a click on the press itself.
    const bool pressedEnabled = steps.startsWith("EP");
    // Checked only once, in the single row that disables and then enables again.
    if (steps == "EPDN") {
        // A disabled parent disables the picture as well, and enabling it restores it.
        QWidget parent;
        CButton child("./res/skin/play.png", "", &parent);
        parent.setEnabled(false);
        QCOMPARE(child.GetState(), CButton::Disabled);
        parent.setEnabled(true);
        QCOMPARE(child.GetState(), CButton::Normal);
    }
    QCOMPARE(prClicks.count(), pressedEnabled ? 1 : 0);
    // Only EPR both presses and releases inside an enabled CButton, so only there must
    // QToolButton::clicked fire once.
    if (steps == "EPR") QCOMPARE(bClicks.count(), 1);
}

void ControlsTest::pressButtonStartsPressedAndTogglesOnlyWithItsFlag()
{
    // With the fourth constructor argument set to 1, the tab starts Pressed, and a full click with
    // enter and leave around it leaves it Pressed.
    CPressButton tab("./res/skin/tasklist.png", "", nullptr, 1, 0);
    QCOMPARE(tab.GetState(), CPressButton::Pressed);
    // The press button takes the size of its picture.
    QCOMPARE(tab.size(), SkinImage("./res/skin/tasklist.png").size());
    enter(&tab);
    QTest::mouseClick(&tab, Qt::LeftButton, {}, QPoint(2, 2));
    leave(&tab);
    QCOMPARE(tab.GetState(), CPressButton::Pressed);

    // With the fifth argument set to 1, presses toggle: the first press gives Pressed, and after a
    // release the second press gives Normal.
    CPressButton toggle("./res/skin/tasklist.png", "", nullptr, 0, 1);
    QTest::mousePress(&toggle, Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(toggle.GetState(), CPressButton::Pressed);
    QTest::mouseRelease(&toggle, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mousePress(&toggle, Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(toggle.GetState(), CPressButton::Normal);

    // SetState sets the state directly, Disabled included, with no mouse event.
    toggle.SetState(CPressButton::Disabled);
    QCOMPARE(toggle.GetState(), CPressButton::Disabled);
}

void ControlsTest::profileButtonElidesWithToolTipAndTakesNullImages()
{
    CProfileButton button("./res/skin/combox_l.png");
    button.setFixedWidth(305);
    // The height follows the "combox_l_r" picture derived from the given "combox_l" name, not the
    // given picture.
    QCOMPARE(button.height(), SkinImage("./res/skin/combox_l_r.png").height());
    button.SetCaption("MP4 video");
    // A caption that fits in 305 px gets no tool tip; one that does not fit keeps its full text in
    // GetCaption and as the tool tip.
    QCOMPARE(button.toolTip(), QString());
    const QString longCaption = QString("Matroska video (H.264/AAC) ").repeated(4);
    button.SetCaption(longCaption);
    QCOMPARE(button.GetCaption(), longCaption);
    QCOMPARE(button.toolTip(), longCaption);

    QImage picture = SkinImage(":/formats/images/mkv.png");
    // SetImage takes a pointer. Null and a pointer to a null QImage are both accepted, and a real
    // picture can be set again after them; the saved shot keeps the fixed width of 305.
    button.SetImage(&picture);
    button.SetImage(nullptr);
    QImage null;
    button.SetImage(&null);
    button.SetImage(&picture);
    const QImage shot = SaveShot(&button, "profilebutton-elided");
    QCOMPARE(shot.size(), QSize(305, button.height()));
}

// Worked numbers: with the default range of 0 to 10000, the handle centre runs from 7 to 207, and
// value = (centre - 7) * 10000 / 200. A press at x 107 gives (107 - 7) * 50 = 5000.
void ControlsTest::sliderArithmetic()
{
    // Handle 14 px wide: a 214 px slider leaves 200 px of travel.
    CSlider slider(":/res/Resources/slider.png");
    slider.setFixedWidth(214);
    QCOMPARE(slider.sizeHint().height(), 14);
    QCOMPARE(slider.GetValue(), 0);
    QCOMPARE(slider.HandleCentre(), 7);  // before any value: at the left end
    QSignalSpy values(&slider, &CSlider::valueChanged);
    QSignalSpy presses(&slider, &CSlider::sliderPressed);
    QSignalSpy releases(&slider, &CSlider::sliderReleased);

    struct Row {
        const char* name;
        int x;
        int value;
        int centre;
    };
    // Each press lands off the handle, so the handle jumps there.
    const Row rows[] = {
        {"middle", 107, 5000, 107},
        {"far left", 0, 0, 7},
        {"far right", 213, 10000, 207},
        {"left end of travel", 7, 0, 7},
        {"right end of travel", 207, 10000, 207},
    };
    for (const Row& r : rows) {
        // y 12 is below the 14 px handle's centre line but still inside it; only x decides the
        // value.
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(r.x, 12));
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(r.x, 12));
        QVERIFY2(slider.GetValue() == r.value, r.name);
        QVERIFY2(slider.HandleCentre() == r.centre, r.name);
    }
    // The values run 5000, 0, 10000, 0, 10000, so every row changes the value and each of the five
    // presses gives exactly one valueChanged.
    QCOMPARE(presses.count(), 5);
    QCOMPARE(releases.count(), 5);
    QCOMPARE(values.count(), 5);
    QCOMPARE(values.last().first().toInt(), 10000);

    slider.SetValue(2500);
    // 2500 gives a centre of 7 + 2500 * 200 / 10000 = 57.
    QCOMPARE(slider.HandleCentre(), 57);
    // Values outside the 0 to 10000 range are ignored rather than clamped, so 2500 stays.
    for (int outside : {10001, -1}) {
        slider.SetValue(outside);
        QCOMPARE(slider.GetValue(), 2500);
    }
    // A wider slider keeps the handle at its value.
    slider.setFixedWidth(414);
    slider.grab();  // delivers the pending resize
    // At 414 px the travel is 400, so 2500 gives 7 + 2500 * 400 / 10000 = 107.
    QCOMPARE(slider.HandleCentre(), 107);
    // Range changes alone neither move the handle nor repaint.
    slider.SetMaxValue(100);
    QCOMPARE(slider.HandleCentre(), 107);

    // The disabled look ignores presses but still reports every release.
    slider.SetState(CSlider::Disabled);
    values.clear();
    presses.clear();
    releases.clear();
    // Disabled: presses emit neither sliderPressed nor valueChanged, yet the left and the right
    // release each emit sliderReleased, giving two, and the state stays Disabled.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(150, 5));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(150, 5));
    QTest::mouseRelease(&slider, Qt::RightButton, {}, QPoint(150, 5));
    QCOMPARE(values.count(), 0);
    QCOMPARE(presses.count(), 0);
    QCOMPARE(releases.count(), 2);
    QCOMPARE(slider.GetState(), CSlider::Disabled);
}

// The press at x 55 lands on the handle centred at 57, so the handle does not jump. Dragging 20 px
// moves the value by 20 * 10000 / 200 = 1000, from 2500 to 3500, with one valueChanged.
void ControlsTest::sliderDragMovesByThePointerDistance()
{
    CSlider slider(":/res/Resources/slider.png");
    slider.setFixedWidth(214);
    slider.SetValue(2500);  // centre 57
    QSignalSpy values(&slider, &CSlider::valueChanged);
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(55, 7));
    QCOMPARE(slider.GetState(), CSlider::Pressed);
    QTest::mouseMove(&slider, QPoint(75, 7));
    QCOMPARE(slider.GetValue(), 3500);
    QCOMPARE(values.count(), 1);
    QCOMPARE(values.last().first().toInt(), 3500);
    QTest::mouseMove(&slider, QPoint(500, 7));  // clamped at the right end
    QCOMPARE(slider.GetValue(), 10000);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(500, 7));
    // The release ends the drag and returns the state to Normal, so a later move without a held
    // button leaves the value at 10000.
    QCOMPARE(slider.GetState(), CSlider::Normal);
    QTest::mouseMove(&slider, QPoint(100, 7));  // no longer dragging
    QCOMPARE(slider.GetValue(), 10000);
}

// Each row leaves no room to move: 14 - 14 = 0 px of travel, 5 - 14 = -9 px, or a range where min
// equals max. A press at the rightmost pixel and a drag to x 0 must then change nothing, yet still
// report one release.
void ControlsTest::sliderWithoutRoomOrRangeIgnoresPresses()
{
    struct Row {
        const char* name;
        int width;
        int min, max;
    };
    const Row rows[] = {{"as narrow as its handle", 14, 0, 10000},
                        {"narrower than its handle", 5, 0, 10000},
                        {"empty range", 214, 50, 50}};
    for (const Row& r : rows) {
        CSlider slider(":/res/Resources/slider.png");
        slider.setFixedWidth(r.width);
        slider.SetMinValue(r.min);
        slider.SetMaxValue(r.max);
        slider.SetValue(r.min);
        QSignalSpy values(&slider, &CSlider::valueChanged);
        QSignalSpy releases(&slider, &CSlider::sliderReleased);
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(r.width - 1, 7));
        QTest::mouseMove(&slider, QPoint(0, 7));
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(0, 7));
        QVERIFY2(values.isEmpty(), r.name);
        QVERIFY2(releases.count() == 1, r.name);
        QVERIFY2(slider.GetValue() == r.min, r.name);
        slider.grab();  // paints without dividing by zero
    }
}

// An 11 px handle on a 100 px slider with range 10 to 20: the minimum puts the centre at 5, and
// presses at the outermost pixels must land exactly on 20 and 10.
void ControlsTest::sliderKeepsOddHandlesInsideTheRange()
{
    PictureFolder folder;
    folder.add("knob.png", QSize(11, 11), Qt::blue);
    SetSkinFolder(folder.path());
    CSlider slider("./res/skin/knob.png");
    slider.setFixedWidth(100);
    slider.SetMinValue(10);
    slider.SetMaxValue(20);
    slider.SetValue(10);
    QCOMPARE(slider.HandleCentre(), 5);  // the minimum sits at the left end
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(99, 5));
    QCOMPARE(slider.GetValue(), 20);  // not 20 + half a pixel's worth
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(0, 5));
    QCOMPARE(slider.GetValue(), 10);
}

void ControlsTest::tickerScrollsOnlyWiderTextsAndPausesUnderThePointer()
{
    CLabelTicker probe("");
    const QString exact = "A title that fits";
    // The maximum width is the exact pixel width of this text in the ticker's font, so this text
    // just fits and one more character does not.
    const int maxWidth = probe.fontMetrics().horizontalAdvance(exact);

    CLabelTicker ticker("", "", nullptr, 2, maxWidth);
    QCOMPARE(ticker.maximumWidth(), maxWidth);
    QCOMPARE(ticker.maximumHeight(), ticker.fontMetrics().height());
    // The two timers are found by object name: "tickTimer" steps the scroll and "startDelay" waits
    // before a pass.
    auto* tick = ticker.findChild<QTimer*>("tickTimer");
    auto* delay = ticker.findChild<QTimer*>("startDelay");
    QVERIFY(tick && delay);

    // A text that fits neither scrolls nor arms a timer, and TimeStart then does nothing.
    ticker.setText(exact);
    QVERIFY(!ticker.isScrolling());
    QVERIFY(!delay->isActive());
    ticker.TimeStart();
    QVERIFY(!tick->isActive());

    const QString wide = exact + "!";
    ticker.setText(wide);
    QVERIFY(ticker.isScrolling());
    // A wider text scrolls and gets seven spaces appended as the gap before it repeats; it arms
    // the 5000 ms delay, not the tick.
    QCOMPARE(ticker.text(), wide + "       ");
    QVERIFY(delay->isActive());
    QCOMPARE(delay->interval(), 5000);
    QVERIFY(!tick->isActive());

    // TimeStart starts the 100 ms tick, and two TimeEevent calls bring the offset to 2.
    ticker.TimeStart();  // what the 5 s wait ends in
    QVERIFY(tick->isActive());
    QCOMPARE(tick->interval(), 100);
    ticker.TimeEevent();
    ticker.TimeEevent();
    QCOMPARE(ticker.offset(), 2);

    // Hovering stops the tick, and TimeStart has no effect while the pointer is over the ticker;
    // leaving starts the tick again.
    enter(&ticker);
    QVERIFY(!tick->isActive());
    ticker.TimeStart();
    QVERIFY(!tick->isActive());
    leave(&ticker);
    QVERIFY(tick->isActive());

    // A full pass returns to the start and waits again; a pass after hovering still starts.
    const int textWidth = ticker.fontMetrics().horizontalAdvance(ticker.text());
    while (ticker.offset() != 0) ticker.TimeEevent();
    QVERIFY(!tick->isActive());
    QVERIFY(delay->isActive());
    QVERIFY(textWidth > maxWidth);
    ticker.TimeStart();
    QVERIFY(tick->isActive());

    // Setting a text that fits stops the tick and resets the offset to 0.
    ticker.setText(exact);
    QVERIFY(!tick->isActive());
    QCOMPARE(ticker.offset(), 0);
}

void ControlsTest::lineEditPaths_data()
{
    // "chosen" is what the folder question answers, "shown" is the expected field text, and "sent"
    // says whether SendPath is emitted.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("sent");
    QTest::newRow("plain folder") << "/home/u/Videos"
                                  << "/home/u/Videos" << true;
    QTest::newRow("one trailing slash") << "/home/u/Videos/"
                                        << "/home/u/Videos" << true;
    // Only one trailing slash is removed: "/home/u//" becomes "/home/u/", and "/" becomes an empty
    // text.
    QTest::newRow("only one slash removed") << "/home/u//"
                                            << "/home/u/" << true;
    QTest::newRow("root folder") << "/"
                                 << "" << true;
    // An empty answer counts as cancelled: the field keeps "/start" and nothing is sent.
    QTest::newRow("cancelled") << ""
                               << "/start" << false;
}

namespace {
// Overrides askFolder so that no folder dialog opens: it records the field text at the moment of
// asking and returns the scripted answer.
class ScriptedLineEdit : public CLineEdit {
public:
    ScriptedLineEdit() : CLineEdit("./res/skin/open-icon.png") {}
    QString answer;
    QString askedAt;

protected:
    QString askFolder() override
    {
        askedAt = text();
        return answer;
    }
};
}  // namespace

void ControlsTest::lineEditPaths()
{
    QFETCH(QString, chosen);
    QFETCH(QString, shown);
    QFETCH(bool, sent);
    ScriptedLineEdit edit;
    edit.setText("/start");
    edit.answer = chosen;
    // The field is read only; its text changes only through the browse button.
    QVERIFY(edit.isReadOnly());
    QSignalSpy paths(&edit, &CLineEdit::SendPath);
    // Clicking the browse button asks for a folder starting from the current text, then shows and
    // sends the answer.
    edit.browseButton()->click();
    QCOMPARE(edit.askedAt, QString("/start"));
    QCOMPARE(edit.text(), shown);
    QCOMPARE(paths.count(), sent ? 1 : 0);
    if (sent) {
        QCOMPARE(paths.first().first().toString(), shown);
        // After a path is sent, the cursor sits at 0, so a long path shows its beginning.
        QCOMPARE(edit.cursorPosition(), 0);
    }
    edit.resize(300, edit.minimumHeight());
    edit.grab();  // delivers the pending resize
    QToolButton* browse = edit.browseButton();
    // The browse button sits against the right edge of the field, and the field is never shorter
    // than the button wants to be.
    QCOMPARE(browse->geometry().right(), edit.width() - 1);
    QVERIFY(edit.minimumHeight() >= browse->sizeHint().height());
}

void ControlsTest::labelVolume()
{
    CLabelVolume volume(":/res/Resources/volume.png");
    QSignalSpy options(&volume, &CLabelVolume::SendVolumeOption);
    // The label starts with the sound on and shows the plain volume picture.
    QVERIFY(volume.isVolumeOpen());
    QVERIFY(samePicture(volume.pixmap(), ":/res/Resources/volume.png"));
    // SetVolumeOpen changes the picture to the muted one without emitting SendVolumeOption; only
    // clicks emit it.
    volume.SetVolumeOpen(false);
    QCOMPARE(options.count(), 0);
    QVERIFY(samePicture(volume.pixmap(), ":/res/Resources/volume_off.png"));
    // Moving over the label shows the "_on" hover variant of the current picture, here
    // volume_off_on.
    move(&volume, QPoint(3, 3));
    QVERIFY(samePicture(volume.pixmap(), ":/res/Resources/volume_off_on.png"));
    leave(&volume);
    // A left click toggles the sound back on, emits true once, and shows the plain on picture; a
    // right click is ignored.
    QTest::mouseClick(&volume, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(options.count(), 1);
    QCOMPARE(options.first().first().toBool(), true);
    QVERIFY(volume.isVolumeOpen());
    QVERIFY(samePicture(volume.pixmap(), ":/res/Resources/volume.png"));
    QTest::mouseClick(&volume, Qt::RightButton, {}, QPoint(3, 3));
    QCOMPARE(options.count(), 1);
}

namespace {
// Collects the URLs that QDesktopServices hands to it, so that links are recorded instead of
// opened by the platform.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Must be a slot named "open", because setUrlHandler calls the handler by that name.
    void open(const QUrl& url) { urls.append(url); }
};
}  // namespace

void ControlsTest::labelPressOpensOnlyWebLinks()
{
    UrlCatcher catcher;
    // Handlers for file and ftp are installed as well, so a non-web link that reached openUrl
    // would show up in the list too.
    for (const char* scheme : {"http", "https", "file", "ftp"})
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    CLabelPress web("https://example.org/support", "https://example.org/support");
    CLabelPress local("file:///etc/passwd", "local");
    // The label text holds the link colour as markup: one colour normally, another while hovered,
    // with a pointing-hand cursor.
    QVERIFY(web.text().contains("#4F94CD"));
    enter(&web);
    QVERIFY(web.text().contains("#EE0000"));
    QCOMPARE(web.cursor().shape(), Qt::PointingHandCursor);
    leave(&web);
    QVERIFY(web.text().contains("#4F94CD"));
    QCOMPARE(web.maximumHeight(), 22);
    QTest::mouseClick(&web, Qt::LeftButton);
    QTest::mouseClick(&local, Qt::LeftButton);
    // Removing the handlers before the check keeps them from outliving the catcher on the stack.
    for (const char* scheme : {"http", "https", "file", "ftp"})
        QDesktopServices::unsetUrlHandler(scheme);
    // Only the https link was opened; the file link did nothing.
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl("https://example.org/support")});
}

void ControlsTest::dialogPaintingsAndSmallSizes()
{
    // Corners 10 x 10, edges 10 px thick, each piece its own colour.
    PictureFolder folder;
    const struct {
        const char* piece;
        QColor colour;
    } pieces[] = {{"ltop", Qt::red},    {"ctop", Qt::green},     {"rtop", Qt::blue},
                  {"lcur", Qt::cyan},   {"ccur", Qt::white},     {"rcur", Qt::magenta},
                  {"lbot", Qt::yellow}, {"cbot", Qt::darkGreen}, {"rbot", Qt::darkBlue}};
    // The nine pieces are named box_ltop through box_rbot, and the dialog is given only box_ctop;
    // it finds the other eight by the piece naming rule.
    for (const auto& p : pieces)
        folder.add(QStringLiteral("frame/box_%1.png").arg(p.piece), QSize(10, 10), p.colour);
    SetSkinFolder(folder.path());

    for (CDialog::Style style : {CDialog::Framed, CDialog::Dragged}) {
        CDialog dialog("./res/skin/frame/box_ctop.png", nullptr, {}, style);
        // Three 10 px cells across and down give a size hint of 30 x 30.
        QCOMPARE(dialog.sizeHint(), QSize(30, 30));
        dialog.resize(100, 80);
        const QImage image = dialog.grab().toImage();
        // At 100 x 80: the top left corner is red at (0, 0), the top edge green at (50, 2), the
        // centre white at (50, 40), and the left edge cyan at (2, 40).
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(image.pixelColor(50, 2), QColor(Qt::green));
        QCOMPARE(image.pixelColor(50, 40), QColor(Qt::white));
        QCOMPARE(image.pixelColor(2, 40), QColor(Qt::cyan));
        // The framed painting counts from the last pixel: its right column ends one pixel early.
        const int right = style == CDialog::Framed ? 98 : 99;
        QCOMPARE(image.pixelColor(right, 0), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(right, 79 - (style == CDialog::Framed ? 1 : 0)),
                 QColor(Qt::darkBlue));
        // Sizes below the 30 x 30 hint, down to 1 x 1, must still paint.
        for (QSize small : {QSize(25, 25), QSize(12, 8), QSize(1, 1)}) {
            dialog.resize(small);
            dialog.grab();  // no negative cells drawn, no crash
        }
    }
}

void ControlsTest::dialogDragsFromItsBands()
{
    CDialog dialog(":/new/image/image/msg_ctop.png", nullptr, Qt::FramelessWindowHint,
                   CDialog::Dragged);
    // The dragged style sets a translucent background.
    QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
    // The dialog is shown as a real window at a known place, because the drag moves the window
    // itself.
    dialog.setFixedSize(484, 350);
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();

    // A press in the middle of the dialog does not start a drag.
    QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(200, 175));  // middle: no drag
    QVERIFY(!dialog.isDragging());
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(200, 175));

    // y 1 and 24 lie in the top band, and 301 and 349 in the bottom band of the 350 px dialog;
    // each drag moves the dialog by (30, 20), so four drags add (120, 80).
    for (int y : {1, 24, 350 - 49, 349}) {
        QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(200, y));
        if (!dialog.isDragging()) continue;  // the window system moves it
        QTest::mouseMove(&dialog, QPoint(230, y + 20));
        QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(230, y + 20));
        QVERIFY(!dialog.isDragging());
    }
    // QTRY_COMPARE keeps polling, because a move made through the window system may arrive after
    // the events have been handled.
    QTRY_COMPARE(dialog.pos(), start + QPoint(120, 80));

    CDialog framed(":/res/Resources/msg_ctop.png");
    framed.resize(200, 200);
    // The default framed style starts no drag, even in the top band.
    QTest::mousePress(&framed, Qt::LeftButton, {}, QPoint(100, 5));
    QVERIFY(!framed.isDragging());
}

void ControlsTest::contactSheet()
{
    QList<QPair<QString, QImage>> sheet;
    // The index s is cast to each class's state enum and labelled with states[s], so the captions
    // assume that the enums run normal, hover, pressed, disabled as 0 to 3.
    const char* states[] = {"normal", "hover", "pressed", "disabled"};

    for (const char* picture : {"./res/skin/addurl.png", "./res/skin/start.png",
                                ":/res/Resources/play.png", "./res/skin/tasklist.png"}) {
        CButton b(picture);
        // baseName drops the folder and the extension: "./res/skin/addurl.png" gives "addurl".
        const QString stem = QFileInfo(picture).baseName();
        // Only the first of each control's four shots carries its name; the rest give the state
        // only.
        stateShot(&b, "button-" + stem + "-normal", sheet, stem + " normal");
        enter(&b);
        stateShot(&b, "button-" + stem + "-hover", sheet, "hover");
        QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(2, 2));
        stateShot(&b, "button-" + stem + "-pressed", sheet, "pressed");
        // The release comes before disabling, so the disabled shot is taken with no button held.
        QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(2, 2));
        b.setEnabled(false);
        stateShot(&b, "button-" + stem + "-disabled", sheet, "disabled");
    }
    {
        CButton text(":/new/image/image/but.png", "Download");
        text.SetColor(QColor("#d6d6d6"));
        stateShot(&text, "button-text-normal", sheet, "text button");
        enter(&text);
        stateShot(&text, "button-text-hover", sheet, "hover");
        QTest::mousePress(&text, Qt::LeftButton, {}, QPoint(2, 2));
        stateShot(&text, "button-text-pressed", sheet, "pressed");
        QTest::mouseRelease(&text, Qt::LeftButton, {}, QPoint(2, 2));
        text.setEnabled(false);
        stateShot(&text, "button-text-disabled", sheet, "disabled");
    }
    for (int s = 0; s < 4; ++s) {
        CPressButton tab("./res/skin/library.png");
        tab.SetState(CPressButton::ButtonState(s));
        stateShot(&tab, QString("pressbutton-%1").arg(states[s]), sheet,
                  QString("tab %1").arg(states[s]));
    }
    for (int s = 0; s < 4; ++s) {
        // A fresh combo for each state, so that hover or press from one shot cannot leak into the
        // next.
        CProfileButton combo("./res/skin/combox_l.png");
        combo.setFixedWidth(200);
        QImage icon = SkinImage(":/formats/images/mp4.png");
        combo.SetImage(&icon);
        combo.SetCaption("MP4 video (H.264/AAC)");
        if (s == 1) enter(&combo);
        if (s == 2) QTest::mousePress(&combo, Qt::LeftButton, {}, QPoint(2, 2));
        if (s == 3) combo.SetEnabled(false);
        stateShot(&combo, QString("profilebutton-%1").arg(states[s]), sheet,
                  QString("format %1").arg(states[s]));
    }
    for (const char* picture : {":/res/Resources/slider.png", ":/res/Resources/volmeslider.png"}) {
        for (int s = 0; s < 4; ++s) {
            CSlider slider(picture);
            slider.setFixedWidth(160);
            // Value 4000 of the 0 to 10000 range puts the handle 40 percent along each slider.
            slider.SetValue(4000);
            slider.SetState(CSlider::State(s));
            const QString stem = QFileInfo(picture).baseName();
            stateShot(&slider, QString("%1-%2").arg(stem, states[s]), sheet,
                      QString("%1 %2").arg(stem, states[s]));
        }
    }
    {
        CLabelVolume volume(":/res/Resources/volume.png");
        stateShot(&volume, "volume-on", sheet, "sound on");
        // A move, not an enter, brings up the volume label's hover picture.
        move(&volume, QPoint(2, 2));
        stateShot(&volume, "volume-on-hover", sheet, "hover");
        volume.SetVolumeOpen(false);
        stateShot(&volume, "volume-off", sheet, "muted");
        move(&volume, QPoint(3, 3));
        stateShot(&volume, "volume-off-hover", sheet, "hover");
    }
    {
        ScriptedLineEdit edit;
        edit.setText("/home/user/Videos");
        edit.resize(260, edit.minimumHeight());
        // Delivers the pending resize before the shot.
        edit.grab();
        stateShot(&edit, "lineedit", sheet, "folder field");
        CLabelPress link("https://example.org", "https://example.org");
        stateShot(&link, "labelpress", sheet, "link");
        enter(&link);
        stateShot(&link, "labelpress-hover", sheet, "link hover");
        CLabelTicker ticker("", "", nullptr, 2, 180);
        ticker.resize(180, ticker.maximumHeight());
        ticker.setText("A rather long title that scrolls along");
        // TimeStart skips the 5 s delay, and 40 ticks leave the text part-way through a pass.
        ticker.TimeStart();
        for (int i = 0; i < 40; ++i) ticker.TimeEevent();
        stateShot(&ticker, "ticker-scrolled", sheet, "ticker, scrolled");
    }
    SaveSheet(sheet, "skin-controls", 4);

    QList<QPair<QString, QImage>> frames;
    // Without a style argument the dialog uses the framed painting; the second dialog uses the
    // dragged one.
    CDialog preview(":/res/Resources/msg_ctop.png");
    preview.resize(250, 180);
    frames.append({"preview frame", SaveShot(&preview, "dialog-framed")});
    CDialog updater(":/new/image/image/msg_ctop.png", nullptr, Qt::FramelessWindowHint,
                    CDialog::Dragged);
    updater.resize(250, 180);
    frames.append({"updater frame", SaveShot(&updater, "dialog-dragged")});
    SaveSheet(frames, "skin-dialogs", 2);
}

// QTEST_MAIN supplies main, creating the application object and running every test slot; the moc
// include is needed because ControlsTest and UrlCatcher declare Q_OBJECT in this .cpp file.
QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
