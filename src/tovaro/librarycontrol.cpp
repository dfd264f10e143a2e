// COlvexYoutubeConverter: the library's commands (its "Convert" is in conversioncontrol.cpp).
//
// Decisions kept here:
// - Commands reach a task through the key in its row, never through a row number kept across
//   a change of the rows. A rename reaches the task whose title editor was opened, whatever
//   row is current when the editor closes.
// - A new title is refused (the old one shown again) when it is empty, ".", "..", holds "/"
//   or NUL, equals another item's title of the same format, or when the files cannot be
//   renamed to it without replacing another file.
// - Deleting an item always deletes the program's own files of the task (its downloaded copy
//   and thumbnail in the work folder); "Remove the file from disk." decides only about the
//   user's file in the output folder.
// - "Empty all" empties the whole library, rows hidden by the filter included.
// - The preview window is a window of its own: its title names the video and the program
//   ("Beach — Olvex Tovaro"), so the window manager's task bar and switcher can tell it apart.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QStackedWidget>
#include <QUrl>

#include <algorithm>

#include "editsearch.h"
#include "globals.h"
#include "jobs/down.h"
#include "librarywidget.h"
#include "links.h"
#include "mainwindow.h"
#include "platform/config.h"
#include "preview/playwidget.h"
#include "skin/button.h"
#include "skin/messagebox.h"
#include "skin/pressbutton.h"
#include "taskwidget.h"
#include "transcode/convert.h"
#include "treeview.h"
#include "wtreeitem.h"

namespace {

// An empty title gives the program title alone; "Clip" gives "Clip", an em dash, then the program
// title.
QString PreviewTitle(const QString& title)
{
    return title.isEmpty() ? g_strTitle : QStringLiteral("%1 \u2014 %2").arg(title, g_strTitle);
}

// A title the files may be renamed to: a single, real file name.
bool isUsableName(const QString& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') &&
           !name.contains(QChar(0));
}

// Empty paths never match. When both files exist, canonical paths resolve symlinks and ".." parts.
// Otherwise the cleaned absolute paths are compared, so a target that does not exist yet, such as
// a rename destination, can still match itself.
bool samePath(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty()) return false;
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists()) return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

// True only when path's parent folder is exactly folder: "work/a.mp4" counts as inside "work", but
// "work/x/a.mp4" does not.
bool insideFolder(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty()) return false;
    const QString dir = QDir::cleanPath(QFileInfo(path).absolutePath());
    return dir == QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

}  // namespace

// Each connection here must be made once; a second call would make every handler run twice per
// signal.
void COlvexYoutubeConverter::connectLibrary()
{
    CTreeView* view = m_libWidget->view();
    connect(view, &CTreeView::showMenu, this, &COlvexYoutubeConverter::LibrayItemClicked);
    connect(view, &CTreeView::doubleClickEvent, this,
            &COlvexYoutubeConverter::LibrayItemDoubleClicked);
    connect(view, &CTreeView::sentChangeName, this, &COlvexYoutubeConverter::ChangeItemName);
    connect(m_libWidget, &CLibraryWidget::sentPlayVideoIndex, this,
            qOverload<int>(&COlvexYoutubeConverter::librayItemPlay));
}

CPlayWidget* COlvexYoutubeConverter::previewWindow() const
{
    return m_pPlayWidget.data();
}

// Row numbers here are proxy rows (sorted and filtered); -1, meaning no current row, gives an
// empty key.
QString COlvexYoutubeConverter::currentLibraryKey() const
{
    const int row = m_libWidget->currentRow();
    return row < 0 ? QString() : m_libWidget->keyAt(row);
}

// ---- items ----

void COlvexYoutubeConverter::addLibraryItem(CDownloadInfo* info)
{
    m_libWidget->addLibraryItem(info);
}

void COlvexYoutubeConverter::addLibrayItem(CDownloadInfo* info)
{
    addLibraryItem(info);
}

bool COlvexYoutubeConverter::libraryHasKey(const QString& key) const
{
    return m_libWidget->hasKey(key);
}

// A key that is unknown, or whose row the filter hides, leaves the selection unchanged because
// rowOfKey gives -1.
void COlvexYoutubeConverter::setSelectionLibItem(const QString& key)
{
    const int row = m_libWidget->rowOfKey(key);
    if (row >= 0) m_libWidget->setCurentIndex(row);
}

// Walks source rows, so rows hidden by the filter are marked finished too; keys with no record are
// skipped.
void COlvexYoutubeConverter::saveLibItemState()
{
    for (int r = 0; r < m_libWidget->getRowCount(); ++r)
        if (CXMLInfo* record =
                m_pDown->getXMLInfo(m_libWidget->sourceText(r, CLibraryWidget::ColKey)))
            m_pDown->setState(record, TS_FINISHED);
}

