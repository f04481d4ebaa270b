// The program run as a process of its own under the locales of German,
// Turkish, Hebrew, Arabic, Persian, Korean, French, Russian and Japanese desktops against the
// stand-in server (which runs under C.UTF-8), driven at the keyboard: what it
// writes into the server's store, its requests and its saved files reads the
// same as under an English desktop.
#include "tests/support/DriverRun.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/Texts.h"
#include "tests/support/UserLocale.h"

#include <QDeadlineTimer>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class UserLocaleProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServerProcess::Options o;
        o.reports = 15;
        o.serveArgs = {QStringLiteral("--log"), home.filePath(QStringLiteral("requests.log"))};
        server = std::make_unique<ServerProcess>(o);
        server->start();
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(WriteDriverSettings(home.filePath(QStringLiteral("VANTERM.INI")), server->serverAddress()));
    }

    // Runs the program under the locale settings given ("NAME=VALUE", or
    // "-NAME" to unset one the tests run under) taking the steps given.
    ProgramRun run(const QStringList& locale, const QString& steps)
    {
        ProgramRun r;
        QProcess p;
        QProcessEnvironment e = DriverEnvironment(home);
        e.insert(QStringLiteral("VT_DRIVER_STEPS"), steps);
        for (const QString& setting : locale) {
            if (setting.startsWith(u'-'))
                e.remove(setting.mid(1));
            else
                e.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        }
        p.setProcessEnvironment(e);
        p.setWorkingDirectory(home.path());
        p.start(QStringLiteral(VT_PROGRAM_DRIVER_EXE),
                {QStringLiteral("/i"), home.filePath(QStringLiteral("VANTERM.INI")), QStringLiteral("/u"),
                 QStringLiteral("admin"), QStringLiteral("/p"), QStringLiteral("DEMO")});
        if (!p.waitForStarted(10000)) {
            ADD_FAILURE() << "the program did not start";
            return r;
        }
        FollowDriver(p, r, 120000);
        return r;
    }

    // The requests the server logged since the last call, by their names.
    QStringList requests()
    {
        QFile f(home.filePath(QStringLiteral("requests.log")));
        QStringList out;
        if (!f.open(QIODevice::ReadOnly))
            return out;
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (qsizetype i = m_seen; i < lines.size(); ++i)
            if (const qsizetype at = lines[i].indexOf("function="); at >= 0)
                out << QString::fromLatin1(lines[i].mid(at + 9).split('&').first().split(' ').first());
        m_seen = std::max<qsizetype>(lines.size() - 1, 0);
        return out;
    }

    // The server's stored text of a DEMO report.
    QString stored(qint32 number) const
    {
        return server
            ->get("GetProblemReportsXml", {{"ProjectSubdir", "DEMO"}, {"ProblemList", QString::number(number) + ";"}})
            .text();
    }

    // The program's last-used view file.
    QByteArray currentView() const
    {
        QDirIterator it(home.path(), {QStringLiteral("Current View.qxv")}, QDir::Files, QDirIterator::Subdirectories);
        if (!it.hasNext())
            return {};
        QFile f(it.next());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir home;
    std::unique_ptr<ServerProcess> server;
    qsizetype m_seen = 0;
};

struct CommaCase {
    const char* name;
    QStringList settings;
};

class DecimalComma : public UserLocaleProgram, public ::testing::WithParamInterface<CommaCase> {};

