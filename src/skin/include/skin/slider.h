#pragma once
// A horizontal picture slider. P is the handle; B + "_bl.png", "_bc.png", "_br.png" draw the
// groove (left cap, tiled centre, right cap), "_pl.png", "_pc.png", "_pr.png" the played part up
// to the handle, and "_on.png" the handle under the pointer or dragged (B = P up to its last
// "."). Range minimum..maximum (default 0..10000), value starts at the minimum with the handle
// at the left end. State 3 (disabled look) ignores presses, but every release still emits
// sliderReleased(). A slider no wider than its handle, or with an empty range, ignores presses
// and moves. GUI thread only.

#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

class CSlider : public QWidget {
    Q_OBJECT
public:
    enum State { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

    explicit CSlider(const QString& picture, QWidget* parent = nullptr);

    // Store only: no repaint, the handle does not move until the next SetValue.
    void SetMinValue(int value) { m_nMin = value; }
    void SetMaxValue(int value) { m_nMax = value; }
    int GetValue() const { return m_nValue; }
    void SetState(State state);
    // True while the handle is being dragged (pressed on it and not yet released).
    bool IsDragging() const { return m_bDragging; }
    State GetState() const { return m_state; }
    // The x of the handle's centre, in pixels from the left edge.
    int HandleCentre() const { return m_nCentre; }

    QSize sizeHint() const override;

public slots:
    // Ignored when value lies outside minimum..maximum; emits nothing.
    void SetValue(int value);

signals:
    void valueChanged(int lValue);
    void sliderPressed();
    void sliderReleased();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // False when the handle has no room to travel or the range is empty: the arithmetic
    // below divides by both.
    bool canTrack() const;
    void placeHandle();
    int clampCentre(int centre) const;
    int valueAt(int centre) const;
    QRect handleRect() const;
    void setState(State state);

    QPixmap m_handle, m_handleOn;
    QPixmap m_grooveLeft, m_grooveCentre, m_grooveRight;
    QPixmap m_playedLeft, m_playedCentre, m_playedRight;
    State m_state = Normal;
    bool m_bDragging = false;
    int m_nValue = 0;
    int m_nMin = 0;
    int m_nMax = 10000;
    int m_nCentre = 0;
    int m_nHandleWidth = 0;
    int m_nHandleHeight = 0;
    QPoint m_lastPos;
};
