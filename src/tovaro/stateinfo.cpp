/*
 * Maps a task state number to what its row shows, a translated label, an icon picture and whether
 * the speed label is cleared, by indexing one fixed table at the state plus one. States outside
 * the table report false and fill nothing.
 */
#include "stateinfo.h"

#include <QCoreApplication>

bool GetStateLook(int state, TStateLook* look)
{
    struct Row {
        const char* label;
        const char* icon;
        bool clears;
    };
    // Row i holds state i - 1: state -1 shows as Paused, 9 as Sucessful and 10 as Paused again;
    // the labels are only marked for translation here and are translated when looked up.
    static const Row rows[] = {
        {QT_TRANSLATE_NOOP("TStateInfo", "Paused"), "skin/pause-icon.png", false},
        {QT_TRANSLATE_NOOP("TStateInfo", "Downloading"), "skin/run-icon.png", false},
        {QT_TRANSLATE_NOOP("TStateInfo", "Queued"), "skin/ready-icon.png", false},
        {QT_TRANSLATE_NOOP("TStateInfo", "Paused"), "skin/pause-icon.png", true},
        {QT_TRANSLATE_NOOP("TStateInfo", "Stop"), "skin/stop-icon.png", true},
        {QT_TRANSLATE_NOOP("TStateInfo", "Failed"), "skin/error-icon.png", true},
        {QT_TRANSLATE_NOOP("TStateInfo", "Converting"), "skin/cover-icon.png", true},
        {QT_TRANSLATE_NOOP("TStateInfo", "Queued"), "skin/ready-icon.png", true},
        {QT_TRANSLATE_NOOP("TStateInfo", "Paused"), "skin/pause-icon.png", true},
        {QT_TRANSLATE_NOOP("TStateInfo", "Convert file error"), "skin/error-icon.png", true},
        {QT_TRANSLATE_NOOP("TStateInfo", "Sucessful"), "skin/success-icon.png", false},
        {QT_TRANSLATE_NOOP("TStateInfo", "Paused"), "skin/pause-icon.png", true},
    };
    // The range check keeps the index within the table's 12 rows; on false, look is left
    // untouched.
    if (state < -1 || state > 10) return false;
    const Row& row = rows[state + 1];
    *look = {QCoreApplication::translate("TStateInfo", row.label), row.icon, row.clears};
    return true;
}