// The program starts; hours typed with the user's decimal comma are stored
// with a point; the next refresh finds the cache as the server has it and
// fetches no report; the view it keeps at its end holds plain numbers.
TEST_P(DecimalComma, StartsSavesAndSynchronisesAsUnderEnglish)
{
    ASSERT_TRUE(LocaleInstalled(QStringLiteral("de_DE.UTF-8")));
    const ProgramRun first = run(GetParam().settings, QStringLiteral("select:1|item:mnuModify|wait:2000|focus:txtHours3|"
                                                                     "key:Ctrl+A|type:2,5|click:cmdSave|wait:4000|"
                                                                     "item:mnuExit"));
    ASSERT_TRUE(first.lines.contains(u"list shown")) << qPrintable(first.said()) << qPrintable(first.errors);
    EXPECT_EQ(first.messages(), QStringList()) << qPrintable(first.said());
    EXPECT_EQ(first.exitCode, 0) << qPrintable(first.said()) << qPrintable(first.errors);
    EXPECT_TRUE(stored(1).contains(u"<ActInvHours>2.5</ActInvHours>")) << qPrintable(stored(1));

    const QString view = QString::fromLatin1(currentView());
    const QRegularExpression width(QStringLiteral("^width=\\d+(\\.\\d+)?\\r?$"),
                                   QRegularExpression::MultilineOption);
    EXPECT_TRUE(width.match(view).hasMatch()) << qPrintable(view);

    requests();
    const ProgramRun second = run(GetParam().settings, QStringLiteral("wait:1000|item:mnuQueryRefresh|wait:3000|item:mnuExit"));
    EXPECT_EQ(second.exitCode, 0) << qPrintable(second.said()) << qPrintable(second.errors);
    const QStringList seen = requests();
    EXPECT_TRUE(seen.contains(u"GetChecksums")) << qPrintable(seen.join(u' '));
    EXPECT_FALSE(seen.contains(u"GetProblemReportsXml")) << qPrintable(seen.join(u' '));
}

INSTANTIATE_TEST_SUITE_P(
    German, DecimalComma,
    ::testing::Values(CommaCase{"AllSettings", {QStringLiteral("LC_ALL=de_DE.UTF-8")}},
                      CommaCase{"NumberFormatAlone",
                                {QStringLiteral("-LC_ALL"), QStringLiteral("LANG=C.UTF-8"),
                                 QStringLiteral("LC_NUMERIC=de_DE.UTF-8")}}),
    [](const ::testing::TestParamInfo<CommaCase>& info) { return std::string(info.param.name); });

// The six hour figures of a stored report by their element names, and its
// custom Number field.
const char* const HourElements[] = {"EstInvHours", "ActInvHours", "EstResHours",
                                    "ActResHours", "EstVerHours", "ActVerHours"};

QString element(const QString& report, const QString& name)
{
    const QRegularExpression e(u'<' + name + QStringLiteral(">([^<]*)</") + name + u'>');
    return e.match(report).captured(1);
}

QString effort(const QString& report)
{
    static const QRegularExpression e(QStringLiteral("<CustomField name=\"Effort\"[^>]*>([^<]*)</CustomField>"));
    return e.match(report).captured(1);
}

struct DigitsCase {
    const char* name;
    QStringList settings;
    const char* locale; // the one that must be installed
    const char* typed;  // 2.5 in the user's own digits and decimal sign
};

class OwnDigits : public UserLocaleProgram, public ::testing::WithParamInterface<DigitsCase> {};

