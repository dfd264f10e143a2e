#pragma once
// The format chooser: the profiles of a profile file (the file beside the program, else the
// list built into libformats) with a picture and a caption each, a pop-up list to pick one, and
// a settings window for the current one. A profile is named by an opaque handle that lives as
// long as the chooser; a handle the chooser did not give is ignored (null results).
// GUI thread only.

#include <memory>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "formats/profiledesc.h"

class QMenu;

class Profile : public QWidget {
    Q_OBJECT
public:
    // filePath names a profile file; when it cannot be read the built-in list is used. The
    // first profile is current at start. name becomes the object name; the last flag is kept
    // for the callers' signature and plays no part.
    Profile(QWidget* parent, const QString& name, const QString& filePath,
            Qt::WindowFlags flags = {}, bool flag = false);
    ~Profile() override;

    // The current profile's handle (null when the list is empty); the argument is not used.
    void* getCurrentProfile(void* unused = nullptr) const;
    void setCurrentProfile(void* handle);
    // The profile's picture, owned by the chooser; null for an unknown handle.
    QImage* getImage(void* handle) const;
    QString getTitle(void* handle) const;
    // Fills desc with the profile's record; false (desc untouched) for an unknown handle.
    bool getProfileDesc(void* handle, Profile_Desc& desc) const;

    // Pops the list up with its top-left corner at the screen point at and returns at once; a
    // pick makes that profile current and emits profile_Changed. mode is not used.
    void showProfile(const QPoint& at, int mode);
    // The settings window of the current profile, modal: 1 when confirmed (the settings then
    // apply to the current profile and are kept in the user's file, when one is set), 0 when
    // cancelled or when there is no profile.
    int showCodec(bool modal = true);

    // The user's profile file: the profiles changed in the settings window, by short name. Its
    // profiles replace those of the same name in the list now, and every confirmed settings
    // window writes it again; the profile file given at construction is never written. A file
    // that cannot be read is left alone and not written over (userFileError says why). Returns
    // false when an existing file could not be read.
    bool setUserFile(const QString& path);
    // Why the user's file could not be read or written last; empty when it could.
    QString userFileError() const { return m_userError; }

    int profileCount() const { return int(m_items.size()); }
    void* profileAt(int index) const;
    // The pop-up list, made by the first showProfile.
    QMenu* popupMenu() const { return m_pMenu; }

signals:
    void profile_Changed(QImage* image, QString title);

private:
    struct Item;
    Item* find(void* handle) const;
    void pick(Item* item);
    bool saveUserFile();

    std::vector<std::unique_ptr<Item>> m_items;
    Item* m_pCurrent = nullptr;
    QMenu* m_pMenu = nullptr;
    QString m_userFile;  // empty: the changes last as long as the chooser
    QString m_userError;
};
