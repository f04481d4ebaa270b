// The save query and manage queries dialogs with a scripted prompt.
#include "QueryWindowFixture.h"
#include "tests/support/Texts.h"

#include "core/Local.h"
#include "core/gui/ComboBox.h"
#include "core/gui/ListBox.h"
#include "startup/INIT.h"
#include "ui/query/frmMakeQuery.h"
#include "ui/query/frmManageQueries.h"
#include "ui/query/frmManageViews.h"
#include "ui/query/frmSaveQuery.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace fixtures;

namespace {

// Follows the order of the saved list, which the tests compare along with the names.
QStringList names()
{
    QStringList out;
    for (const auto& q : QRY().gcolSavedQueries)
        out << q->Name;
    return out;
}

QStringList entries(const ListBox& box)
{
    QStringList out;
    for (qint32 i = 0; i < box.ListCount(); ++i)
        out << box.List(i);
    return out;
}

// The dialog is shown without a modal loop, so the click on Yes has finished its work when it
// returns and visibility tells whether the name was accepted.
class SaveQueryDialog : public QueryWindowTest {
protected:
    // Yes in a fresh dialog with the name typed; true when the dialog closed.
    bool yes(const QString& name, bool startup = false)
    {
        // The dialog is new for each call but the query is not: calls in one test pass the same
        // newQuery object unless the test puts another in its place.
        frmSaveQuery dialog;
        dialog.NewQuery = newQuery;
        dialog.txtQueryName->setText(name);
        dialog.chkStartupQuery->setChecked(startup);
        dialog.show();
        dialog.cmdYes->click();
        return !dialog.isVisible();
    }

    std::shared_ptr<clsQuery> newQuery = query("Built");
};

TEST_F(SaveQueryDialog, YesSavesUnderTheTrimmedName)
{
    EXPECT_TRUE(yes("  Mine  "));
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_EQ(names(), QStringList({"Mine"}));
    // Saving renames the query object that was handed in, so the caller's pointer and the saved
    // list agree.
    EXPECT_EQ(newQuery->Name, "Mine");
    EXPECT_TRUE(readFile("Queries/Mine.qxq").startsWith("name=Mine\r\n"));
    // Without the tick the start-up query is left alone, here the built-in one.
    EXPECT_EQ(QRY().gstrStartupQueryName, Query::ListAllProblemsName);
    EXPECT_TRUE(window.queryManage.enabled);
    EXPECT_EQ(window.querySaved[0].caption, "Mine");
}

TEST_F(SaveQueryDialog, TheFileStaysInTheQueriesFolder)
{
    // The dots, slashes, colon and question mark are dropped and the space within is kept, which
    // leaves Evil name. With no separator left, the path cannot lead out of the folder.
    EXPECT_TRUE(yes("..\\../Evil: name?"));
    EXPECT_EQ(names(), QStringList({"Evil name"}));
    EXPECT_EQ(QFileInfo(newQuery->Pathname).absolutePath(), QFileInfo(file("Queries")).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(file("Queries/Evil name.qxq")));
}

TEST_F(SaveQueryDialog, NamesRefused)
{
    Query::AddToQueryList(query("Taken"));
    // Blanks alone are trimmed to an empty name and get message 5906. TAKEN gets 4524, because
    // names are compared without regard to letter case.
    EXPECT_FALSE(yes("   "));
    EXPECT_FALSE(yes("TAKEN"));
    ASSERT_EQ(prompt.asked.size(), 2);
    EXPECT_EQ(prompt.asked[0].text, text(5906));
    EXPECT_EQ(prompt.asked[1].text, text(4524));
    for (const auto& a : prompt.asked) {
        EXPECT_EQ(a.title, text(5905));
        EXPECT_EQ(a.buttons.toInt(), Vb::vbExclamation);
    }
    EXPECT_EQ(names(), QStringList({"Taken"}));
}

TEST_F(SaveQueryDialog, ThirtyIsTheLimitAndItIsTestedFirst)
{
    // 29 saved queries leave room for exactly one more, so the next Yes succeeds and the one after
    // it meets the limit.
    for (int i = 1; i <= 29; ++i)
        Query::AddToQueryList(query(QStringLiteral("Q%1").arg(i)));
    EXPECT_TRUE(yes("Thirtieth"));
    EXPECT_EQ(QRY().gcolSavedQueries.Count(), 30);
    // The previous object is now in the saved list, so another try needs a query of its own.
    newQuery = query("Built");
    EXPECT_TRUE(yes("")); // closes at the limit, before the name is looked at
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].text, Local::ResolveLocString(5904, {"$MaxNum", "30"}));
    EXPECT_TRUE(prompt.asked[0].text.contains("30"));
    EXPECT_EQ(QRY().gcolSavedQueries.Count(), 30);
}

