// The query builder window with a scripted prompt: filling, the row
// handlers, the red marks, the name filter and OK's roads.
#include "QueryWindowFixture.h"
#include "tests/support/FailingDevice.h"
#include "tests/support/Texts.h"

#include "core/DateTime.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/gui/ComboBox.h"
#include "core/gui/FormUtil.h"
#include "model/query/SqlText.h"
#include "ui/query/frmMakeQuery.h"
#include "ui/query/frmSaveQuery.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Keeps the list order, so comparing the result with a QStringList checks the order of the offers
// as well as their text.
QStringList entries(const ComboBox& box)
{
    QStringList out;
    for (qint32 i = 0; i < box.ListCount(); ++i)
        out << box.List(i);
    return out;
}

// Rows are counted from 0 here, while conditions name them by letter from B on: row 0 is B, row 1
// is C, row 3 is E. The letter A stands for the rule made from the status boxes, so it has no row.
class QueryBuilderWindow : public QueryWindowTest {
protected:
    // Chooses a field in row k the way the user does: into the box, choose, leave.
    void chooseField(frmMakeQuery& b, int k, const QString& label)
    {
        // The choice has to sit between the two handlers, because the offers of the relation and
        // value boxes are filled on leaving, and a leave without a change refills nothing. Calling
        // the handlers directly makes the helper independent of real keyboard focus.
        b.cmbFieldName_GotFocus(k);
        UTIL::SelectListItemExact(label, *b.cmbFieldName[size_t(k)]);
        b.cmbFieldName_LostFocus(k);
    }

    // The order matters: leaving the field box fills the relation box, so a relation can be
    // selected only after the field, and the value goes in last because a changed field brings new
    // offers for it too.
    void setRow(frmMakeQuery& b, int k, const QString& label, const QString& relation, const QString& value)
    {
        chooseField(b, k, label);
        UTIL::SelectListItemExact(relation, *b.cmbFieldRelation[size_t(k)]);
        b.cmbFieldValue[size_t(k)]->setEditText(value);
    }

    // The builder is handed out filled but not shown. Views that a test wants offered have to be
    // in the saved views before this call.
    std::unique_ptr<frmMakeQuery> newBuilder()
    {
        auto b = std::make_unique<frmMakeQuery>();
        b->Initialize();
        return b;
    }

    // The query has a status rule and two field rules, so a builder loading it shows ticks for A,
    // row 0 for B and row 1 for C. AddToQueryList also writes the query's file, which the edit
    // tests read back.
    std::shared_ptr<clsQuery> savedQuery(const QString& name)
    {
        auto q = query(name);
        // The value holds one letter for each ticked status. Loaded into the builder, [NAI] ticks
        // boxes 1 to 3, and clearing box 1 turns it into [AI].
        addRule(*q, "A", "Status Abbreviation", "like", "[NAI]");
        addRule(*q, "B", "Title", "contains", "crash");
        addRule(*q, "C", "Urgent", "equals", "Checked");
        q->Condition = "A and (B or C)";
        Query::AddToQueryList(q);
        return q;
    }

    // Saved query Q1 loaded into a builder in view and renamed Q2, with its
    // file as it was before; nothing asked yet.
    struct RenamedEdit {
        // This is the same object the saved list holds, so a comparison of pointers can tell
        // whether an edit replaced it.
        std::shared_ptr<clsQuery> saved;
        QString fileBefore;
        std::unique_ptr<frmMakeQuery> builder;
    };

    RenamedEdit editQ1AsQ2()
    {
        // Members in a braced list are initialised from left to right, so the file is read after
        // savedQuery has written it. Another member order in the struct would break this.
        RenamedEdit edit{savedQuery("Q1"), readFile("Queries/Q1.qxq"), newBuilder()};
        edit.builder->LoadQuery(edit.saved);
        edit.builder->show();
        // Whatever loading asked is dropped here, so a later count of messages covers the OK
        // alone. The new name comes after LoadQuery, which would overwrite it with Q1.
        prompt.asked.clear();
        edit.builder->txtQueryName->setText("Q2");
        return edit;
    }

