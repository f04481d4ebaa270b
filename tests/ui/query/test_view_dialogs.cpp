// The view builder, save view and manage views dialogs with a scripted prompt.
#include "QueryWindowFixture.h"
#include "tests/support/Texts.h"

#include "core/Local.h"
#include "core/UTIL.h"
#include "core/gui/ComboBox.h"
#include "core/gui/ListBox.h"
#include "ui/query/frmMakeView.h"
#include "ui/query/frmManageViews.h"
#include "ui/query/frmSaveView.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Drives the view builder, save view and manage views dialogs directly, through their widgets and
// click handlers, and checks what they leave behind. Results are read in several places: the
// dialog's own lists, the shared collections behind VIEW() and QRY(), the files under Views and
// Queries, and the fixture's records of prompts and shown views. A dialog opened modally from
// another one is handled by a callback that has to be registered before the click that opens it.
// The fixtures differ in their start state: a loaded builder, five saved views, or one unsaved
// view.
QStringList entries(const ListControl& box)
{
    QStringList out;
    for (qint32 i = 0; i < box.ListCount(); ++i)
        out << box.List(i);
    return out;
}

// Reads the saved collection in its order, not a dialog's list box. Comparing this with entries()
// tells a change already made to the collection from one that so far exists only in the open
// dialog.
QStringList viewNames()
{
    QStringList out;
    for (const auto& v : VIEW().gcolSavedViews)
        out << v->Name;
    return out;
}

class ViewBuilderWindow : public QueryWindowTest {
protected:
    // Loads the view but does not show the window, so tests call its handlers directly. A test
    // that wants to see the window close has to call show() itself, as a hidden window would pass
    // that check anyway.
    std::unique_ptr<frmMakeView> builder(const std::shared_ptr<clsView>& v)
    {
        auto b = std::make_unique<frmMakeView>();
        b->LoadView(v);
        return b;
    }
};

TEST_F(ViewBuilderWindow, LoadsTheDefaultView)
{
    const auto b = builder(VIEW().gobjDefaultView);
    EXPECT_EQ(b->windowTitle(), text(4600));
    EXPECT_EQ(b->txtViewName->text(), text(4615));
    // Built-in fields appear under their localized texts, while a custom field such as Cost keeps
    // its own name. That is why the expected lists in these tests mix text() values with plain
    // names.
    EXPECT_EQ(entries(*b->lstInView), QStringList({text(4235), text(5511), text(5560), text(5562), text(5513)}));
    EXPECT_EQ(b->lstInView->ListIndex(), 0);
    EXPECT_FALSE(b->cmdUp->isEnabled());
    EXPECT_TRUE(b->cmdDown->isEnabled());
    // Every field in the view is taken off the offers: 25 less the 5 loaded leaves 20.
    EXPECT_EQ(b->lstNotInView->ListCount(), 25 - 5);
    EXPECT_EQ(b->lstNotInView->ListIndex(), 0);
    EXPECT_FALSE(entries(*b->lstNotInView).contains(text(5563)));
    EXPECT_EQ(b->cmbSortField[0]->ListCount(), 25);
    // One entry more than the first box: boxes two and three also offer text(4234), which stands
    // for no sort field. The first box does not have it.
    EXPECT_EQ(b->cmbSortField[1]->ListCount(), 26);
    EXPECT_TRUE(entries(*b->cmbSortField[2]).contains(text(4234)));
    EXPECT_FALSE(entries(*b->cmbSortField[0]).contains(text(4234)));
    EXPECT_EQ(b->cmbSortField[0]->Text(), text(4235));
    EXPECT_TRUE(b->optAscending[0]->isChecked());
    EXPECT_EQ(b->cmbSortField[1]->ListIndex(), -1);
}

TEST_F(ViewBuilderWindow, LoadsSortsAndDropsStatusAbbreviation)
{
    // Status Abbreviation is listed first on purpose: loading must skip it and still keep Title
    // and Cost in their order.
    auto v = view("Mine", {"Status Abbreviation", "Title", "Cost"});
    v->SortField1 = "Cost";
    v->SortDirection1 = "Descending";
    v->SortField2 = "Title";
    // The lower-case spelling is deliberate. The direction is compared exactly, so this one loads
    // as ascending.
    v->SortDirection2 = "descending";
    v->SortField3 = "Details";
    v->SortDirection3 = "Descending";
    const auto b = builder(v);
    EXPECT_EQ(entries(*b->lstInView), QStringList({text(5562), "Cost"}));
    EXPECT_EQ(b->cmbSortField[0]->Text(), "Cost");
    EXPECT_TRUE(b->optDescending[0]->isChecked());
    EXPECT_EQ(b->cmbSortField[1]->Text(), text(5562));
    EXPECT_TRUE(b->optAscending[1]->isChecked()); // only "Descending" exactly sorts down
    EXPECT_EQ(b->cmbSortField[2]->Text(), text(5563)); // kept although not offered
    EXPECT_TRUE(b->optDescending[2]->isChecked());
}