TEST_F(SaveQueryDialog, StartupQueryComesFirst)
{
    Query::AddToQueryList(query("One"));
    // A ticked query goes to the head of the list instead of its end, and both the start-up name
    // and the start-up object are set to it.
    EXPECT_TRUE(yes("Two", true));
    EXPECT_EQ(names(), QStringList({"Two", "One"}));
    EXPECT_EQ(QRY().gstrStartupQueryName, "Two");
    EXPECT_EQ(QRY().gobjStartupQuery, newQuery);

    // The built-in start-up query's name puts a new query first even unticked.
    QRY().gstrStartupQueryName = Query::ListAllProblemsName;
    newQuery = query("x");
    EXPECT_TRUE(yes(Query::ListAllProblemsName));
    EXPECT_EQ(names().first(), Query::ListAllProblemsName);
}

// A name longer than a file name may be: the write fails, so the query is
// neither listed (the next start would drop it) nor made the start-up query.
TEST_F(SaveQueryDialog, AQueryWhoseFileCannotBeWrittenIsNotListedAndTheDialogStaysOpen)
{
    // 300 characters exceed the 255 that common file systems allow for a name, so the file cannot
    // be created.
    const QString tooLong(300, u'N');
    const auto startupQuery = QRY().gobjStartupQuery;
    frmSaveQuery dialog;
    dialog.NewQuery = newQuery;
    dialog.txtQueryName->setText(tooLong);
    // Ticked to show that the start-up settings are touched only once the write has succeeded.
    dialog.chkStartupQuery->setChecked(true);
    dialog.show();
    dialog.cmdYes->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.txtQueryName->text(), tooLong);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(names().isEmpty());
    EXPECT_EQ(QRY().gstrStartupQueryName, Query::ListAllProblemsName);
    EXPECT_EQ(QRY().gobjStartupQuery, startupQuery);
    // The menu of saved queries must not show the query either, or it would offer one that is not
    // in the list.
    EXPECT_TRUE(window.querySaved[0].caption.isEmpty());

    // Another name from the same dialog saves.
    dialog.txtQueryName->setText("Short");
    dialog.cmdYes->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(names(), QStringList({"Short"}));
    EXPECT_TRUE(QFileInfo::exists(file("Queries/Short.qxq")));
}

TEST_F(SaveQueryDialog, EnterAndEscapeMeanNo)
{
    // A valid name is in the box for both keys, so a Yes would have saved it. The empty list at
    // the end shows that both closed the dialog without saving.
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        frmSaveQuery dialog;
        dialog.NewQuery = newQuery;
        dialog.txtQueryName->setText("Mine");
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QTest::keyClick(dialog.txtQueryName, Qt::Key(key));
        EXPECT_FALSE(dialog.isVisible()) << key;
    }
    EXPECT_TRUE(QRY().gcolSavedQueries.isEmpty());
    EXPECT_TRUE(prompt.asked.isEmpty());
}

TEST_F(SaveQueryDialog, TypedRefusedCharactersAreDropped)
{
    frmSaveQuery dialog;
    QTest::keyClicks(dialog.txtQueryName, "a.b|c");
    EXPECT_EQ(dialog.txtQueryName->text(), "abc");
}

class ManageQueriesDialog : public QueryWindowTest {
protected:
    // Each query searches for its own name, so their contents differ, and AddToQueryList writes a
    // file for each, which the deletion tests rely on.
    void saveQueries(const QStringList& list)
    {
        for (const QString& n : list) {
            auto q = query(n);
            addRule(*q, "B", "Title", "contains", n);
            q->Condition = "B";
            Query::AddToQueryList(q);
        }
    }
};

TEST_F(ManageQueriesDialog, OpensOnTheFirstEntry)
{
    saveQueries({"Only"});
    frmManageQueries d;
    EXPECT_EQ(d.windowTitle(), text(4800));
    // With a single entry the selection is at the top and at the bottom at once, so both Up and
    // Down are disabled.
    EXPECT_EQ(d.lstQueries->ListIndex(), 0);
    EXPECT_FALSE(d.cmdUp->isEnabled());
    EXPECT_FALSE(d.cmdDown->isEnabled());
    EXPECT_TRUE(d.cmdEdit->isEnabled());
    EXPECT_TRUE(d.cmdDelete->isEnabled());
    // Text 4234 is what the box shows while none of the listed queries is the start-up one.
    EXPECT_EQ(d.txtStartupQuery->text(), text(4234));
    EXPECT_FALSE(d.txtStartupQuery->isEnabled());
}

