// The window as a desktop citizen: Enter in the address field, the speed shown whole, the skin
// readable under a dark desktop palette, sizes on a scaled screen, the tray menu, notifications
// over the session bus, the clipboard hint.

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVariantMap>

#include <memory>

#include "aboutdlg.h"
#include "addurl.h"
#include "desktopnotifier.h"
#include "downwidget.h"
#include "fakeengine/fakeengine.h"
#include "globals.h"
#include "jobs/down.h"
#include "languageloader.h"
#include "mainwindow.h"
#include "mediaclips.h"
#include "mystyle.h"
#include "platform/config.h"
#include "preview/playwidget.h"
#include "rowview.h"
#include "skin/lineedit.h"
#include "skin/skinpicture.h"
#include "splashdlg.h"
#include "taskwidget.h"
#include "testsupport.h"
#include "welcomewidget.h"
#include "windowfixture.h"
#include "wtreeitem.h"

namespace {

QString page(int n)
{
    return QString("http://www.youtube.com/watch?v=d%1").arg(n);
}

std::string key(int n)
{
    return CDown::GetURLToMD5(page(n)).toStdString();
}

fake::Engine& engine()
{
    return fake::Engine::instance();
}

// WCAG's relative luminance and contrast ratio.
double luminance(const QColor& c)
{
    auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The mean colour of an image's area.
QColor meanColour(const QImage& image, const QRect& area)
{
    double r = 0, g = 0, b = 0;
    int n = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x, ++n) {
            const QColor c = image.pixelColor(x, y);
            r += c.red(), g += c.green(), b += c.blue();
        }
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

QPalette darkDesktopPalette()
{
    QPalette p(QColor(0xee, 0xee, 0xee), QColor(0x35, 0x35, 0x35), QColor(0x50, 0x50, 0x50),
               QColor(0x20, 0x20, 0x20), QColor(0x30, 0x30, 0x30), QColor(0xf0, 0xf0, 0xf0),
               Qt::white, QColor(0x24, 0x24, 0x24), QColor(0x2d, 0x2d, 0x2d));
    p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    return p;
}

}  // namespace

// Takes the place of the desktop's notification service on the session bus, and records. A
// struct, so the list of test classes never takes it for one.
struct FakeNotifications : QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList summaries;
    QStringList bodies;
    QList<QStringList> actions;
public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& acts, const QVariantMap&, int)
    {
        summaries << summary;
        bodies << body;
        actions << acts;
        return uint(summaries.size());
    }
    QStringList GetCapabilities() { return {"body", "actions"}; }
};

class DesktopTest : public QObject, protected testsupport::WindowFixture {
    Q_OBJECT

    void add(int n)
    {
        m_win->DownloadVideoFile({page(n)}, Profile_Desc(), m_saveDir, "Original format", 1, true);
    }
    CWTreeItem* row(int n) const { return m_win->getTreeItem(QString::fromStdString(key(n))); }
    void deliver(int n, int code, double value = 0, const char* text = nullptr)
    {
        engine().deliverOnThread(key(n), code, value, text);
    }
    // Every text of the add-URL dialog is shown whole, no two of its parts overlap, all lie
    // inside it, and the folder's text ends before its browse button.
    static void addUrlDialogFitsItsTexts(CAddUrlUi& dialog)
    {
        QApplication::processEvents();
        QList<QWidget*> parts;
        for (QWidget* w : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isVisible()) parts << w;
        QVERIFY(parts.size() >= 10);
        for (QWidget* w : parts) {
            const QRect at = w->geometry();
            const QString name =
                w->metaObject()->className() + QString(" ") + w->property("text").toString();
            QVERIFY2(dialog.rect().contains(at), qPrintable(name));
            // A button's or label's text needs its size hint; fields may be narrower.
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w))
                QVERIFY2(at.width() >= w->sizeHint().width(), qPrintable(name));
            for (QWidget* other : parts)
                if (other != w)
                    QVERIFY2(!at.intersects(other->geometry()),
                             qPrintable(name + " / " + other->metaObject()->className()));
        }
        CLineEdit* folder = dialog.folderField();
        QVERIFY(folder->textMargins().right() >= folder->browseButton()->width());
    }

    // A finished download of page n titled title: the fake engine's events, then the copy.
    void finish(int n, const char* title)
    {
        const QString file =
            g_Config->GetSourceFile() + "/" + QString::fromStdString(key(n)) + ".flv";
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'v'));
        f.close();
        deliver(n, 8, 0, title);
        deliver(n, 3, 0, file.toUtf8().constData());
        deliver(n, 4, 0, file.toUtf8().constData());
        QTRY_VERIFY(!row(n));
    }