TEST_F(ViewBuilderWindow, MovingFieldsBetweenTheLists)
{
    const auto b = builder(view("v", {"Number", "Title"}));
    b->lstInView->setListIndex(0);
    UTIL::SelectListItemExact("Cost", *b->lstNotInView);
    // The field goes in after the selected entry, not at the end: with index 0 selected, Cost
    // lands at index 1. It also becomes the selection, which the moves below depend on.
    b->AddToViewList();
    EXPECT_EQ(entries(*b->lstInView), QStringList({text(4235), "Cost", text(5562)}));
    EXPECT_EQ(b->lstInView->Text(), "Cost");
    EXPECT_EQ(UTIL::ListIndexOf("Cost", *b->lstNotInView), -1);

    b->cmdDown_Click();
    EXPECT_EQ(entries(*b->lstInView), QStringList({text(4235), text(5562), "Cost"}));
    EXPECT_FALSE(b->cmdDown->isEnabled());
    // Cost stands at index 2, so it takes two steps to reach index 0, where Up is disabled. The
    // selection has to travel with the field, or the second click would move another one.
    b->cmdUp_Click();
    b->cmdUp_Click();
    EXPECT_EQ(entries(*b->lstInView), QStringList({"Cost", text(4235), text(5562)}));
    EXPECT_FALSE(b->cmdUp->isEnabled());

    // Each removal selects a remaining entry, so three calls in a row empty the list: Cost, then
    // Number, then Title. Title, the last one removed, is then selected among the offers, and the
    // next add brings it back into an empty list.
    b->DeleteFromViewList();
    b->DeleteFromViewList();
    b->DeleteFromViewList();
    EXPECT_EQ(b->lstInView->ListCount(), 0);
    EXPECT_FALSE(b->cmdDelete->isEnabled());
    EXPECT_EQ(b->lstNotInView->Text(), text(5562));
    EXPECT_TRUE(b->cmdAdd->isEnabled());
    b->AddToViewList();
    EXPECT_EQ(entries(*b->lstInView), QStringList({text(5562)}));

    // Emptying the offers disables Add.
    while (b->lstNotInView->ListCount() > 0)
        b->AddToViewList();
    EXPECT_FALSE(b->cmdAdd->isEnabled());
}

TEST_F(ViewBuilderWindow, NoneEmptiesSortBoxesTwoAndThree)
{
    const auto b = builder(VIEW().gobjDefaultView);
    UTIL::SelectListItemExact(text(5562), *b->cmbSortField[1]);
    EXPECT_EQ(b->cmbSortField[1]->Text(), text(5562));
    // Picking the "none" entry does not leave it selected: the box goes back to index -1, the same
    // state as a sort field that was never set.
    UTIL::SelectListItemExact(text(4234), *b->cmbSortField[1]);
    EXPECT_EQ(b->cmbSortField[1]->ListIndex(), -1);
    UTIL::SelectListItemExact(text(4234), *b->cmbSortField[2]);
    EXPECT_EQ(b->cmbSortField[2]->ListIndex(), -1);
}

TEST_F(ViewBuilderWindow, NameBoxDropsRefusedCharacters)
{
    const auto b = builder(VIEW().gobjDefaultView);
    b->txtViewName->clear();
    // Refused characters are dropped one by one and the rest is kept, so "a.b\c" becomes "abc".
    // The insert() below checks that text arriving in one piece is filtered too: of "../x" only
    // the x is added.
    QTest::keyClicks(b->txtViewName, "a.b\\c");
    EXPECT_EQ(b->txtViewName->text(), "abc");
    b->txtViewName->insert("../x");
    EXPECT_EQ(b->txtViewName->text(), "abcx");
}

