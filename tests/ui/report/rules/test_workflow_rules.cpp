// The workflow's rules as tables: transitions by status, the status texts,
// the fields each action opens, Modify's status list by privileges, and the
// list window's command states.
#include "core/Local.h"
#include "model/StatusCodes.h"
#include "tests/support/Texts.h"
#include "ui/list/rules/CommandAvailability.h"
#include "ui/report/rules/WorkflowRules.h"

#include <gtest/gtest.h>

#include <QSet>

namespace W = WorkflowRules;
namespace S = StatusCodes;
namespace T = TransactionCodes;

namespace {

// Per status, the transactions the table allows; AllowWork adds to New.
struct StatusRow {
    qint16 Status;
    QSet<qint16> Allowed;
};
// The rows for 0, 9 and -1 carry no named status and allow nothing, so a lookup with an unknown
// number has to answer false rather than fail. New lists just Assign and Postpone because the loop
// that reads this table adds Investigate and Resolve itself when AllowWork is 1.
const StatusRow Table[] = {
    {S::New, {T::Assign, T::Postpone}},
    {S::Assigned, {T::Investigate, T::Resolve, T::Postpone}},
    {S::Investigated, {T::Resolve, T::Postpone}},
    {S::Resolved, {T::Verify, T::Fail}},
    {S::Failed, {T::Resolve}},
    {S::Verified, {T::Close}},
    {S::Postponed, {T::Assign}},
    {S::Closed, {}},
    {0, {}},
    {9, {}},
    {-1, {}},
};

// Builds an expected set from names and hour indexes, so {"title"} with {1, 2} turns on Title,
// Hours[1] and Hours[2]. What is not named keeps the default of W::Fields, and the expected sets
// rely on that default being off.
W::Fields fields(std::initializer_list<const char*> names, std::initializer_list<int> hours = {})
{
    W::Fields f;
    for (const char* n : names) {
        const QString name = QString::fromLatin1(n);
        // A name that matches no branch reaches ADD_FAILURE, which fails the running test but lets
        // it go on. A misspelt name therefore can't silently shrink an expected set.
        if (name == u"title") f.Title = true;
        else if (name == u"originator") f.Originator = true;
        else if (name == u"priority") f.Priority = true;
        else if (name == u"status") f.Status = true;
        else if (name == u"investigator") f.Investigator = true;
        else if (name == u"resolver") f.Resolver = true;
        else if (name == u"verifier") f.Verifier = true;
        else ADD_FAILURE() << n;
    }
    // The index is not checked here, so callers must stay within Hours; the tables below use 0 to
    // 5.
    for (int h : hours)
        f.Hours[size_t(h)] = true;
    return f;
}

// Turns a field set into text so that a failed comparison prints names instead of raw bytes. The
// order is fixed by this function, not by the caller: title with hours 1, 2 and 4 gives "title h1
// h2 h4 ". A flag added to W::Fields must be added here and in fields(), or a difference in it
// goes unnoticed.
std::string describe(const W::Fields& f)
{
    std::string s;
    const std::pair<const char*, bool> named[] = {{"title", f.Title},         {"originator", f.Originator},
                                                  {"priority", f.Priority},   {"status", f.Status},
                                                  {"investigator", f.Investigator}, {"resolver", f.Resolver},
                                                  {"verifier", f.Verifier}};
    for (const auto& [name, on] : named)
        if (on)
            s += std::string(name) + ' ';
    for (size_t i = 0; i < f.Hours.size(); ++i)
        if (f.Hours[i])
            s += "h" + std::to_string(i) + ' ';
    return s;
}

} // namespace

