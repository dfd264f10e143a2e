// The cover-flow strip over a standard item model shown by a tree view, as the library builds it:
// the rows it follows, the calls, the signals of keys, wheel and mouse, the bounds, the pictures.
#include <algorithm>
#include <cmath>
#include <functional>

#include <QPainter>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QVariantAnimation>

#include "coverflow/picview.h"
#include "coverflow/picviewprivate.h"

namespace {

constexpr int kColumns = 10;
constexpr int kTitle = 0;
constexpr int kPicture = 8;
constexpr int kBound = 3000;  // ms: the longest wait for a move to end

// A picture in one clear colour, with a darker band at the bottom, numbered in the middle.
QImage MakePicture(int number, QSize size = QSize(320, 240))
{
    QImage image(size, QImage::Format_RGB32);
    const QColor colour = QColor::fromHsv((number * 47) % 360, 200, 230);
    image.fill(colour);
    QPainter p(&image);
    p.fillRect(QRect(0, size.height() * 3 / 4, size.width(), size.height() / 4),
               colour.darker(160));
    QFont font = p.font();
    font.setPixelSize(size.height() / 3);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, QString::number(number));
    return image;
}

}  // namespace

class PicviewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyViewAndOneItem();
    void callsClampAndSignalOnlyOnChange_data();
    void callsClampAndSignalOnlyOnChange();
    void showSlideGlidesAndLandsOnTheTarget();
    void currentRowFollowsInsertsRemovalsAndSorting();
    void modelSetOnTheViewLater();
    void keys_data();
    void keys();
    void wheelStepsByNotchAndKeepsTheRest();
    void clickMovesToASidePictureAndDoubleClickPlaysIt();
    void draggingMovesTheStripAndLandsOnASlide();
    void positionBarJumpsAcrossThousandsOfSlides();
    void picturesAreReadOnceAndUnreadableOnesShowThePlaceholder();
    void drawsTheCurrentPictureFacingWithItsReflection();
    void sharpScreensGetPicturesOfTheirPixelSize_data();
    void sharpScreensGetPicturesOfTheirPixelSize();
    void picturesOfTheStrip();

private:
    // Fills the model with rows 0..n-1 titled "Clip i"; rows in noPicture get a missing file.
    void fill(int n, const QSet<int>& noPicture = {});
    void addRow(int row, const QString& title, const QString& picture);
    // The widget position of the middle of slide i's picture as drawn now.
    QPoint centreOf(int index) const;
    void waitForRest() const;

    QTemporaryDir m_dir;
    QStandardItemModel* m_model = nullptr;
    QTreeView* m_tree = nullptr;
    CPicview* m_view = nullptr;
};

void PicviewTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (int i = 0; i < 40; ++i)
        QVERIFY(MakePicture(i).save(m_dir.filePath(QString("%1.png").arg(i))));
    // Wide and tall pictures: the strip crops them to its own shape.
    QVERIFY(MakePicture(40, QSize(640, 200)).save(m_dir.filePath("40.png")));
    QVERIFY(MakePicture(41, QSize(150, 400)).save(m_dir.filePath("41.png")));
}

void PicviewTest::init()
{
    m_model = new QStandardItemModel(0, kColumns);
    m_tree = new QTreeView;
    m_tree->setModel(m_model);
    m_view = new CPicview(m_tree, nullptr);
    m_view->SetBkColor(QColor("#000000"));
    m_view->SetSlideSize(QSize(120, 90));
    m_view->setFixedSize(798, 230);
    m_view->SetCurIndex(m_view->GetSlideCount() / 2);
}

void PicviewTest::cleanup()
{
    delete m_view;
    delete m_tree;
    delete m_model;
}

void PicviewTest::addRow(int row, const QString& title, const QString& picture)
{
    QList<QStandardItem*> items;
    for (int c = 0; c < kColumns; ++c) items << new QStandardItem;
    items[kTitle]->setData(title, Qt::EditRole);
    items[kPicture]->setData(picture, Qt::EditRole);
    m_model->insertRow(row, items);
}

void PicviewTest::fill(int n, const QSet<int>& noPicture)
{
    for (int i = 0; i < n; ++i) {
        const QString file = noPicture.contains(i) ? m_dir.filePath("missing.png")
                                                   : m_dir.filePath(QString("%1.png").arg(i % 42));
        addRow(m_model->rowCount(), QString("Clip %1").arg(i), file);
    }
}

