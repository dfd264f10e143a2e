#pragma once
// CDownWidget: the widget over one task row (thumbnail, title, duration, size, format, state,
// speed, progress and a delete button).

#include <QWidget>

#include "rowview.h"
#include "stateinfo.h"

class CButton;
class CProgressBar;
class CWTreeItem;
class QLabel;

class CDownWidget : public QWidget {
    Q_OBJECT
public:
    explicit CDownWidget(QWidget* parent = nullptr);

    void setDownloadStateString(TStateInfo state);
    void setTitleString(const QString& title);
    void setSizeString(long long bytes);
    void setTimeString(long long ms);
    void setFormatString(const QString& format);
    void setSpeedValue(double bytesPerSecond);
    void clearSpeed();
    void setVideoImage(const QString& path);
    // The reason of a failure, shown as the state's tool tip; empty clears it.
    void setStateReason(const QString& reason);
    // Where the media plan came from (TRowView::planSource), named in the title's tool tip.
    void setPlanSource(const QString& source);
    // The words the tool tip gives for an engine's source name: translated for the known
    // ones, as it is otherwise.
    static QString PlanSourceText(const QString& source);
    // Shows view. With whole every value is set; otherwise only the values that differ from
    // what the widget shows, so a repeated report costs no relayout or repaint.
    void showView(const TRowView& view, bool whole);

    void setTreeItem(CWTreeItem* item) { m_item = item; }
    CWTreeItem* treeItem() const { return m_item; }
    CProgressBar* progressBar() const { return m_progress; }

    // For tests and the window: the texts shown.
    QString titleText() const;
    QString sizeText() const;
    QString timeText() const;
    QString stateText() const;
    QString stateIcon() const { return m_stateIconName; }
    QString speedText() const;
    // The failure reason shown (plain text).
    QString stateReason() const;
    // The tool tips as set on the labels (markup that shows the plain text).
    QString titleToolTip() const;
    QString stateToolTip() const;
    QLabel* titleLabel() const { return m_title; }

signals:
    void sglItemClick(bool rightButton, QPoint pos);
    void sgltemDoubleClick(QPoint pos);
    // A press other than the right button: add is true with Ctrl. The press then reaches the
    // tree (the widget does not take it), which selects; listeners must not select again.
    void sentSeletMore(bool add, QPoint pos);
    void sglsentDeleteItem(CWTreeItem* item);

public slots:
    void BtnDeleteItem();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPoint mapToTree(const QPoint& pos) const;
    // The look before a state or a title is known.
    void showNoState();
    void showNoTitle();
    // The title's tool tip: a cut title in full, then where the plan came from.
    void updateTitleToolTip();

    CWTreeItem* m_item = nullptr;
    QLabel* m_thumb;
    QLabel* m_title;
    QLabel* m_time;
    QLabel* m_size;
    QLabel* m_format;
    QLabel* m_stateIcon;
    QLabel* m_state;
    QLabel* m_speed;
    CProgressBar* m_progress;
    CButton* m_delete;
    QString m_stateIconName;
    TRowView m_shown;  // what the labels show, kept by every setter
};