// ---- showing and enabling ----

void COlvexYoutubeConverter::showLibrary()
{
    AssertGuiThread("showLibrary");
    // With no rows, every item button is disabled and stacks 1 to 3 go back to page 0. Otherwise
    // the current row, or row 0, is selected again, so setAllBtnState2 sees a selection.
    const bool rows = m_libWidget->getRowCount() > 0;
    if (!rows) {
        setAllBtnState(false);
        for (int i = 1; i < 4; ++i) m_stack[i]->setCurrentIndex(0);
    } else {
        const int current = m_libWidget->currentRow();
        m_libWidget->setCurentIndex(current >= 0 ? current : 0);
        setAllBtnState2();
    }
    m_btnPlay->setEnabled(rows);
    m_btnShow->setEnabled(rows);
    m_btnDeleteLib->setEnabled(rows);
    // Coming from the task page, the page is switched and the two tab buttons swap their pressed
    // states.
    if (m_library->isHidden()) {
        setWidgetVisible(false, true, false);
        for (int i = 1; i < 4; ++i) m_stack[i]->setCurrentIndex(0);
        m_bLibraryShown = true;
        m_tabTask->SetState(CPressButton::Normal);
        m_tabLibrary->SetState(CPressButton::Pressed);
    }
    setTaskButtons(false, false, false);
    m_libWidget->updadeShow();
}

// cnt 1 opens the context menu on the row under the pointer. Other counts are a click that may
// start a title edit.
void COlvexYoutubeConverter::LibrayItemClicked(int cnt, QPoint point)
{
    // Set again only when the menu is actually shown.
    m_bLibMenuOpen = false;
    const QModelIndex under = m_libWidget->view()->indexAt(point);
    const int r = under.isValid() ? under.row() : -1;
    const int c = m_libWidget->currentRow();
    // Both the current row's title and the clicked row's title are made editable first; the
    // branches below turn editing off where it must not start. A row of -1 is ignored.
    m_libWidget->setEditable(c, 0, true);
    m_libWidget->setEditable(r, 0, true);
    // A click outside any row disables the item actions, but "empty all" stays enabled when rows
    // exist and none is current.
    if (r < 0) {
        setAllBtnState(false);
        if (m_libWidget->getRowCount() > 0 && c < 0) action("actLibClear")->setEnabled(true);
        if (c >= 0) setAllBtnState2();
        return;
    }
    setAllBtnState2();
    if (cnt == 1) {
        m_libWidget->setCurentIndex(point);
        setAllBtnState2();
        m_bLibMenuOpen = true;
        m_libraryPop->popup(QCursor::pos());
        return;
    }
    // Only the title column is edited in place; a click on any other column turns editing off.
    if (under.column() != 0) {
        m_libWidget->setEditable(r, under.column(), false);
        return;
    }
    // A click on the row that is already current starts editing its title; a click on another row
    // only selects it.
    if (r == c) {
        m_libWidget->view()->setEditColumn(0);
        m_libWidget->view()->edit(m_libWidget->getModelIndex(r, 0));
    } else {
        m_libWidget->setEditable(r, 0, false);
    }
}

// ---- play, folder, page ----

void COlvexYoutubeConverter::LibrayItemDoubleClicked(QModelIndex index)
{
    if (!index.isValid()) {
        setAllBtnState(false);
        return;
    }
    m_libWidget->setEditable(index.row(), index.column(), false);
    librayItemPlay();
}

// The index is ignored: the current row is played.
void COlvexYoutubeConverter::librayItemPlay(int)
{
    librayItemPlay();
}

void COlvexYoutubeConverter::librayItemPlay2()
{
    librayItemPlay();
}

