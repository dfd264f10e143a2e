// The skin at twice the pixel density: the lookup takes the "@2x" pictures, and the controls
// keep the sizes they have at 1x.
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include "shots.h"
#include "skin/button.h"
#include "skin/dialog.h"
#include "skin/skinpicture.h"
#include "skin/slider.h"

// Runs under a forced scale factor of 2 set in main, so every check here assumes doubled density.
class HiDpiTest : public QObject {
    Q_OBJECT

private slots:
    void twiceTheDensityTakesTheTwinPictures();
    void controlsKeepTheirSizes();
};

void HiDpiTest::twiceTheDensityTakesTheTwinPictures()
{
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
    for (const char* path : {"./res/skin/play.png", ":/res/Resources/slider_bc.png",
                             ":/new/image/image/msg_ltop.png"}) {
        const QImage image = SkinImage(path);
        QCOMPARE(image.devicePixelRatio(), 2.0);
        // The "./res" prefix is rewritten to ":/res" to reach the plain picture, so each lookup
        // must come back at exactly twice that picture's pixel size.
        QCOMPARE(image.size(), QImage(QString(path).replace("./res", ":/res")).size() * 2);
    }
    // A picture without a twin is used at its own density.
    QTemporaryDir dir;
    QImage single(10, 6, QImage::Format_ARGB32);
    single.fill(Qt::red);
    QVERIFY(single.save(dir.filePath("single.png")));
    // The temporary folder holds only single.png, so the lookup finds no twin and keeps ratio 1.
    SetSkinFolder(dir.path());
    QCOMPARE(SkinImage("./res/skin/single.png").devicePixelRatio(), 1.0);
    SetSkinFolder(QString());
}

void HiDpiTest::controlsKeepTheirSizes()
{
    CButton button("./res/skin/addurl.png");
    QCOMPARE(button.size(), QSize(40, 40));
    const QPixmap shot = button.grab();
    // The 40 by 40 button grabs as 80 by 80 pixels, so it is drawn at density 2 while its size
    // stays logical.
    QCOMPARE(shot.size(), QSize(80, 80));
    SaveShot(&button, "hidpi-button");

    CSlider slider(":/res/Resources/slider.png");
    QCOMPARE(slider.sizeHint().height(), 14);
    slider.setFixedWidth(214);
    slider.SetValue(5000);
    QCOMPARE(slider.HandleCentre(), 107);

    CDialog dialog(":/res/Resources/msg_ctop.png");
    QCOMPARE(dialog.sizeHint(), QSize(24, 24));
}

int main(int argc, char** argv)
{
    // Must be set before QApplication is built, since Qt reads the scale factor at startup.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    HiDpiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "hidpi_test.moc"
