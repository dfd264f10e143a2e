#pragma once
// CTreeWidget: the task tree; reports a drag selection and a release over empty space.

#include <QTreeWidget>

class CTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit CTreeWidget(QWidget* parent = nullptr) : QTreeWidget(parent) {}

signals:
    void sglSelectMoreState();
    void sglSelectedItemIsNULL(bool Enabled);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_mouseMoved = false;
};