    // An OK of the edit that was refused: one message, the builder open, and
    // Q1 the only saved query, under its own name, with its file unchanged.
    void expectEditRefused(const RenamedEdit& edit)
    {
        // A failed ASSERT leaves just this helper and not the test, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE before they read prompt.asked[0] themselves.
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_EQ(prompt.asked[0].title, text(7304));
        EXPECT_TRUE(edit.builder->isVisible());
        ASSERT_EQ(QRY().gcolSavedQueries.Count(), 1);
        // Compares pointers: the list must still hold the very object that was loaded, not a
        // changed copy. The name is then checked on that object, because a refused edit must not
        // have renamed it on the way.
        EXPECT_EQ(QRY().gcolSavedQueries.Item(1), edit.saved);
        EXPECT_EQ(edit.saved->Name, "Q1");
        EXPECT_EQ(readFile("Queries/Q1.qxq"), edit.fileBefore);
    }
};

TEST_F(QueryBuilderWindow, NewQueryStartsEmpty)
{
    VIEW().gcolSavedViews.Add(view("Wide", {"Number"}), "Wide");
    VIEW().gcolSavedViews.Add(view("Current View", {"Number"}), "Current View");
    const auto b = newBuilder();
    EXPECT_EQ(b->windowTitle(), text(4500));
    EXPECT_EQ(b->txtQueryName->text(), text(4000));
    // The status boxes are numbered from 1 to 8, unlike the seven rows, which start at 0.
    for (int i = 1; i <= 8; ++i)
        EXPECT_FALSE(b->chkStatus[size_t(i)]->isChecked());
    EXPECT_EQ(b->chkStatus[5]->text(), text(4507));
    EXPECT_EQ(b->chkStatus[6]->text(), text(4506));
    for (size_t k = 0; k < 7; ++k) {
        const ComboBox& field = *b->cmbFieldName[k];
        EXPECT_EQ(field.ListIndex(), 0);
        EXPECT_EQ(field.Text(), "");
        // 26 fields and the empty entry, which stands at index 0 and is the one selected in a row
        // without a rule.
        EXPECT_EQ(field.ListCount(), 26 + 1);
        EXPECT_EQ(b->cmbFieldRelation[k]->ListCount(), 0);
        EXPECT_EQ(b->cmbFieldValue[k]->Text(), "");
    }
    QStringList sorted = entries(*b->cmbFieldName[0]);
    // Sorting a copy of the box's own entries checks the order without listing the labels here.
    // The empty entry sorts before the others, which agrees with its index 0.
    QStringList expected = sorted;
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& c) {
        return QString::compare(a, c, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(sorted, expected);
    EXPECT_FALSE(sorted.contains("Legacy"));
    EXPECT_EQ(b->txtCondition->text(), "");
    // Two views were saved, but besides Wide the box has just the entry of text 4808 at its head:
    // the saved view called Current View adds no further one.
    EXPECT_EQ(entries(*b->cmbView), QStringList({text(4808), "Wide"}));
    EXPECT_EQ(b->cmbView->ListIndex(), 0);
}

// A saved view with a long name does not widen the builder: centred over
// the list window it takes the place it takes with short names, where the
// screen holds it.
TEST_F(QueryBuilderWindow, ALongViewNameKeepsTheBuildersPlace)
{
    QWidget list;
    list.setGeometry(100, 100, 600, 400);
    list.show();
    // Builds, centres and shows one builder with a single saved view of the given name and returns
    // its frame. The view is removed again, so the second run differs from the first in the length
    // of the name and nothing else.
    const auto placed = [&](const QString& name) {
        VIEW().gcolSavedViews.Add(view(name, {"Number"}), name);
        frmMakeQuery builder(&list);
        builder.Initialize();
        UTIL::CenterFormOnForm(&builder, &list);
        builder.show();
        // Makes sure the name really reached the view box; without this the two frames could agree
        // simply because the long name was not offered.
        EXPECT_EQ(entries(*builder.cmbView).last(), name);
        VIEW().gcolSavedViews.Remove(name);
        return builder.frameGeometry();
    };
    const QRect usual = placed(QStringLiteral("Short"));
    // 200 wide letters would need far more room than the builder has with the short name, so a box
    // that grew with its contents would change the frame.
    const QRect longName = placed(QString(200, u'W'));
    EXPECT_EQ(longName, usual) << longName.x() << "," << longName.y() << " " << longName.width() << "x"
                               << longName.height() << " instead of " << usual.x() << "," << usual.y() << " "
                               << usual.width() << "x" << usual.height();
}

TEST_F(QueryBuilderWindow, OffersFollowWhenTheFieldBoxIsLeft)
{
    const auto b = newBuilder();
    b->cmbFieldName_GotFocus(0);
    // Selecting alone is not enough to fill the row; the relation box is still empty until the
    // LostFocus handler runs.
    UTIL::SelectListItemExact(text(5562), *b->cmbFieldName[0]);
    EXPECT_EQ(b->cmbFieldRelation[0]->ListCount(), 0); // nothing yet
    b->cmbFieldName_LostFocus(0);
    // A text field gets four relations with the first one selected, and no offers in the value
    // box, where the user types freely.
    EXPECT_EQ(entries(*b->cmbFieldRelation[0]), QStringList({text(4532), text(4533), text(4534), text(4535)}));
    EXPECT_EQ(b->cmbFieldRelation[0]->Text(), text(4532));
    EXPECT_EQ(b->cmbFieldValue[0]->ListCount(), 0);

    // Leaving again without a change keeps the chosen relation and value.
    UTIL::SelectListItemExact(text(4534), *b->cmbFieldRelation[0]);
    // Neither the relation just picked nor this text is what a fresh fill leaves behind, so a
    // needless refill on leaving would show in both boxes.
    b->cmbFieldValue[0]->setEditText("typed");
    b->cmbFieldName_GotFocus(0);
    b->cmbFieldName_LostFocus(0);
    EXPECT_EQ(b->cmbFieldRelation[0]->Text(), text(4534));
    EXPECT_EQ(b->cmbFieldValue[0]->Text(), "typed");

    // The offers depend on the kind of field: a date field has seven relations and five values to
    // pick, a yes/no field a single relation and two values, and a field with a fixed set of
    // choices lists those choices.
    chooseField(*b, 1, "Due");
    EXPECT_EQ(b->cmbFieldRelation[1]->ListCount(), 7);
    EXPECT_EQ(b->cmbFieldValue[1]->ListCount(), 5);
    chooseField(*b, 2, "Urgent");
    EXPECT_EQ(entries(*b->cmbFieldRelation[2]), QStringList({text(4532)}));
    EXPECT_EQ(entries(*b->cmbFieldValue[2]), QStringList({text(8800), text(8603)}));
    chooseField(*b, 3, "Area");
    EXPECT_EQ(b->cmbFieldRelation[3]->ListCount(), 4);
    EXPECT_EQ(entries(*b->cmbFieldValue[3]), QStringList({"Crash", "Hang", "Speed"}));
}

// The value box takes what is typed: a prefix of an entry, or an entry's
// name in other capitals, stays as typed when the focus leaves.
TEST_F(QueryBuilderWindow, TypedValueIsKeptAsTyped)
{
    const auto b = newBuilder();
    chooseField(*b, 3, "Area");
    ComboBox* value = b->cmbFieldValue[3];
    b->show();
    // Key events and focus changes need a window that is really on the screen, so the test stops
    // here if it does not appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.get()));
    // Typed against Crash, Hang and Speed, C is the start of an entry, sp the start of one in
    // other capitals and HANG a whole entry in other capitals. Completion on leaving would turn
    // them into Crash, Speed and Hang.
    for (const QString& typed : {QStringLiteral("C"), QStringLiteral("sp"), QStringLiteral("HANG")}) {
        b->activateWindow();
        value->setFocus();
        // Empties the box first, or the keys of this round would be added to the text of the last
        // one.
        value->setEditText(QString());
        QTest::keyClicks(value, typed);
        // Moving the focus to the value box of another row is the leave that could trigger a
        // completion.
        b->cmbFieldValue[0]->setFocus();
        EXPECT_EQ(value->Text(), typed) << typed.toStdString();
        // The typed text must not have become an entry of the list either.
        EXPECT_EQ(entries(*value), QStringList({"Crash", "Hang", "Speed"}));
    }
}

TEST_F(QueryBuilderWindow, DeleteKeyEmptiesTheRowAndInvertFlipsTheStatuses)
{
    const auto b = newBuilder();
    setRow(*b, 0, text(5562), text(4534), "x");
    b->cmbFieldRelation[0]->setFocus();
    // The key goes to the relation box, yet the whole row is emptied, its field and value
    // included.
    b->cmbFieldRelation_KeyUp(0, 46);
    EXPECT_EQ(b->cmbFieldName[0]->Text(), "");
    EXPECT_EQ(b->cmbFieldRelation[0]->ListCount(), 0);
    EXPECT_EQ(b->cmbFieldValue[0]->Text(), "");

    b->chkStatus[1]->setChecked(true);
    b->chkStatus[8]->setChecked(true);
    b->cmdInvert_Click();
    // Boxes 1 and 8 were the ticked ones, so after the inversion these two are clear and 2 to 7
    // are ticked.
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(b->chkStatus[size_t(i)]->isChecked(), i != 1 && i != 8) << i;
}

TEST_F(QueryBuilderWindow, NameBoxDropsRefusedCharactersHoweverTheyCome)
{
    const auto b = newBuilder();
    b->txtQueryName->clear();
    // The three steps cover typed keys, text inserted at the cursor and text set by code. The last
    // does not pass through a line edit's validator, so the filter has to act on the text itself.
    QTest::keyClicks(b->txtQueryName, "a/b");
    EXPECT_EQ(b->txtQueryName->text(), "ab");
    // The insertion lands behind the ab already there. Of its characters x, y and z remain, which
    // gives abxyz; the line break is dropped as well.
    b->txtQueryName->insert(QStringLiteral("..\\x:y*?\"<>|;z\n"));
    EXPECT_EQ(b->txtQueryName->text(), "abxyz");
    b->txtQueryName->setText(QStringLiteral("../../etc/passwd"));
    EXPECT_EQ(b->txtQueryName->text(), "etcpasswd");
}

TEST_F(QueryBuilderWindow, LoadQueryFillsTheWindow)
{
    const auto q = savedQuery("Mine");
    const auto b = newBuilder();
    b->LoadQuery(q);
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_EQ(b->windowTitle(), text(4541));
    EXPECT_EQ(b->txtQueryName->text(), "Mine");
    EXPECT_EQ(b->txtCondition->text(), "A and (B or C)");
    // The three letters of [NAI] tick boxes 1 to 3 and leave 4 to 8 clear. Rule A uses no row, so
    // the first field rule, B, lands in row 0.
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(b->chkStatus[size_t(i)]->isChecked(), i <= 3) << i;
    // The query stores Title, contains and Checked, while the boxes show texts 5562, 4534 and
    // 8800: loading turns the stored words into the texts of the window.
    EXPECT_EQ(b->cmbFieldName[0]->Text(), text(5562));
    EXPECT_EQ(b->cmbFieldRelation[0]->Text(), text(4534));
    EXPECT_EQ(b->cmbFieldValue[0]->Text(), "crash");
    EXPECT_EQ(b->cmbFieldName[1]->Text(), "Urgent");
    EXPECT_EQ(b->cmbFieldValue[1]->Text(), text(8800));
    EXPECT_EQ(b->cmbView->Text(), text(4808));
    EXPECT_FALSE(b->ViewIsRed());
}

TEST_F(QueryBuilderWindow, UndefinedFieldAndViewShowRedUntilReplaced)
{
    // Both the view and the field of this query are unknown to the project, which shows which of
    // them is reported when both are.
    auto q = query("Old", "Gone view");
    addRule(*q, "B", "Legacy", "equals", "kept");
    q->Condition = "B";
    const auto b = newBuilder();
    b->LoadQuery(q);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].title, text(4519));
    EXPECT_TRUE(prompt.asked[0].text.contains("Legacy"));
    // The field is reported first, so the view is added but not marked.
    EXPECT_EQ(b->cmbView->Text(), "Gone view");
    EXPECT_FALSE(b->ViewIsRed());

    ComboBox& field = *b->cmbFieldName[0];
    EXPECT_TRUE(b->FieldIsRed(0));
    EXPECT_EQ(field.Text(), "Legacy");
    EXPECT_EQ(b->cmbFieldRelation[0]->Text(), text(4532));
    EXPECT_EQ(b->cmbFieldValue[0]->Text(), "kept");
    // The count includes the red entry added for Legacy, so it must fall by one when a defined
    // field takes its place.
    const int count = field.ListCount();
    field.setListIndex(field.ListIndex()); // the red entry itself changes nothing
    EXPECT_TRUE(b->FieldIsRed(0));
    UTIL::SelectListItemExact(text(5562), field);
    EXPECT_FALSE(b->FieldIsRed(0));
    EXPECT_EQ(field.ListCount(), count - 1);
    EXPECT_EQ(UTIL::ListIndexOf("Legacy", field), -1);

    // This query has no rule with an undefined field, so loading gets as far as the view and marks
    // it.
    auto v = query("V", "Gone view");
    const auto b2 = newBuilder();
    prompt.asked.clear();
    b2->LoadQuery(v);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(b2->ViewIsRed());
    EXPECT_EQ(entries(*b2->cmbView).last(), "Gone view");
    // Choosing another view takes the red entry out of the list, as with the field, so the
    // undefined view cannot be picked again.
    b2->cmbView->setListIndex(0);
    EXPECT_FALSE(b2->ViewIsRed());
    EXPECT_EQ(UTIL::ListIndexOf("Gone view", *b2->cmbView), -1);
}

