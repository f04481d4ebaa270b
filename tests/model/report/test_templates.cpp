/*
 * Checks how note templates become text: a code picks one of ten project templates, the first $U,
 * $D and $T are filled in, a missing CRLF is added at the end, and lines marked with a leading "!"
 * lose the mark and are counted as protected. Most tests go through ExpandTemplate, while the last
 * drives DetermineProtectedText directly on ready text. The user name and the default locale are
 * process-wide state, so a test that changes either affects what runs after it unless it is set
 * again.
 */
#include "ReportFixtures.h"

#include "core/Codec.h"
#include "core/DateTime.h"
#include "core/Globals.h"
#include "model/report/ClientSubs_Templates.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace reportfixtures;

namespace {

class Templates : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set anew before each test, because some tests below put other names into the shared
        // settings and don't restore them.
        Settings().gstrUserName = "Ann";
    }

    // Fills only the template that code 4 selects, so callers pass 4; another code would read a
    // field this helper leaves alone.
    QString expand(qint16 code, const QString& tmpl, qint32& count)
    {
        project.TemplateResolve = tmpl;
        return ClientSubs::ExpandTemplate(code, project, count);
    }

    clsProjectConfiguration project;
};

TEST_F(Templates, EachCodeTakesItsTemplate)
{
    // The empty first slot lets a code serve directly as the index, so code 4 reaches
    // TemplateResolve.
    QString clsProjectConfiguration::*fields[] = {
        nullptr,
        &clsProjectConfiguration::TemplateNew,         &clsProjectConfiguration::TemplateAssign,
        &clsProjectConfiguration::TemplateInvestigate, &clsProjectConfiguration::TemplateResolve,
        &clsProjectConfiguration::TemplateFail,        &clsProjectConfiguration::TemplateVerify,
        &clsProjectConfiguration::TemplatePostpone,    &clsProjectConfiguration::TemplateClose,
        &clsProjectConfiguration::TemplateModify,      &clsProjectConfiguration::TemplateAppend,
    };
    // All ten fields get distinct texts before any is expanded, so a code mapped to the wrong
    // field shows up as the wrong number.
    for (qint16 code = 1; code <= 10; ++code)
        project.*fields[code] = QStringLiteral("T%1").arg(code);
    for (qint16 code = 1; code <= 10; ++code) {
        // Starting at -1 proves that the call itself writes the 0.
        qint32 count = -1;
        EXPECT_EQ(ClientSubs::ExpandTemplate(code, project, count), QStringLiteral("T%1\r\n").arg(code));
        EXPECT_EQ(count, 0);
    }
    // Codes outside 1 to 10 have no template, yet still yield the closing line end.
    for (qint16 code : {0, 11, -1}) {
        qint32 count = -1;
        EXPECT_EQ(ClientSubs::ExpandTemplate(code, project, count), "\r\n") << code;
        EXPECT_EQ(count, 0);
    }
}

TEST_F(Templates, Expansion)
{
    // The count is taken after expansion, without the "!" but with the line end: "Reviewed by Ann"
    // is 15 characters, plus 2 for CRLF gives 17. An added line end counts too, so a lone "!"
    // gives 2. A bare LF doesn't pass for a closing CRLF.
    struct Case { const char* tmpl; const char* want; qint32 count; } cases[] = {
        {"", "\r\n", 0},
        {"!Reviewed by $U\r\nNotes:", "Reviewed by Ann\r\nNotes:\r\n", 17},
        {"$U and $U", "Ann and $U\r\n", 0},
        {"$u $d $t", "$u $d $t\r\n", 0},
        {"ends\r\n", "ends\r\n", 0},
        {"ends with lf\n", "ends with lf\n\r\n", 0},
        {"free\r\n!middle\r\nfree", "free\r\nmiddle\r\nfree\r\n", 8},
        {"!!x", "!x\r\n", 4},
        {"!", "\r\n", 2},
        {"!a\r\n!b\r\n", "a\r\nb\r\n", 6},
    };
    for (const auto& c : cases) {
        qint32 count = -1;
        EXPECT_EQ(expand(4, QString::fromLatin1(c.tmpl), count), QString::fromLatin1(c.want)) << c.tmpl;
        EXPECT_EQ(count, c.count) << c.tmpl;
    }
}

