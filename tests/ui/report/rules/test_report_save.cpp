// Whether the server's copy of a report holds a save: the upload's name is
// shared, so the transaction alone does not tell whose upload was stored.
#include "model/report/clsProblemReport.h"
#include "ui/report/rules/ReportSave.h"

#include <gtest/gtest.h>

namespace {

// Builds either side of a comparison: the tests pass history 0 or 1 for a report as sent, and at
// least 1 for the server's copy. Only title, details, history length and origination vary, so a
// differing result can come from nothing else. An origination left at 0 stands for a report sent
// without one.
std::shared_ptr<clsProblemReport> report(const QString& title, const QString& details, qint32 history,
                                         double origination = 0)
{
    auto r = std::make_shared<clsProblemReport>();
    r->OrigDate = origination;
    r->Title = title;
    r->Details = details;
    r->Originator = QStringLiteral("admin");
    r->Priority = 2;
    r->Status = 1;
    for (qint32 i = 1; i <= history; ++i) {
        auto t = std::make_shared<clsTransaction>();
        // Each transaction is dated one day after the one before: history 3 gives 46001, 46002 and
        // 46003.
        t->DateTime = 46000 + i;
        // Only the first transaction gets code 1, later ones get 10, so history 3 gives 1, 10, 10.
        t->Transaction = NumberOrText(qint32(i == 1 ? 1 : 10));
        t->EndingStatus = NumberOrText(qint32(1));
        t->Modifier = QStringLiteral("admin");
        r->Transactions.Add(t);
    }
    return r;
}

TEST(ReportSave, ASavesOwnTextsAreInTheStoredCopy)
{
    const QString loaded = QStringLiteral("Loaded details.");
    const auto sentNew = report(QStringLiteral("CLIENT-A title"), QStringLiteral("A's text"), 0);
    // The sent details begin with the loaded text, so only the part after it tells this window's
    // W1-TEXT from another window's W2-TEXT.
    const auto sentAppend = report(QStringLiteral("T"), loaded + QStringLiteral("\r\n-- Appended --\r\n W1-TEXT"), 1);
    // The details equal the loaded text, which leaves no added part to look for. The row using
    // this expects true even though the copy has another title and longer details.
    const auto sentNothingAdded = report(QStringLiteral("T"), loaded, 1);
    // Half a day before the first transaction, which the helper dates 46001.
    const double originated = 46000.5;
    // Dates count in days, so one second is 1/86400. Even this small a difference must tell two
    // otherwise identical new reports apart.
    const double second = 1.0 / 86400;
    const struct {
        const char* name;
        std::shared_ptr<clsProblemReport> copy;
        // Counted from 1. With a history of 3, at 2 means another save came afterwards, so title
        // and details may have changed since; with a history of 2, at 3 names no transaction and
        // the answer must be false.
        qint32 at;
        std::shared_ptr<clsProblemReport> sent;
        // The details before the user's edit; empty in the rows for new reports.
        QString loaded;
        bool holds;
    } cases[] = {
        {"new, stored as sent", report(QStringLiteral("CLIENT-A title"), QStringLiteral("A's text"), 1), 1, sentNew, {}, true},
        {"new, blanks and line ends the reader trims",
         report(QStringLiteral("CLIENT-A title"), QStringLiteral("A's text"), 1), 1,
         report(QStringLiteral(" CLIENT-A title "), QStringLiteral("A's text \r\n"), 0), {}, true},
        {"new, another upload of the user's", report(QStringLiteral("CLIENT-B title"), QStringLiteral("B's text"), 1), 1,
         sentNew, {}, false},
        {"new, the same title, other details", report(QStringLiteral("CLIENT-A title"), QStringLiteral("B's text"), 1), 1,
         sentNew, {}, false},
        {"append, the last transaction, another window's text",
         report(QStringLiteral("T"), loaded + QStringLiteral("\r\n-- Appended --\r\n W2-TEXT"), 2), 2, sentAppend, loaded, false},
        {"append, the last transaction, this text", report(QStringLiteral("T"), sentAppend->Details, 2), 2, sentAppend,
         loaded, true},
        {"append, saved over since, this text kept",
         report(QStringLiteral("Retitled"), sentAppend->Details + QStringLiteral(" and more"), 3), 2, sentAppend, loaded, true},
        {"append, saved over since, another window's text",
         report(QStringLiteral("T"), loaded + QStringLiteral("\r\n-- Appended --\r\n W2-TEXT and more"), 3), 2, sentAppend,
         loaded, false},
        {"nothing added to the details, saved over since", report(QStringLiteral("U"), loaded + QStringLiteral(" x"), 3), 2,
         sentNothingAdded, loaded, true},
        {"no such transaction", report(QStringLiteral("T"), sentAppend->Details, 2), 3, sentAppend, loaded, false},
        // Identical new reports of one user, originated a second apart.
        {"new, alike, originated as sent", report(QStringLiteral("Dup"), QStringLiteral("same"), 1, originated), 1,
         report(QStringLiteral("Dup"), QStringLiteral("same"), 0, originated), {}, true},
        {"new, alike, originated otherwise", report(QStringLiteral("Dup"), QStringLiteral("same"), 1, originated), 1,
         report(QStringLiteral("Dup"), QStringLiteral("same"), 0, originated + second), {}, false},
        {"new, alike, originated otherwise, saved over since",
         report(QStringLiteral("Dup"), QStringLiteral("same and more"), 2, originated), 1,
         report(QStringLiteral("Dup"), QStringLiteral("same"), 0, originated + second), {}, false},
        {"sent without an origination, which the server gives",
         report(QStringLiteral("Dup"), QStringLiteral("same"), 1, originated), 1,
         report(QStringLiteral("Dup"), QStringLiteral("same"), 0), {}, true},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the name
    // identifies the failing row.
    for (const auto& c : cases)
        EXPECT_EQ(ReportSave::HoldsThisSave(*c.copy, c.at, *c.sent, c.loaded), c.holds) << c.name;
}

} // namespace
