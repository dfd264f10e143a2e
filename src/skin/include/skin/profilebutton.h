#pragma once
// The format drop-down button: left cap, stretched centre and right cap, a drop arrow, an
// optional 16 x 16 icon and a caption elided at the right (the full caption becomes the tool
// tip when it had to be cut). P only names the picture set: its "_l", "_c", "_r", "_arrow",
// "_arrow_on" and "_arrow_dis" variants are drawn. Fixed height = the right cap's height.
// clicked() is emitted on the press, not on the release. GUI thread only.

#include <QImage>
#include <QString>
#include <QWidget>

class CProfileButton : public QWidget {
    Q_OBJECT
public:
    enum ButtonState { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

    explicit CProfileButton(const QString& picture, QWidget* parent = nullptr);

    void SetCaption(const QString& caption);
    QString GetCaption() const { return m_strCaption; }
    // Replaces the icon by a 16 x 16 copy of image (aspect ratio ignored); a null pointer or a
    // null image removes the icon.
    void SetImage(QImage* image);
    // Enables or disables the widget; the state becomes normal or disabled.
    void SetEnabled(bool enable);
    ButtonState GetState() const { return m_state; }

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setState(ButtonState state);
    int captionX() const;
    // The caption as drawn at the current width; sets the tool tip when it had to be cut.
    QString elidedCaption();

    QImage m_imgLeft, m_imgCentre, m_imgRight, m_imgArrow, m_imgArrowOn, m_imgArrowDis;
    ButtonState m_state = Normal;
    QString m_strCaption;
    QImage m_icon;  // 16 x 16 or null
};
