#pragma once
// CEditSearch: the library's filter field. A search picture sits at its left end, a clear
// button at its right end; the clear button shows only while there is text. GUI thread only.

#include <QLineEdit>
#include <QString>

class QLabel;
class QToolButton;

class CEditSearch : public QLineEdit {
    Q_OBJECT
public:
    CEditSearch(const QString& searchIcon, const QString& clearIcon, const QString& placeholder,
                QWidget* parent = nullptr);

    QToolButton* clearButton() const { return m_pClear; }

signals:
    void sentSearch(QString text);

public slots:
    void searchTextChange();
    void clearText();
    void setBtnVisiable(QString text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_pIcon = nullptr;
    QToolButton* m_pClear = nullptr;
};
