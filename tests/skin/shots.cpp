/*
 * Writes widget grabs and contact sheets as PNG files into a shots folder beside the test
 * executable. SaveShot stores one grab and returns it; SaveSheet arranges named pictures in a
 * captioned grid with a given number of columns and stores that. Both go through ShotsFolder,
 * which creates the folder on demand.
 */
#include "shots.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QWidget>

QString ShotsFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/shots");
    QDir().mkpath(folder);
    return folder;
}

QImage SaveShot(QWidget* widget, const QString& name)
{
    const QImage image = widget->grab().toImage();
    image.save(ShotsFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

QImage SaveSheet(const QList<QPair<QString, QImage>>& pictures, const QString& name, int columns)
{
    const int pad = 12;
    const int caption = 18;
    QList<int> rowHeights;
    QList<int> columnWidths(columns, 0);
    for (int i = 0; i < pictures.size(); ++i) {
        // Logical size keeps a 2x grab from taking twice the room, and drawImage below also
        // honours the picture's ratio; columns must be positive, as it divides i.
        const QSize size = pictures[i].second.deviceIndependentSize().toSize();
        if (i % columns == 0) rowHeights.append(0);
        rowHeights.last() = qMax(rowHeights.last(), size.height() + caption);
        columnWidths[i % columns] = qMax(columnWidths[i % columns], size.width());
    }
    int width = pad;
    // For example, two columns of widths 40 and 60 give 12 + 52 + 72 = 136 pixels.
    for (int w : columnWidths) width += w + pad;
    int height = pad;
    for (int h : rowHeights) height += h + pad;
    QImage sheet(width, height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0xf6, 0xf7, 0xf9));
    QPainter p(&sheet);
    p.setPen(QColor(0x55, 0x5b, 0x66));
    int y = pad;
    for (int row = 0; row < rowHeights.size(); ++row) {
        int x = pad;
        for (int col = 0; col < columns; ++col) {
            const int i = row * columns + col;
            if (i >= pictures.size()) break;
            p.drawText(QRect(x, y, columnWidths[col], caption - 4),
                       Qt::AlignLeft | Qt::AlignVCenter, pictures[i].first);
            p.drawImage(QPoint(x, y + caption), pictures[i].second);
            x += columnWidths[col] + pad;
        }
        y += rowHeights[row] + pad;
    }
    p.end();
    sheet.save(ShotsFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
    return sheet;
}