TEST_F(QueryBuilderWindow, RefusedOkKeepsTheInputAndCancelReturnsCancel)
{
    const auto b = newBuilder();
    // Row 0 stays empty on purpose: OK closes the gap by moving this rule from row 1 to row 0,
    // which changes its letter.
    setRow(*b, 1, text(5562), text(4532), "x");
    b->txtCondition->setText("C and (");
    b->cmdOk_Click();
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].text, text(4527));
    EXPECT_EQ(prompt.asked[0].title, text(3115));
    // The adjustment stays; the condition box holds the re-lettered condition.
    EXPECT_EQ(b->cmbFieldName[0]->Text(), text(5562));
    // The moved rule keeps C, its letter in row 1, as its tag, while the condition already names
    // it B. So C and ( becomes B and ( before the unfinished bracket is refused.
    EXPECT_EQ(b->FieldTag(0), "C");
    EXPECT_EQ(b->cmbFieldName[1]->Text(), "");
    EXPECT_EQ(b->txtCondition->text(), "B and (");
    // The tag says OK although the query was refused, so it tells which button was pressed last
    // and not that a query was accepted. Cancel then overwrites it.
    EXPECT_EQ(b->Tag, "OK");
    b->cmdCancel_Click();
    EXPECT_EQ(b->Tag, "Cancel");
    EXPECT_TRUE(QRY().gcolSavedQueries.isEmpty());
    EXPECT_TRUE(window.queried.isEmpty());
}

