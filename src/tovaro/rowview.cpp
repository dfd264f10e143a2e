/*
 * Setters for what a row shows: a state change may clear the speed, drops the failure reason
 * unless the state is failed, and the speed is kept as finished label text.
 */
#include "rowview.h"

#include <QCoreApplication>

#include <algorithm>

void TRowView::setState(int value)
{
    TStateLook look;
    // A value GetStateLook rejects leaves every field, the state included, as it was.
    if (!GetStateLook(value, &look)) return;
    state = value;
    if (look.clearsSpeed) speed.clear();
    if (value != TS_FAILED) reason.clear();
}

void TRowView::setTitle(const QString& text)
{
    hasTitle = true;
    title = text;
}

void TRowView::setSpeed(double bytesPerSecond)
{
    speed = SpeedText(bytesPerSecond);
}

void TRowView::setProgress(int value)
{
    progress = std::min(value, 10000);
}

QString TRowView::SpeedText(double bytesPerSecond)
{
    // Truncates and never rounds: 1535 bytes per second gives 153500 / 1024 = 149, shown as
    // 1.49KB/s.
    const long long k = (static_cast<long long>(bytesPerSecond) * 100) / 1024;
    const QString value = QString::number(double(k) / 100.0, 'g', 6) + "KB/s";
    return QCoreApplication::translate("CDownWidget", "Speed") + QString(": %1").arg(value);
}