TEST_F(ManageQueriesDialog, StartupQueryGoesToTheTopAndStaysThere)
{
    saveQueries({"a", "b", "c", "d", "e"});
    frmManageQueries d;
    // Making c the start-up query moves it from index 2 to the top and selects it there; the
    // others keep their order.
    d.lstQueries->setListIndex(2);
    d.cmdSetStartupQuery->click();
    EXPECT_EQ(entries(*d.lstQueries), QStringList({"c", "a", "b", "d", "e"}));
    EXPECT_EQ(d.lstQueries->ListIndex(), 0);
    EXPECT_EQ(d.txtStartupQuery->text(), "c");
    EXPECT_FALSE(d.cmdUp->isEnabled());

    // Index 3 is now d. Three steps up take it past b, a and c, so in the dialog it can stand
    // above the start-up query.
    d.lstQueries->setListIndex(3);
    d.cmdUp->click();
    d.cmdUp->click();
    d.cmdUp->click();
    EXPECT_EQ(entries(*d.lstQueries), QStringList({"d", "c", "a", "b", "e"}));
    EXPECT_FALSE(d.cmdUp->isEnabled());
    d.cmdClose->click();
    // Closing puts the start-up query first again, so d, c, a, b, e is stored as c, d, a, b, e,
    // and the menu follows the stored order.
    EXPECT_EQ(names(), QStringList({"c", "d", "a", "b", "e"}));
    EXPECT_EQ(QRY().gstrStartupQueryName, "c");
    EXPECT_EQ(QRY().gobjStartupQuery, QRY().gcolSavedQueries.Item("c"));
    EXPECT_EQ(window.querySaved[0].caption, "c");
    EXPECT_EQ(window.querySaved[1].caption, "d");
}

TEST_F(ManageQueriesDialog, DeletingSelectsTheNeighbourAndRemovesTheFile)
{
    saveQueries({"a", "b", "c"});
    QRY().gstrStartupQueryName = "a";
    QRY().gobjStartupQuery = QRY().gcolSavedQueries.Item("a");
    frmManageQueries d;
    EXPECT_EQ(d.txtStartupQuery->text(), "a");
    // Deleting the last entry leaves nothing below it, so the selection goes to the one above, b
    // at index 1, and Down is disabled.
    d.lstQueries->setListIndex(2);
    d.cmdDelete->click();
    EXPECT_EQ(entries(*d.lstQueries), QStringList({"a", "b"}));
    EXPECT_EQ(d.lstQueries->ListIndex(), 1);
    EXPECT_FALSE(d.cmdDown->isEnabled());
    // The file and the list entry are gone while the dialog is still open; deleting does not wait
    // for Close.
    EXPECT_EQ(readFile("Queries/c.qxq"), "<missing>");
    EXPECT_EQ(names(), QStringList({"a", "b"}));

    // This deletes the start-up query itself. The dialog shows at once that there is none, and
    // after Close the name and the object are back at the built-in query.
    d.lstQueries->setListIndex(0);
    d.cmdDelete->click();
    EXPECT_EQ(d.lstQueries->Text(), "b");
    EXPECT_EQ(d.txtStartupQuery->text(), text(4234));
    EXPECT_FALSE(d.cmdUp->isEnabled());
    EXPECT_FALSE(d.cmdDown->isEnabled());
    d.cmdClose->click();
    EXPECT_EQ(QRY().gstrStartupQueryName, Query::ListAllProblemsName);
    EXPECT_EQ(QRY().gobjStartupQuery, QRY().gobjListAllProblemsQuery);
    EXPECT_TRUE(prompt.errors.isEmpty());
}

TEST_F(ManageQueriesDialog, DeletingTheOnlyQueryLeavesCloseAndClear)
{
    saveQueries({"only"});
    frmManageQueries d;
    d.cmdDelete->click();
    // All that act on a selected entry are disabled, since there is none left. The button's name
    // is printed on failure because the loop would not show which one failed.
    for (QPushButton* b : {d.cmdUp, d.cmdDown, d.cmdDelete, d.cmdEdit, d.cmdSetStartupQuery})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(d.cmdClearStartupQuery->isEnabled());
    EXPECT_TRUE(d.cmdClose->isEnabled());
    d.cmdClose->click();
    EXPECT_TRUE(QRY().gcolSavedQueries.isEmpty());
    // Closing with an empty list also disables the menu entry for managing queries, which saving a
    // query enables.
    EXPECT_FALSE(window.queryManage.enabled);
}