QPoint PicviewTest::centreOf(int index) const
{
    const CPicviewPrivate* d = m_view->d;
    const QSize picture = d->m_layout.pictureSize();
    for (const tagSlidePlace& place : d->m_layout.visibleSlides(d->m_dPos, m_model->rowCount())) {
        if (place.iIndex == index)
            return place.transform.map(QPointF(picture.width() / 2.0, picture.height() / 2.0))
                .toPoint();
    }
    return QPoint(-1, -1);
}

void PicviewTest::waitForRest() const
{
    QTRY_VERIFY_WITH_TIMEOUT(m_view->d->m_dPos == m_view->GetCurIndex(), kBound);
}

void PicviewTest::emptyViewAndOneItem()
{
    QSignalSpy moved(m_view, &CPicview::CenterIndexChanged);
    QSignalSpy played(m_view, &CPicview::DoubleClickItem);
    QCOMPARE(m_view->GetSlideCount(), 0);
    QCOMPARE(m_view->GetCurIndex(), -1);
    m_view->SetCurIndex(3);
    m_view->ShowSlide(0);
    m_view->setHScrolMar(0);
    QTest::keyClick(m_view, Qt::Key_Right);
    QTest::keyClick(m_view, Qt::Key_Return);
    QTest::mouseDClick(m_view, Qt::LeftButton, {}, m_view->rect().center());
    QCOMPARE(m_view->GetCurIndex(), -1);
    QVERIFY(moved.isEmpty());
    QVERIFY(played.isEmpty());
    QVERIFY(!m_view->grab().isNull());

    // The first row becomes current by itself, which is no move of the user's.
    fill(1);
    QCOMPARE(m_view->GetSlideCount(), 1);
    QCOMPARE(m_view->GetCurIndex(), 0);
    QTest::keyClick(m_view, Qt::Key_Left);
    QTest::keyClick(m_view, Qt::Key_End);
    QVERIFY(moved.isEmpty());
    QTest::keyClick(m_view, Qt::Key_Enter);
    QCOMPARE(played.count(), 1);
    QCOMPARE(played.at(0).at(0).toInt(), 0);

    m_model->removeRows(0, 1);
    QCOMPARE(m_view->GetSlideCount(), 0);
    QCOMPARE(m_view->GetCurIndex(), -1);
}

void PicviewTest::callsClampAndSignalOnlyOnChange_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("signalled");
    QTest::newRow("inside") << 2 << 7 << 7 << true;
    QTest::newRow("same slide") << 4 << 4 << 4 << false;
    QTest::newRow("before the first") << 5 << -3 << 0 << true;
    QTest::newRow("past the last") << 5 << 10 << 9 << true;
    QTest::newRow("far past the last") << 9 << 100000 << 9 << false;
}

void PicviewTest::callsClampAndSignalOnlyOnChange()
{
    QFETCH(int, start);
    QFETCH(int, asked);
    QFETCH(int, current);
    QFETCH(bool, signalled);
    fill(10);
    for (const bool glide : {false, true}) {
        m_view->SetCurIndex(start);
        QSignalSpy moved(m_view, &CPicview::CenterIndexChanged);
        if (glide)
            m_view->ShowSlide(asked);
        else
            m_view->SetCurIndex(asked);
        QCOMPARE(m_view->GetCurIndex(), current);
        QCOMPARE(moved.count(), signalled ? 1 : 0);
        if (signalled) QCOMPARE(moved.at(0).at(0).toInt(), current);
        // A jump is there at once; a glide is on its way.
        if (!glide) QCOMPARE(m_view->d->m_dPos, double(current));
        waitForRest();
    }
}

