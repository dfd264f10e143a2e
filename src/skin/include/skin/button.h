#pragma once
// A tool button drawn entirely from pictures: P is the normal picture, P's "_on", "_down" and
// "_disable" variants the hover, pressed and disabled ones (skinpicture.h). Its fixed size is
// the size of the normal picture. GUI thread only.

#include <QColor>
#include <QImage>
#include <QString>
#include <QToolButton>

class CButton : public QToolButton {
    Q_OBJECT
public:
    enum ButtonState { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

    CButton(const QString& picture, const QString& text = QString(), QWidget* parent = nullptr,
            int textOffset = 0);

    // Stores the text (also the button's own text) and repaints.
    void SetText(const QString& text);
    // Text colour used from the next repaint on (default black).
    void SetColor(QColor color);
    // Enables or disables the button; the state becomes normal or disabled.
    void setEnabled(bool enable);
    ButtonState GetState() const { return m_state; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setState(ButtonState state);

    QImage m_imgNormal, m_imgHover, m_imgDown, m_imgDisable;
    ButtonState m_state = Normal;
    QString m_strText;
    int m_nTextOffset;
    QColor m_colorText = Qt::black;
    QColor m_colorDisable = Qt::lightGray;
};
