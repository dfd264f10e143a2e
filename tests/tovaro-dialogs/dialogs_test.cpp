// The add-URL dialog and the options dialog against a small parent with the main window's slot,
// the format chooser with its built-in profiles and a real settings file in a scratch folder. Set
// TOVARO_GRAB_DIR to keep the pictures of the dialogs.

#include <memory>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include "addurl.h"
#include "downproxy.h"
#include "fixtureserver.h"
#include "formats/profile.h"
#include "jobs/down.h"
#include "optionsetting.h"
#include "platform/config.h"
#include "platform/systemproxy.h"
#include "skin/lineedit.h"
#include "skin/profilebutton.h"

Profile* g_pProfile = nullptr;
void* g_defultObj = nullptr;

namespace {

void Grab(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("TOVARO_GRAB_DIR");
    if (dir.isEmpty()) return;
    w->show();
    QApplication::processEvents();
    w->grab().save(QDir(dir).filePath(name));
}

// One submission as the main window's DownloadVideoFile receives it.
struct Sent {
    QStringList urls;
    Profile_Desc desc;
    QString folder;
    QString caption;
    int mode = 0;
    bool original = false;
};

}  // namespace

// The main window's slot, as the dialog finds it on its parent.
class TestParent : public QWidget {
    Q_OBJECT
public slots:
    void DownloadVideoFile(QStringList list, Profile_Desc desc, QString folder, QString caption,
                           int mode, bool original)
    {
        sent.push_back({list, desc, folder, caption, mode, original});
    }

public:
    std::vector<Sent> sent;
};

// Records what the options hand to the task manager.
struct FakeDown {
    void setProxySet(int n) { calls << QString("setProxySet %1").arg(n); }
    void setProxyInfo(const tagProxyParam* p)
    {
        proxy = *p;
        calls << "setProxyInfo";
    }
    void setDownThreadNum(int n) { calls << QString("setDownThreadNum %1").arg(n); }
    void setStreamSegments(int n) { calls << QString("setStreamSegments %1").arg(n); }
    int setResolverProgram(const QString& program)
    {
        calls << QString("setResolverProgram %1").arg(program);
        return 1;
    }
    QStringList calls;
    tagProxyParam proxy{};
};

class DialogsTest : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { m_opened << url; }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void addUrlPrefill_data();
    void addUrlPrefill();
    void addUrlDrops_data();
    void addUrlDrops();
    void addUrlSubmission_data();
    void addUrlSubmission();
    void addUrlFormAndChoiceKeptAfterCancel();
    void addUrlOriginalFormat();
    void addUrlChooser();
    void addUrlFolderRefused_data();
    void addUrlFolderRefused();
    void addUrlOpenFolder();

    void optionsInitialState_data();
    void optionsInitialState();
    void optionsPagesShowEveryTextWhole();
    void optionsOkStores();
    void optionsCancelSavesNothingButHandsOver_data();
    void optionsCancelSavesNothingButHandsOver();
    void optionsResolverCheck_data();
    void optionsResolverCheck();
    void optionsResolverCheckEndsWithTheDialog();
    void optionsResolverProgramStoredAndHandedOver();
    void proxyRecord_data();
    void proxyRecord();
    void systemProxyPasswordStaysOutOfTheFile();
    void systemProxyReachesTheEngine();
    void storedProxyPasswordNeverGoesToAnotherProxy();
    void systemProxyPasswordGoesToTheKeychain();

private:
    std::unique_ptr<CAddUrlUi> makeAddUrl(const QString& text = QString());
    void drop(CAddUrlUi* dialog, const QString& text);
    QString settingsText() const;

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<Config> m_config;
    std::unique_ptr<Profile> m_profile;
    std::unique_ptr<TestParent> m_parent;
    QString m_folder;
    QList<QUrl> m_opened;
};

void DialogsTest::initTestCase()
{
    // No secret service unless keychain-session.sh runs the test with one: the keychain then
    // answers "unavailable" at once.
    if (qEnvironmentVariableIsEmpty("TOVARO_KEYCHAIN_MODE")) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("http_proxy");
    qunsetenv("HTTP_PROXY");
}

void DialogsTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("XDG_DATA_HOME", m_home->filePath("data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", m_home->filePath("config").toLocal8Bit());
    m_config = std::make_unique<Config>("Tovaro", "Tovaro");
    g_Config = m_config.get();
    m_folder = m_home->filePath("videos");
    g_Config->SetSavePath(m_folder);
    m_profile = std::make_unique<Profile>(nullptr, "pro", m_home->filePath("none.xml"));
    QVERIFY(m_profile->profileCount() >= 2);
    g_pProfile = m_profile.get();
    g_defultObj = m_profile->getCurrentProfile();
    m_parent = std::make_unique<TestParent>();
    QApplication::clipboard()->clear();
    QDesktopServices::setUrlHandler("file", this, "open");
    m_opened.clear();
}

