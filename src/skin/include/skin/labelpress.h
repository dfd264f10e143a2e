#pragma once
// An underlined link label: blue, red under the pointer with a pointing hand; a press opens the
// link (http and https only) with the desktop's handler. GUI thread only.

#include <QLabel>
#include <QString>

class CLabelPress : public QLabel {
    Q_OBJECT
public:
    CLabelPress(const QString& link, const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showIn(const char* colour);

    QString m_strLink;
    QString m_strText;
};
