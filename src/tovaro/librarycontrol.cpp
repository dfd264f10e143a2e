// COlvexYoutubeConverter: library control. The library view comes with its own change; until
// then these slots keep the window's calls working: the library keeps no items.
#include "globals.h"
#include "mainwindow.h"
#include "skin/pressbutton.h"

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