// Runs the full product of 11 table rows, 3 AllowWork values and 12 transaction codes, 396 checks,
// so forbidden transitions are tested as thoroughly as allowed ones.
TEST(WorkflowRules, EveryTransitionByStatusAndAllowWork)
{
    for (const StatusRow& row : Table) {
        // The value 2 is there to show that AllowWork counts when it is exactly 1, not whenever it
        // is non-zero.
        for (qint16 allowWork : {0, 1, 2}) {
            // The actions have codes 1 to 10, so 0 and 11 test both sides of the range. Originate,
            // Modify and Append stand in no row, which means TransitionAllowed must refuse them
            // from every status.
            for (qint16 t = 0; t <= 11; ++t) {
                bool expected = row.Allowed.contains(t);
                // AllowWork widens New alone; the other statuses keep the same set for 0, 1 and 2.
                if (row.Status == S::New && allowWork == 1 && (t == T::Investigate || t == T::Resolve))
                    expected = true;
                EXPECT_EQ(W::TransitionAllowed(row.Status, t, allowWork), expected)
                    << "status " << row.Status << " transaction " << t << " AllowWork " << allowWork;
            }
        }
    }
}

TEST(WorkflowRules, StatusTextsAreComparedExactly)
{
    // The pairs are written out because no offset leads from text number to status: New is 3528
    // while the others run from 4503 to 4509.
    const std::pair<qint32, qint16> names[] = {{3528, S::New},      {4503, S::Assigned}, {4504, S::Investigated},
                                               {4505, S::Resolved}, {4506, S::Verified}, {4507, S::Failed},
                                               {4508, S::Postponed}, {4509, S::Closed}};
    for (const auto& [number, status] : names) {
        EXPECT_EQ(W::StatusOfText(text(number)), status);
        // An altered text yields 0, the answer for no status. The extra letter at the end and the
        // blank in front on the next line show that the match covers the whole text and trims
        // nothing.
        EXPECT_EQ(W::StatusOfText(text(number).toUpper() + u'x'), 0);
        EXPECT_EQ(W::StatusOfText(u' ' + text(number)), 0);
    }
    EXPECT_EQ(W::StatusOfText(QString()), 0);
    // The names of Modified and Added are no statuses of a report.
    EXPECT_EQ(W::StatusOfText(text(4510)), 0);
}

// The status arrives here as the text on show, not as a number, so the outcome for a workflow
// action depends on that text matching a status text exactly.
TEST(WorkflowRules, TransactionIsOkReadsTheShownText)
{
    // Modify from anything, even an empty or unknown text; Originate and
    // Append would be refused (their procedures never ask).
    for (const QString& shown : {text(3528), text(4509), QString(), QStringLiteral("Whatever")}) {
        // Modify is tried with AllowWork 0 and the two refused actions with 1, so neither result
        // can be put down to the AllowWork value.
        EXPECT_TRUE(W::TransactionIsOk(T::Modify, shown, 0));
        EXPECT_FALSE(W::TransactionIsOk(T::Originate, shown, 1));
        EXPECT_FALSE(W::TransactionIsOk(T::Append, shown, 1));
    }
    // Text 3528 stands for New, where Resolve hangs on AllowWork: 1 lets it through, 0 and 2 do
    // not.
    EXPECT_TRUE(W::TransactionIsOk(T::Resolve, text(3528), 1));
    EXPECT_FALSE(W::TransactionIsOk(T::Resolve, text(3528), 0));
    EXPECT_FALSE(W::TransactionIsOk(T::Resolve, text(3528), 2));
    // Text 4509 is Closed, which has no way out even with AllowWork 1, while 4506 is Verified and
    // may be closed without it.
    EXPECT_FALSE(W::TransactionIsOk(T::Close, text(4509), 1));
    EXPECT_TRUE(W::TransactionIsOk(T::Close, text(4506), 0));
    // An empty text has no status and so allows no Assign, although Modify passes with the same
    // text.
    EXPECT_FALSE(W::TransactionIsOk(T::Assign, QString(), 1));
}