// Where the desktop writes numbers in digits and a decimal sign the code page
// lacks, an Append and an untouched Modify store every hour and custom number
// as the report held them, and hours typed in the user's own digits or in
// ASCII digits are stored as typed.
TEST_P(OwnDigits, AppendAndModifyKeepEveryHourAndNumber)
{
    ASSERT_TRUE(LocaleInstalled(QString::fromLatin1(GetParam().locale)));
    // Three reports with hours and an effort: appended to, modified untouched,
    // and modified with hours typed.
    QList<qint32> chosen;
    QMap<qint32, QString> before;
    for (qint32 n = 1; n <= 15 && chosen.size() < 3; ++n) {
        const QString report = stored(n);
        int figures = 0;
        for (const char* name : HourElements)
            figures += element(report, QString::fromLatin1(name)).toDouble() != 0.0;
        if (figures >= 2 && !effort(report).isEmpty()) {
            chosen << n;
            before.insert(n, report);
        }
    }
    ASSERT_EQ(chosen.size(), 3) << "the sample data has too few reports with hours and an effort";
    const QString steps = QStringLiteral("select:%1|item:mnuAppend|wait:2000|type:Appended under the own digits of the desktop|"
                                         "click:cmdSave|wait:4000|"
                                         "select:%2|item:mnuModify|wait:2000|click:cmdSave|wait:4000|"
                                         "select:%3|item:mnuModify|wait:2000|focus:txtHours0|key:Ctrl+A|type:%4|"
                                         "focus:txtHours1|key:Ctrl+A|type:1.5|focus:txtHours2|click:cmdSave|wait:4000|"
                                         "item:mnuExit")
                              .arg(chosen[0])
                              .arg(chosen[1])
                              .arg(chosen[2])
                              .arg(QString::fromUtf8(GetParam().typed));
    const ProgramRun r = run(GetParam().settings, steps);
    ASSERT_TRUE(r.lines.contains(u"list shown")) << qPrintable(r.said()) << qPrintable(r.errors);
    EXPECT_EQ(r.messages(), QStringList()) << qPrintable(r.said());
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.said()) << qPrintable(r.errors);

    const QString appended = stored(chosen[0]);
    ASSERT_TRUE(appended.contains(u"Appended under the own digits of the desktop")) << qPrintable(appended);
    for (const qint32 n : chosen) {
        SCOPED_TRACE(n);
        const QString after = stored(n);
        // The last one was saved by the third step: its Modify went through.
        ASSERT_NE(element(after, QStringLiteral("ModDate")), element(before[n], QStringLiteral("ModDate")))
            << qPrintable(after);
        for (const char* name : HourElements) {
            const QString tag = QString::fromLatin1(name);
            double held = element(before[n], tag).toDouble();
            if (n == chosen[2] && tag == u"EstInvHours")
                held = 2.5;
            else if (n == chosen[2] && tag == u"EstResHours")
                held = 1.5;
            // Hours are shown with one decimal and saved as shown.
            EXPECT_NEAR(element(after, tag).toDouble(), held, 0.05 + 1e-6) << name << '\n' << qPrintable(after);
        }
        EXPECT_EQ(effort(after), effort(before[n])) << qPrintable(after);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ArabicAndPersian, OwnDigits,
    ::testing::Values(DigitsCase{"Arabic", {QStringLiteral("LC_ALL=ar_EG.UTF-8")}, "ar_EG.UTF-8",
                                 "\u0662\u066B\u0665"},
                      DigitsCase{"Persian", {QStringLiteral("LC_ALL=fa_IR.UTF-8")}, "fa_IR.UTF-8",
                                 "\u06F2\u066B\u06F5"},
                      DigitsCase{"ArabicNumberFormatAlone",
                                 {QStringLiteral("-LC_ALL"), QStringLiteral("LANG=C.UTF-8"),
                                  QStringLiteral("LC_NUMERIC=ar_EG.UTF-8")},
                                 "ar_EG.UTF-8", "\u0662\u066B\u0665"}),
    [](const ::testing::TestParamInfo<DigitsCase>& info) { return std::string(info.param.name); });

struct ExportCase {
    const char* name;
    const char* locale;
};

class TextExport : public UserLocaleProgram, public ::testing::WithParamInterface<ExportCase> {};

