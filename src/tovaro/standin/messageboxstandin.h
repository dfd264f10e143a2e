#pragma once
// STAND-IN for CMessageBox of the skin kit: delete when the real one is merged.

#include <QDialog>

class QCheckBox;

extern bool g_bDelFile;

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