TEST_F(ViewBuilderWindow, EmptyFieldListIsRefusedAndCancelReturnsNoOk)
{
    const auto b = builder(view("v", {"Number"}));
    // Removes the view's single field, so that OK meets an empty list and answers with a message
    // instead of going on to save.
    b->DeleteFromViewList();
    b->cmdOK_Click();
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].text, text(4611));
    EXPECT_EQ(prompt.asked[0].title, text(3115));
    b->cmdCancel_Click();
    EXPECT_NE(b->Tag, "OK");
    EXPECT_TRUE(VIEW().gcolSavedViews.isEmpty());
}

TEST_F(ViewBuilderWindow, NewViewIsOfferedForSavingAndShown)
{
    window.query = query("Current");
    const auto b = builder(VIEW().gobjDefaultView);
    b->txtViewName->setText("Mine");
    UTIL::SelectListItemExact("Cost", *b->lstNotInView);
    b->AddToViewList();
    // Has to be registered before cmdOK_Click, which opens the save dialog modally and does not
    // return until that dialog is closed.
    whenModalShown<frmSaveView>([](frmSaveView* save) {
        EXPECT_EQ(save->txtViewName->text(), "Mine");
        save->cmdYes->click();
    });
    b->cmdOK_Click();
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_EQ(viewNames(), QStringList({"Mine"}));
    ASSERT_EQ(window.shown.size(), 1);
    EXPECT_EQ(window.shown[0].first, window.query);
    const auto& shown = window.shown[0].second;
    // The window gets the same object that was put in the saved collection, not a copy. Both sides
    // are shared pointers, so this compares identity.
    EXPECT_EQ(shown, VIEW().gcolSavedViews.Item("Mine"));
    // The default view's five fields plus Cost. Item() counts from 1, so Item(2) below is the
    // place right after Number.
    EXPECT_EQ(shown->ViewFields.Count(), 6);
    EXPECT_EQ(shown->ViewFields.Item(2)->Name, "Cost"); // after the selected Number
    // Without a list window to measure the width is 9600: ten shares of 950.
    EXPECT_EQ(shown->ViewFields.Item("Number")->Width, 950);
    // Title takes five of the shares: 5 * 950 = 4750.
    EXPECT_EQ(shown->ViewFields.Item("Title")->Width, 4750);
    EXPECT_TRUE(readFile("Views/Mine.qxv").contains("name=Mine"));
}

TEST_F(ViewBuilderWindow, NewViewAnsweredNoIsShownUnsaved)
{
    window.query = query("Current");
    const auto b = builder(VIEW().gobjDefaultView);
    // Answering No only skips the saving. The view is still handed to the window, under the name
    // it was loaded with.
    whenModalShown<frmSaveView>([](frmSaveView* save) { save->cmdNo->click(); });
    b->cmdOK_Click();
    EXPECT_TRUE(VIEW().gcolSavedViews.isEmpty());
    ASSERT_EQ(window.shown.size(), 1);
    EXPECT_EQ(window.shown[0].second->Name, text(4615));
}

TEST_F(ViewBuilderWindow, AViewTheProjectLostClosesTheBuilder)
{
    auto v = view("v", {"Number", "Cost"});
    const auto b = builder(v);
    // The field goes from the project's file before OK reads it again.
    cfg->CustomFields.Item("Cost")->Deactivated = 1;
    // Changing the field in memory is not enough: OK reads the configuration from the file again,
    // so the change has to be written first.
    cfg->SaveProjectConfiguration();
    // The window has to be visible here, otherwise the isVisible() check after OK would prove
    // nothing.
    b->show();
    b->cmdOK_Click();
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(prompt.asked[0].text.endsWith("\r\r" + text(4612)));
    EXPECT_EQ(prompt.asked[0].title, text(4613));
    EXPECT_FALSE(b->isVisible());
    EXPECT_NE(b->Tag, "OK");
    EXPECT_TRUE(window.shown.isEmpty());
}

// Starts with five saved views, a to e in that order, so list indexes 0 to 4 in the tests stand
// for those names. Adding a view also writes its file, which the tests on renaming and deleting
// rely on.
class ViewEditing : public QueryWindowTest {
protected:
    void SetUp() override
    {
        QueryWindowTest::SetUp();
        for (const char* n : {"a", "b", "c", "d", "e"})
            View::AddToViewList(view(QString::fromLatin1(n), {"Number", "Title"}));
    }
};