void PicviewTest::showSlideGlidesAndLandsOnTheTarget()
{
    fill(30);
    m_view->show();
    m_view->SetCurIndex(10);
    m_view->ShowSlide(14);
    QCOMPARE(m_view->GetCurIndex(), 14);
    QVERIFY(m_view->d->m_dPos < 14);
    // The way there, sampled along the animation's own clock (a loaded machine drops frames):
    // positions between the slides, always forwards, ending on the target.
    QVariantAnimation* glide = m_view->d->m_animation;
    QVERIFY(glide && glide->state() == QAbstractAnimation::Running);
    glide->pause();
    QVector<double> positions;
    for (int step = 0; step <= 8; ++step) {
        glide->setCurrentTime(glide->duration() * step / 8);
        positions << m_view->d->m_dPos;
    }
    QVERIFY(std::is_sorted(positions.begin(), positions.end()));
    QVERIFY(positions.front() >= 10.0 && positions.front() < 10.5);
    QCOMPARE(positions.back(), 14.0);
    QVERIFY(positions[4] > 10.0 && positions[4] < 14.0 && positions[4] != std::floor(positions[4]));
    // The last sample ended the glide.
    QCOMPARE(glide->state(), QAbstractAnimation::Stopped);
    QCOMPARE(m_view->d->m_dPos, 14.0);

    // A long way starts near the target, so only a few screens of slides are read on the way.
    m_view->ShowSlide(0);
    waitForRest();
    const int before = m_view->d->m_cache.preparedCount();
    m_view->ShowSlide(29);
    QVERIFY(m_view->d->m_dPos >= 29 - 2 * m_view->d->m_layout.sideReach());
    waitForRest();
    QCOMPARE(m_view->d->m_dPos, 29.0);
    QVERIFY(m_view->d->m_cache.preparedCount() - before <= 42);
}

void PicviewTest::currentRowFollowsInsertsRemovalsAndSorting()
{
    fill(10);
    m_view->SetCurIndex(4);
    QSignalSpy moved(m_view, &CPicview::CenterIndexChanged);
    auto currentTitle = [this] {
        return m_model->index(m_view->GetCurIndex(), kTitle).data().toString();
    };

    // A new row at the top, as the library adds each finished download.
    addRow(0, "Clip new", m_dir.filePath("1.png"));
    QCOMPARE(m_view->GetCurIndex(), 5);
    QCOMPARE(currentTitle(), QString("Clip 4"));

    // Removing rows before it keeps it; removing it gives the row that took its place.
    m_model->removeRows(0, 2);
    QCOMPARE(currentTitle(), QString("Clip 4"));
    m_model->removeRows(3, 1);
    QCOMPARE(m_view->GetCurIndex(), 3);
    QCOMPARE(currentTitle(), QString("Clip 5"));
    // Removing the current last rows gives the new last row.
    m_view->SetCurIndex(7);
    moved.clear();
    m_model->removeRows(6, 2);
    QCOMPARE(m_view->GetCurIndex(), 5);
    QCOMPARE(m_view->GetSlideCount(), 6);
    QVERIFY(moved.isEmpty());

    // Through a sort/filter proxy, as the library shows its rows: sorting keeps the item,
    // filtering it away leaves a valid slide, clearing the filter keeps a valid slide.
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(m_model);
    proxy.setDynamicSortFilter(true);
    m_tree->setModel(&proxy);
    m_view->SetCurIndex(2);
    const QString kept = proxy.index(2, kTitle).data().toString();
    proxy.sort(kTitle, Qt::DescendingOrder);
    QCOMPARE(proxy.index(m_view->GetCurIndex(), kTitle).data().toString(), kept);
    QVERIFY(m_view->GetCurIndex() != 2);
    proxy.setFilterFixedString("Clip 7");
    QCOMPARE(m_view->GetSlideCount(), 1);
    QCOMPARE(m_view->GetCurIndex(), 0);
    proxy.setFilterFixedString("nothing like it");
    QCOMPARE(m_view->GetSlideCount(), 0);
    QCOMPARE(m_view->GetCurIndex(), -1);
    proxy.setFilterFixedString(QString());
    QCOMPARE(m_view->GetSlideCount(), 6);
    QVERIFY(m_view->GetCurIndex() >= 0 && m_view->GetCurIndex() < 6);

    m_model->clear();
    QCOMPARE(m_view->GetSlideCount(), 0);
    QCOMPARE(m_view->GetCurIndex(), -1);
    QVERIFY(!m_view->grab().isNull());
    m_tree->setModel(m_model);
}

