// The format chooser over the shipped profile list: handles, pictures, the pop-up pick and the
// settings window; pictures of both in shots/ (chooser-*.png).
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "formats/profile.h"
#include "formats/profilelist.h"
#include "shots.h"
#include "skin/skinpicture.h"

// QtTest runs these slots in the order they are declared, each with a chooser of its own.
class ProfileChooserTest : public QObject {
    Q_OBJECT

private slots:
    void listsTheShippedProfilesWithPictures();
    void profileDescEqualsTheListEntry();
    void handlesItDidNotGiveAreIgnored();
    void aPickInThePopupChangesTheCurrentProfile();
    void settingsWindowReturnsOneOnOkAndZeroOnCancel();
    void anotherProfileFileIsReadAndMissingOneFallsBack();
    void settingsConfirmedInTheWindowSurviveARestart();
    void unreadableUserFileIsNeitherUsedNorWrittenOver();
};

namespace {

// A freshly loaded copy of the default list, used as the reference the chooser's entries are
// compared against.
CProfileList shipped()
{
    CProfileList list;
    list.Load(CProfileList::DefaultPath());
    return list;
}

// Compares the listed fields one by one, so a change to any of these settings shows as a mismatch.
bool sameDesc(const Profile_Desc& a, const Profile_Desc& b)
{
    return a.kindID == b.kindID && a.fileTypeID == b.fileTypeID && a.fileTypeExt == b.fileTypeExt &&
           a.outFormat == b.outFormat && a.includeVideo == b.includeVideo &&
           a.vCodecID == b.vCodecID && a.vCodecFcc == b.vCodecFcc &&
           a.vCodecLevelHigh == b.vCodecLevelHigh && a.vCodecLevel == b.vCodecLevel &&
           a.vQuality == b.vQuality && a.aQuality == b.aQuality && a.vBitRate == b.vBitRate &&
           a.userOrginalSize == b.userOrginalSize && a.vSize_Width == b.vSize_Width &&
           a.vSize_Height == b.vSize_Height && a.vFps == b.vFps && a.vAspect == b.vAspect &&
           a.interlaced == b.interlaced && a.mplex == b.mplex && a.includeAudio == b.includeAudio &&
           a.aCodecID == b.aCodecID && a.aBitRate == b.aBitRate && a.aSampleRate == b.aSampleRate &&
           a.aChannels == b.aChannels && a.aVolume == b.aVolume && a.pspTitle == b.pspTitle;
}

// Answers the next modal window with the button of that role, after letting edit change it.
void answerSettings(QDialogButtonBox::StandardButton button,
                    std::function<void(QWidget*)> edit = nullptr)
{
    // A zero-delay timer runs once the modal window's own event loop is running inside showCodec,
    // which is still blocked waiting; QVERIFY here only leaves the lambda, and the failure is
    // still recorded.
    QTimer::singleShot(0, [button, edit] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QString("profileSettings"));
        if (edit) edit(dialog);
        // The picture is taken after the edits, so it shows the window as it is confirmed.
        SaveShot(dialog, "chooser-settings");
        dialog->findChild<QDialogButtonBox*>()->button(button)->click();
    });
}

}  // namespace

void ProfileChooserTest::listsTheShippedProfilesWithPictures()
{
    QWidget owner;
    // The profile file path does not exist, yet the chooser still holds every shipped profile, as
    // the count check shows.
    Profile chooser(&owner, "pro", "/no/such/folder/pro.xml", {}, false);
    const CProfileList list = shipped();
    QCOMPARE(chooser.objectName(), QString("pro"));
    QCOMPARE(chooser.profileCount(), list.entries().size());
    QVERIFY(chooser.profileCount() >= 9);
    // With nothing picked yet, the current profile is the first one.
    QCOMPARE(chooser.getCurrentProfile(nullptr), chooser.profileAt(0));
    for (int i = 0; i < chooser.profileCount(); ++i) {
        void* handle = chooser.profileAt(i);
        // Handles follow the order of the list file, so index i of the chooser matches entry i.
        QCOMPARE(chooser.getTitle(handle), list.entries()[i].desc.pspTitle);
        QImage* image = chooser.getImage(handle);
        QVERIFY(image && !image->isNull());
        // Each shipped profile has its own picture, not the plain one.
        QCOMPARE(
            *image,
            SkinImage(QStringLiteral(":/formats/images/%1.png").arg(list.entries()[i].strName)));
    }
}

