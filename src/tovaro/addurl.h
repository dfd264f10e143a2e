#pragma once
// The add-URL dialog: one address or several (one per line), the output folder and the format.
// It creates no task itself: sglDownloadVideo, connected to the parent's DownloadVideoFile,
// runs within the emission, so the tasks exist before the dialog closes. The form, the folder
// and the format choice are stored in g_Config when the dialog is destroyed, also after
// "Cancel". Uses g_Config and the format chooser g_pProfile. GUI thread only.

#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>

#include "formats/profiledesc.h"

class CLineEdit;
class CProfileButton;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QToolButton;

class CAddUrlUi : public QDialog {
    Q_OBJECT
public:
    // text: the address to start with (may be empty); parent: the main window, which must have
    // the slot DownloadVideoFile(QStringList, Profile_Desc, QString, QString, int, bool).
    // The window flags are replaced by the dialog's own.
    CAddUrlUi(const QString& text, QWidget* parent, Qt::WindowFlags flags = Qt::Dialog);
    ~CAddUrlUi() override;

    // The several-URLs editor's text split at "\n", empty lines kept, one trailing empty line
    // dropped.
    QStringList getTextList();
    // Both editors get text; the URL list becomes text alone.
    void setLineEdit(const QString& text);
    // The folder field shows text (also as tool tip), cursor at the start.
    void setLineEditText(const QString& text);
    // Appends text as a new paragraph of plain text to the several-URLs editor, scrolled to
    // the end.
    void setInsertHtml(const QString& text);
    // Adds addresses as a drop does: the first fills an empty one-URL field, any further one
    // switches to the several-URLs editor; an address already listed is not added again.
    void addAddresses(const QStringList& addresses);
    // Position of text in the URL list, -1 when absent.
    int getListPoint(const QString& text);
    QString getPerfileCaption();
    bool getChcekOrignalState();

    QSize sizeHint() const override { return size(); }

    // For tests and the main window's checks.
    bool isAddMore() const { return m_bAddMore; }
    QLineEdit* oneEditor() const { return m_pLineUrl; }
    QTextEdit* moreEditor() const { return m_pTextUrl; }
    CLineEdit* folderField() const { return m_pSavePath; }
    CProfileButton* formatButton() const { return m_pProfileBtn; }
    QPushButton* settingButton() const { return m_pSetting; }
    QRadioButton* originalChoice() const { return m_pOrgFormat; }
    QRadioButton* convertChoice() const { return m_pConvert; }
    QPushButton* addMoreButton() const { return m_pAddMore; }
    QPushButton* onlyOneButton() const { return m_pOnlyOne; }
    QPushButton* cancelButton() const { return m_pCancel; }
    QToolButton* downloadButton() const { return m_pDownload; }
    QAction* laterAction() const { return m_pLater; }
    // The refusal shown when the folder cannot take the downloads; null when none was shown.
    QMessageBox* refusal() const { return m_pRefusal; }

signals:
    void sglDownloadVideo(QStringList strList, Profile_Desc desc, QString strSavePath,
                          QString strPerfile, int nDownLoadNow, bool bSrcFormat);

public slots:
    void downloadMovieNow();
    void downloadMovieLater();
    void setAddOneVisiable();
    void setAddMoreVisiable();
    void setAddUrlSize(bool bAddMore);
    void openSaveFolder();
    void profileSelectStyle();
    void profileSetting();
    void ProfileChanged(QImage* image, QString sztitle);
    void changeCheckState();
    void changeSaveCheckState();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void downloadMovie(int nMode);
    // "" when folder can take the downloads, else the message to show.
    QString checkFolder(const QString& folder);
    void refuse(const QString& message);
    void placeUrlRow(bool bAddMore);

    QString m_strUrl;        // the text given at construction
    QStringList m_urlList;   // the URLs known to be in the several-URLs editor
    QStringList m_sentList;  // the URLs of the last submission
    bool m_bAddMore = false;

    QLabel* m_pUrlLabel;
    QLabel* m_pHint;
    QLineEdit* m_pLineUrl;
    QTextEdit* m_pTextUrl;
    QPushButton* m_pOnlyOne;
    QPushButton* m_pAddMore;
    QRadioButton* m_pOrgFormat;
    QRadioButton* m_pConvert;
    CLineEdit* m_pSavePath;
    CProfileButton* m_pProfileBtn;
    QPushButton* m_pSetting;
    QPushButton* m_pOpen;
    QPushButton* m_pCancel;
    QToolButton* m_pDownload;
    QAction* m_pLater;
    QMessageBox* m_pRefusal = nullptr;
    QGridLayout* m_pGrid = nullptr;
};
