#pragma once
// The options dialog and its two pages. Each page reads g_Config when built and writes it (and
// saves the file) only when "Ok" is pressed. GUI thread only.

#include <QDialog>
#include <QString>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProcess;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

// "General": the quit notice, the number of simultaneous downloads and of a stream's segments
// fetched at once, and the yt-dlp program ("ExternalResolver") with what its "--version" says.
class COtherWidget : public QWidget {
    Q_OBJECT
public:
    explicit COtherWidget(QWidget* parent = nullptr);
    // Kills a version check still running; nothing it would have reported arrives.
    ~COtherWidget() override;
    void iniOther();
    void saveOther();
    // The "Downloads" page: segments at once and the yt-dlp program. A child of this widget
    // until the dialog takes it as a tab of its own.
    QWidget* downloadsPage() const { return m_pDownloads; }

    // The longest a version check may take before it is killed and the program counts as
    // not found.
    static constexpr int kVersionCheckMs = 5000;

    QCheckBox* m_pCheckShow;
    QCheckBox* m_pMaxRunUse;
    QSpinBox* m_pMaxRun;
    QSpinBox* m_pSegments;
    QCheckBox* m_pKeepInTray;
    QCheckBox* m_pNotifications;
    QCheckBox* m_pClipboardHint;
    QLineEdit* m_pResolverPath;
    // "checking...", "found: VERSION" or "not found".
    QLabel* m_pResolverState;

public slots:
    void setSpinDownloadMaxEnable();
    // Runs "PROGRAM --version" (the field's path, or yt-dlp on PATH when it is empty) without a
    // shell and shows the answer once it comes. Never waits for the program: the check runs
    // beside the event loop, a check still running is killed first, and one that outlasts
    // kVersionCheckMs is killed.
    void checkResolver();

private:
    void showResolverState(const QString& text);
    void stopResolverCheck();

    // The running version check, or null; owned here, never by the Qt parent, so that it is
    // gone before this widget's members are.
    QProcess* m_pCheck = nullptr;
    QWidget* m_pDownloads = nullptr;
};

// "Update settings": the automatic update check. "Update" 0 off, 1 every "Days" days, 2 daily,
// 3 weekly, 4 monthly.
class CUpdateWidget : public QWidget {
    Q_OBJECT
public:
    explicit CUpdateWidget(QWidget* parent = nullptr);
    void InitUpdate();
    void SaveUpdate();

    QCheckBox* m_pEnable;
    QGroupBox* m_pChoices;
    QRadioButton* m_pDays;
    QSpinBox* m_pDaysValue;
    QRadioButton* m_pDaily;
    QRadioButton* m_pWeekly;
    QRadioButton* m_pMonthly;

public slots:
    void AutoMaticUpdate(bool bUpdate);
    void setSpinBoxTrue();
    void setSpinBoxFalse();
};

class COptionSetting : public QDialog {
    Q_OBJECT
public:
    COptionSetting(const QString& str, QWidget* parent = nullptr);

    CUpdateWidget* updatePage() const { return m_pUpdate; }
    COtherWidget* otherPage() const { return m_pOther; }
    QPushButton* okButton() const { return m_pOk; }
    QPushButton* cancelButton() const { return m_pCancel; }
    QTabWidget* tabs() const { return m_pTab; }

private slots:
    void SaveOptions();

private:
    QString m_str;  // kept, not used
    CUpdateWidget* m_pUpdate;
    COtherWidget* m_pOther;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
    QTabWidget* m_pTab;
};
