#pragma once
// A one-line title that scrolls leftwards, seamlessly, at one pixel per 100 ms when its text is
// wider than the maximum width; it waits 5 s before each pass and holds still under the
// pointer. The second text and the mode are kept but play no part (the program uses mode 2).
// The timers are children named "tickTimer" (100 ms) and "startDelay" (5 s). GUI thread only.

#include <QString>
#include <QTimer>
#include <QWidget>

class CLabelTicker : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    CLabelTicker(const QString& text, const QString& second = QString(), QWidget* parent = nullptr,
                 int mode = 2, int maxWidth = 490);

    // Stores text; starts the 5 s wait before scrolling when it is wider than the maximum
    // width (seven blanks then separate the passes), else stops and shows it at x = 0.
    void setText(const QString& text);
    QString text() const { return m_strText; }
    bool isScrolling() const { return m_bScrolling; }
    int offset() const { return m_nOffset; }

    QSize sizeHint() const override;

public slots:
    void TimeStart();
    void TimeEevent();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_strText;
    QString m_strSecond;
    int m_nMode;
    int m_nMaxWidth;
    int m_nOffset = 0;
    bool m_bScrolling = false;
    bool m_bPaused = false;
    QTimer m_timer;
    // One pending start at a time: a new text or a finished pass restarts the wait instead of
    // stacking up single shots.
    QTimer m_startDelay;
};