void PicviewTest::modelSetOnTheViewLater()
{
    QTreeView tree;
    CPicview view(&tree, nullptr);
    view.SetCurIndex(0);
    QCOMPARE(view.GetSlideCount(), 0);
    fill(3);
    tree.setModel(m_model);
    QCOMPARE(view.GetSlideCount(), 3);
    QCOMPARE(view.GetCurIndex(), 0);
    addRow(3, "Clip 3", QString());
    QCOMPARE(view.GetSlideCount(), 4);
    // A view destroyed first leaves an empty strip, not a dangling one.
    {
        QTreeView* shortLived = new QTreeView;
        shortLived->setModel(m_model);
        CPicview orphan(shortLived, nullptr);
        QCOMPARE(orphan.GetSlideCount(), 4);
        delete shortLived;
        QCOMPARE(orphan.GetSlideCount(), 0);
        QVERIFY(!orphan.grab().isNull());
    }
}

void PicviewTest::keys_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("played");
    QTest::newRow("right") << 3 << int(Qt::Key_Right) << 4 << -1;
    QTest::newRow("left") << 3 << int(Qt::Key_Left) << 2 << -1;
    QTest::newRow("left at the first") << 0 << int(Qt::Key_Left) << 0 << -1;
    QTest::newRow("right at the last") << 19 << int(Qt::Key_Right) << 19 << -1;
    QTest::newRow("home") << 12 << int(Qt::Key_Home) << 0 << -1;
    QTest::newRow("end") << 12 << int(Qt::Key_End) << 19 << -1;
    QTest::newRow("return plays") << 6 << int(Qt::Key_Return) << 6 << 6;
    QTest::newRow("enter plays") << 7 << int(Qt::Key_Enter) << 7 << 7;
    QTest::newRow("other key") << 7 << int(Qt::Key_A) << 7 << -1;
}

void PicviewTest::keys()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, current);
    QFETCH(int, played);
    fill(20);
    m_view->SetCurIndex(start);
    QSignalSpy moved(m_view, &CPicview::CenterIndexChanged);
    QSignalSpy plays(m_view, &CPicview::DoubleClickItem);
    QTest::keyClick(m_view, Qt::Key(key));
    QCOMPARE(m_view->GetCurIndex(), current);
    QCOMPARE(moved.count(), current != start ? 1 : 0);
    QCOMPARE(plays.count(), played >= 0 ? 1 : 0);
    if (played >= 0) QCOMPARE(plays.at(0).at(0).toInt(), played);
}

void PicviewTest::wheelStepsByNotchAndKeepsTheRest()
{
    fill(20);
    m_view->SetCurIndex(10);
    QSignalSpy moved(m_view, &CPicview::CenterIndexChanged);
    auto turn = [this](QPoint angle) {
        const QPointF at(m_view->rect().center());
        QWheelEvent event(at, m_view->mapToGlobal(at), QPoint(), angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_view, &event);
    };
    turn(QPoint(0, -120));  // towards the user: forwards
    QCOMPARE(m_view->GetCurIndex(), 11);
    turn(QPoint(0, 240));
    QCOMPARE(m_view->GetCurIndex(), 9);
    // A smooth wheel's small turns add up to one notch.
    turn(QPoint(0, -60));
    QCOMPARE(m_view->GetCurIndex(), 9);
    turn(QPoint(0, -60));
    QCOMPARE(m_view->GetCurIndex(), 10);
    // A sideways swipe to the left goes back.
    turn(QPoint(120, 0));
    QCOMPARE(m_view->GetCurIndex(), 9);
    QCOMPARE(moved.count(), 4);
    turn(QPoint(0, 120 * 50));
    QCOMPARE(m_view->GetCurIndex(), 0);
}

