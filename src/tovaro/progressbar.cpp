#include "progressbar.h"

#include "globals.h"

#include <QPainter>

#include "skin/skinpicture.h"

CProgressBar::CProgressBar(const QString& back, const QString& download, const QString& convert,
                           QWidget* parent)
    : QProgressBar(parent),
      m_back(CachedPixmap(back)),
      m_downFill(CachedPixmap(download)),
      m_convertFill(CachedPixmap(convert))
{
    setRange(0, 10000);
    setStyleSheet(
        "QProgressBar{border: 0px solid gray;text-align: center;height: 12px;max-height: "
        "12px;width: 280px;max-width:280px;}");
}

void CProgressBar::setProgressValue(int value)
{
    if (value == m_value) return;
    m_value = std::min(value, maximum());
    update();
}

void CProgressBar::setDownloadState(bool download)
{
    if (download == m_download) return;
    m_download = download;
    update();
}

void CProgressBar::paintEvent(QPaintEvent*)
{
    if (m_value < 0) return;
    QPainter p(this);
    const float ratio = float(m_value) / float(maximum());
    p.drawPixmap(rect(), m_back);
    const int fill = int(ratio * float(width()));
    const QRect part(0, 0, fill, height());
    // The fill picture spans the whole bar; a picture of another size is fitted to it first.
    const QPixmap& picture = m_download ? m_downFill : m_convertFill;
    // Sizes in device-independent pixels; the source rectangle is in the picture's own pixels.
    const qreal dpr = devicePixelRatioF();
    QPixmap fitted = picture;
    if (picture.deviceIndependentSize().toSize() != size() || picture.devicePixelRatio() != dpr) {
        fitted = picture.scaled(size() * dpr, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        fitted.setDevicePixelRatio(dpr);
    }
    const qreal scale = fitted.devicePixelRatio();
    p.drawPixmap(
        QRectF(part), fitted,
        QRectF(part.x() * scale, part.y() * scale, part.width() * scale, part.height() * scale));
    // The percentage is drawn in the middle of the bar so it can be read.
    QFont font = p.font();
    font.setPixelSize(std::max(8, height() - 3));
    p.setFont(font);
    p.setPen(QColor(40, 40, 40));
    p.drawText(rect(), Qt::AlignCenter, QString("%1%").arg(100.0 * double(ratio), 0, 'g', 4));
}
