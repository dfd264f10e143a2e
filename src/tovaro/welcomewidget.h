#pragma once
// CWelcomeWidget: the page shown while the task list is empty.

#include <QPixmap>
#include <QWidget>

class CButton;

class CWelcomeWidget : public QWidget {
    Q_OBJECT
public:
    explicit CWelcomeWidget(QWidget* parent);
    CButton* addUrlButton() const { return m_addUrl; }

public slots:
    void openFunUrl();
    void openHomeUrl();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap m_back;
    CButton* m_addUrl;
};