// A number rule of a sign or a separator alone is refused at the value
// check: the builder stays open with every rule typed.
TEST_F(QueryBuilderWindow, ASignAloneIsNoNumberAndTheBuilderStaysOpen)
{
    for (const char* value : {"+", "-", "."}) {
        SCOPED_TRACE(value);
        prompt.asked.clear();
        const auto b = newBuilder();
        b->show();
        // A valid rule stands in front of the bad one, so the test can show that the refusal loses
        // neither.
        setRow(*b, 0, text(5562), text(4532), "kept");
        setRow(*b, 1, "Cost", text(4532), QString::fromLatin1(value));
        b->txtCondition->setText("B and C");
        b->cmdOk_Click();
        ASSERT_EQ(prompt.asked.size(), 1);
        // The message names the field by its label, Cost, so the user can tell which row to
        // correct.
        EXPECT_EQ(prompt.asked[0].text, text(4522, {"$FieldLabel", "Cost"}));
        EXPECT_TRUE(b->isVisible());
        EXPECT_EQ(b->cmbFieldValue[0]->currentText(), "kept");
        EXPECT_EQ(b->cmbFieldValue[1]->currentText(), QString::fromLatin1(value));
        EXPECT_TRUE(window.queried.isEmpty());
    }
}

TEST_F(QueryBuilderWindow, EmptyConditionIsProposedInBlue)
{
    const auto b = newBuilder();
    b->chkStatus[2]->setChecked(true);
    // Row 2 has the letter D and the ticked status supplies A, so the proposal is A and D. The
    // empty rows before it do not change the letter at this point.
    setRow(*b, 2, text(5562), text(4532), "x");
    b->cmdOk_Click();
    EXPECT_EQ(messages(), QStringList({text(4523)}));
    EXPECT_EQ(b->txtCondition->text(), "A and D");
    EXPECT_TRUE(b->ConditionIsProposed());
    // One added space is enough: any edit makes the condition the user's own, so it no longer
    // counts as proposed.
    b->txtCondition->setText("A and D ");
    EXPECT_FALSE(b->ConditionIsProposed());
}