void DialogsTest::cleanup()
{
    QDesktopServices::unsetUrlHandler("file");
    m_parent.reset();
    g_pProfile = nullptr;
    m_profile.reset();
    g_Config = nullptr;
    m_config.reset();
    m_home.reset();
}

std::unique_ptr<CAddUrlUi> DialogsTest::makeAddUrl(const QString& text)
{
    return std::make_unique<CAddUrlUi>(text, m_parent.get(), Qt::Dialog);
}

void DialogsTest::drop(CAddUrlUi* dialog, const QString& text)
{
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog, &event);
    QVERIFY(event.isAccepted());
}

QString DialogsTest::settingsText() const
{
    QFile file(g_Config->GetSettingsFile());
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

void DialogsTest::addUrlPrefill_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("shown");
    const QString url = "http://www.youtube.com/watch?v=abc";
    QTest::newRow("argument") << url << "https://other.example/x" << url;
    QTest::newRow("clipboard with words around") << ""
                                                 << "see " + url + " now"
                                                 << "see " + url + " now";
    QTest::newRow("clipboard https") << ""
                                     << "https://a.example/v"
                                     << "https://a.example/v";
    QTest::newRow("clipboard without an address") << ""
                                                  << "no address here"
                                                  << "";
    QTest::newRow("HTTP:// in capitals is no match") << ""
                                                     << "HTTP://a.example/v"
                                                     << "";
}

void DialogsTest::addUrlPrefill()
{
    QFETCH(QString, argument);
    QFETCH(QString, clipboard);
    QFETCH(QString, shown);
    QApplication::clipboard()->setText(clipboard);
    auto dialog = makeAddUrl(argument);
    QCOMPARE(dialog->oneEditor()->text(), shown);
    QCOMPARE(dialog->moreEditor()->toPlainText(), shown);
    QVERIFY(!dialog->isAddMore());
    QCOMPARE(dialog->size(), QSize(550, 290));
    QCOMPARE(dialog->folderField()->text(), m_folder);
    QVERIFY(QFileInfo(m_folder).isDir());
    if (QTest::currentDataTag() == QLatin1String("argument")) Grab(dialog.get(), "addurl-one.png");
}

void DialogsTest::addUrlDrops_data()
{
    QTest::addColumn<bool>("startMore");
    QTest::addColumn<QStringList>("drops");
    QTest::addColumn<bool>("more");
    QTest::addColumn<QString>("one");
    QTest::addColumn<QString>("several");

    const QString a = "http://a.example/1";
    const QString b = "http://b.example/2";
    QTest::newRow("one on an empty dialog") << false << QStringList{a} << false << a << a;
    QTest::newRow("a second switches to several")
        << false << QStringList{a, b} << true << a << a + "\n" + b;
    QTest::newRow("two in one drop")
        << false << QStringList{a + "\n  " + b} << true << a << a + "\n" + b;
    QTest::newRow("the same twice, one form") << false << QStringList{a, a} << true << a << a;
    QTest::newRow("the same twice, several form")
        << true << QStringList{a, b, a + " " + b} << true << "" << a + "\n" + b;
    QTest::newRow("one address holding markup")
        << false << QStringList{"http://m.example/<b>x</b>"} << false << "http://m.example/<b>x</b>"
        << "http://m.example/<b>x</b>";
    QTest::newRow("markup characters arrive unchanged")
        << true << QStringList{"a&b<c", "x&amp;y"} << true << ""
        << "a&b<c\nx&amp;y";
}

void DialogsTest::addUrlDrops()
{
    QFETCH(bool, startMore);
    QFETCH(QStringList, drops);
    QFETCH(bool, more);
    QFETCH(QString, one);
    QFETCH(QString, several);
    g_Config->setAddOneValue(startMore ? 1 : 0);
    auto dialog = makeAddUrl();
    for (const QString& d : drops) drop(dialog.get(), d);
    QCOMPARE(dialog->isAddMore(), more);
    QCOMPARE(dialog->oneEditor()->text(), one);
    // The tool tip shows the address as it is (tool tips read text that looks like markup as
    // markup).
    if (!one.isEmpty()) {
        const QString tip = dialog->oneEditor()->toolTip();
        QTextDocument shown;
        shown.setHtml(tip);
        QCOMPARE(Qt::mightBeRichText(tip) ? shown.toPlainText().trimmed() : tip, one);
    }
    QCOMPARE(dialog->moreEditor()->toPlainText(), several);
    QCOMPARE(dialog->height(), more ? 370 : 290);

    // What was dropped is what is sent.
    dialog->downloadMovieNow();
    QCOMPARE(m_parent->sent.size(), size_t(1));
    QCOMPARE(m_parent->sent[0].urls, more ? several.split('\n') : QStringList{one});
}

void DialogsTest::addUrlSubmission_data()
{
    QTest::addColumn<QString>("text");  // typed into the several-URLs editor
    QTest::addColumn<bool>("later");
    QTest::addColumn<QStringList>("urls");

    QTest::newRow("three and a trailing line break")
        << "http://a/1\nhttp://b/2\nhttp://c/3\n"
        << false << QStringList{"http://a/1", "http://b/2", "http://c/3"};
    QTest::newRow("blank line kept")
        << "http://a/1\n\nhttp://b/2" << true << QStringList{"http://a/1", "", "http://b/2"};
    QTest::newRow("one line break only") << "\n" << false << QStringList{""};
    QTest::newRow("empty sends nothing") << "" << false << QStringList{};
}