TEST_F(ViewEditing, RenameThroughManageViews)
{
    Query::AddToQueryList(query("uses b", "b"));
    // The start-up view is held twice, as a name and as an object. Both are set before the dialog
    // is constructed, because the constructor already fills txtStartupView.
    VIEW().gstrStartupViewName = "b";
    VIEW().gobjStartupView = VIEW().gcolSavedViews.Item("b");
    frmManageViews d;
    EXPECT_EQ(d.txtStartupView->text(), "b");
    d.lstViews->setListIndex(1);
    whenModalShown<frmMakeView>([](frmMakeView* b) {
        EXPECT_EQ(b->windowTitle(), Local::ResolveLocString(4614));
        b->txtViewName->setText("bee");
        b->cmdOK->click();
    });
    d.cmdEdit->click();
    EXPECT_TRUE(prompt.errors.isEmpty());
    EXPECT_EQ(entries(*d.lstViews), QStringList({"a", "bee", "c", "d", "e"}));
    EXPECT_EQ(d.lstViews->Text(), "bee");
    EXPECT_EQ(d.txtStartupView->text(), "bee");
    // The rename takes effect when the builder's OK is accepted, before the manage dialog is
    // closed: the collection, the query using the view, the query's file and the view's file have
    // all changed by now.
    EXPECT_EQ(viewNames(), QStringList({"a", "bee", "c", "d", "e"}));
    EXPECT_EQ(QRY().gcolSavedQueries.Item("uses b")->View, "bee");
    EXPECT_TRUE(readFile("Queries/uses b.qxq").contains("view=bee\r\n"));
    EXPECT_EQ(readFile("Views/b.qxv"), "<missing>");
    d.cmdClose->click();
    EXPECT_EQ(VIEW().gstrStartupViewName, "bee");
    // Closing puts the start-up view first. Until then it stood second, after "a".
    EXPECT_EQ(viewNames().first(), "bee");
}

TEST_F(ViewEditing, EditRefusesTakenAndEmptyNamesAndKeepsTheView)
{
    frmManageViews d;
    d.lstViews->setListIndex(0);
    whenModalShown<frmMakeView>([this](frmMakeView* b) {
        // "C" collides with the saved view "c" because names are compared without regard to case.
        // The name of blanks below counts as empty. Both attempts use the same window, which must
        // stay open after a refusal.
        b->txtViewName->setText("C");
        b->cmdOK_Click();
        b->txtViewName->setText("  ");
        b->cmdOK_Click();
        EXPECT_EQ(messages(), QStringList({Local::ResolveLocString(6005), Local::ResolveLocString(6006)}));
        EXPECT_TRUE(b->isVisible());
        b->cmdCancel->click();
    });
    d.cmdEdit->click();
    EXPECT_EQ(entries(*d.lstViews), QStringList({"a", "b", "c", "d", "e"}));
    EXPECT_EQ(viewNames(), QStringList({"a", "b", "c", "d", "e"}));
}

TEST_F(ViewEditing, ARenameToTheNameOfTheLastUsedViewIsRefused)
{
    // Kept so that the test can show the refused rename left the old file's contents untouched,
    // besides creating no new file.
    const QString before = readFile("Views/a.qxv");
    frmManageViews d;
    d.lstViews->setListIndex(0);
    whenModalShown<frmMakeView>([this](frmMakeView* b) {
        b->txtViewName->setText("current VIEW");
        b->cmdOK_Click();
        EXPECT_EQ(messages(), QStringList({Local::ResolveLocString(6007)}));
        EXPECT_TRUE(b->isVisible());
        b->cmdCancel->click();
    });
    d.cmdEdit->click();
    EXPECT_EQ(viewNames(), QStringList({"a", "b", "c", "d", "e"}));
    EXPECT_EQ(readFile("Views/a.qxv"), before);
    EXPECT_EQ(readFile("Views/Current View.qxv"), "<missing>");
}

