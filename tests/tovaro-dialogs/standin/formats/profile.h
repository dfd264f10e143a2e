#pragma once
// Test double of the format chooser Profile (the calls the add-URL dialog makes), until the
// chooser itself is in the build. It records the calls and lets the test pick a profile.

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include "formats/profiledesc.h"

class Profile : public QObject {
    Q_OBJECT
public:
    QImage* getImage(void*) const { return const_cast<QImage*>(&image); }
    QString getTitle(void*) const { return title; }
    void setCurrentProfile(void* p)
    {
        current = p;
        calls << "setCurrentProfile";
    }
    void showProfile(const QPoint& at, int mode)
    {
        shownAt = at;
        calls << QString("showProfile %1").arg(mode);
    }
    void showCodec(bool b) { calls << QString("showCodec %1").arg(b); }
    void* getCurrentProfile(void*) const { return current; }
    void getProfileDesc(void* p, Profile_Desc& desc)
    {
        desc = Profile_Desc();
        desc.fileTypeExt = p == &second ? "webm" : "mp4";
        desc.pspTitle = p == &second ? "WebM" : "MP4";
    }
    // What the chooser does when the user picks the second profile.
    void pickSecond(QImage* picture)
    {
        current = &second;
        emit profile_Changed(picture, "WebM");
    }

    QImage image;
    QString title = "MP4";
    int first = 0;
    int second = 0;
    void* current = &first;
    QPoint shownAt;
    QStringList calls;

signals:
    void profile_Changed(QImage*, QString);
};