void DialogsTest::addUrlSubmission()
{
    QFETCH(QString, text);
    QFETCH(bool, later);
    QFETCH(QStringList, urls);
    g_Config->setAddOneValue(1);
    auto dialog = makeAddUrl();
    dialog->show();
    dialog->moreEditor()->setPlainText(text);
    if (later)
        dialog->laterAction()->trigger();
    else
        QTest::mouseClick(dialog->downloadButton(), Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(!dialog->isVisible());
    if (urls.isEmpty()) {
        QCOMPARE(m_parent->sent.size(), size_t(0));
        return;
    }
    QCOMPARE(m_parent->sent.size(), size_t(1));
    const Sent& s = m_parent->sent[0];
    QCOMPARE(s.urls, urls);
    QCOMPARE(s.mode, later ? -1 : 1);
    QCOMPARE(s.folder, m_folder);
    QCOMPARE(s.caption, m_profile->getTitle(m_profile->profileAt(0)));
    QVERIFY(s.original);
}

void DialogsTest::addUrlFormAndChoiceKeptAfterCancel()
{
    {
        auto dialog = makeAddUrl("http://a/1");
        dialog->show();
        QTest::mouseClick(dialog->addMoreButton(), Qt::LeftButton);
        QVERIFY(dialog->isAddMore());
        QCOMPARE(dialog->moreEditor()->toPlainText(), QString("http://a/1"));
        dialog->convertChoice()->click();
        Grab(dialog.get(), "addurl-several.png");
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
    }
    QCOMPARE(m_parent->sent.size(), size_t(0));
    // Stored in the file, not only in memory.
    Config reread("Tovaro", "Tovaro");
    QCOMPARE(reread.getAddOneValue(), 1);
    QCOMPARE(reread.getCheckOrigianlValue(), 1);
    QCOMPARE(reread.GetSavePath(), m_folder);

    auto next = makeAddUrl();
    QVERIFY(next->isAddMore());
    QCOMPARE(next->height(), 370);
    QVERIFY(next->convertChoice()->isChecked());
    QVERIFY(next->formatButton()->isEnabled());
    QVERIFY(next->settingButton()->isEnabled());
    QTest::mouseClick(next->onlyOneButton(), Qt::LeftButton);
    QVERIFY(!next->isAddMore());
    QCOMPARE(next->height(), 290);
}

void DialogsTest::addUrlOriginalFormat()
{
    g_Config->setCheckOrigianlValue(1);
    auto dialog = makeAddUrl("http://a/1");
    dialog->show();
    QVERIFY(dialog->formatButton()->isEnabled());
    dialog->originalChoice()->click();
    QVERIFY(!dialog->formatButton()->isEnabled());
    QVERIFY(!dialog->settingButton()->isEnabled());
    m_profile->setCurrentProfile(m_profile->profileAt(1));
    Profile_Desc second;
    QVERIFY(m_profile->getProfileDesc(m_profile->profileAt(1), second));
    dialog->downloadMovieNow();
    QCOMPARE(m_parent->sent.size(), size_t(1));
    QVERIFY(m_parent->sent[0].original);
    // The chooser's current profile is sent all the same.
    QCOMPARE(m_parent->sent[0].desc.pspTitle, second.pspTitle);
}

void DialogsTest::addUrlChooser()
{
    g_Config->setCheckOrigianlValue(1);
    auto dialog = makeAddUrl("http://a/1");
    dialog->show();
    QCOMPARE(dialog->getPerfileCaption(), m_profile->getTitle(m_profile->profileAt(0)));
    dialog->profileSelectStyle();
    QVERIFY(m_profile->popupMenu());
    QVERIFY(m_profile->popupMenu()->isVisible());

    // A pick in the chooser reaches the format button and becomes the default.
    void* second = m_profile->profileAt(1);
    m_profile->popupMenu()->actions().at(1)->trigger();
    QCOMPARE(dialog->getPerfileCaption(), m_profile->getTitle(second));
    QCOMPARE(g_defultObj, second);
    Grab(dialog.get(), "addurl-chooser.png");

    // A profile without a picture: no icon, and nothing scaled.
    QImage none;
    emit m_profile->profile_Changed(&none, "No picture");
    QCOMPARE(dialog->getPerfileCaption(), QString("No picture"));
    emit m_profile->profile_Changed(nullptr, "Null");
    QCOMPARE(dialog->getPerfileCaption(), QString("Null"));

    // "Setting" opens the chooser's settings of the default profile.
    bool shown = false;
    QTimer::singleShot(0, this, [&shown] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown = true;
            modal->reject();
        }
    });
    dialog->profileSetting();
    QVERIFY(shown);
    QCOMPARE(m_profile->getCurrentProfile(), second);

    Profile_Desc expected;
    QVERIFY(m_profile->getProfileDesc(second, expected));
    dialog->downloadMovieLater();
    QCOMPARE(m_parent->sent.size(), size_t(1));
    QVERIFY(!m_parent->sent[0].original);
    QCOMPARE(m_parent->sent[0].desc.pspTitle, expected.pspTitle);
    QCOMPARE(m_parent->sent[0].mode, -1);
}