void PicviewTest::clickMovesToASidePictureAndDoubleClickPlaysIt()
{
    fill(20);
    m_view->show();
    m_view->SetCurIndex(10);
    QSignalSpy moved(m_view, &CPicview::CenterIndexChanged);
    QSignalSpy plays(m_view, &CPicview::DoubleClickItem);

    // The current picture answers at its middle, a side picture at its visible middle.
    QCOMPARE(m_view->d->m_layout.slideAt(centreOf(10), 10, 20), 10);
    for (int side : {8, 9, 11, 13})
        QCOMPARE(m_view->d->m_layout.slideAt(centreOf(side), 10, 20), side);
    QCOMPARE(m_view->d->m_layout.slideAt(QPoint(2, 2), 10, 20), -1);

    // A click on the current picture, on the empty top corner or with the right button: nothing.
    QTest::mouseClick(m_view, Qt::LeftButton, {}, centreOf(10));
    QTest::mouseClick(m_view, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseClick(m_view, Qt::RightButton, {}, centreOf(12));
    QCOMPARE(m_view->GetCurIndex(), 10);
    QVERIFY(moved.isEmpty());

    QTest::mouseClick(m_view, Qt::LeftButton, {}, centreOf(12));
    QCOMPARE(m_view->GetCurIndex(), 12);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0).at(0).toInt(), 12);
    waitForRest();
    QVERIFY(plays.isEmpty());

    // A double click as a real mouse sends it: press, release, double click, release. Between the
    // first click and the double click the strip may move on (moveOn).
    auto doubleClick = [this](QPoint at, Qt::MouseButton button,
                              const std::function<void()>& moveOn) {
        auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
            QMouseEvent event(type, QPointF(at), m_view->mapToGlobal(QPointF(at)), button, held,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(m_view, &event);
        };
        send(QEvent::MouseButtonPress, button);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        moveOn();
        send(QEvent::MouseButtonDblClick, button);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    };
    const auto stay = [] {};
    doubleClick(centreOf(12), Qt::RightButton, stay);
    doubleClick(QPoint(2, 2), Qt::LeftButton, stay);
    QVERIFY(plays.isEmpty());
    doubleClick(centreOf(12), Qt::LeftButton, stay);
    QCOMPARE(plays.count(), 1);
    QCOMPARE(plays.at(0).at(0).toInt(), 12);

    // On a side picture: the first click sets off towards it, and by the double click the glide
    // has put another slide under the pointer; the one aimed at is made current and played.
    const QPoint aim = centreOf(9);
    doubleClick(aim, Qt::LeftButton, [&] {
        QVariantAnimation* glide = m_view->d->m_animation;
        QVERIFY(glide && glide->state() == QAbstractAnimation::Running);
        glide->setCurrentTime(glide->duration() / 2);
        QVERIFY(m_view->d->m_layout.slideAt(aim, m_view->d->m_dPos, 20) != 9);
    });
    QCOMPARE(m_view->GetCurIndex(), 9);
    QCOMPARE(plays.count(), 2);
    QCOMPARE(plays.at(1).at(0).toInt(), 9);
    QCOMPARE(moved.last().at(0).toInt(), 9);
}

void PicviewTest::draggingMovesTheStripAndLandsOnASlide()
{
    fill(20);
    m_view->show();
    m_view->SetCurIndex(10);
    QSignalSpy moved(m_view, &CPicview::CenterIndexChanged);
    auto send = [this](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, m_view->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(m_view, &event);
    };
    const double step = m_view->d->m_layout.slideSpacing();
    const QPointF start(600, 80);
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // The first few pixels only start the drag; then the strip follows the pointer leftwards.
    send(QEvent::MouseMove, start - QPointF(20, 0), Qt::LeftButton);
    QCOMPARE(m_view->GetCurIndex(), 10);
    for (int i = 1; i <= 6; ++i)
        send(QEvent::MouseMove, start - QPointF(20 + i * step * 0.55, 0), Qt::LeftButton);
    QCOMPARE(m_view->GetCurIndex(), 13);
    QCOMPARE(moved.count(), 3);
    QCOMPARE(moved.last().at(0).toInt(), 13);
    QVERIFY(m_view->d->m_dPos != 13.0);
    send(QEvent::MouseButtonRelease, start - QPointF(20 + 6 * step * 0.55, 0), Qt::NoButton);
    waitForRest();
    QCOMPARE(m_view->d->m_dPos, 13.0);
    QCOMPARE(moved.count(), 3);

    // Dragged far beyond the first slide, the strip stops there.
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPointF(20, 0), Qt::LeftButton);
    send(QEvent::MouseMove, start + QPointF(20 + 40 * step, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPointF(20 + 40 * step, 0), Qt::NoButton);
    waitForRest();
    QCOMPARE(m_view->GetCurIndex(), 0);
    QCOMPARE(m_view->d->m_dPos, 0.0);
}

