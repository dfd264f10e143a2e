#pragma once
// What the main-window benchmarks share: a private data folder holding a generated task history,
// and the window shown on it.

#include <functional>

#include <QString>
#include <QTemporaryDir>

class CXMLInfo;
class COlvexYoutubeConverter;

namespace bench {

// Sets what the benchmark needs of record i of n; the rest is already filled: a page address
// and its key, the title "A video title number i" (and the same base name), the save folder,
// and start and finish times ten minutes apart from 2024-01-01 09:00.
using RecordFill = std::function<void(CXMLInfo* info, int i, int n)>;

// Points the app's data folder (XDG_DATA_HOME) at a temporary folder for as long as it lives,
// with a history of n records there.
struct BenchHome {
    QTemporaryDir dir;
    BenchHome(int n, const RecordFill& fill);
};

// A new main window, shown and painted (exposed, then one more pass of the event loop).
COlvexYoutubeConverter* showWindow();
// Closes the window without its question and deletes it.
void closeWindow(COlvexYoutubeConverter* window);

}  // namespace bench