// Every handle yields the same settings as the list entry at its index.
void ProfileChooserTest::profileDescEqualsTheListEntry()
{
    Profile chooser(nullptr, "pro", QString());
    const CProfileList list = shipped();
    for (int i = 0; i < chooser.profileCount(); ++i) {
        Profile_Desc desc;
        QVERIFY(chooser.getProfileDesc(chooser.profileAt(i), desc));
        QVERIFY2(sameDesc(desc, list.entries()[i].desc), qPrintable(list.entries()[i].strName));
    }
}

// Only handles the chooser handed out are accepted: strangers and null change nothing and return
// empty results.
void ProfileChooserTest::handlesItDidNotGiveAreIgnored()
{
    Profile chooser(nullptr, "pro", QString());
    int stranger = 0;
    void* current = chooser.getCurrentProfile();
    chooser.setCurrentProfile(&stranger);
    chooser.setCurrentProfile(nullptr);
    QCOMPARE(chooser.getCurrentProfile(), current);
    QVERIFY(chooser.getImage(&stranger) == nullptr);
    QCOMPARE(chooser.getTitle(nullptr), QString());
    Profile_Desc desc;
    desc.pspTitle = "untouched";
    QVERIFY(!chooser.getProfileDesc(&stranger, desc));
    // A refused lookup leaves the caller's desc untouched.
    QCOMPARE(desc.pspTitle, QString("untouched"));

    // A real handle still works afterwards, so the refused calls left no broken state.
    chooser.setCurrentProfile(chooser.profileAt(3));
    QCOMPARE(chooser.getCurrentProfile(), chooser.profileAt(3));
}

void ProfileChooserTest::aPickInThePopupChangesTheCurrentProfile()
{
    QWidget owner;
    Profile chooser(&owner, "pro", QString());
    QSignalSpy changes(&chooser, &Profile::profile_Changed);
    chooser.setCurrentProfile(chooser.profileAt(0));
    chooser.showProfile(QPoint(40, 60), 1);
    QMenu* menu = chooser.popupMenu();
    QVERIFY(menu);
    // The menu may only appear after events are processed, so this polls until it is visible.
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->actions().size(), chooser.profileCount());
    QVERIFY(menu->actions()[0]->isChecked());
    SaveShot(menu, "chooser-popup");

    // Triggering one action emits profile_Changed once, carrying the image and title of the picked
    // profile.
    menu->actions()[3]->trigger();
    QCOMPARE(changes.count(), 1);
    void* picked = chooser.profileAt(3);
    QCOMPARE(chooser.getCurrentProfile(), picked);
    QCOMPARE(changes[0][0].value<QImage*>(), chooser.getImage(picked));
    QCOMPARE(changes[0][1].toString(), chooser.getTitle(picked));

    menu->hide();
    chooser.showProfile(QPoint(40, 60), 1);  // the mark follows the current profile
    QVERIFY(chooser.popupMenu()->actions()[3]->isChecked());
    QVERIFY(!chooser.popupMenu()->actions()[0]->isChecked());
    // Hidden so no open menu is left behind for later tests.
    chooser.popupMenu()->hide();
}