TEST_F(QueryBuilderWindow, NewQuerySavedInTheDialogRunsUnderItsName)
{
    const auto b = newBuilder();
    b->chkStatus[1]->setChecked(true);
    setRow(*b, 3, "Cost", text(4536), "1,5");
    b->txtCondition->setText("a and not e");
    // This has to be set up before the click, because cmdOk_Click does not return until the modal
    // dialog has been closed from inside.
    whenModalShown<frmSaveQuery>([](frmSaveQuery* save) {
        EXPECT_EQ(save->txtQueryName->text(), Local::ResolveLocString(4000));
        save->txtQueryName->setText("  Costly  ");
        save->chkStartupQuery->setChecked(true);
        save->cmdYes->click();
    });
    b->cmdOk_Click();
    EXPECT_TRUE(prompt.asked.isEmpty()) << messages().join('|').toStdString();
    EXPECT_EQ(b->Tag, "OK");
    EXPECT_FALSE(b->isVisible());
    ASSERT_EQ(QRY().gcolSavedQueries.Count(), 1);
    const auto saved = QRY().gcolSavedQueries.Item(1);
    EXPECT_EQ(saved->Name, "Costly");
    // The rule moved from row 3 to row 0, so its e became B. The letter a kept its place and with
    // it its small form.
    EXPECT_EQ(saved->Condition, "a and not B");
    EXPECT_EQ(saved->Rules.Item("B")->FieldName, "Cost");
    // The relation was picked by the window's text 4536 but is stored under its English name,
    // which is also what the file contains.
    EXPECT_EQ(saved->Rules.Item("B")->Relation, "greater than");
    EXPECT_EQ(QRY().gstrStartupQueryName, "Costly");
    EXPECT_EQ(QRY().gobjStartupQuery, saved);
    EXPECT_TRUE(readFile("Queries/Costly.qxq").contains("B=[Cost] [greater than] [1,5]"));
    ASSERT_EQ(window.queried.size(), 1);
    EXPECT_EQ(window.queried[0], saved);
    EXPECT_EQ(window.CurrentQuery(), saved);
}

