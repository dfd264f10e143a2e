/*
 * Holds the last RGB32 picture, copied in under a mutex from any thread, and paints it centred and
 * aspect-fitted on black on the GUI thread. SetFrame copies the rows and emits NewFrameGot only
 * when no repaint is pending. The queued connection runs UpdateView, which clears the flag and
 * schedules a paint.
 */
#include "videoview/videownd.h"

#include <QPainter>

#include <cstring>

CVideoWnd::CVideoWnd(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    // paintEvent fills the whole rect black first, so Qt need not erase the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(this, &CVideoWnd::NewFrameGot, this, &CVideoWnd::UpdateView, Qt::QueuedConnection);
}

void CVideoWnd::FrameSink(void* surface, const unsigned char* pixels, int width, int height,
                          int stride)
{
    if (surface) static_cast<CVideoWnd*>(surface)->SetFrame(pixels, width, height, stride);
}

void CVideoWnd::SetFrame(const unsigned char* pixels, int width, int height, int stride)
{
    // Each source row must hold width four-byte pixels: a width of 640 needs a stride of at least
    // 2560.
    if (!pixels || width <= 0 || height <= 0 || stride < width * 4) return;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // The buffer is reused while the size stays; a painter holding a shared copy detaches.
        if (m_frame.width() != width || m_frame.height() != height)
            m_frame = QImage(width, height, QImage::Format_RGB32);
        // A failed allocation leaves a null image, so nothing is copied.
        if (m_frame.isNull()) return;
        uchar* bits = m_frame.bits();
        const qsizetype rowBytes = qsizetype(width) * 4;
        // Rows are copied one by one because the source stride and the image's bytesPerLine may
        // differ.
        for (int y = 0; y < height; ++y)
            std::memcpy(bits + y * m_frame.bytesPerLine(), pixels + qsizetype(y) * stride,
                        rowBytes);
    }
    if (!m_updatePending.exchange(true)) emit NewFrameGot();
}

QImage CVideoWnd::CurrentFrame() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_frame.copy();
}

void CVideoWnd::Clear()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_frame = QImage();
    }
    update();
}

void CVideoWnd::UpdateView()
{
    // Cleared before update, so a frame arriving during the repaint emits again.
    m_updatePending = false;
    update();
}

void CVideoWnd::paintEvent(QPaintEvent*)
{
    QImage frame;
    {
        // A shallow copy: the next SetFrame detaches instead of writing under the painter.
        std::lock_guard<std::mutex> hold(m_lock);
        frame = m_frame;
    }
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (frame.isNull()) return;
    // For example, 640x480 in an 800x400 widget fits to 533x400 and is offset (133, 0).
    const QSize fitted = frame.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                       fitted);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, frame);
}