// showCodec(true) returns 0 on Cancel and discards the edits, and returns 1 on Ok and applies them
// to the current profile.
void ProfileChooserTest::settingsWindowReturnsOneOnOkAndZeroOnCancel()
{
    Profile chooser(nullptr, "pro", QString());
    void* mp4 = chooser.profileAt(0);
    chooser.setCurrentProfile(mp4);
    Profile_Desc before;
    chooser.getProfileDesc(mp4, before);

    answerSettings(QDialogButtonBox::Cancel, [](QWidget* dialog) {
        dialog->findChild<QSpinBox*>("videoWidth")->setValue(320);
    });
    QCOMPARE(chooser.showCodec(true), 0);
    Profile_Desc after;
    chooser.getProfileDesc(mp4, after);
    QVERIFY(sameDesc(before, after));

    answerSettings(QDialogButtonBox::Ok, [](QWidget* dialog) {
        dialog->findChild<QSpinBox*>("videoWidth")->setValue(320);
        dialog->findChild<QSpinBox*>("audioBitRate")->setValue(96);
    });
    QCOMPARE(chooser.showCodec(true), 1);
    chooser.getProfileDesc(mp4, after);
    QCOMPARE(after.vSize_Width, 320);
    // The audio bit rate box works in kbit/s while the desc holds bit/s: 96 is stored as 96000.
    QCOMPARE(after.aBitRate, 96000);
    // Fields not touched in the window, such as the height, keep their values.
    QCOMPARE(after.vSize_Height, before.vSize_Height);

    answerSettings(QDialogButtonBox::Ok);  // an untouched window changes nothing
    QCOMPARE(chooser.showCodec(true), 1);
    Profile_Desc again;
    chooser.getProfileDesc(mp4, again);
    QVERIFY(sameDesc(after, again));
}

