// CMessageBox: its buttons, results and check box texts, the CheckShow rule, and a picture of
// each use (shots/messagebox-*.png, shots/skin-messageboxes.png).
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "shots.h"
#include "skin/messagebox.h"
#include "skin/skinpicture.h"

// Each test function builds its boxes directly; m_stored collects, in order, every value
// CMessageBox hands to the check-show store installed by init.
class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void buttonsAndCheckTexts_data();
    void buttonsAndCheckTexts();
    void everyButtonEndsWithItsResult_data();
    void everyButtonEndsWithItsResult();
    void checkShowIsStoredOnlyForTheDontShowBox_data();
    void checkShowIsStoredOnlyForTheDontShowBox();
    void yesStoresTheCheckBoxForTheCaller();
    void picturesOfEachUse();

private:
    QList<int> m_stored;
};

namespace {

// Spelled with the right single quotation mark U+2019, so text with a plain ASCII apostrophe would
// not compare equal.
const QString kDontShow = QString::fromUtf8("Don\u2019t show this message next time.");

// findChildren gives creation order, so sorting on x yields the buttons left to right; the box
// must already be laid out for x to mean anything.
QStringList buttonTexts(const CMessageBox& box)
{
    QList<QPushButton*> buttons = box.findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    QStringList texts;
    for (QPushButton* b : buttons) texts << b->text();
    return texts;
}

// Runs the box, checking its check box first when asked, and answers with the button of that
// text (an empty text closes the window).
int answer(CMessageBox& box, const QString& button, bool check = false)
{
    // The zero-delay timer fires only once show() has entered its event loop, so the check box is
    // ticked and the button clicked while the box is running; show() then returns the box's
    // result.
    QTimer::singleShot(0, &box, [&box, button, check] {
        if (check) box.checkBox()->setChecked(true);
        if (button.isEmpty()) {
            box.close();
            return;
        }
        for (QPushButton* b : box.findChildren<QPushButton*>())
            if (b->text() == button) b->click();
    });
    return box.show();
}

}  // namespace

// Runs before every test function and data row, so neither the stored values nor g_bDelFile carry
// over from one into the next.
void MessageBoxTest::init()
{
    m_stored.clear();
    CMessageBox::SetCheckShowStore([this](int value) { m_stored.append(value); });
    g_bDelFile = false;
}

void MessageBoxTest::buttonsAndCheckTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("second");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("check");
    // kind picks the button set and second the check text; for kind 2, second switches the text
    // from removing the file to applying to all, while kind 6 has no buttons and no text.
    QTest::newRow("0") << 0 << false << QStringList{"Ok"} << "";
    QTest::newRow("1, second") << 1 << true << QStringList{"Ok"} << kDontShow;
    QTest::newRow("2, second") << 2 << true << QStringList{"No", "Yes"} << "Apply to all";
    QTest::newRow("2") << 2 << false << QStringList{"No", "Yes"} << "Remove the file from disk.";
    QTest::newRow("3") << 3 << false << QStringList{"Cancel", "Ok"} << "";
    QTest::newRow("4") << 4 << false << QStringList{"Cancel", "Quit"} << kDontShow;
    QTest::newRow("4, second") << 4 << true << QStringList{"Cancel", "Quit"} << kDontShow;
    QTest::newRow("5, second") << 5 << true << QStringList{"No", "Yes"} << kDontShow;
    QTest::newRow("6") << 6 << false << QStringList{} << "";
}

void MessageBoxTest::buttonsAndCheckTexts()
{
    QFETCH(int, kind);
    QFETCH(bool, second);
    QFETCH(QStringList, buttons);
    QFETCH(QString, check);
    // Arguments are title, text, whether to have a check box, icon, kind and second, the same
    // order the Use table below passes them in.
    CMessageBox box("Olvex Tovaro", "Text", true, 2, kind, second);
    box.grab();  // lays the buttons out
    QCOMPARE(buttonTexts(box), buttons);
    QCOMPARE(box.checkBox()->text(), check);
    QVERIFY(!box.checkBox()->isChecked());
    // The static CheckText must give the same text without building a box.
    QCOMPARE(CMessageBox::CheckText(kind, second), check);
    for (QPushButton* b : box.findChildren<QPushButton*>())
        QCOMPARE(b->property("OLVEX_KEY").toString(), QString("button_def"));

    // Without the check box the box has no checkBox() at all, and its size comes from the msg_back
    // picture whatever the kind.
    CMessageBox plain("Olvex Tovaro", "Text", false, 4, kind, second);
    QVERIFY(plain.checkBox() == nullptr);
    QCOMPARE(plain.windowTitle(), QString("Olvex Tovaro"));
    QCOMPARE(plain.size(), SkinImage("./res/skin/msg_back.png").size());
    QCOMPARE(plain.textLabel()->width(), 260);
    QVERIFY(plain.textLabel()->wordWrap());
}

void MessageBoxTest::everyButtonEndsWithItsResult_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    // Results read: 0 closed, 1 Ok or Quit, 2 Cancel, 3 Yes, 4 No; kind 7, outside the button sets
    // listed above, can still be closed with 0.
    QTest::newRow("0 Ok") << 0 << "Ok" << 1;
    QTest::newRow("1 Ok") << 1 << "Ok" << 1;
    QTest::newRow("1 closed") << 1 << "" << 0;
    QTest::newRow("2 Yes") << 2 << "Yes" << 3;
    QTest::newRow("2 No") << 2 << "No" << 4;
    QTest::newRow("3 Ok") << 3 << "Ok" << 1;
    QTest::newRow("3 Cancel") << 3 << "Cancel" << 2;
    QTest::newRow("4 Quit") << 4 << "Quit" << 1;
    QTest::newRow("4 Cancel") << 4 << "Cancel" << 2;
    QTest::newRow("5 Yes") << 5 << "Yes" << 3;
    QTest::newRow("5 closed") << 5 << "" << 0;
    QTest::newRow("7 closed") << 7 << "" << 0;
}