// A name that comes in as the details store it (its accent with its letter,
// one "?" for an emoji): the protected length is that of the stored text.
TEST_F(Templates, ProtectedLengthOfTheStoredName)
{
    // Eight UTF-16 units as typed, six as stored, so the protected line is 3 + 6 + 2 = 11 long,
    // not 13.
    Settings().gstrUserName = QString::fromUtf8("Rene\u0301 \U0001F600");
    qint32 count = -1;
    const QString text = expand(4, "!By $U\r\nfree", count);
    EXPECT_EQ(text, QString::fromUtf8("By Ren\u00E9 ?\r\nfree\r\n"));
    EXPECT_EQ(count, qint32(QStringLiteral("By Ren? ?\r\n").size()));
}

TEST_F(Templates, DateAndTimeAreFilledOnce)
{
    qint32 count = 0;
    // The clock may tick during the call, so readings from both sides are paired in all four ways,
    // which also covers midnight.
    const QString dateBefore = DateTime::DateString(DateTime::Now());
    const QString timeBefore = DateTime::ShortTimeString(DateTime::Now());
    const QString text = expand(4, "!On $D at $T\r\n$D $T", count);
    const QString dateAfter = DateTime::DateString(DateTime::Now());
    const QString timeAfter = DateTime::ShortTimeString(DateTime::Now());
    QStringList allowed;
    for (const QString& d : {dateBefore, dateAfter})
        for (const QString& t : {timeBefore, timeAfter})
            allowed << QStringLiteral("On %1 at %2\r\n$D $T\r\n").arg(d, t);
    EXPECT_TRUE(allowed.contains(text)) << text.toStdString();
    EXPECT_EQ(count, text.indexOf(u'\n') + 1);
}

// The date of a note's header is one the details hold and the date reader
// reads back, whatever letters the regional month names have.
TEST_F(Templates, TheDateIsOneTheDetailsHoldAndReadBack)
{
    for (const char* locale : {"en_US", "de_DE", "he_IL", "ja_JP", "tr_TR"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        qint32 count = 0;
        const double before = DateTime::Today();
        // Drops the CRLF that expansion appends, leaving the bare date.
        const QString date = expand(4, "$D", count).chopped(2);
        EXPECT_TRUE(Codec::Holds(date)) << locale << ' ' << date.toStdString();
        const double read = DateTime::StringToDate(date);
        EXPECT_TRUE(read == before || read == DateTime::Today()) << locale << ' ' << date.toStdString();
    }
    // The default locale outlives the test; without this, later tests would run under tr_TR.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Passes only if $U is filled before $D, since the date placeholder arrives inside the name.
TEST_F(Templates, NameCanBringInTheNextPlaceholder)
{
    Settings().gstrUserName = "$D-man";
    qint32 count = 0;
    const QString text = expand(4, "$U", count);
    EXPECT_FALSE(text.contains("$D")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("-man\r\n"));
}

TEST(ProtectedText, CountsProtectedLinesWithTheirEnds)
{
    // Only a "!" in a line's first column marks it, so a leading space leaves the line as it is.
    // No line end is added here, hence "!last" counts 4.
    struct Case { const char* text; const char* want; qint32 count; } cases[] = {
        {"", "", 0},
        {"a\r\n", "a\r\n", 0},
        {"!a\r\n", "a\r\n", 3},
        {"!\n", "\n", 1},
        {"x\r\n!yy\r\n", "x\r\nyy\r\n", 4},
        {" !a\r\n", " !a\r\n", 0},
        {"!last", "last", 4},
    };
    for (const auto& c : cases) {
        QString text = QString::fromLatin1(c.text);
        qint32 count = -1;
        ClientSubs::DetermineProtectedText(text, count);
        EXPECT_EQ(text, QString::fromLatin1(c.want)) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
    }
}

} // namespace