TEST(WorkflowRules, ActionSettings)
{
    struct Row {
        qint16 Code;
        const char* Procedure;
        // Number of the status text that belongs to the action; 0 for Modify and Append, which
        // have none of their own.
        qint32 Status;
        // The blanks at both ends are part of the expected value, as is the one that ends each
        // Tag.
        const char* Mode;
        const char* Tag;
        W::Person Asks;
        // Text numbers for the question about a person; both are 0 exactly where Asks is None.
        // Fail and Verify share prompt 5534 but have different titles.
        qint32 Prompt, Title;
    };
    // Procedure names are spelled out in full because they follow no single pattern: code 10 is
    // "AppendQX", without the underscore that the other nine have.
    const Row rows[] = {
        {1, "Originate_QX", 3528, " Edit Mode: Originate ", "frmProbRpt:Originate_QX ", W::Person::None, 0, 0},
        {2, "Assign_QX", 4503, " Edit Mode: Assign ", "frmProbRpt:Assign_QX ", W::Person::None, 0, 0},
        {3, "Investigate_QX", 4504, " Edit Mode: Investigate ", "frmProbRpt:Investigate_QX ", W::Person::Investigator,
         5535, 5351},
        {4, "Resolve_QX", 4505, " Edit Mode: Resolve ", "frmProbRpt:Resolve_QX ", W::Person::Resolver, 5539, 5349},
        {5, "Fail_QX", 4507, " Edit Mode: Fail ", "frmProbRpt:Fail_QX ", W::Person::Verifier, 5534, 5343},
        {6, "Verify_QX", 4506, " Edit Mode: Verify ", "frmProbRpt:Verify_QX ", W::Person::Verifier, 5534, 5345},
        {7, "Postpone_QX", 4508, " Edit Mode: Postpone ", "frmProbRpt:Postpone_QX ", W::Person::None, 0, 0},
        {8, "Close_QX", 4509, " Edit Mode: Close ", "frmProbRpt:Close_QX ", W::Person::None, 0, 0},
        {9, "Modify_QX", 0, " Edit Mode: Modify ", "frmProbRpt:Modify_QX ", W::Person::None, 0, 0},
        {10, "AppendQX", 0, " Edit Mode: Append ", "frmProbRpt:AppendQX ", W::Person::None, 0, 0},
    };
    for (const Row& r : rows) {
        const W::Action& a = W::ActionOf(r.Code);
        EXPECT_EQ(a.Code, r.Code);
        // EXPECT_STREQ compares the characters; EXPECT_EQ on two const char pointers would compare
        // addresses instead.
        EXPECT_STREQ(a.Procedure, r.Procedure);
        EXPECT_EQ(a.StatusText, r.Status) << r.Procedure;
        EXPECT_STREQ(a.ModeText, r.Mode);
        EXPECT_STREQ(a.Tag, r.Tag);
        EXPECT_EQ(a.Asks, r.Asks) << r.Procedure;
        EXPECT_EQ(a.PromptText, r.Prompt) << r.Procedure;
        EXPECT_EQ(a.TitleText, r.Title) << r.Procedure;
    }
    // Codes just outside 1 to 10 must throw instead of returning some default action. The type of
    // the exception is left open.
    EXPECT_ANY_THROW(W::ActionOf(0));
    EXPECT_ANY_THROW(W::ActionOf(11));
}