TEST_F(ManageQueriesDialog, AQueryWhoseFileIsGoneStillGoesAndCloseWorks)
{
    saveQueries({"a", "b"});
    // The file is taken away before the dialog opens. The dialog starts on index 0, which is a, so
    // Delete meets exactly this missing file.
    ASSERT_TRUE(QFile::remove(file("Queries/a.qxq")));
    frmManageQueries d;
    d.cmdDelete->click();
    EXPECT_TRUE(prompt.errors.isEmpty());
    EXPECT_EQ(entries(*d.lstQueries), QStringList({"b"}));
    d.cmdClose->click();
    EXPECT_TRUE(prompt.errors.isEmpty());
    EXPECT_EQ(names(), QStringList({"b"}));
    EXPECT_FALSE(d.isVisible());
}

// Two old blocks whose names share one file name: each query has its own
// file, and deleting one takes only its own.
TEST_F(ManageQueriesDialog, DeletingAQueryTakesItsOwnFileNotTheOneItsNameWouldHave)
{
    // A slash cannot be part of a file name, so a/b is stored as a_b.qxq. The query really called
    // a_b then finds that name in use and gets a_b(2).qxq.
    writeFile("VANTERM.INI", "user=pat\r\nquery=a/b\r\npriority=2\r\nendquery\r\n"
                             "query=a_b\r\npriority=3\r\nendquery\r\n");
    INIT::ReadVantermIni();
    Query::InitQuerySettings();
    ASSERT_EQ(names(), QStringList({"a/b", "a_b"}));
    EXPECT_EQ(QRY().gcolSavedQueries.Item("a/b")->Pathname, file("Queries/a_b.qxq"));
    EXPECT_EQ(QRY().gcolSavedQueries.Item("a_b")->Pathname, file("Queries/a_b(2).qxq"));

    frmManageQueries d;
    // Confirms which entry index 1 is before it is deleted. A deletion that built the path from
    // the name a_b would hit the file of a/b.
    ASSERT_EQ(d.lstQueries->List(1), "a_b");
    d.lstQueries->setListIndex(1);
    QTest::mouseClick(d.cmdDelete, Qt::LeftButton);
    QTest::mouseClick(d.cmdClose, Qt::LeftButton);
    EXPECT_TRUE(prompt.errors.isEmpty());
    EXPECT_EQ(readFile("Queries/a_b(2).qxq"), "<missing>");
    EXPECT_TRUE(readFile("Queries/a_b.qxq").contains("name=a/b\r\n"));
    // Writes the settings with the remaining query, so the next ReadVantermIni is a start from
    // what this session left behind.
    INIT::WriteSettings();

    // The next start finds the query that is left.
    prompt.asked.clear();
    INIT::ReadVantermIni();
    EXPECT_TRUE(prompt.asked.isEmpty());
    ASSERT_EQ(names(), QStringList({"a/b"}));
    // The old line priority=2 was turned into a rule under the letter B, and the condition naming
    // it is there after the second read.
    EXPECT_EQ(QRY().gcolSavedQueries.Item("a/b")->Condition, "B");
}

