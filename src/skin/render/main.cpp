// Renders the skin's SVG sources to the PNG pictures built into the programs, at 1x and 2x.
// Usage: skin_render SVG_ROOT PNG_ROOT STAMP
// Every SVG_ROOT/a/b.svg becomes PNG_ROOT/a/b.png (the SVG's own size) and PNG_ROOT/a/b@2x.png
// (twice that); STAMP is touched last. No text is drawn, so no font or display is needed.

#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace {
bool render(QSvgRenderer& svg, const QSize& size, const QString& file)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    return image.save(file, "PNG");
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: skin_render SVG_ROOT PNG_ROOT STAMP\n");
        return 2;
    }
    const QDir in(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
    const QString out = QString::fromLocal8Bit(argv[2]);
    int count = 0;
    QDirIterator it(in.path(), {QStringLiteral("*.svg")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        QSvgRenderer svg(source);
        if (!svg.isValid() || svg.defaultSize().isEmpty()) {
            std::fprintf(stderr, "skin_render: cannot read %s\n", qPrintable(source));
            return 1;
        }
        QString base = out + QLatin1Char('/') + in.relativeFilePath(source);
        base.chop(4);
        QDir().mkpath(QFileInfo(base).path());
        if (!render(svg, svg.defaultSize(), base + QStringLiteral(".png")) ||
            !render(svg, svg.defaultSize() * 2, base + QStringLiteral("@2x.png"))) {
            std::fprintf(stderr, "skin_render: cannot write %s.png\n", qPrintable(base));
            return 1;
        }
        ++count;
    }
    QFile stamp(QString::fromLocal8Bit(argv[3]));
    if (!stamp.open(QIODevice::WriteOnly)) return 1;
    stamp.write(QByteArray::number(count) + '\n');
    return 0;
}