// Modify is absent from this table because its open fields come from ModifyStatusList, which has a
// test of its own below.
TEST(WorkflowRules, FieldsEachActionOpens)
{
    struct Row {
        qint16 Code;
        qint16 WhenToAssign;
        bool AssignPrivilege;
        W::Fields Expected;
    };
    const auto originateOnly = fields({"title", "originator", "priority"});
    const auto originateAll =
        fields({"title", "originator", "priority", "investigator", "resolver", "verifier"}, {0, 1, 2});
    // For Originate, WhenToAssign decides about the people and the hours 0 to 2: 1 keeps them
    // shut, 2 opens them for everyone, and 3 opens them only with the Assign privilege. Assign and
    // Postpone open the same fields with or without the privilege, whereas Investigate, Resolve,
    // Fail, Verify and Append open more with it.
    const Row rows[] = {
        {T::Originate, 1, false, originateOnly},
        {T::Originate, 1, true, originateOnly},
        {T::Originate, 2, false, originateAll},
        {T::Originate, 2, true, originateAll},
        {T::Originate, 3, false, originateOnly},
        {T::Originate, 3, true, originateAll},
        {T::Assign, 1, false, fields({"title", "priority", "investigator", "resolver", "verifier"}, {0, 1, 2})},
        {T::Assign, 1, true, fields({"title", "priority", "investigator", "resolver", "verifier"}, {0, 1, 2})},
        {T::Investigate, 1, false, fields({"title"}, {0, 1, 2, 3})},
        {T::Investigate, 1, true, fields({"title", "priority", "investigator", "resolver", "verifier"}, {0, 1, 2, 3})},
        {T::Resolve, 1, false, fields({"title"}, {1, 2, 4})},
        {T::Resolve, 1, true, fields({"title", "priority", "resolver", "verifier"}, {1, 2, 4})},
        {T::Fail, 1, false, fields({}, {2, 5})},
        {T::Fail, 1, true, fields({"priority"}, {2, 5})},
        {T::Verify, 1, false, fields({}, {2, 5})},
        {T::Verify, 1, true, fields({"priority"}, {2, 5})},
        {T::Postpone, 1, false, fields({"title", "priority"})},
        {T::Postpone, 1, true, fields({"title", "priority"})},
        {T::Close, 1, true, fields({})},
        {T::Append, 1, false, fields({})},
        {T::Append, 1, true, fields({"investigator", "resolver", "verifier", "priority"})},
    };
    for (const Row& r : rows) {
        // A new Project for each row keeps one row's setting out of the next; everything but
        // WhenToAssign stays at its default.
        W::Project project;
        project.WhenToAssign = r.WhenToAssign;
        const W::Fields got = W::OpenedFields(r.Code, project, r.AssignPrivilege);
        // Comparing the descriptions makes the order of names in a row irrelevant. Append lists
        // priority last, yet both sides read "priority investigator resolver verifier ".
        EXPECT_EQ(describe(got), describe(r.Expected))
            << "code " << r.Code << " WhenToAssign " << r.WhenToAssign << " Assign " << r.AssignPrivilege;
    }
}

TEST(WorkflowRules, FocusAndDefaults)
{
    // None is an expected result too: Postpone and Close name no field to receive the focus.
    const std::pair<qint16, W::Focus> focus[] = {
        {T::Originate, W::Focus::Title},
        {T::Assign, W::Focus::Investigator},
        {T::Investigate, W::Focus::ActualInvestigation},
        {T::Resolve, W::Focus::ActualResolution},
        {T::Fail, W::Focus::ActualVerification},
        {T::Verify, W::Focus::ActualVerification},
        {T::Postpone, W::Focus::None},
        {T::Close, W::Focus::None},
        {T::Modify, W::Focus::Title},
        {T::Append, W::Focus::DetailsEnd},
    };
    for (const auto& [code, f] : focus)
        EXPECT_EQ(W::FocusOf(code), f) << code;
    EXPECT_EQ(W::OriginateStatus(1), S::New);
    EXPECT_EQ(W::OriginateStatus(2), S::Assigned);
    EXPECT_EQ(W::OriginateStatus(3), S::New);
    EXPECT_FALSE(W::AssignFillsVerifier(4));
    EXPECT_TRUE(W::AssignFillsVerifier(6));
    EXPECT_TRUE(W::AssignFillsVerifier(8));
}

