#pragma once
// A picture button for tabs and view modes: the same pictures as CButton (skin/button.h), a
// state the owner sets (SetState) and an optional toggle on press. Fixed size = the normal
// picture's size. GUI thread only.

#include <QColor>
#include <QImage>
#include <QString>
#include <QToolButton>

class CPressButton : public QToolButton {
    Q_OBJECT
public:
    enum ButtonState { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

    // pressed 1 starts in the pressed state; toggle 1 makes a press flip normal <-> pressed.
    CPressButton(const QString& picture, const QString& text = QString(), QWidget* parent = nullptr,
                 int pressed = 0, int toggle = 0, int textOffset = 0);

    // Repaints only when the state changes.
    void SetState(ButtonState state);
    ButtonState GetState() const { return m_state; }
    void SetText(const QString& text);
    void SetColor(QColor color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage m_imgNormal, m_imgHover, m_imgDown, m_imgDisable;
    ButtonState m_state = Normal;
    QString m_strText;
    int m_nTextOffset;
    int m_nToggle;
    QColor m_colorText = Qt::black;
    QColor m_colorDisable = Qt::lightGray;
};
