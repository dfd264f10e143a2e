#pragma once
// CAboutDlg: the version and the maker's links.

#include <QDialog>
#include <QPixmap>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    CAboutDlg(const QString& title, const QString& support, const QString& home,
              QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap m_back;
};