TEST(WorkflowRules, ModifyStatusListByPrivilegesAndStatus)
{
    // Fills the members by position, so this stands for every privilege only while the struct has
    // seven of them. An eighth would keep its default and needs another true here.
    W::Privileges all{true, true, true, true, true, true, true};
    // Relies on each privilege being false by default; the three sets below start as copies of it.
    W::Privileges none;
    // Holds Originate and Postpone but not Assign. Its row expects 3528 alone, which shows that
    // Postpone does not put 4508 on the list unless Assign is held as well.
    W::Privileges postponeNoAssign = none;
    postponeNoAssign.Postpone = true;
    postponeNoAssign.Originate = true;
    W::Privileges investigateOnly = none;
    investigateOnly.Investigate = true;
    W::Privileges failOnly = none;
    failOnly.Fail = true;

    struct Row {
        const char* Case;
        qint16 Shown;
        qint16 WhenToAssign;
        qint16 AllowStatusModification;
        W::Privileges Held;
        // False for New, where the plan leaves the status list as it is. An empty List with
        // Rebuilt true is a different case: the list is rebuilt and ends up with nothing in it.
        bool Rebuilt;
        // Compared as a list, so the order of the entries counts as well as their presence.
        QList<qint32> List;
        W::Fields Open;
    };
    const auto people = fields({"title", "originator", "priority", "investigator", "resolver", "verifier"}, {0, 1, 2});
    // Takes the set by value, so each row changes its own copy and the shared people set stays as
    // it was.
    const auto withStatus = [](W::Fields f, std::initializer_list<int> more, bool status) {
        for (int h : more)
            f.Hours[size_t(h)] = true;
        f.Status = status;
        return f;
    };
    // With all privileges the list grows with the status: 3528, 4503 and 4508 for Assigned, then
    // 4504 from Investigated, 4505 from Resolved, and 4506 with 4507 from Verified. Hours 3, 4 and
    // 5 open at the same steps. Without status modification the list is still rebuilt, but the
    // status field stays shut. Status 0, for an unknown text, opens all the hours just as Closed
    // does.
    const Row rows[] = {
        {"New, WhenToAssign 1", S::New, 1, 1, all, false, {}, fields({"title", "originator", "priority"})},
        {"New, WhenToAssign 2", S::New, 2, 1, all, false, {}, people},
        {"Assigned, all", S::Assigned, 1, 1, all, true, {3528, 4503, 4508}, withStatus(people, {}, true)},
        {"Postponed, none", S::Postponed, 1, 1, none, true, {}, withStatus(people, {}, true)},
        {"Assigned, Postpone without Assign", S::Assigned, 1, 1, postponeNoAssign, true, {3528},
         withStatus(people, {}, true)},
        {"Investigated, no modification", S::Investigated, 1, 0, all, true, {3528, 4503, 4508, 4504},
         withStatus(people, {3}, false)},
        {"Investigated, Investigate only", S::Investigated, 1, 1, investigateOnly, true, {4504},
         withStatus(people, {3}, true)},
        {"Resolved, all", S::Resolved, 1, 1, all, true, {3528, 4503, 4508, 4504, 4505},
         withStatus(people, {3, 4}, true)},
        {"Verified, all", S::Verified, 1, 1, all, true, {3528, 4503, 4508, 4504, 4505, 4506, 4507},
         withStatus(people, {3, 4, 5}, true)},
        {"Failed, Fail only", S::Failed, 1, 1, failOnly, true, {4507}, withStatus(people, {3, 4, 5}, true)},
        {"Closed, all", S::Closed, 1, 1, all, true, {3528, 4503, 4508, 4504, 4505, 4506, 4507},
         withStatus(people, {3, 4, 5}, true)},
        {"unknown text", 0, 1, 1, none, true, {}, withStatus(people, {3, 4, 5}, true)},
    };
    for (const Row& r : rows) {
        W::Project project;
        project.WhenToAssign = r.WhenToAssign;
        project.AllowStatusModification = r.AllowStatusModification;
        const W::ModifyPlan plan = W::ModifyStatusList(r.Shown, project, r.Held);
        EXPECT_EQ(plan.RebuildStatusList, r.Rebuilt) << r.Case;
        EXPECT_EQ(plan.StatusTexts, r.List) << r.Case;
        EXPECT_EQ(describe(plan.Open), describe(r.Open)) << r.Case;
    }
}

namespace {

// Works on its own copy and lets two lists be compared regardless of order. A name that appears
// twice still shows up as a difference.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

} // namespace

