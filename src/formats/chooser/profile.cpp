/*
 * Loads the profiles into owned Items whose addresses serve as the handles given to callers; find
 * matches a handle against these addresses by linear search, so a foreign pointer is never
 * dereferenced. showProfile builds the pop-up menu once from the items and marks the current one
 * on each call; a pick goes through pick, which emits profile_Changed. showCodec edits the current
 * item's record after the dialog is confirmed and then calls saveUserFile. setUserFile overlays
 * records from the user's file onto items of the same name, and records which items were changed,
 * so that saveUserFile writes only those items.
 */
#include "formats/profile.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSpinBox>

#include "formats/profilelist.h"
#include "skin/skinpicture.h"

// Held by unique_ptr, so the address, which is the handle, stays the same when the vector grows.
struct Profile::Item {
    tagProfileEntry entry;
    QImage image;
    bool userChanged = false;  // its settings come from the user's file or window
};

namespace {

// A profile's picture is named after its short name; profiles of another file that have no
// picture of their own show the plain video or audio one.
QImage pictureFor(const tagProfileEntry& entry)
{
    // For example, short name "MP4" looks for ":/formats/images/mp4.png".
    const QImage own =
        SkinImage(QStringLiteral(":/formats/images/%1.png").arg(entry.strName.toLower()));
    if (!IsSkinFallback(own)) return own;
    return SkinImage(entry.desc.includeVideo ? QStringLiteral(":/formats/images/video.png")
                                             : QStringLiteral(":/formats/images/audio.png"));
}

QSpinBox* spin(QWidget* parent, const char* name, int value, int max, const QString& suffix)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    // Every spin box starts at 0.
    box->setRange(0, max);
    box->setValue(value);
    box->setSuffix(suffix);
    return box;
}

}  // namespace

Profile::Profile(QWidget* parent, const QString& name, const QString& filePath,
                 Qt::WindowFlags flags, bool)
    : QWidget(parent, flags)
{
    setObjectName(name);
    // The widget stays hidden; only the menu and the dialog it creates appear.
    hide();
    CProfileList list;
    // If the default list also fails to load, there are no items and m_pCurrent stays null.
    if (filePath.isEmpty() || !list.Load(filePath)) list.Load(CProfileList::DefaultPath());
    for (const tagProfileEntry& entry : list.entries()) {
        auto item = std::make_unique<Item>();
        item->entry = entry;
        item->image = pictureFor(entry);
        m_items.push_back(std::move(item));
    }
    if (!m_items.empty()) m_pCurrent = m_items.front().get();
}

Profile::~Profile() = default;

Profile::Item* Profile::find(void* handle) const
{
    // Compares addresses only, so a stale or foreign handle returns null without being read.
    for (const auto& item : m_items)
        if (item.get() == handle) return item.get();
    return nullptr;
}

void* Profile::profileAt(int index) const
{
    return index >= 0 && index < profileCount() ? m_items[size_t(index)].get() : nullptr;
}

void* Profile::getCurrentProfile(void*) const
{
    return m_pCurrent;
}

void Profile::setCurrentProfile(void* handle)
{
    // An unknown handle leaves the current profile as it was.
    if (Item* item = find(handle)) m_pCurrent = item;
}

QImage* Profile::getImage(void* handle) const
{
    Item* item = find(handle);
    return item != nullptr ? &item->image : nullptr;
}

QString Profile::getTitle(void* handle) const
{
    Item* item = find(handle);
    return item != nullptr ? item->entry.desc.pspTitle : QString();
}

bool Profile::getProfileDesc(void* handle, Profile_Desc& desc) const
{
    Item* item = find(handle);
    if (item == nullptr) return false;
    desc = item->entry.desc;
    return true;
}

bool Profile::setUserFile(const QString& path)
{
    // Cleared first, so after a read failure no user file is set; saveUserFile then returns false
    // because m_userError is set, and showCodec warns.
    m_userFile.clear();
    m_userError.clear();
    // A missing file is not an error: the path is kept and the file is written on the first
    // confirmed settings window.
    if (QFileInfo::exists(path)) {
        CProfileList list;
        if (!list.Load(path)) {
            // Kept for the user to see; the changes of this run are not written over it.
            m_userError = QStringLiteral("%1: %2").arg(path, list.errorText());
            qWarning("format settings: %s", qPrintable(m_userError));
            return false;
        }
        for (const tagProfileEntry& entry : list.entries()) {
            for (const auto& item : m_items) {
                // There is no break, so every item with that name takes the record; a record that
                // matches no item is ignored.
                if (item->entry.strName.compare(entry.strName, Qt::CaseInsensitive) != 0) continue;
                item->entry.desc = entry.desc;
                item->userChanged = true;
            }
        }
    }
    m_userFile = path;
    return true;
}

bool Profile::saveUserFile()
{
    // Without a user file, saving succeeds unless an earlier read failed.
    if (m_userFile.isEmpty()) return m_userError.isEmpty();
    QList<tagProfileEntry> changed;
    for (const auto& item : m_items)
        if (item->userChanged) changed.append(item->entry);
    QString error;
    if (!CProfileList::Save(m_userFile, changed, &error)) {
        m_userError = QStringLiteral("%1: %2").arg(m_userFile, error);
        return false;
    }
    m_userError.clear();
    return true;
}

void Profile::pick(Item* item)
{
    m_pCurrent = item;
    // The signal carries a pointer to the image owned by the chooser, which is valid as long as
    // the chooser.
    emit profile_Changed(&item->image, item->entry.desc.pspTitle);
}