void DialogsTest::addUrlFolderRefused_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << ""
                           << "Please choose a folder";
    QTest::newRow("a file") << "FILE"
                            << "cannot be created";
    QTest::newRow("under a file") << "FILE/sub"
                                  << "cannot be created";
}

void DialogsTest::addUrlFolderRefused()
{
    QFETCH(QString, folder);
    QFETCH(QString, message);
    QFile file(m_home->filePath("file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    folder.replace("FILE", file.fileName());

    auto dialog = makeAddUrl("http://a/1");
    dialog->show();
    dialog->setLineEditText(folder);
    dialog->downloadMovieNow();
    QCOMPARE(m_parent->sent.size(), size_t(0));
    QVERIFY(dialog->refusal());
    QVERIFY2(dialog->refusal()->text().contains(message), qPrintable(dialog->refusal()->text()));
    // The dialog stays with the address, so the folder can be chosen again.
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->oneEditor()->text(), QString("http://a/1"));
}

void DialogsTest::addUrlOpenFolder()
{
    auto dialog = makeAddUrl();
    dialog->openSaveFolder();
    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(m_folder)});
    dialog->setLineEditText(m_home->filePath("missing"));
    dialog->openSaveFolder();
    QCOMPARE(m_opened.size(), 1);
}

void DialogsTest::optionsInitialState_data()
{
    QTest::addColumn<int>("update");
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("checked");  // days, daily, weekly, monthly or none
    QTest::addColumn<int>("shownDays");
    QTest::addColumn<bool>("daysEnabled");
    QTest::newRow("Update 0, Days 0") << 0 << 0 << false << "days" << 3 << true;
    QTest::newRow("Update -1") << -1 << 7 << false << "days" << 7 << true;
    QTest::newRow("Update 1, Days 30") << 1 << 30 << true << "days" << 30 << true;
    QTest::newRow("Update 1, Days 31") << 1 << 31 << true << "days" << 3 << true;
    QTest::newRow("Update 2") << 2 << 5 << true << "daily" << 5 << false;
    QTest::newRow("Update 3") << 3 << 5 << true << "weekly" << 5 << false;
    QTest::newRow("Update 4") << 4 << 5 << true << "monthly" << 5 << false;
    QTest::newRow("Update 5") << 5 << 5 << true << "none" << 5 << true;
}

void DialogsTest::optionsInitialState()
{
    QFETCH(int, update);
    QFETCH(int, days);
    QFETCH(bool, enabled);
    QFETCH(QString, checked);
    QFETCH(int, shownDays);
    QFETCH(bool, daysEnabled);
    g_Config->SetAutoUpdate(update);
    g_Config->SetAutoDays(days);
    COptionSetting dialog(QString(), m_parent.get());
    const CUpdateWidget* page = dialog.updatePage();
    QCOMPARE(page->m_pEnable->isChecked(), enabled);
    QCOMPARE(page->m_pChoices->isEnabled(), enabled);
    QCOMPARE(page->m_pDays->isChecked(), checked == "days");
    QCOMPARE(page->m_pDaily->isChecked(), checked == "daily");
    QCOMPARE(page->m_pWeekly->isChecked(), checked == "weekly");
    QCOMPARE(page->m_pMonthly->isChecked(), checked == "monthly");
    QCOMPARE(page->m_pDaysValue->value(), shownDays);
    // Enabled by its own state; the group box may still disable it as a whole.
    QCOMPARE(page->m_pDaysValue->isEnabledTo(page->m_pChoices), daysEnabled);
    QCOMPARE(dialog.size(), QSize(452, 300));
    QCOMPARE(dialog.tabs()->tabText(0), QString("General"));
    QCOMPARE(dialog.tabs()->tabText(1), QString("Update settings"));
    if (update == 2) {
        dialog.tabs()->setCurrentIndex(1);
        Grab(&dialog, "options-update.png");
    }
}