// A date value typed with a year of one or three digits selects the day that
// the builder's check took it for.
TEST_F(QueryBuilderWindow, TypedDateValueSelectsTheDayChecked)
{
    // A one-digit year counts from 2000, so 5 means 2005, while three digits are taken as they
    // are, so 205 is the year 205.
    const struct {
        const char* typed;
        QDate day;
    } cases[] = {{"16-Jan-5", QDate(2005, 1, 16)}, {"05-Mar-5", QDate(2005, 3, 5)}, {"16-Jan-205", QDate(205, 1, 16)}};
    for (const auto& c : cases) {
        window.queried.clear();
        prompt.asked.clear();
        const auto b = newBuilder();
        b->show();
        chooseField(*b, 0, "Due");
        UTIL::SelectListItemExact(text(4532), *b->cmbFieldRelation[0]);
        b->cmbFieldValue[0]->lineEdit()->clear();
        QTest::keyClicks(b->cmbFieldValue[0]->lineEdit(), QString::fromLatin1(c.typed));
        b->txtCondition->setText("B");
        // Answering No still runs the query, which hands the finished rule to the window without
        // saving anything between the rounds.
        whenModalShown<frmSaveQuery>([](frmSaveQuery* save) { save->cmdNo->click(); });
        QTest::mouseClick(b->cmdOk, Qt::LeftButton);
        EXPECT_TRUE(prompt.asked.isEmpty()) << c.typed << " " << messages().join('|').toStdString();
        ASSERT_EQ(window.queried.size(), 1) << c.typed;
        const auto rule = window.queried[0]->Rules.Item("B");
        // Saved in the form every locale reads as the same day.
        EXPECT_EQ(rule->FieldValue, DateTime::PortableDateText(QString::fromLatin1(c.typed)).value_or(QString()));
        // Equals on a date covers the whole day: from its serial number up to, but not including,
        // the next one. For 16-Jan-5 that is from 16 January 2005 to before 17 January, so a value
        // with a time of day still matches.
        const double day = DateTime::FromDateTime(c.day);
        EXPECT_EQ(rule->SQL(*window.project), "([Due] >= " + SqlText::DaySerial(day) + " and [Due]<" +
                                                  SqlText::DaySerial(day + 1) + ")")
            << c.typed;
    }
}

