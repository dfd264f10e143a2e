#pragma once
// Pictures of the controls for a reader to look at: each test saves what it grabs into the
// "shots" folder beside the test program, and a contact sheet puts several side by side.

#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

class QWidget;

// Saves widget's picture as shots/<name>.png and returns it.
QImage SaveShot(QWidget* widget, const QString& name);
// Lays the captioned pictures out in rows on a light sheet, saved as shots/<name>.png.
QImage SaveSheet(const QList<QPair<QString, QImage>>& pictures, const QString& name,
                 int columns = 4);
QString ShotsFolder();