// The dialog has a fixed size: a row added to a page must not squeeze another row's text.
void DialogsTest::optionsPagesShowEveryTextWhole()
{
    COptionSetting dialog(QString(), m_parent.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.tabs()->tabText(2), QString("Downloads"));
    for (int tab = 0; tab < dialog.tabs()->count(); ++tab) {
        dialog.tabs()->setCurrentIndex(tab);
        QApplication::processEvents();
        QWidget* page = dialog.tabs()->currentWidget();
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // The page's own rows; a spin box's inner field is the spin box's business.
            const bool row =
                w->parentWidget() == page || qobject_cast<QGroupBox*>(w->parentWidget());
            if (!row || !w->isVisibleTo(page) || qobject_cast<QGroupBox*>(w)) continue;
            const auto* label = qobject_cast<QLabel*>(w);
            const int needed = label && label->wordWrap() ? label->heightForWidth(label->width())
                                                          : w->minimumSizeHint().height();
            QVERIFY2(w->height() >= needed,
                     qPrintable(QString("%1 on \"%2\": %3 px high, needs %4")
                                    .arg(w->metaObject()->className(), dialog.tabs()->tabText(tab))
                                    .arg(w->height())
                                    .arg(needed)));
            QVERIFY(page->rect().contains(QRect(w->mapTo(page, QPoint(0, 0)), w->size())));
        }
        Grab(&dialog, QString("options-tab-%1.png").arg(tab));
    }
}

void DialogsTest::optionsOkStores()
{
    g_Config->SetAutoUpdate(5);
    g_Config->SetAutoDays(9);
    g_Config->setUseMaxRun(0);
    g_Config->setMaxRunValue(3);
    g_Config->setStreamSegments(40);  // brought into 1..16
    g_Config->setCheckShow(1);
    {
        COptionSetting dialog(QString(), m_parent.get());
        dialog.show();
        Grab(&dialog, "options-general.png");
        COtherWidget* other = dialog.otherPage();
        QVERIFY(!other->m_pMaxRun->isEnabled());
        other->m_pMaxRunUse->click();
        QVERIFY(other->m_pMaxRun->isEnabled());
        other->m_pMaxRun->setValue(2);
        QCOMPARE(other->m_pSegments->value(), 16);
        other->m_pSegments->setValue(12);
        other->m_pCheckShow->click();
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }
    Config reread("Tovaro", "Tovaro");
    // No choice was checked: the switch alone stores 1.
    QCOMPARE(reread.GetAutoUpdate(), 1);
    QCOMPARE(reread.GetAutoDays(), 9);
    QCOMPARE(reread.getUseMaxRun(), 1);
    QCOMPARE(reread.getMaxRunValue(), 2);
    QCOMPARE(reread.getStreamSegments(), 12);
    QCOMPARE(reread.getCheckShow(), 0);

    // Weekly, then the switch off: "Update" 0.
    {
        COptionSetting dialog(QString(), m_parent.get());
        CUpdateWidget* page = dialog.updatePage();
        page->m_pWeekly->click();
        QVERIFY(!page->m_pDaysValue->isEnabled());
        dialog.okButton()->click();
    }
    QCOMPARE(g_Config->GetAutoUpdate(), 3);
    {
        COptionSetting dialog(QString(), m_parent.get());
        dialog.updatePage()->m_pEnable->click();
        QVERIFY(!dialog.updatePage()->m_pChoices->isEnabled());
        dialog.okButton()->click();
    }
    QCOMPARE(g_Config->GetAutoUpdate(), 0);
}

void DialogsTest::optionsCancelSavesNothingButHandsOver_data()
{
    QTest::addColumn<int>("maxRunUse");
    QTest::addColumn<int>("maxRun");
    QTest::addColumn<int>("handed");
    QTest::newRow("MaxRunUse 0 gives 5") << 0 << 2 << 5;
    QTest::newRow("MaxRunUse 1, MaxRun 2") << 1 << 2 << 2;
}

void DialogsTest::optionsCancelSavesNothingButHandsOver()
{
    QFETCH(int, maxRunUse);
    QFETCH(int, maxRun);
    QFETCH(int, handed);
    g_Config->SetAutoUpdate(2);
    g_Config->setUseMaxRun(maxRunUse);
    g_Config->setMaxRunValue(maxRun);
    g_Config->setStreamSegments(6);
    g_Config->SetUseProxy(1);
    g_Config->SetProxyHost("127.0.0.1");
    g_Config->SetProxyPort("3128");
    g_Config->Save();
    const QString before = settingsText();

    FakeDown down;
    QTimer::singleShot(0, this, [] {
        auto* dialog = qobject_cast<COptionSetting*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->updatePage()->m_pEnable->click();
        dialog->otherPage()->m_pMaxRunUse->click();
        dialog->cancelButton()->click();
    });
    ShowSetProxy(m_parent.get(), &down);

    QCOMPARE(down.calls,
             QStringList({"setProxySet 1", "setProxyInfo", "setResolverProgram ",
                          QString("setDownThreadNum %1").arg(handed), "setStreamSegments 6"}));
    QCOMPARE(QByteArray(down.proxy.szHost), QByteArray("127.0.0.1"));
    QCOMPARE(down.proxy.nPort, 3128);
    QCOMPARE(g_Config->GetAutoUpdate(), 2);
    QCOMPARE(g_Config->getUseMaxRun(), maxRunUse);
    QCOMPARE(g_Config->getMaxRunValue(), handed);
    if (maxRunUse == 1) QCOMPARE(settingsText(), before);
}

