#pragma once
// The video surface: keeps the last picture handed to it and paints it scaled to the widget
// with its aspect kept, on black.
//
// Threads. FrameSink and SetFrame may be called on any thread (the media engine's player
// thread): the picture is copied under a lock and NewFrameGot() is emitted; it is connected
// queued to UpdateView(), which repaints on the GUI thread. Until a repaint has taken the
// picture no second NewFrameGot() is emitted, so a busy GUI thread is not flooded. Whoever feeds
// the surface from another thread stops doing so before the surface is destroyed.

#include <QImage>
#include <QWidget>

#include <atomic>
#include <mutex>

#include "videoview/videoview_export.h"

class VIDEOVIEW_EXPORT CVideoWnd : public QWidget {
    Q_OBJECT
public:
    explicit CVideoWnd(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // The frame sink for the media engine: surface is the CVideoWnd, pixels RGB32 rows
    // (0xffRRGGBB words) stride bytes apart; copied before it returns.
    static void FrameSink(void* surface, const unsigned char* pixels, int width, int height,
                          int stride);
    void SetFrame(const unsigned char* pixels, int width, int height, int stride);
    // A copy of the last picture (null before the first).
    QImage CurrentFrame() const;
    // Forgets the picture, so the surface shows black again. GUI thread.
    void Clear();

signals:
    void NewFrameGot();

public slots:
    // Repaints with the last picture. GUI thread.
    void UpdateView();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Guards m_frame. A standard mutex, so the thread sanitizer sees the hand-over.
    mutable std::mutex m_lock;
    QImage m_frame;
    // Set by SetFrame when it emits, cleared by UpdateView.
    std::atomic<bool> m_updatePending{false};
};