void MessageBoxTest::everyButtonEndsWithItsResult()
{
    QFETCH(int, kind);
    QFETCH(QString, button);
    QFETCH(int, result);
    CMessageBox box("Olvex Tovaro", "Question?", false, 1, kind, false);
    QCOMPARE(answer(box, button), result);
}

void MessageBoxTest::checkShowIsStoredOnlyForTheDontShowBox_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("second");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QList<int>>("stored");
    // The stored value is the inverse of the tick: checked gives 0 and unchecked 1, whichever way
    // the box ends; kind 2 stores nothing with either of its texts.
    QTest::newRow("quit question, Cancel, checked")
        << 4 << false << "Cancel" << true << QList<int>{0};
    QTest::newRow("quit question, Quit, unchecked")
        << 4 << false << "Quit" << false << QList<int>{1};
    QTest::newRow("quit question, closed, checked") << 4 << false << "" << true << QList<int>{0};
    QTest::newRow("delete one task, No, checked") << 5 << true << "No" << true << QList<int>{0};
    QTest::newRow("duplicate question, Apply to all") << 2 << true << "Yes" << true << QList<int>{};
    QTest::newRow("library delete, remove file") << 2 << false << "Yes" << true << QList<int>{};
}

void MessageBoxTest::checkShowIsStoredOnlyForTheDontShowBox()
{
    QFETCH(int, kind);
    QFETCH(bool, second);
    QFETCH(QString, button);
    QFETCH(bool, checked);
    QFETCH(QList<int>, stored);
    {
        CMessageBox box("Olvex Tovaro", "Some tasks unfinished. Would you like to quit at once?",
                        true, 2, kind, second);
        answer(box, button, checked);
        QVERIFY(m_stored.isEmpty());  // only when the box goes away
    }
    QCOMPARE(m_stored, stored);

    // With the store cleared, a box of the storing kind is built and destroyed at function end,
    // and the test passes if nothing fails on the way.
    CMessageBox::SetCheckShowStore(nullptr);
    CMessageBox unstored("Olvex Tovaro", "Text", true, 2, 4, false);  // no store: no crash
}

// g_bDelFile carries the check box state of a kind 2 box out to the caller, and only a Yes writes
// it.
void MessageBoxTest::yesStoresTheCheckBoxForTheCaller()
{
    {
        CMessageBox box("Olvex Tovaro", "Delete?", true, 2, 2, false);
        QCOMPARE(answer(box, "Yes", true), 3);
        QVERIFY(g_bDelFile);
    }
    {
        CMessageBox box("Olvex Tovaro", "Delete?", true, 2, 2, false);
        QCOMPARE(answer(box, "No", false), 4);
        QVERIFY(g_bDelFile);  // "No" leaves it
        // g_bDelFile is still true from the first block, since init runs once per test function,
        // so this Yes with the box unticked is what clears it.
        CMessageBox again("Olvex Tovaro", "Delete?", true, 2, 2, false);
        QCOMPARE(answer(again, "Yes", false), 3);
        QVERIFY(!g_bDelFile);
    }
    // SetDisplayText replaces the label text after construction.
    CMessageBox box("Olvex Tovaro", "First", false, 2, 1);
    box.SetDisplayText("Second");
    QCOMPARE(box.textLabel()->text(), QString("Second"));
}

void MessageBoxTest::picturesOfEachUse()
{
    struct Use {
        const char* name;
        int icon, buttons;
        bool check, second;
        const char* text;
    };
    // Fields follow the constructor order after the text: icon, button kind, check box, second.
    const Use uses[] = {
        {"error", 4, 1, false, false, "The video could not be converted."},
        {"information", 2, 1, false, false, "The file has been removed from the library."},
        {"question", 2, 2, false, false, "Are you sure to delete the selected tasks?"},
        {"library-delete", 2, 2, true, false, "Are you sure to delete the selected item?"},
        {"duplicate", 2, 2, true, true, "The task already exists. Download it again?"},
        {"delete-task", 2, 5, true, true, "Are you sure to delete this task?"},
        {"quit", 2, 4, true, false, "Some tasks unfinished. Would you like to quit at once?"},
        {"warning", 3, 3, false, false, "The folder cannot be written."},
        {"question-icon", 1, 3, false, false, "Replace the existing file?"},
    };
    QList<QPair<QString, QImage>> sheet;
    for (const Use& u : uses) {
        CMessageBox box("Olvex Tovaro", u.text, u.check, u.icon, u.buttons, u.second);
        const QImage shot = SaveShot(&box, QStringLiteral("messagebox-%1").arg(u.name));
        QCOMPARE(shot.size(), box.size());
        // Icons 1 to 4 must each load a picture into the icon label.
        if (u.icon >= 1 && u.icon <= 4) QVERIFY(!box.iconLabel()->pixmap().isNull());
        sheet.append({u.name, shot});
    }
    // Nine shots in three columns make a three by three sheet.
    SaveSheet(sheet, "skin-messageboxes", 3);
}

QTEST_MAIN(MessageBoxTest)
#include "messagebox_test.moc"