TEST_F(ViewEditing, AViewTheProjectCannotShowIsNotOpened)
{
    // The project has no field called Legacy, which is what makes this view impossible to show. No
    // callback for a builder is registered, as Edit must stop at the message.
    View::AddToViewList(view("legacy", {"Number", "Legacy"}));
    frmManageViews d;
    UTIL::SelectListItemExact("legacy", *d.lstViews);
    d.cmdEdit->click();
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(prompt.asked[0].text.startsWith("legacy\r\r"));
    EXPECT_TRUE(prompt.asked[0].text.contains("Legacy"));
    EXPECT_EQ(prompt.asked[0].title, text(4613));
    // It can still be moved, made the start-up view and deleted.
    d.cmdSetStartupView->click();
    EXPECT_EQ(entries(*d.lstViews).first(), "legacy");
    // Works on "legacy" without selecting it again, because making it the start-up view moved it
    // to the top together with the selection. Deleting it also clears the start-up view, shown as
    // text(4234).
    d.cmdDelete->click();
    EXPECT_EQ(d.txtStartupView->text(), text(4234));
    d.cmdClose->click();
    EXPECT_FALSE(viewNames().contains("legacy"));
}

TEST_F(ViewEditing, DeletingAViewQueriesUse)
{
    Query::AddToQueryList(query("q1", "c"));
    Query::AddToQueryList(query("q2", "c"));
    Query::AddToQueryList(query("q3", "d"));
    frmManageViews d;
    d.lstViews->setListIndex(2);
    // Answers the question with No first: the view and the queries using it must come through
    // unchanged. The message lists just q1 and q2, each followed by "\r", since q3 uses another
    // view.
    prompt.msgBoxAnswers = {Vb::vbNo};
    d.cmdDelete->click();
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].text, Local::ResolveLocString(5009, {"$Queries", "q1\rq2\r"}));
    EXPECT_EQ(prompt.asked[0].title, text(5008));
    EXPECT_EQ(prompt.asked[0].buttons.toInt(), Vb::vbYesNo | Vb::vbExclamation);
    EXPECT_EQ(viewNames(), QStringList({"a", "b", "c", "d", "e"}));
    EXPECT_EQ(QRY().gcolSavedQueries.Item("q1")->View, "c");

    prompt.msgBoxAnswers = {Vb::vbYes};
    d.cmdDelete->click();
    EXPECT_EQ(entries(*d.lstViews), QStringList({"a", "b", "d", "e"}));
    // The selection stays at index 2, which now holds the view that followed the deleted one.
    EXPECT_EQ(d.lstViews->Text(), "d");
    EXPECT_EQ(viewNames(), QStringList({"a", "b", "d", "e"}));
    EXPECT_EQ(readFile("Views/c.qxv"), "<missing>");
    for (const char* q : {"q1", "q2"}) {
        // Queries that used the deleted view are switched to text(4808), the last used view's
        // name, in memory and in their files, so that none still names a view that is gone.
        EXPECT_EQ(QRY().gcolSavedQueries.Item(q)->View, text(4808));
        EXPECT_TRUE(readFile(QStringLiteral("Queries/%1.qxq").arg(q)).contains("view=" + text(4808) + "\r\n"));
    }
    EXPECT_EQ(QRY().gcolSavedQueries.Item("q3")->View, "d");

    // An unused view goes without a question.
    prompt.asked.clear();
    // Index 3 is "e", the last of the remaining a, b, d, e. With nothing after it, the selection
    // falls back to "d", which is then last itself, so Down is disabled.
    d.lstViews->setListIndex(3);
    d.cmdDelete->click();
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_EQ(d.lstViews->Text(), "d");
    EXPECT_FALSE(d.cmdDown->isEnabled());
}

TEST_F(ViewEditing, DeletingEveryViewLeavesCloseAndClear)
{
    VIEW().gstrStartupViewName = "a";
    VIEW().gobjStartupView = VIEW().gcolSavedViews.Item("a");
    ASSERT_TRUE(QFile::remove(file("Views/b.qxv"))); // a file already gone stops nothing
    frmManageViews d;
    // Ends only because each deletion removes one view and selects another. No query uses these
    // views, so no question comes up in between.
    while (d.lstViews->ListCount() > 0)
        d.cmdDelete->click();
    EXPECT_TRUE(prompt.errors.isEmpty());
    // These buttons act on a selected view and have to be off once the list is empty. Command1
    // clears the start-up view and needs no selection, so it stays enabled.
    for (QPushButton* b : {d.cmdUp, d.cmdDown, d.cmdDelete, d.cmdEdit, d.cmdSetStartupView})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(d.Command1->isEnabled());
    EXPECT_EQ(d.txtStartupView->text(), text(4234));
    d.cmdClose->click();
    EXPECT_TRUE(prompt.errors.isEmpty());
    EXPECT_TRUE(VIEW().gcolSavedViews.isEmpty());
    EXPECT_TRUE(VIEW().gstrStartupViewName.isEmpty());
    EXPECT_FALSE(VIEW().gobjStartupView);
    // Closing also updates the main window: with no saved views left, viewManage is disabled and
    // viewSep hidden.
    EXPECT_FALSE(window.viewManage.enabled);
    EXPECT_FALSE(window.viewSep.visible);
}

