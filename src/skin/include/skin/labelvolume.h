#pragma once
// The mute toggle: P is "sound on", its "_on" variant sound on under the pointer, "_off" muted
// and "_off_on" muted under the pointer. A left press flips the state and emits
// SendVolumeOption(new state). Fixed size = the sound-on picture's size. GUI thread only.

#include <QLabel>
#include <QPixmap>
#include <QString>

class CLabelVolume : public QLabel {
    Q_OBJECT
public:
    explicit CLabelVolume(const QString& picture, QWidget* parent = nullptr);

    // Shows that state's picture; emits nothing.
    void SetVolumeOpen(bool open);
    bool isVolumeOpen() const { return m_bOpen; }

signals:
    void SendVolumeOption(bool bVolume);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void showPicture(bool hover);

    bool m_bOpen = true;
    QPixmap m_open, m_openHover, m_muted, m_mutedHover;
};
