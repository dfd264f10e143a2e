#pragma once
// The updater's window: a busy bar while the check runs, then the result line or the offer of a
// new version with its description and "Download". GUI thread only.

#include <QString>

#include "skin/dialog.h"

class CButton;
class CUpdate;
class QLabel;
class QProgressBar;
class QTextEdit;

class CDlgUpdate : public CDialog {
    Q_OBJECT
public:
    // update stays owned by the caller and must outlive the window. "-posX"/"-posY" of update
    // move the window when both are decimal numbers; the window system may ignore the request.
    CDlgUpdate(CUpdate* update, const QString& background, QWidget* parent = nullptr,
               Qt::WindowFlags flags = {});

    // The text shown with a new version: the name and both versions are escaped, the
    // description is shown as plain text (no remote pictures, no links).
    QString statusText() const;
    QString descriptionText() const;
    bool isBusy() const;
    bool isDownloadEnabled() const;

public slots:
    void UpdateInfo2(QString strMsg, int iType);
    void OnHide();
    void OnDown();

private:
    CUpdate* m_pUpdate;
    QWidget* m_pParent;
    const int m_nMargin = 10;
    QLabel* m_pStatus = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QTextEdit* m_pText = nullptr;
    CButton* m_pCancel = nullptr;
    CButton* m_pDownload = nullptr;
};