TEST_F(ViewEditing, StartupViewGoesFirstAndResetsAStartupQueryNamingAnother)
{
    auto startupQuery = query("start", "e");
    Query::AddToQueryList(startupQuery);
    QRY().gstrStartupQueryName = "start";
    QRY().gobjStartupQuery = startupQuery;
    {
        frmManageViews d;
        d.lstViews->setListIndex(2);
        // Moves "c" from index 2 to the front and keeps it selected, giving c, a, b, d, e. Moving
        // index 4 up then swaps the last two: c, a, b, e, d.
        d.cmdSetStartupView->click();
        EXPECT_EQ(entries(*d.lstViews), QStringList({"c", "a", "b", "d", "e"}));
        EXPECT_EQ(d.lstViews->ListIndex(), 0);
        d.lstViews->setListIndex(4);
        d.cmdUp->click();
        d.cmdClose->click();
    }
    EXPECT_EQ(viewNames(), QStringList({"c", "a", "b", "e", "d"}));
    EXPECT_EQ(VIEW().gstrStartupViewName, "c");
    EXPECT_EQ(VIEW().gobjStartupView, VIEW().gcolSavedViews.Item("c"));
    // The start-up query named "e" while the start-up view is now "c". On such a conflict the
    // query is switched to the last used view, and its file is rewritten as well.
    EXPECT_EQ(startupQuery->View, text(4808));
    EXPECT_TRUE(readFile("Queries/start.qxq").contains("view=" + text(4808) + "\r\n"));
    EXPECT_EQ(window.viewSaved[0].caption, "c");

    // Opening and closing without changes keeps things as they are.
    frmManageViews again;
    EXPECT_EQ(again.txtStartupView->text(), "c");
    again.Command1->click();
    EXPECT_EQ(again.txtStartupView->text(), text(4234));
    again.cmdClose->click();
    EXPECT_TRUE(VIEW().gstrStartupViewName.isEmpty());
}

class SaveViewDialog : public QueryWindowTest {
protected:
    // Runs one save attempt in a fresh dialog and returns whether Yes closed it. True does not
    // prove that the view was saved: the dialog also closes when the limit on saved views is
    // reached. The show() call matters, as a dialog never shown would count as closed.
    bool yes(const QString& name, bool startup = false)
    {
        frmSaveView dialog;
        dialog.NewView = newView;
        dialog.txtViewName->setText(name);
        dialog.chkStartupView->setChecked(startup);
        dialog.show();
        dialog.cmdYes->click();
        return !dialog.isVisible();
    }

    // Saving renames this object and puts it in the collection. A test that saves a second view
    // therefore assigns a new one first, or it would rename the view already listed.
    std::shared_ptr<clsView> newView = view("Built", {"Number"});
};

TEST_F(SaveViewDialog, LimitFirstThenNames)
{
    View::AddToViewList(view("Taken", {"Number"}));
    EXPECT_FALSE(yes("  "));
    EXPECT_FALSE(yes("TAKEN"));
    EXPECT_EQ(messages(), QStringList({text(6006), text(6005)}));
    for (const auto& a : prompt.asked)
        EXPECT_EQ(a.title, text(6004));
    // Blanks around the name are trimmed before it is stored, so the view is listed as "Mine".
    EXPECT_TRUE(yes("  Mine "));
    EXPECT_EQ(viewNames(), QStringList({"Taken", "Mine"}));
    EXPECT_EQ(newView->Name, "Mine");
    EXPECT_EQ(QFileInfo(newView->Pathname).absolutePath(), QFileInfo(file("Views")).absoluteFilePath());

    // Two views are saved already, and v3 to v30 add 28 more, which reaches the limit of 30
    // exactly.
    for (int i = 3; i <= 30; ++i)
        View::AddToViewList(view(QStringLiteral("v%1").arg(i), {"Number"}));
    prompt.asked.clear();
    newView = view("x", {"Number"});
    EXPECT_TRUE(yes("TAKEN")); // closes at the limit before the name is looked at
    EXPECT_EQ(messages(), QStringList({Local::ResolveLocString(6003, {"$MaxNum", "30"})}));
    EXPECT_EQ(VIEW().gcolSavedViews.Count(), 30);
}

