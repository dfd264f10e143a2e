#pragma once
// QSplashDlg: the frameless start-up picture with the version.

#include <QDialog>
#include <QPixmap>

class QSplashDlg : public QDialog {
    Q_OBJECT
public:
    QSplashDlg();

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPixmap m_back;
};
