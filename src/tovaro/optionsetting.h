#pragma once
// The options dialog and its two pages. Each page reads g_Config when built and writes it (and
// saves the file) only when "Ok" is pressed. GUI thread only.

#include <QDialog>
#include <QString>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

// "General": the quit notice, the number of simultaneous downloads and of a stream's segments
// fetched at once.
class COtherWidget : public QWidget {
    Q_OBJECT
public:
    explicit COtherWidget(QWidget* parent = nullptr);
    void iniOther();
    void saveOther();

    QCheckBox* m_pCheckShow;
    QCheckBox* m_pMaxRunUse;
    QSpinBox* m_pMaxRun;
    QSpinBox* m_pSegments;
    QCheckBox* m_pKeepInTray;
    QCheckBox* m_pNotifications;
    QCheckBox* m_pClipboardHint;

public slots:
    void setSpinDownloadMaxEnable();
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
