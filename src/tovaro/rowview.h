#pragma once
// TRowView: what one task row shows. The row's CWTreeItem keeps it, and the row's CDownWidget
// (which exists only while the row is in view) is made from it, so a row that scrolls out and
// back in, or that was never in view, shows the latest values. GUI thread only.

#include <QString>

#include "stateinfo.h"

struct TRowView {
    // The state shown (the state table of stateinfo.h); kNoState until a state is shown, which
    // a row widget shows as "Downloading" with the ready icon.
    static constexpr int kNoState = -2;
    int state = kNoState;
    bool hasTitle = false;   // without a title the row shows "Please wait ..."
    QString title;           // the whole title
    long long size = 0;      // bytes
    long long duration = 0;  // milliseconds
    QString format;
    QString thumbnail;  // the thumbnail file; empty (or missing) shows the placeholder
    QString speed;      // the speed label's text; empty when cleared
    QString reason;     // why the row failed (the state's tool tip); empty for none
    // Where the task's media plan came from, in the engine's words ("site table", "yt-dlp",
    // "page"); empty until told. The title's tool tip names it.
    QString planSource;
    int progress = 0;          // hundredths of a percent, at most 10000
    bool downloadFill = true;  // download fill; false: conversion fill

    // Shows a state: a value outside -1..10 changes nothing; a state of the table that clears
    // the speed clears it; every state but "failed" clears the reason.
    void setState(int value);
    void setTitle(const QString& text);
    void setSpeed(double bytesPerSecond);
    // Stores min(value, 10000), as the progress bar does.
    void setProgress(int value);

    // "Speed: 12.05KB/s" for 12345 bytes per second (k = bytes * 100 / 1024, integer division).
    static QString SpeedText(double bytesPerSecond);
};
