// The checks of the multi-client run find what they are there to find.

#include "tests/support/SoakRun.h"

#include "model/report/clsProblemReport.h"

#include <gtest/gtest.h>

namespace {

using SoakCheck::Hold;
using SoakCheck::Save;

// The values of a Hold read as report, start, end and client. An end of 20 followed by a start of
// 20 on report 5 is no clash, while a start of 19 is one. Reports are judged apart, so two clients
// may hold 5 and 6 over the same time.
TEST(SoakChecks, HoldsOfOneLockByTwoClientsAtOnceAreFound)
{
    struct Case {
        const char* what;
        std::vector<Hold> holds;
        qint64 expected;
    };
    // In the nested case the hold from 10 to 50 covers both later ones, hence 2. Comparing just
    // neighbours by start would find 1, since 20 to 30 and 35 to 40 do not touch, so the latest
    // end so far has to be carried along. The last case puts report 7 between the holds of report
    // 5: the check may not rely on the order it is given.
    const Case cases[] = {
        {"one after the other", {{5, 10, 20, 1}, {5, 20, 30, 2}, {5, 31, 40, 1}}, 0},
        {"overlapping", {{5, 10, 20, 1}, {5, 19, 30, 2}}, 1},
        {"inside another", {{5, 10, 50, 1}, {5, 20, 30, 2}, {5, 35, 40, 3}}, 2},
        {"other reports at the same time", {{5, 10, 20, 1}, {6, 10, 20, 2}}, 0},
        {"out of order", {{5, 19, 30, 2}, {7, 1, 100, 3}, {5, 10, 20, 1}}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoakCheck::TwoHolders(c.holds), c.expected) << c.what;
}

std::shared_ptr<clsProblemReport> report(qint32 number, const QStringList& transactions, const QString& details)
{
    auto r = std::make_shared<clsProblemReport>();
    r->Number = number;
    r->Details = details;
    for (const QString& text : transactions) {
        auto t = std::make_shared<clsTransaction>();
        // The stored text ends in a semicolon that the text in a Save lacks, so Compare has to
        // match the two across that difference.
        t->setText(text + u';');
        r->Transactions.Add(t);
    }
    return r;
}

TEST(SoakChecks, AnsweredSavesMissingOrHeldTwiceAreFound)
{
    const QString t1 = QStringLiteral("#2025-01-02 10:00:00#;5;10;2;load1");
    const QString t2 = QStringLiteral("#2025-01-02 10:00:01#;5;10;2;load2");
    const QString t0 = QStringLiteral("#2024-01-02 10:00:00#;5;1;1;admin");
    // A save leaves two traces to look for: its transaction, and a line of its own in the report's
    // details.
    const std::vector<Save> saves{{5, t1, QStringLiteral("load1-1")}, {5, t2, QStringLiteral("load2-1")}};
    // The count 1 for report 5 matches t0, the one transaction in the cases that no save accounts
    // for.
    const QHash<qint32, int> before{{5, 1}};

    struct Case {
        const char* what;
        std::shared_ptr<clsProblemReport> after;
        qint64 lost;
        qint64 doubled;
    };
    // Either trace missing makes a save lost, and either one found twice makes it doubled. With t1
    // and t2 both held but load1-1 gone from the details, a later save wrote over the first
    // change, which counts as 1 lost.
    const Case cases[] = {
        {"both held", report(5, {t0, t1, t2}, QStringLiteral("text\r\nload1-1\r\nload2-1")), 0, 0},
        {"a transaction missing", report(5, {t0, t1}, QStringLiteral("text\r\nload1-1\r\nload2-1")), 1, 0},
        {"a change overwritten", report(5, {t0, t1, t2}, QStringLiteral("text\r\nload2-1")), 1, 0},
        {"a transaction twice", report(5, {t0, t1, t1, t2}, QStringLiteral("text\r\nload1-1\r\nload2-1")), 0, 1},
        {"a change twice", report(5, {t0, t1, t2}, QStringLiteral("text\r\nload1-1\r\nload1-1\r\nload2-1")), 0, 1},
    };
    for (const Case& c : cases) {
        const SoakCheck::Tally t = SoakCheck::Compare(before, saves, {c.after});
        EXPECT_EQ(t.lost, c.lost) << c.what;
        EXPECT_EQ(t.doubled, c.doubled) << c.what;
        // A count above zero must come with a text in problems, and a clean result with none,
        // since the load tests also judge a run by that list.
        EXPECT_EQ(t.problems.isEmpty(), c.lost == 0 && c.doubled == 0) << c.what;
    }
    EXPECT_EQ(SoakCheck::Compare(before, saves, {}).lost, 2) << "the report gone";
}

// One user's computers: a new report stored again is another report with the
// same line, and a save told as not stored must be nowhere.
TEST(SoakChecks, NewReportsStoredTwiceAndSavesToldNotStoredButHeldAreFound)
{
    const QString t0 = QStringLiteral("#2024-01-02 10:00:00#;5;1;1;admin");
    const QString t6 = QStringLiteral("#2025-01-02 10:00:00#;6;1;1;admin");
    const QString t7 = QStringLiteral("#2025-01-02 10:00:01#;7;1;1;admin");
    const std::vector<Save> saves{{6, t6, QStringLiteral("admin-1-1")}};
    // Report 6 is not among the reports held before, which makes the save of it a new report.
    const QHash<qint32, int> before{{5, 1}};
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<clsProblemReport>> after;
        QStringList unsaved;
        qint64 doubled;
        qint64 hidden;
    };
    // Report 7 differs from report 6 in number and transaction, so the second storing shows just
    // by the line admin-1-1 standing in both. The line admin-2-1 was told as not stored, and
    // finding it in report 5 gives 1 hidden.
    const Case cases[] = {
        {"stored once", {report(5, {t0}, "text"), report(6, {t6}, "admin-1-1")}, {"admin-2-1"}, 0, 0},
        {"stored again", {report(5, {t0}, "text"), report(6, {t6}, "admin-1-1"), report(7, {t7}, "admin-1-1")}, {}, 1, 0},
        {"told not stored, stored", {report(5, {t0}, "text\r\nadmin-2-1"), report(6, {t6}, "admin-1-1")}, {"admin-2-1"}, 0, 1},
    };
    for (const Case& c : cases) {
        const SoakCheck::Tally t = SoakCheck::Compare(before, saves, c.after, c.unsaved);
        EXPECT_EQ(t.lost, 0) << c.what;
        EXPECT_EQ(t.doubled, c.doubled) << c.what;
        EXPECT_EQ(t.hidden, c.hidden) << c.what;
        EXPECT_EQ(t.problems.isEmpty(), c.doubled == 0 && c.hidden == 0) << c.what;
    }
}

// A save whose answer was lost, and that its client could not ask about, is
// settled by what the server holds: not at all, once (its change then counts
// among the report's), or more than once (doubled).
TEST(SoakChecks, SavesOfUnknownOutcomeAreSettledByWhatTheServerHolds)
{
    const QString t0 = QStringLiteral("#2024-01-02 10:00:00#;5;1;1;admin");
    const QString t1 = QStringLiteral("#2025-01-02 10:00:00#;5;10;2;load1");
    const QString t2 = QStringLiteral("#2025-01-02 10:00:05#;5;10;2;load1");
    const QString t3 = QStringLiteral("#2025-01-02 10:00:06#;5;10;2;load1");
    const QString t6 = QStringLiteral("#2025-01-02 10:00:00#;6;1;1;admin");
    const QString t7 = QStringLiteral("#2025-01-02 10:00:01#;7;1;1;admin");
    const std::vector<Save> saves{{5, t1, QStringLiteral("load1-1")}};
    const QHash<qint32, int> before{{5, 1}};
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<clsProblemReport>> after;
        // An unknown save carries no transaction text, and the number 0 where it was to make a new
        // report, so its details line is all there is to find it by.
        std::vector<Save> unknown;
        qint64 held;
        qint64 notHeld;
        qint64 doubled;
    };
    // A save held twice counts as 1 held and 1 doubled, so held and notHeld together still add up
    // to the one unknown save of each case.
    const Case cases[] = {
        {"not held", {report(5, {t0, t1}, "text\r\nload1-1")}, {{5, {}, "load1-2"}}, 0, 1, 0},
        {"held once", {report(5, {t0, t1, t2}, "text\r\nload1-1\r\nload1-2")}, {{5, {}, "load1-2"}}, 1, 0, 0},
        {"held twice", {report(5, {t0, t1, t2, t3}, "text\r\nload1-1\r\nload1-2\r\nload1-2")}, {{5, {}, "load1-2"}}, 1, 0, 1},
        {"a new report held once", {report(5, {t0, t1}, "text\r\nload1-1"), report(6, {t6}, "admin-1-3")},
         {{0, {}, "admin-1-3"}}, 1, 0, 0},
        {"a new report held twice",
         {report(5, {t0, t1}, "text\r\nload1-1"), report(6, {t6}, "admin-1-3"), report(7, {t7}, "admin-1-3")},
         {{0, {}, "admin-1-3"}}, 1, 0, 1},
    };
    for (const Case& c : cases) {
        const SoakCheck::Tally t = SoakCheck::Compare(before, saves, c.after, {}, c.unknown);
        EXPECT_EQ(t.unknownHeld, c.held) << c.what;
        EXPECT_EQ(t.unknownNotHeld, c.notHeld) << c.what;
        // The answered save load1-1 is held in each case, and settling the unknown one beside it
        // must not make it count as lost.
        EXPECT_EQ(t.lost, 0) << c.what;
        EXPECT_EQ(t.doubled, c.doubled) << c.what;
        EXPECT_EQ(t.problems.isEmpty(), c.doubled == 0) << c.what;
    }
}

} // namespace