namespace {

// An executable shell script at path (mode 0644 when executable is false).
bool WriteScript(const QString& path, const QByteArray& body, bool executable = true)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner;
    if (executable) mode |= QFile::ExeOwner;
    return file.setPermissions(mode);
}

// The PATH of the process, restored when it goes.
struct PathGuard {
    QByteArray saved = qgetenv("PATH");
    ~PathGuard() { qputenv("PATH", saved); }
};

}  // namespace

void DialogsTest::optionsResolverCheck_data()
{
    QTest::addColumn<QString>("field");  // "SCRIPT": the script's path; "" looks on PATH
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<QString>("shown");
    QTest::newRow("its version line")
        << "SCRIPT" << QByteArray("echo ' 2099.12.31 '; echo more") << true << "found: 2099.12.31";
    QTest::newRow("empty field: yt-dlp on PATH")
        << "" << QByteArray("echo 2099.01.02") << true << "found: 2099.01.02";
    QTest::newRow("empty field, none on PATH") << "" << QByteArray() << true << "not found";
    QTest::newRow("no such file") << "/nonexistent/yt-dlp" << QByteArray() << true << "not found";
    QTest::newRow("not executable") << "SCRIPT" << QByteArray("echo 1") << false << "not found";
    QTest::newRow("a folder") << "FOLDER" << QByteArray() << true << "not found";
    QTest::newRow("fails") << "SCRIPT" << QByteArray("echo 1.0; exit 2") << true << "not found";
    QTest::newRow("says nothing") << "SCRIPT" << QByteArray("exit 0") << true << "not found";
    QTest::newRow("floods") << "SCRIPT" << QByteArray("exec /usr/bin/yes 2099.12.31") << true
                            << "not found";
    QTest::newRow("never answers")
        << "SCRIPT" << QByteArray("exec /bin/sleep 60") << true << "not found";
}

// The check runs beside the event loop: the dialog is up, saying "checking...", while the
// program has not answered, and a program that never answers is killed at the bound.
void DialogsTest::optionsResolverCheck()
{
    QFETCH(QString, field);
    QFETCH(QByteArray, script);
    QFETCH(bool, executable);
    QFETCH(QString, shown);
    PathGuard path;
    const QString bin = m_home->filePath("bin");
    QVERIFY(QDir().mkpath(bin));
    qputenv("PATH", bin.toLocal8Bit());
    if (field == "SCRIPT") {
        field = bin + "/my-yt-dlp";
        QVERIFY(WriteScript(field, script, executable));
    } else if (field == "FOLDER") {
        field = bin;
    } else if (field.isEmpty() && !script.isEmpty()) {
        QVERIFY(WriteScript(bin + "/yt-dlp", script));
    }
    g_Config->setExternalResolver(field);
    COptionSetting dialog(QString(), m_parent.get());
    const COtherWidget* page = dialog.otherPage();
    QCOMPARE(page->m_pResolverPath->text(), field);
    if (executable && !script.isEmpty())
        QCOMPARE(page->m_pResolverState->text(), QString("checking..."));
    QTRY_COMPARE_WITH_TIMEOUT(page->m_pResolverState->text(), shown,
                              COtherWidget::kVersionCheckMs + 3000);
    if (field.isEmpty() && !script.isEmpty()) Grab(&dialog, "options-general.png");
}

// Closing the dialog while the program runs kills it, and nothing of the check reaches the
// dialog's remains.
void DialogsTest::optionsResolverCheckEndsWithTheDialog()
{
    const QString program = m_home->filePath("slow-yt-dlp");
    const QString pidFile = m_home->filePath("pid");
    QVERIFY(WriteScript(program, "echo $$ > '" + pidFile.toLocal8Bit() + "'; exec sleep 60"));
    g_Config->setExternalResolver(program);
    qint64 pid = 0;
    {
        COptionSetting dialog(QString(), m_parent.get());
        dialog.show();
        QTRY_VERIFY(QFile::exists(pidFile) && QFileInfo(pidFile).size() > 0);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        pid = file.readAll().trimmed().toLongLong();
        QVERIFY(pid > 0);
        QCOMPARE(dialog.otherPage()->m_pResolverState->text(), QString("checking..."));
        dialog.cancelButton()->click();
    }
    // The process is gone (killed and reaped), and the event loop delivers nothing stale.
    QVERIFY(QFileInfo::exists(QString("/proc/%1").arg(pid)) == false);
    QTest::qWait(50);
}