// "Current View.qxv" is the last used view's, written over whenever the
// program ends: a saved view never takes that name, in any letter case.
TEST_F(SaveViewDialog, TheNameOfTheLastUsedViewIsRefused)
{
    // The name as it is, in lower case, and in upper case with trailing blanks: the comparison has
    // to ignore both case and surrounding blanks.
    for (const QString& name : {text(4808), text(4808).toLower(), text(4808).toUpper() + "  "}) {
        SCOPED_TRACE(name.toStdString());
        prompt.asked.clear();
        frmSaveView dialog;
        dialog.NewView = newView;
        dialog.txtViewName->setText(name);
        dialog.show();
        dialog.cmdYes->click();
        EXPECT_TRUE(dialog.isVisible());
        // A refusal leaves the typed text as it was, blanks included, so the user can correct it.
        EXPECT_EQ(dialog.txtViewName->text(), name);
        ASSERT_EQ(messages(), QStringList({text(6007)}));
        EXPECT_EQ(prompt.asked[0].title, text(6004));
        EXPECT_TRUE(VIEW().gcolSavedViews.isEmpty());
        EXPECT_EQ(readFile("Views/Current View.qxv"), "<missing>");
    }
}

TEST_F(SaveViewDialog, StartupViewComesFirstAndResetsTheStartupQuery)
{
    View::AddToViewList(view("Other", {"Number"}));
    auto startupQuery = query("start", "Other");
    Query::AddToQueryList(startupQuery);
    QRY().gstrStartupQueryName = "start";
    QRY().gobjStartupQuery = startupQuery;

    // "Mine" goes ahead of "Other" because it is the start-up view. The start-up query still names
    // "Other", so it is switched to the last used view.
    EXPECT_TRUE(yes("Mine", true));
    EXPECT_EQ(viewNames(), QStringList({"Mine", "Other"}));
    EXPECT_EQ(VIEW().gstrStartupViewName, "Mine");
    EXPECT_EQ(VIEW().gobjStartupView, newView);
    EXPECT_EQ(startupQuery->View, text(4808));
    EXPECT_TRUE(readFile("Queries/start.qxq").contains("view=" + text(4808) + "\r\n"));

    // A start-up query that already names the new view is left alone.
    startupQuery->View = "Next";
    newView = view("x", {"Number"});
    EXPECT_TRUE(yes("Next", true));
    EXPECT_EQ(startupQuery->View, "Next");
    EXPECT_EQ(viewNames().first(), "Next");
}

// A name longer than a file name may be: the write fails, so the view is
// neither listed (the next start would drop it) nor made the start-up view,
// and the start-up query keeps its view.
TEST_F(SaveViewDialog, AViewWhoseFileCannotBeWrittenIsNotListedAndTheDialogStaysOpen)
{
    auto startupQuery = query("start", "Other");
    Query::AddToQueryList(startupQuery);
    QRY().gstrStartupQueryName = "start";
    QRY().gobjStartupQuery = startupQuery;
    // Remembered before the attempt, so the check below compares with the actual earlier value
    // instead of assuming it was empty.
    const QString startupView = VIEW().gstrStartupViewName;

    const QString tooLong(300, u'V');
    frmSaveView dialog;
    dialog.NewView = newView;
    dialog.txtViewName->setText(tooLong);
    dialog.chkStartupView->setChecked(true);
    dialog.show();
    dialog.cmdYes->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(VIEW().gcolSavedViews.isEmpty());
    EXPECT_EQ(VIEW().gstrStartupViewName, startupView);
    EXPECT_EQ(startupQuery->View, "Other");

    // Tries again in the same dialog with the same view object: the failed attempt must leave both
    // usable, and only the short name may end up in the list.
    dialog.txtViewName->setText("Short");
    dialog.cmdYes->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(viewNames(), QStringList({"Short"}));
}

TEST_F(SaveViewDialog, EnterMeansNo)
{
    frmSaveView dialog;
    dialog.NewView = newView;
    dialog.txtViewName->setText("Mine");
    dialog.show();
    // Return pressed in the name box triggers No, not Yes: the dialog closes and the view is not
    // saved, although a valid name was entered.
    QTest::keyClick(dialog.txtViewName, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(VIEW().gcolSavedViews.isEmpty());
}

} // namespace
