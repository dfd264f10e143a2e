// COlvexYoutubeConverter: which commands are enabled. One table says what a task row in each
// state enables; the toolbar, the actions and a selection of several rows follow it. The lists
// below name the actions each page and command touches.
#include <QAction>

#include <algorithm>

#include "librarywidget.h"
#include "mainwindow.h"
#include "skin/button.h"
#include "taskwidget.h"
#include "wtreeitem.h"

namespace {

// What a task row enables: the toolbar's Start, Pause and Delete buttons and the actions Start,
// Pause, Retry and Queue (Delete and Check source page are on for every row); and, in a
// selection of several rows, whether the row turns the toolbar's Start or Pause on.
struct TRowRule {
    bool start, pause, del;
    bool actStart, actPause, actRetry, actQueue;
    bool selectionStart, selectionPause;
};

const TRowRule& RowRule(int state)
{
    //                                          buttons   actions      selection
    //                                          S  P  D   St Pa Re Qu  S  P
    static const TRowRule rules[] = {
        /* -1 initial                  */ {1, 0, 1, 1, 0, 0, 0, 0, 0},
        /*  0 downloading              */ {0, 1, 1, 0, 1, 0, 1, 0, 1},
        /*  1 queued                   */ {0, 1, 1, 0, 1, 0, 0, 0, 1},
        /*  2 paused                   */ {1, 0, 1, 1, 0, 0, 0, 1, 0},
        /*  3 stopped                  */ {1, 0, 1, 1, 0, 0, 0, 1, 0},
        /*  4 failed                   */ {1, 0, 1, 0, 0, 1, 0, 1, 0},
        /*  5 converting               */ {0, 1, 1, 0, 1, 0, 0, 0, 0},
        /*  6 waiting for a conversion */ {0, 1, 1, 0, 1, 0, 0, 0, 0},
        /*  7 conversion paused        */ {1, 0, 1, 1, 0, 0, 0, 0, 0},
        /*  8 conversion failed        */ {1, 0, 1, 0, 0, 1, 0, 0, 0},
        /*  9 finished                 */ {1, 0, 1, 1, 0, 0, 0, 0, 0},
        /* 10 conversion interrupted   */ {1, 0, 1, 1, 0, 0, 0, 0, 0},
    };
    return rules[std::clamp(state, int(TS_INITIAL), int(TS_CONVERT_INTERRUPTED)) + 1];
}

// The actions of the current task row.
const char* const kRowActions[] = {"actStart",   "actPause",  "actRetry",   "actDelete",
                                   "actOpenUrl", "actMoveUp", "actMoveDown"};
// The task page's actions that need no current row.
const char* const kTaskPageActions[] = {"actOpenUrl", "actQueue",    "actPauseAll", "actStartAll",
                                        "actRetry",   "actRetryAll", "actDeleteAll"};
// The actions that act on the current task row only.
const char* const kCurrentRowActions[] = {"actMoveUp", "actMoveDown", "actRetry",
                                          "actStart",  "actOpenUrl",  "actQueue"};
const char* const kLibraryActions[] = {"actLibPlay",   "actLibShow",    "actLibOpenUrl",
                                       "actLibRename", "actLibConvert", "actLibDelete",
                                       "actLibClear"};

}  // namespace

void COlvexYoutubeConverter::setTaskButtons(bool start, bool pause, bool del)
{
    m_btnStart->setEnabled(start);
    m_btnPause->setEnabled(pause);
    m_btnDelete->setEnabled(del);
}

void COlvexYoutubeConverter::setButtonState(bool b)
{
    setTaskButtons(b, b, b);
    for (const char* name : kRowActions) action(name)->setEnabled(b);
}

void COlvexYoutubeConverter::setAllBtnState(bool b)
{
    setTaskButtons(b, b, b);
    for (const char* name : kTaskPageActions) action(name)->setEnabled(b);
    for (const char* name : {"actMoveUp", "actMoveDown"}) action(name)->setEnabled(b);
    for (const char* name : kLibraryActions) action(name)->setEnabled(b);
}

void COlvexYoutubeConverter::setAllBtnState2()
{
    setAllBtnState(false);
    setButtonState(false);
    const bool current = m_libWidget->currentRow() >= 0;
    for (const char* name : kLibraryActions) action(name)->setEnabled(current);
    if (m_libWidget->getRowCount() > 0) action("actLibClear")->setEnabled(true);
}

void COlvexYoutubeConverter::setActionEnabled()
{
    for (const char* name : kTaskPageActions) action(name)->setEnabled(true);
    setTaskButtons(true, true, true);
    for (const char* name : kLibraryActions) action(name)->setEnabled(false);
    CWTreeItem* row = m_taskWidget->currentItem();
    if (!row) {
        for (const char* name : kCurrentRowActions) action(name)->setEnabled(false);
        return;
    }
    applyRowRule(row);
    setMoveupMovedownState(row);
}

void COlvexYoutubeConverter::applyRowRule(CWTreeItem* row)
{
    if (!row) return;
    const TRowRule& rule = RowRule(row->getItemState());
    setTaskButtons(rule.start, rule.pause, rule.del);
    action("actStart")->setEnabled(rule.actStart);
    action("actPause")->setEnabled(rule.actPause);
    action("actRetry")->setEnabled(rule.actRetry);
    action("actQueue")->setEnabled(rule.actQueue);
    action("actDelete")->setEnabled(true);
    action("actOpenUrl")->setEnabled(true);
}

void COlvexYoutubeConverter::setMoveupMovedownState(CWTreeItem* row)
{
    const int count = m_taskWidget->count();
    const int index = m_taskWidget->indexOf(row);
    action("actMoveUp")->setEnabled(count >= 2 && index > 0);
    action("actMoveDown")->setEnabled(count >= 2 && index >= 0 && index < count - 1);
}

void COlvexYoutubeConverter::ShowTask2()
{
    if (m_taskWidget->count() == 0) {
        setAllBtnState(false);
        setWidgetVisible(true, false, false);
        return;
    }
    setActionEnabled();
    setWidgetVisible(false, false, true);
    if (m_taskWidget->currentItem()) {
        action("actMoveUp")->setEnabled(false);
        action("actMoveDown")->setEnabled(m_taskWidget->count() >= 2);
    }
}

void COlvexYoutubeConverter::SelectMore()
{
    // The toolbar acts on the selection: it follows the selection, not the current row.
    const QList<CWTreeItem*> rows = m_taskWidget->selectedItems();
    if (rows.isEmpty()) {
        setTaskButtons(false, false, false);
        return;
    }
    if (rows.size() == 1) {
        applyRowRule(rows.front());
        return;
    }
    bool start = false;
    bool pause = false;
    for (CWTreeItem* row : rows) {
        start = start || RowRule(row->getItemState()).selectionStart;
        pause = pause || RowRule(row->getItemState()).selectionPause;
    }
    setTaskButtons(start, pause, true);
}