// A start-up query and view whose files were not read (the user's links to
// files in a folder all may write) are not listed in Manage Queries and
// Manage Views: closing them with no start-up one marked leaves the
// settings file naming them still, for the start their files are read.
TEST_F(ManageQueriesDialog, StartUpSettingsWhoseFilesWereNotReadOutliveTheDialogs)
{
    saveQueries({"a"});
    // One readable query and one readable view keep the two dialogs from opening on empty lists.
    View::AddToViewList(view("b", {"Number", "Title"}));
    QDir().mkpath(file("shared"));
    query("Crashes", "Narrow")->SaveToFile(file("shared/Crashes.qxq"));
    view("Narrow", {"Number", "Title"})->SaveToFile(file("shared/Narrow.qxv"));
    // The names in the Queries and Views folders are links, and the files they lead to are in the
    // shared folder, whose permissions are opened to everybody below.
    ASSERT_TRUE(QFile::link(file("shared/Crashes.qxq"), file("Queries/Crashes.qxq")));
    ASSERT_TRUE(QFile::link(file("shared/Narrow.qxv"), file("Views/Narrow.qxv")));
    ASSERT_EQ(::chmod(QFile::encodeName(file("shared")).constData(), 0777), 0);
    writeFile("VANTERM.INI", ("startup_query=Crashes\r\nqueryfile=" + file("Queries/a.qxq") + "\r\nqueryfile=" +
                              file("Queries/Crashes.qxq") + "\r\nstartup_view=Narrow\r\nviewfile=" + file("Views/b.qxv") +
                              "\r\nviewfile=" + file("Views/Narrow.qxv") + "\r\n")
                                 .toUtf8());
    INIT::ReadVantermIni();
    Query::InitQuerySettings();
    View::InitViewSetting();
    // The settings name two queries, but Crashes was left out when the files were read, so the
    // dialog cannot know of it.
    ASSERT_EQ(names(), QStringList({"a"}));

    frmManageQueries queries;
    EXPECT_EQ(queries.txtStartupQuery->text(), text(4234));
    queries.cmdClose->click();
    frmManageViews views;
    views.cmdClose->click();
    INIT::WriteSettings();
    const QString written = readFile("VANTERM.INI");
    // The dialog showed no start-up query, yet closing it must not count as the user clearing one;
    // otherwise this line would be lost from the settings.
    EXPECT_TRUE(written.contains("startup_query=Crashes\r\n")) << written.toStdString();
    EXPECT_TRUE(written.contains("startup_view=Narrow\r\n")) << written.toStdString();
}

TEST_F(ManageQueriesDialog, EditRenamesInPlace)
{
    saveQueries({"a", "b", "c"});
    QRY().gstrStartupQueryName = "b";
    QRY().gobjStartupQuery = QRY().gcolSavedQueries.Item("b");
    frmManageQueries d;
    d.lstQueries->setListIndex(1);
    // Set up before Edit is clicked, because that click returns only when the builder has closed.
    // The callback therefore does the user's part: a new name, then OK.
    whenModalShown<frmMakeQuery>([](frmMakeQuery* b) {
        EXPECT_EQ(b->windowTitle(), Local::ResolveLocString(4541));
        b->txtQueryName->setText("renamed");
        b->cmdOk->click();
    });
    d.cmdEdit->click();
    EXPECT_TRUE(prompt.errors.isEmpty());
    EXPECT_EQ(entries(*d.lstQueries), QStringList({"a", "renamed", "c"}));
    EXPECT_EQ(d.lstQueries->Text(), "renamed");
    // The renamed query was the start-up one, so the box has to show its new name without the
    // dialog being opened again.
    EXPECT_EQ(d.txtStartupQuery->text(), "renamed");
    EXPECT_EQ(names(), QStringList({"a", "renamed", "c"}));

    // Cancel changes nothing.
    d.lstQueries->setListIndex(1);
    whenModalShown<frmMakeQuery>([](frmMakeQuery* b) {
        b->txtQueryName->setText("other");
        b->cmdCancel->click();
    });
    d.cmdEdit->click();
    EXPECT_EQ(entries(*d.lstQueries), QStringList({"a", "renamed", "c"}));
    EXPECT_EQ(names(), QStringList({"a", "renamed", "c"}));
}

TEST_F(ManageQueriesDialog, StartupQueryWithItsOwnViewClearsTheStartupView)
{
    saveQueries({"plain"});
    // The query named plain has no view of its own and own names Wide, so the two dialogs below
    // differ in just that respect.
    auto wide = view("Wide", {"Number"});
    View::AddToViewList(wide);
    auto own = query("own", "Wide");
    Query::AddToQueryList(own);
    VIEW().gstrStartupViewName = "Wide";
    VIEW().gobjStartupView = wide;

    {
        // The inner block destroys this dialog before the second one is built, so the second
        // starts from the settings that the first has stored.
        frmManageQueries d;
        d.lstQueries->setListIndex(0);
        d.cmdSetStartupQuery->click();
        d.cmdClose->click();
    }
    // A start-up query without a view leaves the start-up view as it is.
    EXPECT_EQ(VIEW().gstrStartupViewName, "Wide");

    frmManageQueries d;
    // plain was already first and stays there as the start-up query, so own is at index 1.
    d.lstQueries->setListIndex(1);
    d.cmdSetStartupQuery->click();
    d.cmdClose->click();
    EXPECT_EQ(QRY().gstrStartupQueryName, "own");
    // A start-up query that brings its own view makes a separate start-up view pointless, so both
    // the name and the object are cleared, even though it is the same view, Wide.
    EXPECT_TRUE(VIEW().gstrStartupViewName.isEmpty());
    EXPECT_FALSE(VIEW().gobjStartupView);
}

} // namespace