void PicviewTest::positionBarJumpsAcrossThousandsOfSlides()
{
    fill(5000);
    m_view->show();
    m_view->SetCurIndex(0);
    const CSlideLayout& layout = m_view->d->m_layout;
    const QRect track = layout.barRect();
    QSignalSpy moved(m_view, &CPicview::CenterIndexChanged);
    // The thumb sits at the start, is graspable, and is not a picture.
    const QRectF thumb = layout.barThumb(0, 5000);
    QCOMPARE(thumb.left(), qreal(track.left()));
    QVERIFY(thumb.width() >= 20);
    QCOMPARE(layout.slideAt(track.center(), 0, 5000), -1);

    QTest::mousePress(m_view, Qt::LeftButton, {}, QPoint(track.right(), track.center().y()));
    QCOMPARE(m_view->GetCurIndex(), 4999);
    QCOMPARE(m_view->d->m_dPos, 4999.0);
    QMouseEvent back(QEvent::MouseMove, QPointF(track.center()),
                     m_view->mapToGlobal(QPointF(track.center())), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(m_view, &back);
    QVERIFY2(qAbs(m_view->GetCurIndex() - 2500) < 20,
             qPrintable(QString::number(m_view->GetCurIndex())));
    QTest::mouseRelease(m_view, Qt::LeftButton, {}, track.center());
    QCOMPARE(moved.count(), 2);
    // The thumb stays under the pointer.
    QVERIFY(qAbs(layout.barThumb(m_view->d->m_dPos, 5000).center().x() - track.center().x()) <=
            1.0);

    // Only the slides in sight were read on the way: the bar jumps, it does not glide.
    QVERIFY(m_view->d->m_cache.preparedCount() <= 2 * (2 * layout.sideReach() + 3));

    // One row: no bar, and a press there moves nothing.
    m_model->removeRows(1, 4999);
    QVERIFY(layout.barThumb(0, 1).isEmpty());
    moved.clear();
    QTest::mouseClick(m_view, Qt::LeftButton, {}, track.center());
    QVERIFY(moved.isEmpty());
}

void PicviewTest::picturesAreReadOnceAndUnreadableOnesShowThePlaceholder()
{
    fill(5000, {0, 1, 2});
    m_view->SetCurIndex(0);
    m_view->grab();
    CSlideCache& cache = m_view->d->m_cache;
    const int first = cache.preparedCount();
    // Only the slides in sight are read, at most the reach on each side.
    QVERIFY2(first > 0 && first <= 2 * m_view->d->m_layout.sideReach() + 3,
             qPrintable(QString::number(first)));
    m_view->grab();
    m_view->update();
    m_view->grab();
    QCOMPARE(cache.preparedCount(), first);
    m_view->SetCurIndex(1);
    m_view->grab();
    QVERIFY(cache.preparedCount() <= first + 1);

    // The missing file, an empty name and a file that is no picture all give the placeholder.
    const QString notAPicture = m_dir.filePath("note.png");
    QFile f(notAPicture);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    const QImage placeholder = cache.slide(QString());
    QCOMPARE(cache.slide(m_dir.filePath("missing.png")), placeholder);
    QCOMPARE(cache.slide(notAPicture), placeholder);
    QVERIFY(cache.slide(m_dir.filePath("5.png")) != placeholder);
    // The picture and its reflection inside a transparent border of one pixel.
    const CSlideLayout& layout = m_view->d->m_layout;
    const QSize expected(layout.pictureSize().width() + 2,
                         layout.pictureSize().height() + layout.reflectionHeight() + 2);
    QCOMPARE(placeholder.size(), expected);
    QCOMPARE(cache.slide(m_dir.filePath("40.png")).size(), expected);
    QCOMPARE(cache.slide(m_dir.filePath("41.png")).size(), expected);
}

void PicviewTest::drawsTheCurrentPictureFacingWithItsReflection()
{
    fill(9);
    m_view->SetCurIndex(4);
    const QImage shot = m_view->grab().toImage();
    const CSlideLayout& layout = m_view->d->m_layout;
    const QSize picture = layout.pictureSize();
    const QPoint middle = centreOf(4);
    QCOMPARE(middle.x(), 798 / 2);
    // Facing: the current picture is an upright rectangle of the full picture size.
    const QColor colour = QColor::fromHsv((4 * 47) % 360, 200, 230);
    auto near = [](QColor a, QColor b, int tolerance) {
        return std::abs(a.red() - b.red()) <= tolerance &&
               std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    };
    const QRect drawn(QPoint(middle.x() - picture.width() / 2, middle.y() - picture.height() / 2),
                      picture);
    QVERIFY(near(shot.pixelColor(drawn.left() + 4, drawn.top() + 4), colour, 8));
    QVERIFY(near(shot.pixelColor(drawn.right() - 4, drawn.top() + 4), colour, 8));
    // The reflection starts as a dim copy of the picture's lower band and fades to the background.
    const QColor band = colour.darker(160);
    const QColor top = shot.pixelColor(drawn.left() + 8, drawn.bottom() + 3);
    const QColor bottom =
        shot.pixelColor(drawn.left() + 8, drawn.bottom() + layout.reflectionHeight() - 2);
    QVERIFY2(top.value() > 10 && top.value() < band.value(), qPrintable(top.name()));
    QVERIFY(bottom.value() < top.value());
    QVERIFY(top.hue() == -1 || std::abs(top.hue() - band.hue()) < 20 ||
            std::abs(top.hue() - band.hue()) > 340);
    // Side pictures: the neighbours show and are dimmer than the current one.
    const QColor right = shot.pixelColor(centreOf(5));
    QVERIFY(right.value() > 30 && right.value() < colour.value());
}

void PicviewTest::sharpScreensGetPicturesOfTheirPixelSize_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("ordinary screen") << qreal(1);
    QTest::newRow("double density") << qreal(2);
    QTest::newRow("one and a half") << qreal(1.5);
}