TEST(CommandAvailability, ToolbarByStatusRowsAndConnection)
{
    using CommandAvailability::ListState;
    struct Row {
        const char* Case;
        ListState State;
        QStringList On;
    };
    // Takes the status as a plain number, which lets a row pass 42, a value that no status has.
    const auto state = [](bool selected, qint32 rows, qint32 status, qint16 allowWork, bool offline) {
        ListState s;
        s.rowSelected = selected;
        s.dataRows = rows;
        s.status = status;
        s.allowWork = allowWork;
        s.offline = offline;
        return s;
    };
    // These four are on for any selected row while connected, even with a Closed or unexpected
    // status; the rows add the workflow actions to them.
    const QStringList base{"Append", "Modify", "PrintProblemReport", "PrintList"};
    // Without a selection only PrintList is left, and with no rows at all not even that. Being
    // offline takes away Append, Modify and the workflow actions but leaves both print commands,
    // whatever the status would allow.
    const Row rows[] = {
        {"New", state(true, 5, 1, 0, false), base + QStringList{"Assign", "Postpone"}},
        {"New, AllowWork", state(true, 5, 1, 1, false), base + QStringList{"Assign", "Postpone", "Investigate", "Resolve"}},
        {"Assigned", state(true, 5, 2, 0, false), base + QStringList{"Postpone", "Investigate", "Resolve"}},
        {"Investigated", state(true, 5, 3, 0, false), base + QStringList{"Postpone", "Resolve"}},
        {"Resolved", state(true, 5, 4, 0, false), base + QStringList{"Verify", "Fail"}},
        {"Failed", state(true, 5, 5, 0, false), base + QStringList{"Resolve"}},
        {"Verified", state(true, 5, 6, 0, false), base + QStringList{"Close"}},
        {"Postponed", state(true, 5, 7, 0, false), base + QStringList{"Assign"}},
        {"Closed", state(true, 5, 8, 1, false), base},
        {"unexpected status", state(true, 5, 42, 1, false), base},
        {"no selection", state(false, 5, 1, 1, false), {"PrintList"}},
        {"empty list", state(false, 0, 0, 1, false), {}},
        {"offline, Resolved", state(true, 5, 4, 1, true), {"PrintProblemReport", "PrintList"}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(sorted(CommandAvailability::EnabledButtons(r.State)), sorted(r.On)) << r.Case;
}

TEST(CommandAvailability, EditMenuAndPopUp)
{
    using CommandAvailability::ListState;
    ListState s;
    s.dataRows = 3;
    s.rowSelected = true;
    // Status 4 is the Resolved of the toolbar table, hence Verify and Fail beside the three
    // standing items.
    s.status = 4;
    auto states = CommandAvailability::EditMenu(s);
    EXPECT_EQ(sorted(states.menu), sorted({"Append", "Modify", "Delete", "Verify", "Fail"}));
    EXPECT_TRUE(states.popupSet);
    EXPECT_EQ(sorted(states.popup), sorted(states.menu));

    // Offline the pop-up opens with every item off; the menu keeps its states.
    s.offline = true;
    // Offline has no effect on the menu here, unlike the toolbar, which loses its workflow
    // buttons. Here popupSet with an empty popup means that every item is turned off.
    states = CommandAvailability::EditMenu(s);
    EXPECT_EQ(sorted(states.menu), sorted({"Append", "Modify", "Delete", "Verify", "Fail"}));
    EXPECT_TRUE(states.popupSet);
    EXPECT_TRUE(states.popup.isEmpty());

    // No selected row: only the three that need no row.
    s = ListState();
    s.dataRows = 2;
    // Status 1 would bring Assign and Postpone for a selected row; their absence shows that the
    // selection is asked for as well as the status.
    s.status = 1;
    states = CommandAvailability::EditMenu(s);
    EXPECT_EQ(sorted(states.menu), sorted({"Append", "Modify", "Delete"}));

    // An empty list: everything off, the pop-up left alone.
    s = ListState();
    states = CommandAvailability::EditMenu(s);
    EXPECT_TRUE(states.menu.isEmpty());
    // With popupSet false, the empty popup list must not be read as an order to turn its items
    // off.
    EXPECT_FALSE(states.popupSet);

    // A Closed report offers no workflow action, but Append, Modify and Delete.
    s.dataRows = 1;
    s.rowSelected = true;
    s.status = 8;
    EXPECT_EQ(sorted(CommandAvailability::EditMenu(s).menu), sorted({"Append", "Modify", "Delete"}));
}
