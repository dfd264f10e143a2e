// The video surface: pictures from another thread, one pending repaint, painting with the
// aspect kept.
#include <QSignalSpy>
#include <QTest>

#include <thread>
#include <vector>

#include "videoview/videownd.h"

namespace {

// A width x height picture of one colour, with padding after each row.
std::vector<unsigned char> Picture(int width, int height, int stride, QRgb colour)
{
    // Every byte starts as 0x55 and only the first width 32-bit pixels of each row, starting at y
    // * stride, get the colour, so bytes between width * 4 and stride stay as padding; for width 4
    // and stride 24 that is 8 padding bytes per row.
    std::vector<unsigned char> pixels(size_t(stride) * height, 0x55);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            reinterpret_cast<quint32*>(pixels.data() + size_t(y) * stride)[x] = colour;
    return pixels;
}

}  // namespace

class VideoWndTest : public QObject {
    Q_OBJECT
private slots:
    void picturesFromAnotherThreadReachTheGuiThreadOnce();
    void paintsScaledWithTheAspectKept_data();
    void paintsScaledWithTheAspectKept();
    void refusesMalformedPictures();
};

void VideoWndTest::picturesFromAnotherThreadReachTheGuiThreadOnce()
{
    CVideoWnd wnd;
    QSignalSpy spy(&wnd, &CVideoWnd::NewFrameGot);
    // The two pictures differ in stride (24 with padding, 16 without), so the kept picture must
    // come out right whichever row layout arrives last.
    const auto red = Picture(4, 2, 24, qRgb(255, 0, 0));
    const auto blue = Picture(4, 2, 16, qRgb(0, 0, 255));
    // The GUI thread only waits in join and processes no events, so any repaint queued by the
    // first picture is still pending when the other five arrive.
    std::thread feeder([&] {
        for (int i = 0; i < 5; ++i) CVideoWnd::FrameSink(&wnd, red.data(), 4, 2, 24);
        CVideoWnd::FrameSink(&wnd, blue.data(), 4, 2, 16);
    });
    feeder.join();
    // Six pictures while the GUI thread was busy: one signal, and the latest picture kept.
    QCOMPARE(spy.count(), 1);
    const QImage kept = wnd.CurrentFrame();
    QCOMPARE(kept.size(), QSize(4, 2));
    // Pixel (3, 1) is the last pixel of the last row, which is blue only if the sixth picture
    // replaced the earlier red ones.
    QCOMPARE(kept.pixel(3, 1), qRgb(0, 0, 255));

    QCoreApplication::processEvents();  // UpdateView runs, so the next picture signals again
    CVideoWnd::FrameSink(&wnd, red.data(), 4, 2, 24);
    // QSignalSpy counts the emission itself, so the count rises as soon as FrameSink runs on this
    // thread.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(wnd.CurrentFrame().pixel(0, 0), qRgb(255, 0, 0));
    wnd.Clear();
    QVERIFY(wnd.CurrentFrame().isNull());
}

void VideoWndTest::paintsScaledWithTheAspectKept_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("surface");
    QTest::addColumn<QRect>("shown");
    QTest::newRow("wide picture, bars above and below")
        << QSize(200, 100) << QSize(300, 300) << QRect(0, 75, 300, 150);
    QTest::newRow("tall picture, bars left and right")
        << QSize(100, 200) << QSize(300, 300) << QRect(75, 0, 150, 300);
    QTest::newRow("small picture grows to fill")
        << QSize(40, 30) << QSize(466, 350) << QRect(0, 0, 466, 350);
}

void VideoWndTest::paintsScaledWithTheAspectKept()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, surface);
    QFETCH(QRect, shown);
    CVideoWnd wnd;
    wnd.resize(surface);
    // Before any picture is set, the centre of the surface paints black.
    QCOMPARE(wnd.grab().toImage().pixel(surface.width() / 2, surface.height() / 2), qRgb(0, 0, 0));
    const auto green =
        Picture(picture.width(), picture.height(), picture.width() * 4, qRgb(0, 200, 0));
    wnd.SetFrame(green.data(), picture.width(), picture.height(), picture.width() * 4);
    const QImage painted = wnd.grab().toImage();
    // A threshold rather than an exact colour allows for smoothing by the scaler.
    auto isGreen = [&](int x, int y) { return qGreen(painted.pixel(x, y)) > 150; };
    // The samples sit one pixel inside the expected corners so that blending at the picture's edge
    // does not decide the result.
    QVERIFY(isGreen(shown.left() + 1, shown.top() + 1));
    QVERIFY(isGreen(shown.right() - 1, shown.bottom() - 1));
    // Two pixels outside the shown area must belong to a bar, not to the picture.
    if (shown.top() > 0) QVERIFY(!isGreen(shown.center().x(), shown.top() - 2));
    if (shown.left() > 0) QVERIFY(!isGreen(shown.left() - 2, shown.center().y()));
}

void VideoWndTest::refusesMalformedPictures()
{
    CVideoWnd wnd;
    QSignalSpy spy(&wnd, &CVideoWnd::NewFrameGot);
    const auto pixels = Picture(4, 4, 16, qRgb(1, 2, 3));
    wnd.SetFrame(nullptr, 4, 4, 16);
    wnd.SetFrame(pixels.data(), 0, 4, 16);
    wnd.SetFrame(pixels.data(), 4, -1, 16);
    // A stride of 12 is below width * 4 = 16 bytes, so each row would run into the next one.
    wnd.SetFrame(pixels.data(), 4, 4, 12);  // rows overlap
    // FrameSink with no widget must not emit and must leave every widget untouched.
    CVideoWnd::FrameSink(nullptr, pixels.data(), 4, 4, 16);
    QCOMPARE(spy.count(), 0);
    QVERIFY(wnd.CurrentFrame().isNull());
}

QTEST_MAIN(VideoWndTest)
#include "videownd_test.moc"
