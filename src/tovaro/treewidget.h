#pragma once
// CTreeWidget: the task tree; reports a selection that may have grown or shrunk beyond one row
// (a drag, or a click with Ctrl or Shift) once the tree has made it, and a release over empty
// space. Clicks on a row's widget reach the tree too: the tree alone selects.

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