TEST_F(QueryBuilderWindow, NewQueryAnsweredNoRunsUnsaved)
{
    const auto b = newBuilder();
    setRow(*b, 0, text(5562), text(4534), "crash");
    b->txtCondition->setText("B");
    whenModalShown<frmSaveQuery>([](frmSaveQuery* save) { save->cmdNo->click(); });
    b->cmdOk_Click();
    EXPECT_TRUE(QRY().gcolSavedQueries.isEmpty());
    // The folder may be missing or exist empty; either way no query file was written.
    EXPECT_FALSE(QDir(file("Queries")).exists() && !QDir(file("Queries")).isEmpty());
    ASSERT_EQ(window.queried.size(), 1);
    EXPECT_EQ(window.queried[0]->Name, text(4000));
}

TEST_F(QueryBuilderWindow, EnterInAFieldBoxSettlesItsOffersFirst)
{
    const auto b = newBuilder();
    b->show();
    QApplication::setActiveWindow(b.get());
    b->cmbFieldName[0]->setFocus();
    // The focus may arrive with a queued event, so the events are handled before hasFocus is
    // asked.
    QApplication::processEvents();
    if (!b->cmbFieldName[0]->hasFocus()) {
        GTEST_SKIP() << "no keyboard focus on this platform";
    }
    // The field box is not left after this choice, so the row has no relation yet. OK has to fill
    // it first, and the rule then carries equals, the relation selected by default.
    UTIL::SelectListItemExact(text(5562), *b->cmbFieldName[0]);
    b->txtCondition->setText("B");
    whenModalShown<frmSaveQuery>([](frmSaveQuery* save) { save->cmdNo->click(); });
    b->cmdOk_Click();
    ASSERT_EQ(window.queried.size(), 1);
    EXPECT_EQ(window.queried[0]->Rules.Item("B")->FieldName, "Title");
    EXPECT_EQ(window.queried[0]->Rules.Item("B")->Relation, "equals");
}

TEST_F(QueryBuilderWindow, EditReplacesTheSavedQueryInPlace)
{
    savedQuery("First");
    // Mine stands between two others, so an edit that removed and appended it would show as a
    // wrong place in the list.
    const auto q = savedQuery("Mine");
    savedQuery("Last");
    QRY().gstrStartupQueryName = "Mine";
    QRY().gobjStartupQuery = q;
    const auto b = newBuilder();
    b->LoadQuery(q);
    b->txtQueryName->setText("Renamed");
    b->chkStatus[1]->setChecked(false);
    b->cmdOk_Click();
    EXPECT_TRUE(prompt.asked.isEmpty()) << messages().join('|').toStdString();
    EXPECT_EQ(b->Tag, "OK");
    const auto& saved = QRY().gcolSavedQueries;
    ASSERT_EQ(saved.Count(), 3);
    EXPECT_EQ(saved.Item(2)->Name, "Renamed");
    EXPECT_EQ(saved.Item(2)->Rules.Item("A")->FieldValue, "[AI]");
    EXPECT_EQ(QRY().gstrStartupQueryName, "Renamed");
    // A rename writes the file under the new name and takes the old one away. The start-up name
    // follows too, or it would point to a query that no longer exists.
    EXPECT_EQ(readFile("Queries/Mine.qxq"), "<missing>");
    EXPECT_TRUE(readFile("Queries/Renamed.qxq").startsWith("name=Renamed\r\n"));
    EXPECT_TRUE(window.queried.isEmpty());

    // Another saved query's name is refused, in any letter case.
    const auto again = newBuilder();
    again->LoadQuery(saved.Item(2));
    again->txtQueryName->setText("FIRST");
    again->cmdOk_Click();
    EXPECT_EQ(messages(), QStringList({text(4524)}));
    EXPECT_EQ(prompt.asked[0].title, text(4525));
}