void PicviewTest::sharpScreensGetPicturesOfTheirPixelSize()
{
    QFETCH(qreal, ratio);
    CSlideCache cache;
    const QSize picture(196, 147);
    const int reflection = 44;
    cache.setSizes(picture, reflection, ratio);
    const QImage& slide = cache.slide(m_dir.filePath("7.png"));
    const int w = qRound(picture.width() * ratio);
    const int h = qRound(picture.height() * ratio);
    const int r = qRound(reflection * ratio);
    QCOMPARE(slide.size(), QSize(w + 2, h + r + 2));
    // Its parts land on the picture and the strip below it, the clear border just outside.
    const QRectF onPicture = cache.target(cache.pictureSource());
    const QRectF below = cache.target(cache.reflectionSource());
    QVERIFY(qAbs(onPicture.left() + 1 / ratio) < 0.02 && qAbs(onPicture.top() + 1 / ratio) < 0.02);
    QVERIFY(qAbs(onPicture.right() - (picture.width() + 1 / ratio)) < 0.02);
    QVERIFY(qAbs(onPicture.bottom() - picture.height()) < 0.02);
    QVERIFY(qAbs(below.top() - picture.height()) < 0.02);
    // Rounded to whole image pixels, the reflection may end a fraction of a pixel off.
    QVERIFY(qAbs(below.bottom() - (picture.height() + reflection + 1 / ratio)) < 0.25);
    // The border is clear; the picture's corner is not.
    QCOMPARE(qAlpha(slide.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(slide.pixel(1, 1)), 255);
}

void PicviewTest::picturesOfTheStrip()
{
    fill(24, {3, 9});
    for (int r = 0; r < m_model->rowCount(); ++r)
        m_model->setData(m_model->index(r, kTitle),
                         r == 12
                             ? QString("A rather long title of a video about cover flows, far too "
                                       "long for the strip, so "
                                       "that its middle gives way to an ellipsis: the end stays")
                             : QString("Clip %1").arg(r));
    const QString folder = QString::fromLocal8Bit(qgetenv("TOVARO_GRAB_DIR"));
    auto grab = [&](int current, double pos, const QString& name) {
        m_view->SetCurIndex(current);
        m_view->d->m_dPos = pos;
        const QImage image = m_view->grab().toImage();
        QCOMPARE(image.size(), QSize(798, 230));
        if (!folder.isEmpty()) QVERIFY(image.save(folder + QLatin1Char('/') + name));
    };
    grab(10, 10, "coverflow-rest.png");
    grab(11, 10.4, "coverflow-moving.png");
    grab(12, 12, "coverflow-long-title.png");
    grab(0, 0, "coverflow-first.png");
    grab(9, 9, "coverflow-placeholder.png");
    m_view->SetBkColor(QColor("#d8d8d8"));
    grab(10, 10, "coverflow-light.png");
}

QTEST_MAIN(PicviewTest)
#include "picview_test.moc"