void DialogsTest::optionsResolverProgramStoredAndHandedOver()
{
    const QString first = m_home->filePath("first");
    const QString second = m_home->filePath("second");
    QVERIFY(WriteScript(first, "echo 1.1"));
    QVERIFY(WriteScript(second, "echo 2.2"));
    g_Config->setExternalResolver(first);
    {
        COptionSetting dialog(QString(), m_parent.get());
        dialog.show();
        QLineEdit* field = dialog.otherPage()->m_pResolverPath;
        QLabel* state = dialog.otherPage()->m_pResolverState;
        QTRY_COMPARE(state->text(), QString("found: 1.1"));
        // A new path is checked once its editing is finished (here: the focus moves on).
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, second);
        QCOMPARE(state->text(), QString("found: 1.1"));
        QTest::keyClick(field, Qt::Key_Tab);
        QTRY_COMPARE(state->text(), QString("found: 2.2"));
        dialog.cancelButton()->click();
    }
    QCOMPARE(g_Config->externalResolver(), first);
    {
        COptionSetting dialog(QString(), m_parent.get());
        dialog.otherPage()->m_pResolverPath->setText("  " + second + " ");
        dialog.okButton()->click();
    }
    QCOMPARE(Config("Tovaro", "Tovaro").externalResolver(), second);

    FakeDown down;
    ApplyOptions(static_cast<QWidget*>(nullptr), &down);
    QVERIFY(down.calls.contains("setResolverProgram " + second));
}

void DialogsTest::proxyRecord_data()
{
    QTest::addColumn<int>("use");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("sentHost");  // empty: an all-zero record
    QTest::addColumn<int>("sentPort");
    QTest::addColumn<QString>("refusal");  // part of the message, "" for none

    const QString host63 = QString("h.").repeated(31) + "h";
    QTest::newRow("off") << 0 << "proxy.lan"
                         << "3128"
                         << "u"
                         << "p" << QByteArray() << 0 << "";
    QTest::newRow("on") << 1 << "proxy.lan"
                        << "3128"
                        << "u"
                        << "p" << QByteArray("proxy.lan") << 3128 << "";
    QTest::newRow("port not a number") << 1 << "proxy.lan"
                                       << "31a"
                                       << ""
                                       << "" << QByteArray("proxy.lan") << 0 << "";
    QTest::newRow("host of 63") << 1 << host63 << "1"
                                << ""
                                << "" << host63.toLatin1() << 1 << "";
    QTest::newRow("host of 64 refused") << 1 << host63 + "h"
                                        << "1"
                                        << ""
                                        << "" << QByteArray() << 0 << "host is longer than 63";
    QTest::newRow("user of 32 refused")
        << 1 << "p"
        << "1" << QString(32, 'u') << "" << QByteArray() << 0 << "user name is longer than 31";
    QTest::newRow("password of 16 refused")
        << 1 << "p"
        << "1"
        << "u" << QString(16, 'x') << QByteArray() << 0 << "password is longer than 15";
    QTest::newRow("password of 15") << 1 << "p"
                                    << "1"
                                    << "u" << QString(15, 'x') << QByteArray("p") << 1 << "";
    QTest::newRow("host outside Latin-1 in IDNA form")
        << 1 << QString::fromUtf8("bücher.de") << "8080"
        << ""
        << "" << QByteArray("xn--bcher-kva.de") << 8080 << "";
    QTest::newRow("IPv6 literal") << 1 << "[::1]"
                                  << "8080"
                                  << ""
                                  << "" << QByteArray("[::1]") << 8080 << "";
    QTest::newRow("password outside Latin-1 refused")
        << 1 << "p"
        << "1"
        << "u" << QString::fromUtf8("пароль") << QByteArray() << 0
        << "password has characters outside Latin-1";
}

void DialogsTest::proxyRecord()
{
    QFETCH(int, use);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QByteArray, sentHost);
    QFETCH(int, sentPort);
    QFETCH(QString, refusal);
    g_Config->SetUseProxy(use);
    g_Config->SetProxyHost(host);
    g_Config->SetProxyPort(port);
    g_Config->SetProxyUserName(user);
    g_Config->SetProxyPassword(password);

    FakeDown down;
    const QString message = SetDownProxy(&down, *g_Config);
    QCOMPARE(down.calls.value(0), QString("setProxySet %1").arg(use));
    QCOMPARE(QByteArray(down.proxy.szHost), sentHost);
    QCOMPARE(down.proxy.nPort, sentPort);
    QCOMPARE(down.proxy.nProxyType, 0);
    if (refusal.isEmpty()) {
        QCOMPARE(message, QString());
        if (use == 1) {
            QCOMPARE(QString::fromLatin1(down.proxy.szUser), user);
            QCOMPARE(QString::fromLatin1(down.proxy.szPassword), password);
        }
    } else {
        QVERIFY2(message.contains(refusal), qPrintable(message));
        QVERIFY(password.isEmpty() || !message.contains(password));
        const tagProxyParam zero{};
        QCOMPARE(std::memcmp(&down.proxy, &zero, sizeof(zero)), 0);
    }
}

void DialogsTest::systemProxyPasswordStaysOutOfTheFile()
{
    // What the start-up does with the system proxy, then the hand-over to the task manager.
    qputenv("http_proxy", "http://user:pw-secret@127.0.0.1:3128");
    SystemProxyInfo info;
    QString password;
    GetSystemProxy(&info, &password);
    qunsetenv("http_proxy");
    g_Config->SetSystemProxy(info, password);
    g_Config->Save();

    FakeDown down;
    QCOMPARE(SetDownProxy(&down, *g_Config), QString());
    QCOMPARE(down.proxy.nProxyType, 0);
    QCOMPARE(QByteArray(down.proxy.szHost), QByteArray("127.0.0.1"));
    QCOMPARE(down.proxy.nPort, 3128);
    QCOMPARE(QByteArray(down.proxy.szUser), QByteArray("user"));
    QCOMPARE(QByteArray(down.proxy.szPassword), QByteArray("pw-secret"));
    QVERIFY(!settingsText().isEmpty());
    QVERIFY(!settingsText().contains("pw-secret"));
}

