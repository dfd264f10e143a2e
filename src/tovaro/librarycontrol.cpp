// COlvexYoutubeConverter: library and conversion control. The library view and the conversion
// runs come with their own change; until then these slots keep the window's calls working:
// the library keeps no items, and a finished task stays in the task list as "Sucessful".
#include "globals.h"
#include "mainwindow.h"
#include "skin/pressbutton.h"
#include "taskwidget.h"
#include "transcode/convert.h"
#include "wtreeitem.h"

#include <QStackedWidget>

void COlvexYoutubeConverter::showLibrary()
{
    for (int i = 1; i < 4; ++i) m_stack[i]->setCurrentIndex(0);
    m_tabTask->SetState(CPressButton::Normal);
    m_tabLibrary->SetState(CPressButton::Pressed);
    setWidgetVisible(false, true, false);
}

// Library commands: no library items exist yet.
void COlvexYoutubeConverter::librayItemPlay2() {}
void COlvexYoutubeConverter::librayItemOpenFolder() {}
void COlvexYoutubeConverter::librayItemOpenUrl() {}
void COlvexYoutubeConverter::librayItemRename() {}
void COlvexYoutubeConverter::librayItemConvert() {}
void COlvexYoutubeConverter::librayItemDelete() {}
void COlvexYoutubeConverter::librayItemClear() {}
void COlvexYoutubeConverter::DeleteLibrary() {}
void COlvexYoutubeConverter::saveLibItemState() {}

// A finished download task read from the history belongs to the library (not shown yet).
void COlvexYoutubeConverter::addLibraryItem(CDownloadInfo*) {}

bool COlvexYoutubeConverter::libraryHasKey(const QString&) const
{
    return false;
}

// The hand-over's outcome: 1000 means nothing to convert (the task is finished); a run id
// means the conversion started; anything else means it could not start.
void COlvexYoutubeConverter::updateItemCovertPercent(QString key, int nFileID, int iWorkId)
{
    AssertGuiThread("updateItemCovertPercent");
    CWTreeItem* row = getTreeItem(key);
    if (!row) return;
    if (nFileID == CONVERT_NOTHING_TO_DO) {
        m_taskWidget->setProgress(row, 10000, true);
        m_taskWidget->setItemState(row, TS_FINISHED, false);
    } else if (iWorkId >= 0) {
        row->setFileId(nFileID);
        row->SetWorkID(iWorkId);
        m_taskWidget->setProgress(row, 0, false);
        m_taskWidget->setItemState(row, TS_CONVERTING, true);
    } else {
        m_taskWidget->setItemState(row, TS_CONVERT_FAILED, true);
    }
    if (m_taskWidget->currentItem() == row) ShowTask2();
}

void COlvexYoutubeConverter::restartConverter(CWTreeItem*) {}

int COlvexYoutubeConverter::CallBackCoverter(tagTMdesProgInfo*, void*)
{
    return 0;
}
