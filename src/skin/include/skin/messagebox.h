#pragma once
// The program's message box: a skinned dialog with an icon, a text, an optional check box and
// one of a few button sets, run modally by show().
//
// Icon kinds: 1 question, 2 information, 3 warning, 4 error, other none.
// Button kinds and the results show() returns:
//   0, 1   "Ok" (1), centred
//   2, 5   "No" (4), "Yes" (3), right-aligned
//   3      "Cancel" (2), "Ok" (1)
//   4      "Cancel" (2), "Quit" (1)
//   above 5 no buttons
// Closing the window returns 0. The check box text follows the button kind and the second flag
// (CheckText below). "Yes" stores the check box into g_bDelFile. A box whose check box reads
// "Don’t show this message next time." hands CheckShow (0 checked, 1 not) to the store set with
// SetCheckShowStore when it is destroyed, whatever the answer. GUI thread only.

#include <functional>

#include <QDialog>
#include <QPixmap>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;

// The state of the last "Yes"-answered box's check box (false when it had none checked).
extern bool g_bDelFile;

class CMessageBox : public QDialog {
    Q_OBJECT
public:
    enum Result { Closed = 0, IDOK = 1, IDCANCEL = 2, IDYES = 3, IDNO = 4, IDQUIT = IDOK };
    enum Icon {
        IconNone = 0,
        IconQuestion = 1,
        IconInformation = 2,
        IconWarning = 3,
        IconError = 4
    };
    // The button sets above. NoYes's check box reads "Remove the file from disk.", or "Apply to
    // all" with the second flag; NoYesDontShow's reads "Don’t show ..." with the second flag.
    enum Buttons {
        ButtonsOk = 1,
        ButtonsNoYes = 2,
        ButtonsCancelOk = 3,
        ButtonsCancelQuit = 4,
        ButtonsNoYesDontShow = 5,
    };

    // flags are replaced by those of a dialog whose title bar has only a close button.
    CMessageBox(const QString& title, const QString& text, bool showCheck = false, int iconKind = 2,
                int buttonKind = 1, bool second = false, QWidget* parent = nullptr,
                Qt::WindowFlags flags = {});
    ~CMessageBox() override;

    // Runs the box modally and returns its result (replaces the widget's own show).
    int show();
    void SetDisplayText(const QString& text);

    // The check box text for a button kind and second flag ("" when the text is empty).
    static QString CheckText(int buttonKind, bool second);
    // Where "CheckShow" goes when a box with the "Don’t show" check box is destroyed; the
    // program sets it once to store the value in its configuration and save it. Without a
    // store the value is dropped.
    static void SetCheckShowStore(std::function<void(int)> store);

    QCheckBox* checkBox() const { return m_pCheck; }
    QLabel* textLabel() const { return m_pText; }
    QLabel* iconLabel() const { return m_pIcon; }

public slots:
    void IDOKFun();
    void IDCancelFun();
    void IDYesFun();
    void IDNoFun();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* makeButton(const QString& text, void (CMessageBox::*slot)());

    QString m_strTitle;
    QString m_strText;
    bool m_bShowCheck;
    int m_nIcon;
    int m_nButtons;
    bool m_bSecond;
    QPixmap m_back;
    QLabel* m_pIcon = nullptr;
    QLabel* m_pText = nullptr;
    QCheckBox* m_pCheck = nullptr;
};