void DialogsTest::systemProxyReachesTheEngine()
{
    fixtures::FixtureServer server;
    QVERIFY(server.Start());
    server.ConfineEnvironment();
    qputenv("http_proxy",
            QString("http://user:pw-x9secret@127.0.0.1:%1").arg(server.Port()).toLocal8Bit());
    SystemProxyInfo info;
    QString password;
    GetSystemProxy(&info, &password);
    server.ConfineEnvironment();
    g_Config->SetSystemProxy(info, password);
    g_Config->Save();

    QTemporaryDir work;
    tagDownInfo start;
    start.strDataPath = work.path();
    start.nMaxDownload = 1;
    CDown down(&start, nullptr);
    ApplyOptions(static_cast<QWidget*>(nullptr), &down);

    // The page request goes to the proxy with the credentials; the server answers 404.
    const QString page = "http://www.youtube.com/watch?v=abcdefghijk";
    QVERIFY(down.DoDownVideo(page, work.path(), nullptr, 1, true));
    const std::string expected = "Basic " + QByteArray("user:pw-x9secret").toBase64().toStdString();
    const auto sent = [&] {
        for (const fixtures::LogEntry& e : server.Log())
            if (e.proxied && e.proxyAuthorization == expected) return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(sent(), 20000);
    down.StopAll(CDown::GetURLToMD5(page), true);
    QVERIFY(!settingsText().contains("pw-x9secret"));
}

void DialogsTest::storedProxyPasswordNeverGoesToAnotherProxy()
{
    // alice's credentials were entered for a proxy at port 3128 ...
    qputenv("http_proxy", "http://alice:pw-a7secret@127.0.0.1:3128");
    SystemProxyInfo info;
    QString password;
    GetSystemProxy(&info, &password);
    g_Config->SetSystemProxy(info, password);
    g_Config->Save();

    // ... and the environment now names another proxy, without a user.
    fixtures::FixtureServer server;
    QVERIFY(server.Start());
    server.ConfineEnvironment();
    qputenv("http_proxy", QString("http://127.0.0.1:%1").arg(server.Port()).toLocal8Bit());
    GetSystemProxy(&info, &password);
    server.ConfineEnvironment();
    g_Config->SetSystemProxy(info, password);
    g_Config->Save();

    FakeDown fake;
    QCOMPARE(SetDownProxy(&fake, *g_Config), QString());
    QCOMPARE(QByteArray(fake.proxy.szHost), QByteArray("127.0.0.1"));
    QCOMPARE(QByteArray(fake.proxy.szUser), QByteArray());
    QCOMPARE(QByteArray(fake.proxy.szPassword), QByteArray());

    QTemporaryDir work;
    tagDownInfo start;
    start.strDataPath = work.path();
    start.nMaxDownload = 1;
    CDown down(&start, nullptr);
    ApplyOptions(static_cast<QWidget*>(nullptr), &down);
    const QString page = "http://www.youtube.com/watch?v=abcdefghijk";
    QVERIFY(down.DoDownVideo(page, work.path(), nullptr, 1, true));
    const auto proxied = [&] {
        for (const fixtures::LogEntry& e : server.Log())
            if (e.proxied) return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(proxied(), 20000);
    down.StopAll(CDown::GetURLToMD5(page), true);
    for (const fixtures::LogEntry& e : server.Log())
        QVERIFY2(e.proxyAuthorization.empty(), e.proxyAuthorization.c_str());
}

void DialogsTest::systemProxyPasswordGoesToTheKeychain()
{
    if (qEnvironmentVariable("TOVARO_KEYCHAIN_MODE") != QLatin1String("secret-service"))
        QSKIP("runs under keychain-session.sh secret-service");
    qputenv("http_proxy", "http://user:kc-7secret@127.0.0.1:3128");
    SystemProxyInfo info;
    QString password;
    GetSystemProxy(&info, &password);
    qunsetenv("http_proxy");
    g_Config->SetSystemProxy(info, password);
    g_Config->Save();
    QVERIFY(g_Config->keychainAvailable());
    QVERIFY(!settingsText().isEmpty());
    QVERIFY(!settingsText().contains("kc-7secret"));

    // Not in the file, yet a new reader has it: it came from the keychain.
    Config reread("Tovaro", "Tovaro");
    QCOMPARE(reread.GetProxyPassword(), QString("kc-7secret"));
    FakeDown down;
    QCOMPARE(SetDownProxy(&down, reread), QString());
    QCOMPARE(QByteArray(down.proxy.szPassword), QByteArray("kc-7secret"));
}

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