// A value its query file cannot hold (square brackets that do not pair up)
// is refused where the query is written: OK of an edit, which leaves the
// saved query and its file as they were, and Yes of the save dialog, which
// stays open with the name typed; a query run unsaved keeps the value.
TEST_F(QueryBuilderWindow, AValueTheQueryFileCannotHoldIsRefusedWhereTheQueryIsWritten)
{
    for (const char* value : {"a]b", "a[b"}) {
        SCOPED_TRACE(value);
        // Each round saves its own Q1, and the checks expect it to be alone in the list, so the
        // last round's one has to go.
        QRY().gcolSavedQueries.Clear();
        window.queried.clear();
        const RenamedEdit edit = editQ1AsQ2();
        edit.builder->cmbFieldValue[0]->setEditText(QString::fromLatin1(value));
        edit.builder->cmdOk_Click();
        ASSERT_NO_FATAL_FAILURE(expectEditRefused(edit));
        EXPECT_EQ(prompt.asked[0].text, text(8415, {"$Value", value, "$Letter", "B", "$QueryName", "Q2"}));
        EXPECT_EQ(edit.builder->txtQueryName->text(), "Q2");
        EXPECT_EQ(readFile("Queries/Q2.qxq"), "<missing>");

        // A new query: Yes is refused and the dialog keeps the name; No runs it as built.
        prompt.asked.clear();
        const auto fresh = newBuilder();
        setRow(*fresh, 0, text(5562), text(4534), QString::fromLatin1(value));
        fresh->txtCondition->setText("B");
        // The flag is set inside the dialog's callback while cmdOk_Click is running, and checking
        // it afterwards proves that the callback ran at all.
        bool stayedOpen = false;
        whenModalShown<frmSaveQuery>([&](frmSaveQuery* save) {
            save->txtQueryName->setText("Mine");
            save->cmdYes->click();
            stayedOpen = save->isVisible() && save->txtQueryName->text() == u"Mine";
            // After the refused Yes the dialog is still open and modal; without this No,
            // cmdOk_Click would not return.
            save->cmdNo->click();
        });
        fresh->cmdOk_Click();
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_EQ(prompt.asked[0].text, text(8415, {"$Value", value, "$Letter", "B", "$QueryName", "Mine"}));
        EXPECT_EQ(prompt.asked[0].title, text(5905));
        EXPECT_EQ(QRY().gcolSavedQueries.Count(), 1);
        EXPECT_EQ(readFile("Queries/Mine.qxq"), "<missing>");
        ASSERT_EQ(window.queried.size(), 1);
        EXPECT_EQ(window.queried[0]->Rules.Item("B")->FieldValue, QString::fromLatin1(value));
    }
}

// A disk that refuses the edited query's file: the write's own message, the
// builder stays open, and the saved query keeps its name, place and file.
TEST_F(QueryBuilderWindow, AFailedWriteOfAnEditKeepsTheSavedQuery)
{
    const RenamedEdit edit = editQ1AsQ2();
    // Installed after editQ1AsQ2, whose own write of Q1 has to succeed. The failure comes at the
    // commit, when the new contents would take effect.
    FailingDevice::Install(0, FailingDevice::FailAt::Commit);
    edit.builder->cmdOk_Click();
    // Reset before the first ASSERT, which could leave the test early and let the failing device
    // reach the tests that follow.
    SaveFile::SetFactory({});
    ASSERT_NO_FATAL_FAILURE(expectEditRefused(edit));
    EXPECT_EQ(edit.saved->Pathname, file("Queries/Q1.qxq"));
}

TEST_F(QueryBuilderWindow, QueryNotValidForTheProjectClosesTheBuilder)
{
    auto q = query("Q", "Gone view");
    addRule(*q, "B", "Title", "equals", "x");
    q->Condition = "B";
    QRY().gcolSavedQueries.Add(q, "Q");
    const auto b = newBuilder();
    b->LoadQuery(q);
    // Loading already reported the missing view; clearing that leaves the message of OK to be
    // counted alone.
    prompt.asked.clear();
    b->show();
    b->cmdOk_Click();
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(prompt.asked[0].text.endsWith("\r\r" + text(4526)));
    // The tag stays empty here, unlike after a refused OK or a Cancel, so this way of closing can
    // be told from both.
    EXPECT_EQ(b->Tag, "");
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(QRY().gcolSavedQueries.Item(1), q);
}

} // namespace