// Save Problem As Text writes a report's dates, hours and numbers in a form
// the code page holds: no "?" stands for a month, a digit or a decimal sign.
TEST_P(TextExport, DatesHoursAndNumbersWithoutQuestionMarks)
{
    const QString locale = QString::fromLatin1(GetParam().locale);
    ASSERT_TRUE(LocaleInstalled(locale));
    // A report with a due date, an effort and hours.
    qint32 chosen = 0;
    QString report;
    for (qint32 n = 1; n <= 15 && !chosen; ++n) {
        report = stored(n);
        if (report.contains(QStringLiteral("<CustomField name=\"DueDate\" type=\"Date\">#")) && !effort(report).isEmpty() &&
            element(report, QStringLiteral("ActInvHours")).toDouble() != 0.0)
            chosen = n;
    }
    ASSERT_NE(chosen, 0) << "the sample data has no report with a due date, an effort and hours";
    const QString folder = home.filePath(QStringLiteral("text"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const ProgramRun r = run({QStringLiteral("LC_ALL=") + locale, QStringLiteral("TEMP=") + folder,
                              QStringLiteral("VT_DRIVER_ACCEPT=QFileDialog")},
                             QStringLiteral("select:%1|item:mnuSaveProblemAsText|wait:3000|item:mnuExit").arg(chosen));
    ASSERT_TRUE(r.lines.contains(u"list shown")) << qPrintable(r.said()) << qPrintable(r.errors);
    EXPECT_EQ(r.messages(), QStringList()) << qPrintable(r.said());
    // In the folder offered first: TEMP, else the home folder.
    QDirIterator written(home.path(), {QStringLiteral("QX%1.TXT").arg(chosen)}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(written.hasNext()) << qPrintable(r.said());
    QFile file(written.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(r.said());
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    const qsizetype details = lines.indexOf(QStringLiteral("Details:"));
    ASSERT_GT(details, 0) << qPrintable(lines.join(u'\n'));
    // Everything above the details is the program's own writing of the fields.
    const QString fields = lines.mid(0, details).join(u'\n');
    EXPECT_FALSE(fields.contains(u'?')) << qPrintable(fields);
    const QRegularExpression due(QStringLiteral("^Due date: \\d{2}-[^-\\d?]+-\\d{4}$"), QRegularExpression::MultilineOption);
    EXPECT_TRUE(due.match(fields).hasMatch()) << qPrintable(fields);
    const QRegularExpression effortLine(QStringLiteral("^Effort \\(days\\): \\d+([.,]\\d+)?$"),
                                        QRegularExpression::MultilineOption);
    EXPECT_TRUE(effortLine.match(fields).hasMatch()) << qPrintable(fields);
    const QRegularExpression hours(QStringLiteral("^Investigator: .* +\\d+[.,]\\d +\\d+[.,]\\d$"),
                                   QRegularExpression::MultilineOption);
    EXPECT_TRUE(hours.match(fields).hasMatch()) << qPrintable(fields);
}

INSTANTIATE_TEST_SUITE_P(CodePageLacksTheirForms, TextExport,
                         ::testing::Values(ExportCase{"Russian", "ru_RU.UTF-8"}, ExportCase{"Japanese", "ja_JP.UTF-8"},
                                           ExportCase{"Arabic", "ar_EG.UTF-8"}),
                         [](const ::testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.name); });

// Under Turkish case rules a custom field named as one the project has but
// for I/i is refused with the dialog's own message, not a raw error.
TEST_F(UserLocaleProgram, TurkishDuplicateFieldNameRefused)
{
    ASSERT_TRUE(LocaleInstalled(QStringLiteral("tr_TR.UTF-8")));
    const ProgramRun r = run({QStringLiteral("-LC_ALL"), QStringLiteral("LANG=tr_TR.UTF-8"),
                              QStringLiteral("LC_NUMERIC=C.UTF-8")},
                             QStringLiteral("item:mnuConfigureCurrentProject|wait:2000|tab:0|click:cmdAddField|"
                                            "wait:1500|focus:txtFieldName|type:REGRESSION|focus:txtFieldLabel|"
                                            "type:Dup|focus:cmbFieldType|type:Number|click:cmdOK|wait:1500|click:cmdCancel|wait:1000|click:cmdCancel|"
                                            "wait:1000|item:mnuExit"));
    ASSERT_TRUE(r.lines.contains(u"list shown")) << qPrintable(r.said()) << qPrintable(r.errors);
    EXPECT_EQ(r.messages(), QStringList{text(4226, {QStringLiteral("$FieldName"), QStringLiteral("REGRESSION")})})
        << qPrintable(r.said());
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.said()) << qPrintable(r.errors);
}

// Under Hebrew settings the header of an appended note is stored with a
// month the code page holds, and reads as a date.
TEST_F(UserLocaleProgram, HebrewNoteHeaderStoredAsADate)
{
    ASSERT_TRUE(LocaleInstalled(QStringLiteral("he_IL.UTF-8")));
    const ProgramRun r = run({QStringLiteral("-LC_ALL"), QStringLiteral("LANG=he_IL.UTF-8"),
                              QStringLiteral("LC_NUMERIC=C.UTF-8")},
                             QStringLiteral("select:2|item:mnuAppend|wait:2000|type:Appended under Hebrew settings|"
                                            "click:cmdSave|wait:4000|item:mnuExit"));
    ASSERT_TRUE(r.lines.contains(u"list shown")) << qPrintable(r.said()) << qPrintable(r.errors);
    EXPECT_EQ(r.messages(), QStringList()) << qPrintable(r.said());
    const QString report = stored(2);
    ASSERT_TRUE(report.contains(u"Appended under Hebrew settings")) << qPrintable(report);
    const QRegularExpression header(QStringLiteral("Note from admin, (\\d{2})-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|"
                                                   "Nov|Dec)-(\\d{4}) \\d{1,2}:\\d{2}:"));
    EXPECT_TRUE(header.match(report).hasMatch()) << qPrintable(report);
}

struct LocaleCase {
    const char* name;
    QStringList settings;
};

std::string caseName(const ::testing::TestParamInfo<LocaleCase>& info)
{
    return info.param.name;
}

// The locales whose own digits, separators or am/pm words are outside the
// code page the reports are stored in.
const LocaleCase kKorean{"Korean", {QStringLiteral("LC_ALL=ko_KR.UTF-8")}};
const LocaleCase kKoreanTimeAlone{"KoreanTimeAlone",
                                  {QStringLiteral("-LC_ALL"), QStringLiteral("LANG=C.UTF-8"),
                                   QStringLiteral("LC_TIME=ko_KR.UTF-8")}};
const LocaleCase kArabic{"Arabic", {QStringLiteral("LC_ALL=ar_EG.UTF-8")}};
const LocaleCase kPersian{"Persian", {QStringLiteral("LC_ALL=fa_IR.UTF-8")}};

class NoteHeader : public UserLocaleProgram, public ::testing::WithParamInterface<LocaleCase> {};

// The header of an appended note is stored with ":" between the hour and the
// minutes, ASCII digits and an English month where the code page lacks the
// region's: "Note from admin, 17-Dec-2026 10:04:".
TEST_P(NoteHeader, StoredWithAColonAndDigitsTheCodePageHolds)
{
    for (const char* name : {"ko_KR.UTF-8", "ar_EG.UTF-8", "fa_IR.UTF-8"})
        ASSERT_TRUE(LocaleInstalled(QString::fromLatin1(name)));
    const ProgramRun r = run(GetParam().settings, QStringLiteral("select:2|item:mnuAppend|wait:2000|type:Appended note|"
                                                                 "click:cmdSave|wait:4000|item:mnuExit"));
    ASSERT_TRUE(r.lines.contains(u"list shown")) << qPrintable(r.said()) << qPrintable(r.errors);
    EXPECT_EQ(r.messages(), QStringList()) << qPrintable(r.said());
    const QString report = stored(2);
    ASSERT_TRUE(report.contains(u"Appended note")) << qPrintable(report);
    const QRegularExpression header(QStringLiteral("Note from admin, \\d{2}-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|"
                                                   "Nov|Dec)-\\d{4} [0-9]{1,2}:[0-9]{2}:"));
    EXPECT_TRUE(header.match(report).hasMatch()) << qPrintable(report);
}

INSTANTIATE_TEST_SUITE_P(Regions, NoteHeader, ::testing::Values(kKorean, kKoreanTimeAlone, kArabic, kPersian), caseName);

struct TypedDateCase {
    const char* name;
    QStringList settings;
    const char* typed;
    const char* stored;
    bool pasted = false; // put in with Ctrl+V, as text copied from a table
};

class TypedDate : public UserLocaleProgram, public ::testing::WithParamInterface<TypedDateCase> {};

// A date typed into a date field is read in the order of the region's own
// short date, in ASCII digits or the region's, and the long dates with the
// words of their region as the day they name; a date pasted with a tab
// before it is the day typed.
TEST_P(TypedDate, StoredAsTheDayTheRegionReadsIt)
{
    ASSERT_TRUE(LocaleInstalled(GetParam().settings.first().section(u'=', 1)));
    const QString typed = QString::fromUtf8(GetParam().typed);
    const QString entry = GetParam().pasted ? QStringLiteral("clip:%1|key:Ctrl+V") : QStringLiteral("type:%1");
    const ProgramRun r = run(GetParam().settings, QStringLiteral("select:1|item:mnuModify|wait:2000|focus:txtField4|"
                                                                 "key:Ctrl+A|%1|click:cmdSave|wait:4000|"
                                                                 "item:mnuExit")
                                                      .arg(entry.arg(typed)));
    ASSERT_TRUE(r.lines.contains(u"list shown")) << qPrintable(r.said()) << qPrintable(r.errors);
    EXPECT_EQ(r.messages(), QStringList()) << qPrintable(r.said());
    const QString want = QStringLiteral("<CustomField name=\"DueDate\" type=\"Date\">%1</CustomField>")
                             .arg(QString::fromLatin1(GetParam().stored));
    EXPECT_TRUE(stored(1).contains(want)) << qPrintable(r.said()) << qPrintable(stored(1).left(800));
}

INSTANTIATE_TEST_SUITE_P(
    Regions, TypedDate,
    ::testing::Values(
        TypedDateCase{"ArabicDayFirst", {QStringLiteral("LC_ALL=ar_EG.UTF-8")}, "05/01/2005", "#2005-01-05 00:00:00#"},
        TypedDateCase{"ArabicDayPastTwelve", {QStringLiteral("LC_ALL=ar_EG.UTF-8")}, "16/01/2005",
                      "#2005-01-16 00:00:00#"},
        TypedDateCase{"ArabicDigits", {QStringLiteral("LC_ALL=ar_EG.UTF-8")}, "٠٥/٠١/٢٠٠٥", "#2005-01-05 00:00:00#"},
        TypedDateCase{"PersianYearFirst", {QStringLiteral("LC_ALL=fa_IR.UTF-8")}, "۰۵/۱/۱۶",
                      "#2005-01-16 00:00:00#"},
        TypedDateCase{"TabPastedBefore", {QStringLiteral("LC_ALL=C.UTF-8")}, "\t15-Jan-20", "#2020-01-15 00:00:00#",
                      true},
        TypedDateCase{"TabPastedBeforeAFourDigitYear", {QStringLiteral("LC_ALL=C.UTF-8")}, "\t15-Jan-2020",
                      "#2020-01-15 00:00:00#", true},
        TypedDateCase{"TabPastedBeforeUnderFrench", {QStringLiteral("LC_ALL=fr_FR.UTF-8")}, "\t15-janv.-20",
                      "#2020-01-15 00:00:00#", true},
        TypedDateCase{"SpanishLongDate", {QStringLiteral("LC_ALL=es_ES.UTF-8")}, "16 de enero de 2005",
                      "#2005-01-16 00:00:00#"},
        TypedDateCase{"SpanishWeekdayAndLongDate", {QStringLiteral("LC_ALL=es_ES.UTF-8")},
                      "martes, 16 de enero de 1996", "#1996-01-16 00:00:00#"},
        TypedDateCase{"SpanishTimeWithAnOrdinarySpace", {QStringLiteral("LC_ALL=es_ES.UTF-8")},
                      "16/01/2005 9:05 p. m.", "#2005-01-16 21:05:00#"},
        TypedDateCase{"PortugueseLongDate", {QStringLiteral("LC_ALL=pt_BR.UTF-8")}, "16 de janeiro de 2005",
                      "#2005-01-16 00:00:00#"},
        TypedDateCase{"CatalanLongDate", {QStringLiteral("LC_ALL=ca_ES.UTF-8")}, "16 de gener de 2005",
                      "#2005-01-16 00:00:00#"},
        TypedDateCase{"DanishLongDate", {QStringLiteral("LC_ALL=da_DK.UTF-8")}, "tirsdag den 16. januar 1996",
                      "#1996-01-16 00:00:00#"}),
    [](const ::testing::TestParamInfo<TypedDateCase>& info) { return std::string(info.param.name); });

// "16-Jan-50" typed into a report's date field is 16 January 2050, and a
// query of that date selects that report: one saved with the date as an
// older program wrote it, before and after an Edit that changes nothing
// (which leaves the file's text as it was), and a new one whose value is
// pasted with a tab before it (saved with the year whole).
TEST_F(UserLocaleProgram, AQueryOfATwoDigitYearSelectsTheDayTheReportHolds)
{
    const QString folder = home.filePath(QStringLiteral("Queries"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString old = folder + QStringLiteral("/old fifty.qxq");
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("name=old fifty\r\nview=%1\r\ncondition=B\r\nB=[DueDate] [equals] [16-Jan-50]\r\n")
                       .arg(text(4808))
                       .toLatin1());
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    QFile ini(home.filePath(QStringLiteral("VANTERM.INI")));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write(QStringLiteral("queryfile=%1\r\n").arg(old).toLocal8Bit());
    ini.close();

    const ProgramRun typed = run({QStringLiteral("LC_ALL=C.UTF-8")},
                                 QStringLiteral("select:1|item:mnuModify|wait:2000|focus:txtField4|key:Ctrl+A|"
                                                "type:16-Jan-50|click:cmdSave|wait:4000|item:mnuExit"));
    ASSERT_TRUE(typed.lines.contains(u"list shown")) << qPrintable(typed.said()) << qPrintable(typed.errors);
    EXPECT_EQ(typed.messages(), QStringList()) << qPrintable(typed.said());
    ASSERT_TRUE(stored(1).contains(u"<CustomField name=\"DueDate\" type=\"Date\">#2050-01-16 00:00:00#</CustomField>"))
        << qPrintable(stored(1).left(800));

    const ProgramRun r = run({QStringLiteral("LC_ALL=C.UTF-8"), QStringLiteral("VT_DRIVER_CLOSE_ERRORS=1")},
                             QStringLiteral("wait:1000|key:F3|wait:3000|rows|"
                                            "item:mnuQueryManage|wait:1500|click:cmdEdit|wait:1500|click:cmdOk|"
                                            "wait:1500|click:cmdClose|wait:1000|item:mnuQueryListAll|wait:2000|"
                                            "focus:cmbSearchText|key:F3|wait:3000|rows|"
                                            "item:mnuQueryNew|wait:1500|focus:cmbFieldName0|type:Due|"
                                            "focus:cmbFieldValue0|key:Ctrl+A|clip:\t16-Jan-50|key:Ctrl+V|"
                                            "focus:txtCondition|type:B|click:cmdOk|wait:1500|focus:txtQueryName|"
                                            "key:Ctrl+A|type:new fifty|click:cmdYes|wait:3000|rows|item:mnuExit"));
    ASSERT_TRUE(r.lines.contains(u"list shown")) << qPrintable(r.said()) << qPrintable(r.errors);
    EXPECT_EQ(r.messages(), QStringList()) << qPrintable(r.said());
    EXPECT_FALSE(r.said().contains(u"error window")) << qPrintable(r.said());
    QStringList listed;
    for (const QString& line : r.lines)
        if (line.startsWith(u"rows:"))
            listed << line.mid(5).trimmed();
    EXPECT_EQ(listed, (QStringList{"1", "1", "1"})) << qPrintable(r.said());

    const auto fileText = [&](const QString& name) {
        QFile file(folder + u'/' + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    };
    EXPECT_TRUE(fileText(QStringLiteral("old fifty.qxq")).contains(u"B=[DueDate] [equals] [16-Jan-50]\r\n"))
        << qPrintable(fileText(QStringLiteral("old fifty.qxq")));
    EXPECT_TRUE(fileText(QStringLiteral("new fifty.qxq")).contains(u"B=[DueDate] [equals] [16-Jan-2050]\r\n"))
        << qPrintable(fileText(QStringLiteral("new fifty.qxq")));
}

// A date query saved under French settings selects the same reports when
// the program runs under plain C settings: the query file holds the date as
// every locale reads it.
TEST_F(UserLocaleProgram, FrenchDateQuerySelectsTheSameReportsEverywhere)
{
    ASSERT_TRUE(LocaleInstalled(QStringLiteral("fr_FR.UTF-8")));
    // A due date of the generated reports whose French month C does not read
    // ("oct." and "nov." it would), and the reports due that day.
    const QRegularExpression due(QStringLiteral("<CustomField name=\"DueDate\" type=\"Date\">#(\\d{4})-(\\d{2})-(\\d{2})"));
    QDate day;
    for (qint32 n = 1; n <= 15 && !day.isValid(); ++n)
        if (const auto m = due.match(stored(n)); m.hasMatch() && m.captured(2) != u"10" && m.captured(2) != u"11")
            day = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    ASSERT_TRUE(day.isValid());
    QStringList dueThatDay;
    const QString dueText = QStringLiteral("<CustomField name=\"DueDate\" type=\"Date\">#%1 00:00:00#")
                                .arg(day.toString(QStringLiteral("yyyy-MM-dd")));
    for (qint32 n = 1; n <= 15; ++n)
        if (stored(n).contains(dueText))
            dueThatDay << QString::number(n);
    const QString french = QStringLiteral("%1-%2-%3")
                               .arg(day.day(), 2, 10, QLatin1Char('0'))
                               .arg(QLocale(QStringLiteral("fr_FR")).monthName(day.month(), QLocale::ShortFormat))
                               .arg(day.year());
    const auto rows = [](const ProgramRun& r) {
        for (const QString& line : r.lines)
            if (line.startsWith(u"rows:"))
                return line.mid(5).split(u' ', Qt::SkipEmptyParts);
        return QStringList{QStringLiteral("no rows said")};
    };

    const ProgramRun saved = run({QStringLiteral("LC_ALL=fr_FR.UTF-8")},
                                 QStringLiteral("item:mnuQueryNew|wait:1500|focus:cmbFieldName0|type:Due|"
                                                "focus:cmbFieldValue0|key:Ctrl+A|type:%1|focus:txtCondition|type:B|"
                                                "click:cmdOk|wait:1500|focus:txtQueryName|key:Ctrl+A|type:fr date|"
                                                "click:cmdYes|wait:3000|rows|item:mnuExit")
                                     .arg(french));
    ASSERT_TRUE(saved.lines.contains(u"list shown")) << qPrintable(saved.said()) << qPrintable(saved.errors);
    EXPECT_EQ(saved.messages(), QStringList()) << qPrintable(saved.said());
    QStringList listed = rows(saved);
    listed.sort();
    dueThatDay.sort();
    EXPECT_EQ(listed, dueThatDay) << qPrintable(saved.said());

    QDirIterator files(home.filePath(QStringLiteral("Queries")), {QStringLiteral("*.qxq")}, QDir::Files);
    ASSERT_TRUE(files.hasNext()) << qPrintable(saved.said());
    QFile file(files.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString query = QString::fromLatin1(file.readAll());
    EXPECT_TRUE(query.contains(QLocale::c().toString(day, QStringLiteral("[dd-MMM-yyyy]")))) << qPrintable(query);

    const ProgramRun again = run({QStringLiteral("LC_ALL=C.UTF-8")},
                                 QStringLiteral("wait:1000|key:F3|wait:3000|rows|item:mnuExit"));
    EXPECT_EQ(again.messages(), QStringList()) << qPrintable(again.said());
    QStringList listedAgain = rows(again);
    listedAgain.sort();
    EXPECT_EQ(listedAgain, dueThatDay) << qPrintable(again.said());
}

} // namespace