void ProfileChooserTest::anotherProfileFileIsReadAndMissingOneFallsBack()
{
    QTemporaryDir dir;
    QFile shippedFile(CProfileList::DefaultPath());
    QVERIFY(shippedFile.open(QIODevice::ReadOnly));
    QByteArray text = shippedFile.readAll();
    // One profile renamed to a name without a picture of its own.
    text.replace("<profile name=\"mp3\">", "<profile name=\"speech\">");
    const QString path = dir.filePath("pro.xml");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();

    // The mp3 profile is found by its extension, because its name is now "speech".
    Profile chooser(nullptr, "pro", path);
    int speech = -1;
    for (int i = 0; i < chooser.profileCount(); ++i) {
        Profile_Desc d;
        chooser.getProfileDesc(chooser.profileAt(i), d);
        if (d.fileTypeExt == "mp3") speech = i;
    }
    QVERIFY(speech >= 0);
    // A profile name without a picture of its own gets the audio picture.
    QCOMPARE(*chooser.getImage(chooser.profileAt(speech)), SkinImage(":/formats/images/audio.png"));

    QFile broken(dir.filePath("broken.xml"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("<profiles><profile>");
    broken.close();
    // A file that cannot be parsed leaves the chooser with the shipped list instead of an empty
    // one.
    Profile fallback(nullptr, "pro", broken.fileName());
    QCOMPARE(fallback.profileCount(), shipped().entries().size());
}

// QTEST_MAIN creates a full QApplication, needed for the menus and modal windows; the moc include
// supplies the Q_OBJECT code for a class declared in this .cpp.
QTEST_MAIN(ProfileChooserTest)
#include "chooser_test.moc"

// "Setting" changes a profile for good: a new chooser (the next start) reads them back from the
// user's file, the shipped list is unchanged, and the other profiles stay as shipped.
void ProfileChooserTest::settingsConfirmedInTheWindowSurviveARestart()
{
    QTemporaryDir home;
    // The config folder does not exist yet, so writing the file must also create it.
    const QString userFile = home.filePath("config/pro.xml");
    Profile_Desc shippedMp4;
    Profile_Desc shippedOther;
    {
        Profile chooser(nullptr, "pro", QString());
        QVERIFY(chooser.setUserFile(userFile));
        QVERIFY(!QFile::exists(userFile));  // nothing changed, nothing written
        chooser.getProfileDesc(chooser.profileAt(0), shippedMp4);
        chooser.getProfileDesc(chooser.profileAt(1), shippedOther);
        chooser.setCurrentProfile(chooser.profileAt(0));
        answerSettings(QDialogButtonBox::Ok, [](QWidget* dialog) {
            // Typed as a user types: select the field's text and type over it.
            auto* width = dialog->findChild<QSpinBox*>("videoWidth");
            // Typing over a selection drives the spin box's own text parsing, unlike setValue.
            width->setFocus();
            width->selectAll();
            QTest::keyClicks(width, "640");
            auto* audio = dialog->findChild<QSpinBox*>("audioBitRate");
            audio->setFocus();
            audio->selectAll();
            QTest::keyClicks(audio, "96");
        });
        QCOMPARE(chooser.showCodec(true), 1);
        // An empty error text means the change was written; leaving this block destroys the
        // chooser, standing in for quitting the program.
        QVERIFY(chooser.userFileError().isEmpty());
    }
    QVERIFY(QFile::exists(userFile));

    Profile restarted(nullptr, "pro", QString());
    QVERIFY(restarted.setUserFile(userFile));
    Profile_Desc mp4;
    Profile_Desc other;
    restarted.getProfileDesc(restarted.profileAt(0), mp4);
    restarted.getProfileDesc(restarted.profileAt(1), other);
    QCOMPARE(mp4.vSize_Width, 640);
    QCOMPARE(mp4.aBitRate, 96000);
    Profile_Desc expected = shippedMp4;
    expected.vSize_Width = 640;
    expected.aBitRate = 96000;
    // Only the two edited fields differ from the shipped profile.
    QVERIFY(sameDesc(mp4, expected));
    QVERIFY(sameDesc(other, shippedOther));
    // The shipped list is read-only and unchanged.
    QVERIFY(sameDesc(shipped().entries().at(0).desc, shippedMp4));
    // The user's file is a profile file of the documented form holding only the changed one.
    CProfileList kept;
    QVERIFY2(kept.Load(userFile), qPrintable(kept.errorText()));
    QCOMPARE(kept.entries().size(), 1);
    QCOMPARE(kept.entries().at(0).strName, shipped().entries().at(0).strName);
}

void ProfileChooserTest::unreadableUserFileIsNeitherUsedNorWrittenOver()
{
    QTemporaryDir home;
    const QString userFile = home.filePath("pro.xml");
    QFile file(userFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The XML breaks off mid-element, so the file cannot be parsed.
    file.write("<profiles version=\"1\"><profile name=\"mp4\"><kindID>x");
    file.close();
    // The exact bytes before the test, compared at the end to prove nothing was written.
    const QByteArray before = [&] {
        QFile f(userFile);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    QWidget owner;
    Profile chooser(&owner, "pro", QString());
    // The unreadable file is refused, its path appears in the error text, and the shipped settings
    // stay in use.
    QVERIFY(!chooser.setUserFile(userFile));
    QVERIFY(chooser.userFileError().contains(userFile));
    Profile_Desc first;
    chooser.getProfileDesc(chooser.profileAt(0), first);
    QVERIFY(sameDesc(first, shipped().entries().at(0).desc));

    // A confirmed window still applies, says it could not keep the change, and leaves the file.
    bool warned = false;
    QTimer warning;
    // Polls every 10 ms for a modal window; the settings dialog is skipped by the class check, and
    // only the warning box is accepted.
    connect(&warning, &QTimer::timeout, [&warned] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || !box->inherits("QMessageBox")) return;
        warned = true;
        box->accept();
    });
    warning.start(10);
    answerSettings(QDialogButtonBox::Ok, [](QWidget* dialog) {
        dialog->findChild<QSpinBox*>("videoWidth")->setValue(320);
    });
    // The confirmed edit is still applied, so showCodec returns 1 even though saving failed.
    QCOMPARE(chooser.showCodec(true), 1);
    warning.stop();
    QVERIFY(warned);
    QFile after(userFile);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
}
