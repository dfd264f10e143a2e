#pragma once
// STAND-IN for the format chooser Profile (src/formats): delete when the real one is merged.

#include <QImage>
#include <QWidget>

class Profile : public QWidget {
    Q_OBJECT
public:
    Profile(QWidget* parent, const QString& name, const QString&, Qt::WindowFlags flags, bool)
        : QWidget(parent, flags)
    {
        setObjectName(name);
        hide();
    }
    void* getCurrentProfile(void*) { return this; }

signals:
    void profile_Changed(QImage*, QString);
};