// Plays the current row's output file in one preview window. The window is reused while
// m_nPlayOpen is set; otherwise a new one is made and given m_nPlayOpen's address.
void COlvexYoutubeConverter::librayItemPlay()
{
    AssertGuiThread("librayItemPlay");
    const int row = m_libWidget->currentRow();
    if (m_libWidget->getRowCount() == 0 || row < 0) return;
    m_libWidget->setCurentIndex(row);
    const QString key = m_libWidget->keyAt(row);
    const QString file = m_pDown->getSaveAsFileName(key);
    QString title = m_libWidget->getItemText(row, CLibraryWidget::ColTitle);
    // A missing output file clears the preview key and shows the path in a message, instead of
    // opening the player.
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        m_strPreviewKey.clear();
        CMessageBox box(g_strTitle, "'" + file + tr("' file not founded!"), false,
                        CMessageBox::IconInformation, CMessageBox::ButtonsOk, false, this);
        box.show();
        return;
    }
    if (m_pPlayWidget && m_nPlayOpen) {
        m_pPlayWidget->playAgain(file);
    } else {
        m_pPlayWidget = new CPlayWidget(QString(), file, &m_nPlayOpen, this, g_strTitle);
        m_nPlayOpen = 1;
    }
    m_pPlayWidget->setWindowTitle(PreviewTitle(title));
    if (!title.isEmpty()) m_pPlayWidget->setVideoName(title);
    m_pPlayWidget->show();
    m_pPlayWidget->raise();
    // Recorded only after a successful open, so ChangeItemName can retitle the window showing this
    // task.
    m_strPreviewKey = key;
}

