#pragma once
// Stand-in for libcoverflow's CPicview while that library is not in the build: the calls the
// library page makes, over a plain black strip.

#include <QColor>
#include <QPalette>
#include <QSize>
#include <QTreeView>
#include <QWidget>

class CPicview : public QWidget {
    Q_OBJECT
public:
    CPicview(QTreeView* view, QWidget* parent) : QWidget(parent), m_view(view)
    {
        setAutoFillBackground(true);
    }
    void SetBkColor(const QColor& color)
    {
        QPalette p = palette();
        p.setColor(QPalette::Window, color);
        setPalette(p);
    }
    void SetSlideSize(const QSize& size) { m_slide = size; }
    int GetSlideCount() const { return m_view->model() ? m_view->model()->rowCount() : 0; }
    int GetCurIndex() const { return m_current; }
    void SetCurIndex(int index) { m_current = index; }
    void ShowSlide(int index)
    {
        m_current = index;
        emit CenterIndexChanged(index);
    }

public slots:
    void setHScrolMar(int) {}

signals:
    void CenterIndexChanged(int index);
    void DoubleClickItem(int index);

private:
    QTreeView* m_view;
    QSize m_slide;
    int m_current = 0;
};