private slots:
    void initTestCase()
    {
        setUpProgram();
        // The program's style sheet, as main() sets it, so the pictures show what users see.
        QFile style(qEnvironmentVariable("TOVARO_SOURCE_DIR") + "/resources/qss/olvex.qss");
        QVERIFY(style.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
    }

    void init()
    {
        QApplication::clipboard()->clear();
        setUpWindow();
    }

    void cleanup() { tearDownWindow(); }

    // Enter in the one-address field is "Download now"; no other button takes it.
    void enterInTheAddressFieldDownloadsNow()
    {
        CAddUrlUi dialog(QString(), m_win.get());
        dialog.setAddOneVisiable();
        dialog.setLineEditText(m_saveDir);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSignalSpy sent(&dialog, &CAddUrlUi::sglDownloadVideo);
        dialog.oneEditor()->setFocus();
        QTest::keyClicks(dialog.oneEditor(), page(1));
        QTest::keyClick(dialog.oneEditor(), Qt::Key_Return);
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(0).toStringList(), QStringList{page(1)});
        QCOMPARE(sent.at(0).at(4).toInt(), 1);  // now, not later
        QVERIFY(!dialog.isVisible());
        QVERIFY(row(1));
    }

    // The speed label holds the whole text of every speed a row may show.
    void speedIsNeverCut()
    {
        const double speeds[] = {0, 43.87 * 1024, 999.99 * 1024, 12345.67 * 1024, 88888.8 * 1024};
        CDownWidget widget;
        widget.show();
        for (double speed : speeds) {
            widget.setSpeedValue(speed);
            const QString text = widget.speedText();
            QVERIFY2(text.endsWith("KB/s"), qPrintable(text));
            bool fits = false;
            for (QLabel* l : widget.findChildren<QLabel*>())
                if (l->text() == text)
                    fits = l->fontMetrics().horizontalAdvance(text) <= l->contentsRect().width();
            QVERIFY2(fits, qPrintable(text));
        }
    }

    // Under a desktop's dark palette the skin keeps its own colours: dark text on its light
    // pictures, on the pages and in the dialogs.
    void darkDesktopPaletteLeavesTheSkinReadable()
    {
        closeWindow();
        const QPalette before = QApplication::palette();
        QApplication::setPalette(darkDesktopPalette());
        CMStyle::Apply();
        open();
        add(1);
        deliver(1, 8, 0, "Evening news");
        deliver(1, 5, 42.5);
        deliver(1, 6, 44921);
        QTRY_COMPARE(m_win->taskWidget()->rowWidget(row(1))->titleText(), QString("Evening news"));
        QTRY_VERIFY(!m_win->taskWidget()->rowWidget(row(1))->speedText().isEmpty());
        QWidget* rowWidget = m_win->taskWidget()->rowWidget(row(1));
        const QImage rowPicture = rowWidget->grab().toImage();
        for (QLabel* label : rowWidget->findChildren<QLabel*>()) {
            if (label->text().isEmpty() || !label->isVisible()) continue;
            const QColor text = label->palette().color(label->foregroundRole());
            const QRect at(label->mapTo(rowWidget, QPoint(0, 0)), label->size());
            const QColor under = meanColour(rowPicture, at);
            QVERIFY2(contrast(text, under) >= 3.0, qPrintable(label->text()));
        }
        testsupport::Shot(m_win.get(), "dark-palette-tasklist");

        CAddUrlUi dialog(page(2), m_win.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPalette p = dialog.oneEditor()->palette();
        QVERIFY(contrast(p.color(QPalette::Text), p.color(QPalette::Base)) >= 4.5);
        QVERIFY(contrast(dialog.palette().color(QPalette::WindowText), QColor(0xe6, 0xe6, 0xe6)) >=
                4.5);
        testsupport::Shot(&dialog, "dark-palette-addurl");
        dialog.close();
        QApplication::setPalette(before);
    }

    // Sizes are device-independent: at any scale (ctest runs this at 1, 1.5 and 2) each skinned
    // window is as large as its 1x picture, and its picture fills it.
    void skinnedWindowsKeepTheirSizeWhenScaled()
    {
        const qreal scale = m_win->devicePixelRatioF();
        const QString tag = QString::number(scale);
        auto oneX = [](const QString& picture) {
            return QImage(":/" + QString(picture).remove(QRegularExpression("^\\./"))).size();
        };
        QCOMPARE(m_win->size(), oneX(m_ImagePath + "skin/main.png"));
        QCOMPARE(m_win->welcomeWidget()->size(), oneX(m_ImagePath + "skin/wellcome.png"));
        const QImage shot = m_win->grab().toImage();
        QCOMPARE(shot.size(), (QSizeF(m_win->size()) * scale).toSize());
        testsupport::Shot(m_win.get(), "scale-" + tag + "-window");

        QSplashDlg splash;
        QCOMPARE(splash.size(), oneX(m_ImagePath + "skin/startup.png"));
        testsupport::Shot(&splash, "scale-" + tag + "-splash");
        CAboutDlg about(g_strTitle, "https://a.example/", "https://b.example/", m_win.get());
        QCOMPARE(about.size(), oneX(m_ImagePath + "skin/regist.png"));
        testsupport::Shot(&about, "scale-" + tag + "-about");

        // The preview of a clip made here.
        const QString clip = m_home->path() + "/clip.mp4";
        testmedia::ClipSpec spec;
        spec.width = 320;
        spec.height = 240;
        QVERIFY(testmedia::MakeClip(clip.toStdString(), spec));
        CPlayWidget preview(QString(), clip, nullptr, nullptr, "clip.mp4");
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QCOMPARE(preview.grab().size(), (QSizeF(preview.size()) * scale).toSize());
        QTest::qWait(300);
        testsupport::Shot(&preview, "scale-" + tag + "-preview");
    }

    // The tray's menu: Show, Pause all, Start all, Quit; its tool tip the overall progress.
    void trayMenuAndProgress()
    {
        QStringList texts;
        for (QAction* a : m_win->trayMenu()->actions())
            if (!a->isSeparator()) texts << a->text();
        QCOMPARE(texts, (QStringList{"Show", "Pause all", "Start all", "Quit"}));
        QCOMPARE(m_win->trayToolTip(), QString("Tovaro: no task running"));
        add(1);
        add(2);
        deliver(1, 5, 40);
        deliver(2, 5, 20);
        QTRY_COMPARE(m_win->trayToolTip(), QString("Tovaro: 2 task(s) running, 30% done"));
        m_win->trayMenu()->popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(m_win->trayMenu()));
        testsupport::Shot(m_win->trayMenu(), "tray-menu");
        m_win->trayMenu()->hide();

        // Quit from the tray takes the close path even with "keep in the tray" on.
        g_Config->setKeepInTray(1);
        g_Config->setCheckShow(0);
        m_win->trayMenu()->actions().last()->trigger();
        QVERIFY(!m_win->isVisible());
    }

    // A finished download sends one notification with its title and "Show in folder"; a
    // failure sends one more; with the setting off none.
    void notificationsOverTheSessionBus()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) QSKIP("no session bus (ctest runs this under dbus-run-session)");
        FakeNotifications service;
        QVERIFY(bus.registerObject("/org/freedesktop/Notifications", &service,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService("org.freedesktop.Notifications"));
        QVERIFY(m_win->notifier()->available());

        add(1);
        finish(1, "Garden birds");
        QTRY_COMPARE(service.summaries.size(), 1);
        QCOMPARE(service.summaries.first(), QString("Download finished"));
        QCOMPARE(service.bodies.first(), QString("Garden birds"));
        QVERIFY(service.actions.first().contains("Show in folder"));

        add(2);
        deliver(2, 8, 0, "Night <train> & more");
        QTRY_COMPARE(row(2)->getFileTitle(), QString("Night <train> & more"));
        m_win->ChangeItemState(QString::fromStdString(key(2)), "no file",
                               COlvexYoutubeConverter::FAIL_DOWNLOAD);
        QTRY_COMPARE(service.summaries.size(), 2);
        QCOMPARE(service.summaries.last(), QString("Download failed"));
        QCOMPARE(service.bodies.last(), QString("Night &lt;train&gt; &amp; more"));

        g_Config->setNotifications(0);
        add(3);
        finish(3, "Piano");
        QTest::qWait(100);
        QCOMPARE(service.summaries.size(), 2);
        bus.unregisterService("org.freedesktop.Notifications");
        bus.unregisterObject("/org/freedesktop/Notifications");
    }

    // Without a session bus (or with the service missing) a download still finishes, at once.
    void noNotificationServiceChangesNothing()
    {
        add(1);
        finish(1, "Lecture");
        QVERIFY(m_win->libraryHasKey(QString::fromStdString(key(1))));
    }

    // The clipboard is read when the window gains focus: one http(s) address that is no task
    // yet is offered; one click adds it as "Download now" does.
    void clipboardAddressIsOfferedOnFocus()
    {
        g_Config->SetSavePath(m_saveDir);
        struct Row {
            const char* name;
            QString clip;
            bool offered;
        };
        add(2);
        const Row rows[] = {
            {"an address", page(1), true},
            {"with spaces around", "  " + page(1) + "\n", true},
            {"two addresses", page(1) + " " + page(3), false},
            {"a task already", page(2), false},
            {"not http", "ftp://a.example/x", false},
            {"text", "hello", false},
        };
        for (const Row& r : rows) {
            QApplication::clipboard()->setText(r.clip);
            m_win->offerClipboard();
            QCOMPARE(m_win->clipboardHint()->isVisible(), r.offered);
            QVERIFY2(m_win->clipboardHint()->isVisible() == r.offered, r.name);
        }
        QApplication::clipboard()->setText(page(1));
        m_win->offerClipboard();
        auto* take = m_win->clipboardHint()->findChild<QToolButton*>("clipboardTake");
        QCOMPARE(take->text(), "Download " + page(1) + "?");
        // The picture once the task's row is filled in (its widget is placed on the next turn
        // of the event loop).
        deliver(2, 8, 0, "Harbour at dawn");
        QTRY_COMPARE(m_win->taskWidget()->rowWidget(row(2))->titleText(),
                     QString("Harbour at dawn"));
        QTRY_VERIFY(m_win->taskWidget()->rowWidget(row(2))->isVisible());
        testsupport::Shot(m_win.get(), "clipboard-hint");
        take->click();
        QVERIFY(!m_win->clipboardHint()->isVisible());
        QVERIFY(row(1));
        QCOMPARE(row(1)->getDownloadMode(), int(DM_NOW));
        // Now a task, the address is not offered again.
        m_win->offerClipboard();
        QVERIFY(!m_win->clipboardHint()->isVisible());

        g_Config->setClipboardHint(0);
        QApplication::clipboard()->setText(page(4));
        m_win->offerClipboard();
        QVERIFY(!m_win->clipboardHint()->isVisible());
    }

    // The system's language picks the translation (ctest runs this under LANG=de_DE.UTF-8 and
    // fr_FR.UTF-8 too); English, or a language without a file, keeps the English source.
    void windowSpeaksTheSystemLanguage()
    {
        const QString lang = qEnvironmentVariable("LANG").left(2);
        const QString loaded = InstallTranslations(QString(), {TOVARO_TRANSLATIONS_DIR});
        closeWindow();
        open();
        const QMap<QString, QString> task{{"de", "Aufgabe"}, {"fr", "Tâche"}};
        QCOMPARE(loaded.left(2), task.contains(lang) ? lang : QString());
        QCOMPARE(m_win->menuBar()->actions().first()->text(), task.value(lang, "Task"));
        add(1);
        deliver(1, 8, 0, "Garden birds");
        deliver(1, 5, 42.5);
        deliver(1, 6, 44921);
        QTRY_VERIFY(!m_win->taskWidget()->rowWidget(row(1))->speedText().isEmpty());
        speedIsNeverCut();
        testsupport::Shot(m_win.get(), "lang-" + (lang.isEmpty() ? "C" : lang) + "-tasklist");
        CAddUrlUi dialog(page(2), m_win.get());
        dialog.setAddOneVisiable();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        addUrlDialogFitsItsTexts(dialog);
        testsupport::Shot(&dialog, "lang-" + (lang.isEmpty() ? "C" : lang) + "-addurl");
        dialog.setAddMoreVisiable();
        addUrlDialogFitsItsTexts(dialog);
        testsupport::Shot(&dialog, "lang-" + (lang.isEmpty() ? "C" : lang) + "-addurl-more");
        dialog.close();
        InstallTranslations("en", {TOVARO_TRANSLATIONS_DIR});
    }

    // "Language" in the settings file wins over the system's language; empty leaves it.
    void languageSettingOverridesTheSystem()
    {
        struct Row {
            const char* name;
            QByteArray value;
            QString quit;
        };
        const Row rows[] = {
            {"french", "fr", "Quitter"},
            {"german with region", "de_AT", "Beenden"},
            {"english", "en", "Quit"},
            {"no such language file", "nl", "Quit"},
        };
        for (const Row& r : rows) {
            QFile settings(g_Config->GetSettingsFile());
            QVERIFY(settings.open(QIODevice::WriteOnly));
            settings.write("[General]\nLanguage=" + r.value + "\n");
            settings.close();
            InstallTranslations(Config::ReadLanguage(g_strKeyWord), {TOVARO_TRANSLATIONS_DIR});
            QVERIFY2(QCoreApplication::translate("COlvexYoutubeConverter", "Quit") == r.quit,
                     r.name);
        }
        InstallTranslations("en", {TOVARO_TRANSLATIONS_DIR});
    }
};

QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
