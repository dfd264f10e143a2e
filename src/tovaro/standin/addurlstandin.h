#pragma once
// STAND-IN for the add-URL dialog CAddUrlUi (branch `dialogs`): delete when the real one is
// merged. Same constructor and signal; the signal is connected to the parent's
// DownloadVideoFile in the constructor.

#include <QDialog>
#include <QStringList>

#include "formats/profiledesc.h"

class QLineEdit;
class QPlainTextEdit;

class CAddUrlUi : public QDialog {
    Q_OBJECT
public:
    CAddUrlUi(const QString& text, QWidget* parent, Qt::WindowFlags flags = Qt::Dialog);

signals:
    void sglDownloadVideo(QStringList strList, Profile_Desc desc, QString strSavePath,
                          QString strPerfile, int nDownLoadNow, bool bSrcFormat);

private:
    void go(int mode);
    QPlainTextEdit* m_urls;
    QLineEdit* m_folder;
};
