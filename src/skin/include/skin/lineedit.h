#pragma once
// A read-only folder field with a browse button inside its right end (type 2, the only type
// the program uses; other types give a plain editable field). The browse button shows the icon
// picture as it is and opens a folder chooser. GUI thread only.

#include <QLineEdit>
#include <QString>

class QToolButton;

class CLineEdit : public QLineEdit {
    Q_OBJECT
public:
    // The second picture and the default path play no part with type 2.
    CLineEdit(const QString& icon, const QString& second = QString(), int type = 2,
              const QString& defaultPath = QString(), QWidget* parent = nullptr);

    QToolButton* browseButton() const { return m_pButton; }

public slots:
    // Asks for a folder starting at the current text. A chosen path loses one trailing "/",
    // becomes the text (cursor at the start) and is sent with SendPath; a cancel changes
    // nothing. The root folder "/" therefore leaves the field empty.
    void SavePath();

signals:
    void SendPath(QString strPath);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The folder chooser; an empty result means cancelled.
    virtual QString askFolder();

private:
    void placeButton();

    int m_nType;
    QString m_strDefaultPath;
    QToolButton* m_pButton = nullptr;
};
