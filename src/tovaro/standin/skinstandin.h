#pragma once
// STAND-IN for the skin kit (src/skin) and CMessageBox: delete when the real one is merged.

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>

class QCheckBox;

extern bool g_bDelFile;

// The picture at "res/skin/NAME" (name given as "skin/NAME"), else a drawn placeholder of the
// size the window layout expects.
QPixmap SkinPixmap(const QString& name);

class CButton : public QToolButton {
    Q_OBJECT
public:
    CButton(const QString& picture, const QString& text, QWidget* parent, int textOffset = 0);
    void SetText(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QPixmap m_pix;
    QString m_text;
    bool m_hover = false;
};

class CPressButton : public QToolButton {
    Q_OBJECT
public:
    enum ButtonState { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };
    CPressButton(const QString& picture, const QString& text, QWidget* parent, int pressed = 0,
                 int toggle = 0, int textOffset = 0);
    void SetState(ButtonState state);
    ButtonState state() const { return m_state; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap m_pix;
    QString m_text;
    ButtonState m_state = Normal;
};

class CLabelPress : public QLabel {
    Q_OBJECT
public:
    CLabelPress(const QString& link, const QString& text, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent*) override;

private:
    QString m_link;
};

class CMessageBox : public QDialog {
    Q_OBJECT
public:
    CMessageBox(const QString& title, const QString& text, bool showCheck, int icon, int buttons,
                bool second, QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~CMessageBox() override;
    int show();

private:
    QCheckBox* m_check = nullptr;
    bool m_storesCheckShow = false;
};
