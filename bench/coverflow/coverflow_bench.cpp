// The cover-flow strip over 5,000 library rows (a standard model behind a sort/filter proxy, as
// the library holds them) with 200 different JPEG thumbnails, more than the strip keeps prepared,
// so every slide that comes into sight is read from its file. Goal: no paint over 16 ms at rest
// or while gliding, and stepping across all rows without a visible stall. Times are processor
// time of the GUI thread.
//
//   QT_QPA_PLATFORM=offscreen build/bench/coverflow/coverflow_bench

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "coverflow/picview.h"

namespace {

constexpr int kRows = 5000;
constexpr int kPictures = 200;

struct Times {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    void print(const char* what) const
    {
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        double sum = 0;
        for (double v : s) sum += v;
        std::printf("%-34s n=%5zu  mean %7.2f ms  p95 %7.2f ms  max %7.2f ms\n", what, s.size(),
                    sum / s.size(), s[s.size() * 95 / 100], s.back());
    }
};

// The processor time of this thread since the clock was last started: on a busy machine the
// wall time also counts the waits for a free core.
class CpuClock {
public:
    void start() { m_start = now(); }
    void restart() { start(); }
    double ms() const { return (now() - m_start) / 1e6; }

private:
    static long long now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1000000000LL + t.tv_nsec;
    }
    long long m_start = 0;
};

double Elapsed(const CpuClock& t)
{
    return t.ms();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    for (int i = 0; i < kPictures; ++i) {
        QImage image(480, 360, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 37) % 360, 180, 220));
        QPainter p(&image);
        p.setPen(Qt::white);
        p.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
        p.end();
        image.save(dir.filePath(QString("%1.jpg").arg(i)), "JPEG", 85);
    }

    QStandardItemModel model(0, 10);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setDynamicSortFilter(true);
    QTreeView tree;
    tree.setModel(&proxy);
    CPicview view(&tree, nullptr);
    view.SetBkColor(QColor("#000000"));
    view.SetSlideSize(QSize(120, 90));
    view.setFixedSize(798, 230);
    view.show();
    // Painted into an image, as the offscreen platform may not expose the window.
    QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
    auto paint = [&] { view.render(&target); };

    // Rows arrive one at a time at the top, as the library adds the history's finished tasks.
    CpuClock clock;
    clock.start();
    for (int i = 0; i < kRows; ++i) {
        QList<QStandardItem*> row;
        for (int c = 0; c < 10; ++c) row << new QStandardItem;
        row[0]->setData(QString("A video title number %1").arg(i), Qt::EditRole);
        row[8]->setData(dir.filePath(QString("%1.jpg").arg(i % kPictures)), Qt::EditRole);
        model.insertRow(0, row);
    }
    std::printf("fill %d rows at the top                %8.1f ms\n", kRows, Elapsed(clock));

    view.SetCurIndex(view.GetSlideCount() / 2);
    clock.restart();
    paint();
    std::printf("first paint (reads the visible slides) %8.1f ms\n", Elapsed(clock));

    clock.restart();
    proxy.sort(0, Qt::DescendingOrder);
    paint();
    std::printf("sort the rows and paint                %8.1f ms\n", Elapsed(clock));

    Times rest;
    for (int i = 0; i < 100; ++i) {
        clock.restart();
        paint();
        rest.add(Elapsed(clock));
    }
    rest.print("paint at rest");

    // Frames of real glides to the next slide: positions between slides, little to read.
    Times glide;
    for (int k = 0; k < 10; ++k) {
        view.ShowSlide(view.GetCurIndex() + 1);
        QElapsedTimer wall;
        wall.start();
        while (wall.elapsed() < 400) {
            app.processEvents(QEventLoop::AllEvents, 5);
            clock.restart();
            paint();
            glide.add(Elapsed(clock));
        }
    }
    glide.print("paint while gliding");

    // Every slide in turn, as holding the Right key does: each step reads one new picture.
    Times step;
    CpuClock total;
    total.start();
    for (int i = 0; i < kRows; ++i) {
        clock.restart();
        view.SetCurIndex(i);
        paint();
        step.add(Elapsed(clock));
    }
    step.print("step across every slide");
    std::printf("across all %d slides                  %8.1f ms\n", kRows, Elapsed(total));

    clock.restart();
    view.SetCurIndex(0);
    paint();
    std::printf("jump from the last to the first        %8.1f ms\n", Elapsed(clock));
    return 0;
}