void COlvexYoutubeConverter::librayItemOpenFolder()
{
    const int row = m_libWidget->currentRow();
    if (row < 0) return;
    const QString folder = m_libWidget->getItemText(row, CLibraryWidget::ColSaveFolder);
    // Nothing happens when the save folder is empty or no longer exists.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void COlvexYoutubeConverter::librayItemOpenUrl()
{
    const int row = m_libWidget->currentRow();
    if (row < 0) return;
    OpenWebPage(m_libWidget->getItemText(row, CLibraryWidget::ColPage));
}

// ---- rename ----

void COlvexYoutubeConverter::librayItemRename()
{
    const int row = m_libWidget->currentRow();
    if (row < 0) return;
    m_libWidget->setEditable(row, 0, true);
    m_libWidget->view()->setEditColumn(0);
    m_libWidget->view()->edit(m_libWidget->getModelIndex(row, 0));
}

// The task comes from the key of the row whose editor was opened, or the current row when there is
// none. Lookups use source rows, so a sort or filter change during editing does not move the
// target.
void COlvexYoutubeConverter::ChangeItemName(QString strName)
{
    AssertGuiThread("ChangeItemName");
    QString key = m_libWidget->view()->editedKey();
    if (key.isEmpty()) key = currentLibraryKey();
    const int src = m_libWidget->sourceRowOfKey(key);
    if (src < 0) return;
    QString name = strName.trimmed();
    const QString format = m_libWidget->sourceText(src, CLibraryWidget::ColFormat);
    // Titles of other rows are trimmed before comparing, so " Beach" and "Beach" clash within one
    // format. A clash clears name, and isUsableName then refuses it.
    for (int r = 0; r < m_libWidget->getRowCount(); ++r) {
        if (r == src) continue;
        if (m_libWidget->sourceText(r, CLibraryWidget::ColTitle).trimmed() == name &&
            m_libWidget->sourceText(r, CLibraryWidget::ColFormat) == format) {
            name.clear();
            break;
        }
    }
    CXMLInfo* record = m_pDown->getXMLInfo(key);
    if (record) {
        const QString oldTitle = m_pDown->getTitle(record);
        auto showTitle = [&](const QString& title) {
            m_libWidget->setSourceText(src, CLibraryWidget::ColTitle, title);
        };
        // The same base name is not a rename: the old title is shown again and nothing on disk is
        // touched.
        if (!isUsableName(name) || name == m_pDown->getBaseName(record)) {
            showTitle(oldTitle);
            return;
        }
        const QString file = m_pDown->getFileName(record);
        // The downloaded file must have a folder part and open for reading; otherwise the rename
        // is refused.
        QFile readable(file);
        if (!file.contains('/') || !readable.open(QIODevice::ReadOnly)) {
            showTitle(oldTitle);
            return;
        }
        readable.close();
        QString ext;
        CDown::GetFileBaseName(file, ext);
        // Example: "/work/Beach.mp4" renamed to "Sea" gives "/work/Sea.mp4". The output file keeps
        // its own extension in its save folder, for example "/out/Sea.mp3".
        const QString newFile = file.left(file.lastIndexOf('/') + 1) + name + "." + ext;
        QString outExt;
        CDown::GetFileBaseName(m_pDown->getSaveAsFileName(record), outExt);
        const QString newOutput = m_pDown->getSaveAsPath(record) + "/" + name + "." + outExt;
        // Renaming never replaces another file: a taken name is refused.
        if ((QFileInfo::exists(newFile) && !samePath(newFile, file)) ||
            (QFileInfo::exists(newOutput) &&
             !samePath(newOutput, m_pDown->getSaveAsFileName(record)))) {
            showTitle(oldTitle);
            return;
        }
        const bool renamed = m_pDown->setSaveAsFileName(key, newFile, name);
        // On failure the row shows what the record now says (the old title when nothing moved).
        showTitle(renamed ? name : m_pDown->getTitle(record));
        if (!renamed) return;
    }
    // Also reached when the task has no record. An open preview of this task takes the new name
    // and title.
    if (m_pPlayWidget && m_nPlayOpen && m_strPreviewKey == key) {
        m_pPlayWidget->setVideoName(name);
        m_pPlayWidget->setWindowTitle(PreviewTitle(name));
    }
}

// ---- delete ----

void COlvexYoutubeConverter::DeleteLibrayExistFile(int row)
{
    m_pDown->DeleteOutputFile(m_libWidget->keyAt(row));
}

// Removes the task's files and record but not its row; callers then remove the row by key. The
// user's file path is read before anything is deleted, so the loop below can spare it.
void COlvexYoutubeConverter::removeLibraryTask(const QString& key, bool deleteUserFile)
{
    if (CXMLInfo* record = m_pDown->getXMLInfo(key)) {
        const QString userFile = m_pDown->getSaveAsFileName(record);
        // The user's file only from the task's output folder (the task manager checks).
        if (deleteUserFile) m_pDown->DeleteOutputFile(key);
        // The program's own files: only inside its work folder, and never the user's file.
        const QString work = g_Config->GetSourceFile();
        // The downloaded copy and the thumbnail are each removed only if they sit directly in the
        // work folder and are not the user's file.
        for (const QString& own : {m_pDown->getFileName(record), m_pDown->getImagePath(record)})
            if (insideFolder(own, work) && !samePath(own, userFile)) QFile::remove(own);
    }
    // After removal a later rename can no longer retitle the preview window through this key.
    if (m_strPreviewKey == key) m_strPreviewKey.clear();
    m_pDown->remove(key, false);
}

void COlvexYoutubeConverter::librayItemDelete()
{
    const int row = m_libWidget->currentRow();
    if (row < 0) return;
    // The key is read before the dialog and the row is found again by key after it, so the removal
    // reaches this task even if the rows changed meanwhile.
    const QString key = m_libWidget->keyAt(row);
    CMessageBox box(g_strTitle,
                    tr("Are  you sure you want to remove the selected file from the library?"),
                    true, CMessageBox::IconInformation, CMessageBox::ButtonsNoYes, false, this);
    if (box.show() == CMessageBox::IDYES) {
        removeLibraryTask(key, g_bDelFile);
        m_libWidget->removeSourceRow(m_libWidget->sourceRowOfKey(key));
        m_pDown->SaveHistorySoon();
        m_libWidget->updadeShow();
    }
    // g_bDelFile is reset after every dialog, whatever the answer, so one delete's choice never
    // carries over to the next.
    g_bDelFile = false;
    showLibrary();
}

void COlvexYoutubeConverter::DeleteLibrary()
{
    CMessageBox box(g_strTitle, tr(" Do you want to delete the selected item(s)?"), true,
                    CMessageBox::IconInformation, CMessageBox::ButtonsNoYes, false, this);
    if (box.show() == CMessageBox::IDYES) DeleteItem();
    g_bDelFile = false;
    showLibrary();
}

// Selected proxy rows become keys before anything is removed, because each removal shifts later
// rows. Example: rows 2 and 5 are read as keys from 5, then 2, and each row is found again by key.
void COlvexYoutubeConverter::DeleteItem()
{
    QList<int> rows = m_libWidget->selectedRows();
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    QStringList keys;
    for (int row : rows) keys << m_libWidget->keyAt(row);
    for (const QString& key : keys) {
        removeLibraryTask(key, g_bDelFile);
        m_libWidget->removeSourceRow(m_libWidget->sourceRowOfKey(key));
    }
    m_pDown->SaveHistorySoon();
    m_libWidget->updadeShow();
}

void COlvexYoutubeConverter::librayItemClear()
{
    if (m_libWidget->getRowCount() == 0) return;
    CMessageBox box(g_strTitle, tr("Are you sure you want to empty the library ?"), true,
                    CMessageBox::IconInformation, CMessageBox::ButtonsNoYes, false, this);
    if (box.show() == CMessageBox::IDYES) {
        // Always removes source row 0 until the model is empty, so rows hidden by the filter go
        // too. The key is read from the source model, not from the view.
        while (m_libWidget->getRowCount() > 0) {
            removeLibraryTask(m_libWidget->sourceText(0, CLibraryWidget::ColKey), g_bDelFile);
            m_libWidget->removeSourceRow(0);
        }
        m_pDown->SaveHistorySoon();
        m_libWidget->updadeShow();
    }
    g_bDelFile = false;
    showLibrary();
}