void Profile::showProfile(const QPoint& at, int)
{
    if (m_pMenu == nullptr) {
        m_pMenu = new QMenu(this);
        m_pMenu->setObjectName(QStringLiteral("profileMenu"));
        for (const auto& owned : m_items) {
            Item* item = owned.get();
            QAction* action = m_pMenu->addAction(QIcon(QPixmap::fromImage(item->image)),
                                                 item->entry.desc.pspTitle);
            action->setCheckable(true);
            action->setData(QVariant::fromValue<void*>(item));
            // The raw item pointer stays valid because items live as long as the chooser, and the
            // menu is its child.
            connect(action, &QAction::triggered, this, [this, item] { pick(item); });
        }
    }
    // Check marks are refreshed on each pop-up, since the current profile may have changed through
    // setCurrentProfile.
    for (QAction* action : m_pMenu->actions())
        action->setChecked(action->data().value<void*>() == m_pCurrent);
    m_pMenu->popup(at);
}

int Profile::showCodec(bool)
{
    if (m_pCurrent == nullptr) return 0;
    Profile_Desc& d = m_pCurrent->entry.desc;

    QDialog dialog(parentWidget());
    dialog.setObjectName(QStringLiteral("profileSettings"));
    dialog.setWindowTitle(tr("Format settings"));
    auto* form = new QFormLayout;
    auto* heading = new QLabel(d.pspTitle, &dialog);
    auto* title = new QHBoxLayout;
    auto* picture = new QLabel(&dialog);
    picture->setPixmap(QPixmap::fromImage(m_pCurrent->image));
    title->addWidget(picture);
    title->addWidget(heading, 1);
    form->addRow(tr("Container:"), new QLabel(QStringLiteral(".%1").arg(d.fileTypeExt), &dialog));

    QSpinBox* width = spin(&dialog, "videoWidth", d.vSize_Width, 7680, tr(" px"));
    QSpinBox* height = spin(&dialog, "videoHeight", d.vSize_Height, 4320, tr(" px"));
    // Bit rates are shown in kbit/s: 2500500 bit/s shows as 2500 and is saved back as 2500000,
    // because the division drops the remainder.
    QSpinBox* videoRate = spin(&dialog, "videoBitRate", d.vBitRate / 1000, 100000, tr(" kbit/s"));
    auto* fps = new QDoubleSpinBox(&dialog);
    fps->setObjectName(QStringLiteral("videoFps"));
    fps->setRange(0, 120);
    fps->setDecimals(3);
    // The special text is shown at the minimum value 0, which stands for the source's frame rate.
    fps->setSpecialValueText(tr("As the source"));
    fps->setValue(d.vFps);
    QSpinBox* audioRate = spin(&dialog, "audioBitRate", d.aBitRate / 1000, 640, tr(" kbit/s"));
    auto* sampleRate = new QComboBox(&dialog);
    sampleRate->setObjectName(QStringLiteral("audioSampleRate"));
    for (int rate : {22050, 32000, 44100, 48000}) sampleRate->addItem(QString::number(rate), rate);
    // A rate that is not in the list, such as 96000, is added as an extra item so that findData
    // can select it.
    if (sampleRate->findData(d.aSampleRate) < 0)
        sampleRate->addItem(QString::number(d.aSampleRate), d.aSampleRate);
    sampleRate->setCurrentIndex(sampleRate->findData(d.aSampleRate));
    auto* channels = new QComboBox(&dialog);
    channels->setObjectName(QStringLiteral("audioChannels"));
    channels->addItem(tr("Mono"), 1);
    channels->addItem(tr("Stereo"), 2);
    // Any channel count other than 1 shows Stereo and is saved as 2 on confirmation.
    channels->setCurrentIndex(d.aChannels == 1 ? 0 : 1);

    if (d.includeVideo) {
        form->addRow(tr("Width:"), width);
        form->addRow(tr("Height:"), height);
        form->addRow(tr("Video bit rate:"), videoRate);
        form->addRow(tr("Frame rate:"), fps);
    } else {
        for (QWidget* w : {static_cast<QWidget*>(width), static_cast<QWidget*>(height),
                           static_cast<QWidget*>(videoRate), static_cast<QWidget*>(fps)})
            w->hide();
    }
    if (d.includeAudio) {
        form->addRow(tr("Audio bit rate:"), audioRate);
        form->addRow(tr("Sample rate:"), sampleRate);
        form->addRow(tr("Channels:"), channels);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(title);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // A cancel leaves the record untouched.
    if (dialog.exec() != QDialog::Accepted) return 0;
    if (d.includeVideo) {
        d.vSize_Width = width->value();
        d.vSize_Height = height->value();
        d.vBitRate = videoRate->value() * 1000;
        d.vFps = float(fps->value());
    }
    if (d.includeAudio) {
        d.aBitRate = audioRate->value() * 1000;
        d.aSampleRate = sampleRate->currentData().toInt();
        d.aChannels = channels->currentData().toInt();
    }
    // The item is marked even when no value changed, so it goes into the user's file.
    m_pCurrent->userChanged = true;
    // The new values stay in memory even when saving fails, so 1 is still returned.
    if (!saveUserFile())
        QMessageBox::warning(parentWidget(), tr("Format settings"),
                             tr("The settings apply until the program ends, but could not be "
                                "kept:\n%1")
                                 .arg(m_userError));
    return 1;
}
