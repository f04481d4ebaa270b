// Reports on the stand-in server as the client meets them: the generated
// data, report lists, checksums the client computes alike, saves (new,
// existing, locked, sent again, after a restart), copies, the users table and
// the project access list.

#include "tests/support/PrintQt.h"
#include "tests/support/ServerProcess.h"

#include "core/Codec.h"
#include "core/DateTime.h"
#include "core/UTIL.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/QXFILE.h"
#include "model/report/clsProblemReport.h"
#include "model/system/KEY.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace {

using Params = ServerProcess::Params;
using ReportPtr = std::shared_ptr<clsProblemReport>;

// What the client stores for a report it fetched: its database writer cuts and
// trims the names, derives AssignedTo and counts the checksum.
qint16 clientChecksum(clsProblemReport report, const clsProjectConfiguration& config)
{
    // The report comes in by value, so cutting the names here leaves the caller's object as it
    // was. Each name is cut first and trimmed after: a name with a blank as its 25th character
    // ends up with at most 24, where the other order would leave the blank at its end. AssignedTo
    // is derived from the shortened report, and the checksum is counted last so that it sees all
    // of these changes.
    report.Title = UTIL::TrimBlanks(report.Title.left(100));
    report.Originator = UTIL::TrimBlanks(report.Originator.left(25));
    report.Investigator = UTIL::TrimBlanks(report.Investigator.left(25));
    report.Resolver = UTIL::TrimBlanks(report.Resolver.left(25));
    report.Verifier = UTIL::TrimBlanks(report.Verifier.left(25));
    report.AssignedTo = report.ComputeAssignedTo(config);
    return report.ComputeQxChecksum(config);
}

// Gives a checksum in the form the server answers with: upper case and filled with zeros to four
// digits, so 255 becomes "00FF". Four is a minimum width, not a limit, so sums have to be brought
// into range before the call, as the group and user sums below are.
QString hex4(qint64 value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

// GoogleTest builds a new fixture object for each test, so each one starts its own server process
// on the generated data. The tests rely on that: several expect the last number to be 30, or a new
// report to become 31, although others save, copy and delete reports.
class ServerReports : public ::testing::Test {
protected:
    // Two projects, DEMO and PROJ2, get 30 reports each. The tests write these numbers out: 31 as
    // the first free number, 128 characters for 32 checksums, 150 stored field values. The seed is
    // fixed so that what the generator makes is the same on each run; changing any of these
    // defaults means going through the expectations below.
    static ServerProcess::Options options(int projects = 2, int reports = 30)
    {
        ServerProcess::Options o;
        o.projects = projects;
        o.reports = reports;
        o.seed = 7;
        return o;
    }
    ServerReports() : server(options()) {}
    void SetUp() override { server.start(); }

    // Refusals by the server arrive as ordinary text that begins with "Error" and a number, so
    // callers must look at the start of the answer. Tests that need the raw bytes, or need to know
    // whether an answer came at all, use server.get with body or delivered instead.
    QString text(const QString& function, const Params& params = {}) { return server.get(function, params).text(); }

    // An answer that is no number, such as an error text, turns into 0 because toInt gives 0 when
    // it fails. A test comparing with 30 or 31 therefore fails on a refused request too, though it
    // shows only the 0.
    qint32 lastNumber(const QString& project)
    {
        return text(QStringLiteral("GetLastQxNumber"), {{QStringLiteral("project"), project}}).toInt();
    }
    // The answer is one string with four hex digits for each group and nothing between them. Group
    // k, counted from 0, covers size numbers from first + k * size on. With first 1, size 10 and
    // groups 4 that is 16 characters, for 1-10, 11-20, 21-30 and 31-40. With size 1 and first 1,
    // report n stands at offset (n - 1) * 4.
    QString checksums(const QString& project, qint32 first, qint32 size, qint32 groups)
    {
        return text(QStringLiteral("GetChecksums"), {{QStringLiteral("project"), project},
                                                     {QStringLiteral("firstqx"), QString::number(first)},
                                                     {QStringLiteral("groupsize"), QString::number(size)},
                                                     {QStringLiteral("groups"), QString::number(groups)}});
    }
    // Asks for the reports in the order of the numbers, each followed by ";", so {11, 12, 13} is
    // sent as "11;12;13;". Numbers the project lacks are left out of the result, so it can be
    // shorter than the list asked for, and callers should go by Number rather than by position
    // unless they have checked the size.
    std::vector<ReportPtr> fetch(const QString& project, const QList<qint32>& numbers)
    {
        QString list;
        for (qint32 n : numbers)
            list += QString::number(n) + u';';
        const QString reply = text(QStringLiteral("GetProblemReportsXml"),
                                   {{QStringLiteral("ProjectSubdir"), project}, {QStringLiteral("ProblemList"), list}});
        // This has to be an EXPECT: the ASSERT macros return without a value and so cannot stand
        // in a function that returns a vector. After a failure the reply is still handed to the
        // importer.
        EXPECT_FALSE(reply.startsWith(QStringLiteral("Error"))) << reply.toStdString();
        return QXFILE::ImportReportList(reply);
    }
    // The result is null when the number is unknown, which is why the tests assert on it before
    // they use the report. Each call is a new request and gives an object of its own, so two
    // copies of one report can be changed apart, as the tests with several users do.
    ReportPtr fetchOne(const QString& project, qint32 number)
    {
        auto list = fetch(project, {number});
        return list.size() == 1 ? list.front() : nullptr;
    }
    // Reads the file straight from the server's data folder, not through a request, so the result
    // is the configuration as it is at this moment. An object fetched earlier does not follow a
    // later ReplaceFile; tests call this again after they have put in another configuration.
    std::shared_ptr<clsProjectConfiguration> config(const QString& project)
    {
        auto c = std::make_shared<clsProjectConfiguration>();
        c->GetProjectConfiguration(server.dataPath(project + u'\\' + project + QStringLiteral(".cfg")));
        return c;
    }
    // Writes and uploads a report the way the report window does.
    void upload(const QString& project, const QString& baseName, clsProblemReport& report)
    {
        // The report goes through a file so that QXFILE's own writer makes the bytes that are
        // sent. The folder is declared before the file object and is therefore removed after the
        // file has been closed. A failing ASSERT in here leaves only this function; the calling
        // test goes on.
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("up.qxx"));
        QXFILE::WriteQxFileXML(path, report);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const QString name = project + u'\\' + baseName + QStringLiteral(".qxx");
        // Every body carries an "A" in front of its data. PutFile starts the file with the first
        // 10240 bytes and AppendToFile adds the rest in order: 25000 bytes go as 10240, 10240 and
        // 4520. A report of 10240 bytes or fewer needs no append, since the loop then ends before
        // its first round.
        ASSERT_EQ(server.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), name}}, "A" + bytes.left(10240)).body, "success");
        for (qsizetype at = 10240; at < bytes.size(); at += 10240)
            server.post(QStringLiteral("AppendToFile"), {{QStringLiteral("filename"), name}}, "A" + bytes.mid(at, 10240));
    }
    // Commits what upload() put under the same base name, so the two are called in that order. A
    // number as base name stands for an existing report; the tests that create a report use the
    // user's name and transaction 1. The answer is either the new transaction as text,
    // "#date#;number;code;status;modifier", or a text beginning with "Error".
    QString save(const QString& project, const QString& baseName, const QString& user, int transaction)
    {
        return text(QStringLiteral("SaveProblemReport"),
                    {{QStringLiteral("filename"), project + u'\\' + baseName + QStringLiteral(".qxx")},
                     {QStringLiteral("user"), user},
                     {QStringLiteral("transaction"), QString::number(transaction)}});
    }
    QByteArray configurationBytes(const QString& project)
    {
        // A file that cannot be opened gives the same empty array as an empty file. Tests that cut
        // pieces out of the result check first that it is not empty or that the marks they look
        // for were found.
        QFile f(server.dataPath(project + u'\\' + project + QStringLiteral(".cfg")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Puts the bytes in place of the project's configuration as a client
    // does: uploaded as ".new", then swapped in.
    void replaceConfiguration(const QString& project, const QByteArray& bytes)
    {
        // The whole configuration travels in a single PutFile, without the chunks that upload()
        // uses. The old file keeps its name until ReplaceFile succeeds. As in upload(), a failing
        // ASSERT returns from this helper only.
        const QString name = project + u'\\' + project + QStringLiteral(".cfg");
        server.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), name + QStringLiteral(".new")}}, "A" + bytes);
        ASSERT_EQ(text(QStringLiteral("ReplaceFile"), {{QStringLiteral("source"), name + QStringLiteral(".new")},
                                                       {QStringLiteral("destination"), name}}),
                  QStringLiteral("success"));
    }
    // The configuration without one field, as the configuration dialog saves it.
    QByteArray withoutField(const QString& project, const QString& field)
    {
        // config() builds a new object from the file, so removing the field changes nothing on the
        // server. The shorter configuration is written to a scratch file and handed back as bytes;
        // it takes effect only when the caller passes it to replaceConfiguration().
        auto c = config(project);
        c->CustomFields.Remove(field);
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("x.cfg"));
        c->SaveProjectConfiguration(path);
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void setValue(clsProblemReport& report, const QString& name, const QString& type, const QString& value)
    {
        // An entry already held under this name goes first, so the report carries the field once,
        // with the new type and value. The type travels with the value: a test can send a field as
        // "Text" although the project's configuration gives it another type.
        if (report.Fields.Exists(name))
            report.Fields.Remove(name);
        auto s = std::make_shared<clsCustomFieldSetting>();
        s->Name = name;
        s->DataType = type;
        s->Value = value;
        report.Fields.Add(s, s->Name);
    }
    // Custom values of every stored report, counted.
    int storedValues(const QString& project)
    {
        // The last number is asked for again on each round of the loop, and it is 0 for a project
        // without reports, which gives an empty list. Deleted numbers do no harm, as the server
        // leaves them out. With the generated data the sum is 30 reports * 5 values = 150.
        QList<qint32> all;
        for (qint32 n = 1; n <= lastNumber(project); ++n)
            all << n;
        int values = 0;
        for (const auto& r : fetch(project, all))
            values += r->Fields.Count();
        return values;
    }
    static ReportPtr newReport(const QString& title)
    {
        // The details hold line ends, angle brackets, an ampersand and quotation marks, so a
        // comparison after a save shows whether XML escaping and CR LF survive the way to the
        // server and back. The originator is carol whoever saves the report, and the users table
        // test builds on that.
        auto r = std::make_shared<clsProblemReport>();
        r->Title = title;
        r->Priority = 2;
        r->Status = 1;
        r->Originator = QStringLiteral("carol");
        r->Details = QStringLiteral("Line one\r\nLine <two> & \"three\"\r\n");
        auto s = std::make_shared<clsCustomFieldSetting>();
        s->Name = QStringLiteral("Regression");
        s->DataType = QStringLiteral("Checkbox");
        s->Value = QStringLiteral("1");
        r->Fields.Add(s, s->Name);
        return r;
    }

    ServerProcess server;
};

// Since the generated content is random, this test holds the parts of each report against each
// other and not against fixed texts. Later tests lean on what it establishes: consecutive numbers
// from 1, at least one transaction in each report, and five custom fields.
TEST_F(ServerReports, GeneratedProjectsHoldRealisticReports)
{
    EXPECT_EQ(lastNumber(QStringLiteral("DEMO")), 30);
    EXPECT_EQ(lastNumber(QStringLiteral("PROJ2")), 30);
    QList<qint32> all;
    for (qint32 n = 1; n <= 30; ++n)
        all << n;
    const auto reports = fetch(QStringLiteral("DEMO"), all);
    ASSERT_EQ(reports.size(), 30u);
    QSet<QString> titles;
    int attachments = 0, hyperlinks = 0, closed = 0, longDetails = 0;
    for (size_t i = 0; i < reports.size(); ++i) {
        const auto& r = reports[i];
        EXPECT_EQ(r->Number, qint32(i + 1));
        titles.insert(r->Title);
        EXPECT_GE(r->Details.size(), 200);
        EXPECT_LE(r->Details.size(), 6000);
        longDetails += r->Details.size() > 1000;
        // The collections count from 1: Item(1) is the first transaction and Item(Count()) the
        // latest. The ASSERT keeps the following lines from asking an empty collection for an
        // item. The first transaction has to be code 1, and the last one has to end in the status
        // the report shows.
        ASSERT_GE(r->Transactions.Count(), 1);
        EXPECT_EQ(r->Transactions.Item(1)->Transaction.text(), QStringLiteral("1"));
        EXPECT_EQ(r->Transactions.Item(r->Transactions.Count())->EndingStatus.text(), QString::number(r->Status));
        EXPECT_GE(r->ModDate, r->OrigDate);
        closed += r->Status == 8;
        for (const auto& a : r->Attachments) {
            ++attachments;
            // An attachment is shown as a stretch of the details, so Start and Length must cut out
            // exactly its display name. Start counts from 0, as mid() does. Hyperlinks are held to
            // the same rule below, and the copy test checks that it still holds once the text has
            // been moved.
            EXPECT_EQ(r->Details.mid(a->Start(), a->Length()), a->DisplayName());
            EXPECT_TRUE(QFileInfo::exists(server.dataPath(QStringLiteral("DEMO\\Attachments\\%1\\%2").arg(r->Number).arg(a->Filename()))));
        }
        for (const auto& h : r->Hyperlinks) {
            ++hyperlinks;
            EXPECT_EQ(r->Details.mid(h->Start(), h->Length()), h->LinkText());
        }
        EXPECT_EQ(r->Fields.Count(), 5);
    }
    // Repeated titles are allowed, but among the 30 reports at least 21 must differ. The lines
    // that follow ask only that each kind of content occurs somewhere; attachments and hyperlinks
    // are counted together, so either kind alone is enough.
    EXPECT_GT(titles.size(), 20);
    EXPECT_GT(longDetails, 0);
    EXPECT_GT(closed, 0);
    EXPECT_GT(attachments + hyperlinks, 0);
}

TEST_F(ServerReports, SharedFilesAndUsersAreThere)
{
    KeyState state;
    KEY::ReadSystemConfiguration(server.dataPath(QStringLiteral("vantrel.key")), state);
    // An ASSERT is needed because both collections are used through their pointers below, and
    // going on with a null one would end the whole test program instead of this test.
    ASSERT_TRUE(state.gcolUsers && state.gcolProjects);
    EXPECT_EQ(state.gcolProjects->Count(), 2);
    EXPECT_EQ(state.gcolProjects->Item(1)->Subdir, QStringLiteral("DEMO"));
    ASSERT_TRUE(state.gcolUsers->Exists(QStringLiteral("admin")));
    EXPECT_EQ(state.gcolUsers->Item(QStringLiteral("admin"))->Privileges(), QStringLiteral("OAPIRVFC  AMDS"));
    EXPECT_GE(state.gcolUsers->Count(), 3);
    for (const char* name : {"reports.cfg", "setup.txt", "DEMO\\DEMO.cfg", "PROJ2\\PROJ2.cfg", "PROJ2\\UserPrivileges.key"})
        EXPECT_TRUE(QFileInfo::exists(server.dataPath(QString::fromLatin1(name)))) << name;
    const auto c = config(QStringLiteral("DEMO"));
    EXPECT_GE(c->CustomFields.Count(), 3);
    EXPECT_FALSE(c->Assigner.isEmpty());
}

TEST_F(ServerReports, TheSameSeedGivesTheSameData)
{
    // Three servers run side by side. The twin has the same options and must answer with the same
    // bytes, which leaves no room in these five reports for anything that differs from one process
    // to the next. The third differs in nothing but its seed, so the seed alone must account for
    // the other content.
    ServerProcess twin(options());
    twin.start();
    ServerProcess::Options other = options();
    other.seed = 8;
    ServerProcess different(other);
    different.start();
    const Params p{{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")}, {QStringLiteral("ProblemList"), QStringLiteral("1;2;3;4;5;")}};
    EXPECT_EQ(server.get(QStringLiteral("GetProblemReportsXml"), p).body, twin.get(QStringLiteral("GetProblemReportsXml"), p).body);
    EXPECT_NE(server.get(QStringLiteral("GetProblemReportsXml"), p).body, different.get(QStringLiteral("GetProblemReportsXml"), p).body);
}

TEST_F(ServerReports, ListsAreCrSeparatedBlocksWithNumbers)
{
    // One request covers several rules: the project is found although it is written in lower case,
    // 20 comes before 3 because it was asked for first, and 999, which does not exist, is passed
    // over without an error.
    const QByteArray body = server.get(QStringLiteral("GetProblemReportsXml"),
                                       {{QStringLiteral("ProjectSubdir"), QStringLiteral("demo")},
                                        {QStringLiteral("ProblemList"), QStringLiteral("20;3;999;")}})
                                .body;
    // Without this check an LF next to each CR would end up in the split lines, and the cause of
    // the failing comparisons would be harder to see.
    EXPECT_FALSE(body.contains('\n'));
    const QList<QByteArray> lines = body.split('\r');
    EXPECT_EQ(lines[0], "<ProblemReport>");
    EXPECT_EQ(lines[1], "<Number>20</Number>");
    const auto reports = QXFILE::ImportReportList(Codec::fromCp1252(body));
    ASSERT_EQ(reports.size(), 2u) << "in the order asked, unknown numbers left out";
    EXPECT_EQ(reports[0]->Number, 20);
    EXPECT_EQ(reports[1]->Number, 3);
}

TEST_F(ServerReports, ChecksumsEqualWhatTheClientStores)
{
    for (const char* projectName : {"DEMO", "PROJ2"}) {
        const QString project = QString::fromLatin1(projectName);
        const auto c = config(project);
        QList<qint32> all;
        for (qint32 n = 1; n <= 30; ++n)
            all << n;
        const auto reports = fetch(project, all);
        // Two groups more than there are reports are asked for, so the answer has 32 * 4 = 128
        // characters and its last eight must be zeros: numbers beyond the last report count as 0
        // and are no error.
        const QString perReport = checksums(project, 1, 1, 32);
        ASSERT_EQ(perReport.size(), 128);
        qint64 sum = 0;
        for (const auto& r : reports) {
            const qint16 mine = clientChecksum(*r, *c);
            // Report n has its four digits at (n - 1) * 4, so report 3 is read from offset 8. The
            // expected value is counted here from the fetched report and the project's
            // configuration, by the steps the client's database writer takes.
            EXPECT_EQ(perReport.mid((r->Number - 1) * 4, 4), hex4(mine)) << "report " << r->Number;
            sum += mine;
        }
        EXPECT_EQ(perReport.right(8), QStringLiteral("00000000"));
        // Groups: 1-10, 11-20, 21-30 and an empty one.
        const QString groups = checksums(project, 1, 10, 4);
        // A group's checksum is the sum of its reports' checksums modulo 32768. Two reports with
        // 20000 each would give 40000 - 32768 = 7232, shown as "1C40". The sum is kept in 64 bits
        // and reduced only at the end.
        qint64 g1 = 0;
        for (const auto& r : reports)
            if (r->Number <= 10)
                g1 += clientChecksum(*r, *c);
        EXPECT_EQ(groups.left(4), hex4(g1 % 32768));
        EXPECT_EQ(groups.right(4), QStringLiteral("0000"));
        EXPECT_EQ(checksums(project, 1, 30, 1), hex4(sum % 32768));
    }
    EXPECT_TRUE(checksums(QStringLiteral("DEMO"), 1, 100, 0).startsWith(QStringLiteral("Error 5 "))) << "no groups asked for";
}

TEST_F(ServerReports, ANewReportIsNumberedStoredAndItsUploadUsedUp)
{
    auto report = newReport(QStringLiteral("Printing: the footer is cut off"));
    // The upload is named after the user because the report has no number yet. The save with
    // transaction 1 then gives it the next free one, 31 after the 30 generated reports.
    upload(QStringLiteral("DEMO"), QStringLiteral("carol"), *report);
    const QString reply = save(QStringLiteral("DEMO"), QStringLiteral("carol"), QStringLiteral("carol"), 1);

    // Five fields: date;number;code;status;modifier, without a final ";".
    const QStringList fields = reply.split(u';');
    // Splitting also proves that the answer has no final ";", since that would add a sixth, empty
    // field. The ASSERT protects fields[0] below.
    ASSERT_EQ(fields.size(), 5) << reply.toStdString();
    EXPECT_TRUE(fields[0].startsWith(u'#') && fields[0].endsWith(u'#'));
    EXPECT_EQ(fields.mid(1), (QStringList{QStringLiteral("31"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("carol")}));
    clsTransaction t;
    t.setText(reply + u';');
    // Dates are numbers of days, so 1.0 / 24 allows an hour between the server's clock and this
    // one. The ";" was added before setText because the answer comes without a final one.
    EXPECT_NEAR(t.DateTime, DateTime::Now(), 1.0 / 24);

    EXPECT_EQ(lastNumber(QStringLiteral("DEMO")), 31);
    EXPECT_FALSE(QFileInfo::exists(server.dataPath(QStringLiteral("DEMO")) + QStringLiteral("/carol.qxx")));
    const auto stored = fetchOne(QStringLiteral("DEMO"), 31);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Title, report->Title);
    EXPECT_EQ(stored->Details, report->Details);
    ASSERT_EQ(stored->Transactions.Count(), 1);
    // The answer to a save is the stored transaction itself, character for character. Several
    // tests below use this to find out which save a stored transaction came from.
    EXPECT_EQ(stored->Transactions.Item(1)->Text(), reply);
    EXPECT_EQ(stored->ModDate, t.DateTime);
    EXPECT_EQ(checksums(QStringLiteral("DEMO"), 31, 1, 1), hex4(clientChecksum(*stored, *config(QStringLiteral("DEMO")))));
}

TEST_F(ServerReports, SavingAnExistingReportAppendsItsTransaction)
{
    auto report = fetchOne(QStringLiteral("DEMO"), 4);
    ASSERT_TRUE(report);
    // The count is taken before the save, because the generator decides how many transactions a
    // report has. The test can then ask for exactly one more.
    const int before = report->Transactions.Count();
    report->Details += QStringLiteral("\r\nAppended by bob.");
    ASSERT_EQ(text(QStringLiteral("LockDbFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\4")}, {QStringLiteral("user"), QStringLiteral("bob")}}),
              QStringLiteral("success"));
    upload(QStringLiteral("DEMO"), QStringLiteral("4"), *report);
    const QString reply = save(QStringLiteral("DEMO"), QStringLiteral("4"), QStringLiteral("bob"), 10);
    // The answer must name report 4 and transaction code 10 next to each other. The upload was
    // named by its number, so the save has to change that report and must not create number 31,
    // which the last number is checked for below.
    EXPECT_TRUE(reply.contains(QStringLiteral(";4;10;"))) << reply.toStdString();

    const auto stored = fetchOne(QStringLiteral("DEMO"), 4);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Transactions.Count(), before + 1);
    EXPECT_TRUE(stored->Details.endsWith(QStringLiteral("Appended by bob.")));
    EXPECT_EQ(lastNumber(QStringLiteral("DEMO")), 30);
    // The save released bob's lock on the report.
    EXPECT_EQ(text(QStringLiteral("LockDbFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\4")}, {QStringLiteral("user"), QStringLiteral("alice")}}),
              QStringLiteral("success"));
}

TEST_F(ServerReports, SaveRefusals)
{
    // One upload of report 5, made while alice holds the lock, serves all the cases for that file.
    // Each refusal must leave both upload and lock in place, or the save at the end of the test,
    // by "Alice" with a capital letter, would have nothing to commit. That save also shows that
    // the lock's holder is compared without regard to case.
    auto report = fetchOne(QStringLiteral("DEMO"), 5);
    ASSERT_TRUE(report);
    text(QStringLiteral("LockDbFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\5")}, {QStringLiteral("user"), QStringLiteral("alice")}});
    upload(QStringLiteral("DEMO"), QStringLiteral("5"), *report);

    struct Case {
        const char* file;
        const char* user;
        int transaction;
        const char* errorStart;
    };
    // The number tells the kind of refusal: 9012 for a report under another user's lock, 9014 for
    // a request that is wrong in itself, such as an unknown transaction, an empty user or a wrong
    // file ending, and 9013 where no usable upload for the save is found.
    const Case cases[] = {
        {"5", "bob", 9, "Error 9012 "},  // locked by alice
        {"5", "alice", 11, "Error 9014 "}, // no such transaction
        {"5", "", 9, "Error 9014 "},
        {"77", "alice", 9, "Error 9013 "}, // no upload
        {"nobody", "alice", 1, "Error 9013 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString reply = save(QStringLiteral("DEMO"), QString::fromLatin1(c.file), QString::fromLatin1(c.user), c.transaction);
        EXPECT_TRUE(reply.startsWith(QString::fromLatin1(c.errorStart))) << reply.toStdString();
        // "Error 9012 " is 11 characters long, so this asks for some message text after the
        // number.
        EXPECT_FALSE(reply.mid(11).isEmpty());
    }
    // A numbered upload for a report the project does not have.
    upload(QStringLiteral("DEMO"), QStringLiteral("77"), *report);
    EXPECT_TRUE(save(QStringLiteral("DEMO"), QStringLiteral("77"), QStringLiteral("alice"), 9).startsWith(QStringLiteral("Error 9013 ")));
    // Not a report at all.
    server.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\alice.qxx")}}, "Anot xml");
    // The server takes the "A" off the body, so the file holds "not xml". That the content is no
    // report is found out by the save and not by the upload, and the answer is the same 9013 as
    // for a missing upload.
    EXPECT_TRUE(save(QStringLiteral("DEMO"), QStringLiteral("alice"), QStringLiteral("alice"), 1).startsWith(QStringLiteral("Error 9013 ")));
    EXPECT_TRUE(text(QStringLiteral("SaveProblemReport"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\5.txt")},
                                                          {QStringLiteral("user"), QStringLiteral("alice")},
                                                          {QStringLiteral("transaction"), QStringLiteral("9")}})
                    .startsWith(QStringLiteral("Error 9014 ")));
    // After all these refusals no report may have been added, whether under the next free number
    // or as 77.
    EXPECT_EQ(lastNumber(QStringLiteral("DEMO")), 30);
    // The holder itself may save.
    EXPECT_FALSE(save(QStringLiteral("DEMO"), QStringLiteral("5"), QStringLiteral("Alice"), 9).startsWith(QStringLiteral("Error")));
}

TEST_F(ServerReports, ACopyLoadedBeforeARestartDoesNotOverwriteALaterSave)
{
    // The test follows three users over one restart. What decides is whether the uploaded copy
    // holds the latest stored save: alice's copy of report 9 lacks bob's and is refused, while
    // carol's copy of report 10 is still current and is taken, although both were loaded before
    // the restart.
    auto lock = [&](const QString& name, const QString& user) {
        return text(QStringLiteral("LockDbFile"), {{QStringLiteral("filename"), name}, {QStringLiteral("user"), user}});
    };
    // alice loads report 9 under its lock, which outlives the restart.
    auto alices = fetchOne(QStringLiteral("DEMO"), 9);
    ASSERT_TRUE(alices);
    ASSERT_EQ(lock(QStringLiteral("DEMO\\9"), QStringLiteral("alice")), QStringLiteral("success"));
    // carol's edit of report 10 spans the restart with nothing saved between.
    auto carols = fetchOne(QStringLiteral("DEMO"), 10);
    ASSERT_TRUE(carols);
    ASSERT_EQ(lock(QStringLiteral("DEMO\\10"), QStringLiteral("carol")), QStringLiteral("success"));
    server.restart();

    // bob loads report 9, breaks alice's lock (the client's Ignore), locks and saves it.
    auto bobs = fetchOne(QStringLiteral("DEMO"), 9);
    // That bob is turned away shows that alice's lock was kept over the restart. UnlockDbFile
    // names no user and frees the lock whoever holds it, after which bob's second attempt
    // succeeds.
    ASSERT_TRUE(lock(QStringLiteral("DEMO\\9"), QStringLiteral("bob")).startsWith(QStringLiteral("Locked by alice")));
    text(QStringLiteral("UnlockDbFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\9")}});
    ASSERT_EQ(lock(QStringLiteral("DEMO\\9"), QStringLiteral("bob")), QStringLiteral("success"));
    bobs->Details += QStringLiteral("\r\nbob's change");
    upload(QStringLiteral("DEMO"), QStringLiteral("9"), *bobs);
    ASSERT_FALSE(save(QStringLiteral("DEMO"), QStringLiteral("9"), QStringLiteral("bob"), 10).startsWith(QStringLiteral("Error")));

    // alice's older copy would undo it: refused as a save under another's lock,
    // naming who changed the report.
    alices->Details += QStringLiteral("\r\nalice's change");
    upload(QStringLiteral("DEMO"), QStringLiteral("9"), *alices);
    // Nobody holds a lock on report 9 at this point, since bob's save released his. The refusal
    // comes from the copy alone: it was loaded before bob's transaction was stored and does not
    // contain it.
    const QString refused = save(QStringLiteral("DEMO"), QStringLiteral("9"), QStringLiteral("alice"), 10);
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Error 9012 "))) << refused.toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("bob"))) << refused.toStdString();
    const auto stored = fetchOne(QStringLiteral("DEMO"), 9);
    EXPECT_TRUE(stored->Details.endsWith(QStringLiteral("bob's change")));
    // The time of bob's save reads as a date, not as the stored date text.
    const double at = stored->Transactions.Item(stored->Transactions.Count())->DateTime;
    // The expected text is built from the date of the last stored transaction, so the message must
    // give the time of the very save that alice's copy lacks. The stored form sets the date
    // between "#" signs, which is why none may appear in the message.
    EXPECT_TRUE(refused.contains(QStringLiteral("bob at ") + DateTime::DateString(at) + u' ' + DateTime::ShortTimeString(at)))
        << refused.toStdString();
    EXPECT_FALSE(refused.contains(u'#')) << refused.toStdString();

    // Loaded again, it saves.
    auto again = fetchOne(QStringLiteral("DEMO"), 9);
    // This copy was fetched after bob's save and so contains his transaction. It is accepted
    // without a new lock: a save needs an up-to-date copy and no other user's lock, but not a lock
    // of its own.
    again->Details += QStringLiteral("\r\nalice's change");
    upload(QStringLiteral("DEMO"), QStringLiteral("9"), *again);
    EXPECT_FALSE(save(QStringLiteral("DEMO"), QStringLiteral("9"), QStringLiteral("alice"), 10).startsWith(QStringLiteral("Error")));

    // carol's copy is the server's latest, under the lock she still holds: it saves.
    carols->Details += QStringLiteral("\r\ncarol's change");
    upload(QStringLiteral("DEMO"), QStringLiteral("10"), *carols);
    const QString saved = save(QStringLiteral("DEMO"), QStringLiteral("10"), QStringLiteral("carol"), 10);
    EXPECT_FALSE(saved.startsWith(QStringLiteral("Error"))) << saved.toStdString();

    // A new report has nothing to lose.
    auto fresh = newReport(QStringLiteral("After the restart"));
    upload(QStringLiteral("DEMO"), QStringLiteral("carol"), *fresh);
    EXPECT_FALSE(save(QStringLiteral("DEMO"), QStringLiteral("carol"), QStringLiteral("carol"), 1).startsWith(QStringLiteral("Error")));
}

// One user at three computers on one report: W1 saves, W3 loads, W2 loads
// and saves within W1's second. Both saves are known by the same date, code
// and user; W3's copy holds that key once and the report twice, so its save
// would undo W2's: refused. A copy holding both saves is stored.
TEST_F(ServerReports, AnOlderCopyIsRefusedAfterTwoSavesOfOneUserInOneSecond)
{
    const QString demo = QStringLiteral("DEMO");
    // All the computers save as admin on report 9, so neither the user nor the upload's name tells
    // the saves apart. The line added to the details marks whose text is stored in the end. The
    // copy passed in is changed by this.
    auto saveCopy = [&](clsProblemReport& copy, const QString& line) {
        copy.Details += QStringLiteral("\r\n") + line;
        upload(demo, QStringLiteral("9"), copy);
        return save(demo, QStringLiteral("9"), QStringLiteral("admin"), 10);
    };
    // The date is the part of the answer before the first ";". Two answers with equal dates fall
    // in the same second, and as user and code are the same as well, their transactions cannot be
    // told apart by these three.
    auto lastDate = [&](const QString& answer) { return answer.section(u';', 0, 0); };
    ReportPtr w3;
    QString w2Answer;
    QString w2Line;
    // The server's clock decides the second; a pair that straddles one is made again.
    for (int attempt = 1; attempt <= 20 && !w3; ++attempt) {
        // Each attempt starts from a newly fetched copy, because the saves of the attempt before
        // have made the older ones out of date. Attempts that miss only leave more transactions on
        // report 9, and all later checks compare with the latest ones.
        auto w1 = fetchOne(demo, 9);
        ASSERT_TRUE(w1);
        const QString w1Answer = saveCopy(*w1, QStringLiteral("W1 %1").arg(attempt));
        ASSERT_FALSE(w1Answer.startsWith(QStringLiteral("Error"))) << w1Answer.toStdString();
        // Both copies are fetched between the two saves, so each contains W1's save and neither
        // contains W2's. The first is kept aside as W3's copy, and it is used only if the two
        // saves turn out to share a second.
        auto loaded = fetchOne(demo, 9);
        auto w2 = fetchOne(demo, 9);
        w2Line = QStringLiteral("W2 %1").arg(attempt);
        w2Answer = saveCopy(*w2, w2Line);
        ASSERT_FALSE(w2Answer.startsWith(QStringLiteral("Error"))) << w2Answer.toStdString();
        if (lastDate(w1Answer) == lastDate(w2Answer))
            w3 = loaded;
    }
    ASSERT_TRUE(w3) << "no two saves fell in one second";
    // W3's copy has one transaction fewer than the stored report, yet the latest one it knows
    // looks just like the latest one stored. Looking for that key alone would let the save
    // through; how often the key occurs gives the copy away.
    const QString refused = saveCopy(*w3, QStringLiteral("W3"));
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Error 9012 "))) << refused.toStdString();
    const auto stored = fetchOne(demo, 9);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Transactions.Item(stored->Transactions.Count())->Text(), w2Answer);
    EXPECT_TRUE(stored->Details.endsWith(QStringLiteral("\r\n") + w2Line)) << "the committed text is kept";
    EXPECT_FALSE(stored->Details.contains(QStringLiteral("W3")));

    auto current = fetchOne(demo, 9);
    const QString saved = saveCopy(*current, QStringLiteral("W4"));
    EXPECT_FALSE(saved.startsWith(QStringLiteral("Error"))) << saved.toStdString();
}

TEST_F(ServerReports, AfterARestartASaveCommitsOnlyItsOwnUsersUpload)
{
    auto lock = [&](const QString& user) {
        return text(QStringLiteral("LockDbFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\4")}, {QStringLiteral("user"), user}});
    };
    auto saveAs = [&](const QString& user) { return save(QStringLiteral("DEMO"), QStringLiteral("4"), user, 10); };
    // alice locks report 4 and uploads her change; the server is killed
    // before her save is carried out, and restarted.
    auto alices = fetchOne(QStringLiteral("DEMO"), 4);
    ASSERT_TRUE(alices);
    const int before = alices->Transactions.Count();
    ASSERT_EQ(lock(QStringLiteral("alice")), QStringLiteral("success"));
    alices->Details += QStringLiteral("\r\nchange by alice");
    upload(QStringLiteral("DEMO"), QStringLiteral("4"), *alices);
    // The fault makes the server end when the save request reaches it, so the client gets no
    // answer and alice's upload and lock are left behind. The process must be gone before
    // restart() is called, hence the wait of up to ten seconds.
    server.injectFault(QStringLiteral("function=SaveProblemReport&kind=crash"));
    EXPECT_FALSE(server.get(QStringLiteral("SaveProblemReport"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\4.qxx")},
                                                                {QStringLiteral("user"), QStringLiteral("alice")},
                                                                {QStringLiteral("transaction"), QStringLiteral("10")}})
                     .delivered);
    ASSERT_TRUE(server.waitForExit(10000));
    server.restart();

    // bob finds the report still alice's; his upload of the same size goes
    // under that name all the same, and alice, saving again, uploads over it.
    auto bobs = fetchOne(QStringLiteral("DEMO"), 4);
    ASSERT_TRUE(bobs);
    const QString refusedLock = lock(QStringLiteral("bob"));
    EXPECT_TRUE(refusedLock.startsWith(QStringLiteral("Locked by alice"))) << refusedLock.toStdString();
    // The two blanks at the end make this line as long as alice's: "change by alice" has 15
    // characters, "change by bob" 13. The uploads then have the same size, and the server cannot
    // tell them apart by that.
    bobs->Details += QStringLiteral("\r\nchange by bob  ");
    upload(QStringLiteral("DEMO"), QStringLiteral("4"), *bobs);
    // Both uploads go to the same name, and the later PutFile starts the file anew, so what lies
    // there now is alice's. Bob's save must be refused because she holds the lock, and it must
    // leave her upload for her own save, which follows.
    upload(QStringLiteral("DEMO"), QStringLiteral("4"), *alices);
    const QString bobsSave = saveAs(QStringLiteral("bob"));
    EXPECT_TRUE(bobsSave.startsWith(QStringLiteral("Error 9012 "))) << bobsSave.toStdString();
    const QString alicesSave = saveAs(QStringLiteral("alice"));
    EXPECT_TRUE(alicesSave.contains(QStringLiteral(";4;10;")) && alicesSave.endsWith(QStringLiteral(";alice")))
        << alicesSave.toStdString();
    auto stored = fetchOne(QStringLiteral("DEMO"), 4);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->Details.endsWith(QStringLiteral("change by alice")));
    EXPECT_FALSE(stored->Details.contains(QStringLiteral("change by bob")));
    // The crash, the restart and bob's refused save may add nothing: one transaction more than
    // before the test, and it is the one alice got as her answer.
    ASSERT_EQ(stored->Transactions.Count(), before + 1);
    EXPECT_EQ(stored->Transactions.Item(before + 1)->Text(), alicesSave);

    // The save freed alice's lock. One a crash left between a commit and
    // its release goes with the same upload sent again.
    ASSERT_EQ(lock(QStringLiteral("bob")), QStringLiteral("success"));
    stored->Details += QStringLiteral("\r\nchange by bob");
    upload(QStringLiteral("DEMO"), QStringLiteral("4"), *stored);
    const QString bobsAnswer = saveAs(QStringLiteral("bob"));
    ASSERT_TRUE(bobsAnswer.endsWith(QStringLiteral(";bob"))) << bobsAnswer.toStdString();
    // The save has released bob's lock, so he takes it again here to stand for one that a crash
    // left behind. The report object was not changed in between and the next upload is the same as
    // the last. The server must give the earlier answer and free the lock too, which carol's
    // successful lock then proves.
    ASSERT_EQ(lock(QStringLiteral("bob")), QStringLiteral("success"));
    upload(QStringLiteral("DEMO"), QStringLiteral("4"), *stored);
    EXPECT_EQ(saveAs(QStringLiteral("bob")), bobsAnswer);
    EXPECT_EQ(lock(QStringLiteral("carol")), QStringLiteral("success"));

    // The file the locks are kept in is the server's own.
    for (const char* name : {"vantrel-server.locks", "VANTREL-SERVER.LOCKS-wal"}) {
        // The second name differs in case and has an ending, so the protection must ignore case
        // and cover the files beside the lock file as well. Writing and deleting are both refused.
        EXPECT_TRUE(server.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), QString::fromLatin1(name)}}, "Ax")
                        .text()
                        .startsWith(QStringLiteral("Error 70 ")))
            << name;
        EXPECT_TRUE(text(QStringLiteral("DeleteFile"), {{QStringLiteral("filename"), QString::fromLatin1(name)}})
                        .startsWith(QStringLiteral("Error 70 ")))
            << name;
    }
    server.restart();
    // Carol took this lock before the restart. Finding it again shows that locks are kept on disk
    // and that the refused requests above left them alone.
    EXPECT_TRUE(lock(QStringLiteral("bob")).startsWith(QStringLiteral("Locked by carol")));
}

TEST_F(ServerReports, ASaveIsKnownByTheUploadItCommits)
{
    auto report = newReport(QStringLiteral("Login: twice"));
    upload(QStringLiteral("DEMO"), QStringLiteral("alice"), *report);
    // The first answer is lost on its way back.
    server.injectFault(QStringLiteral("function=SaveProblemReport&kind=drop&when=after&count=1"));
    const Params p{{QStringLiteral("filename"), QStringLiteral("DEMO\\alice.qxx")},
                   {QStringLiteral("user"), QStringLiteral("alice")},
                   {QStringLiteral("transaction"), QStringLiteral("1")}};
    // The fault lets the save run and drops only its answer, once. The client cannot tell this
    // from a save that never happened; the number 31 checked next shows that it did.
    EXPECT_FALSE(server.get(QStringLiteral("SaveProblemReport"), p).delivered);
    EXPECT_EQ(lastNumber(QStringLiteral("DEMO")), 31) << "stored before the answer was lost";

    // The request alone, its upload used up: there is nothing to commit.
    EXPECT_TRUE(server.get(QStringLiteral("SaveProblemReport"), p).text().startsWith(QStringLiteral("Error 9013 ")));
    // The client saves again, upload and request: the first answer, nothing stored twice.
    upload(QStringLiteral("DEMO"), QStringLiteral("alice"), *report);
    const QString again = server.get(QStringLiteral("SaveProblemReport"), p).text();
    // The repeated save must come back with the number given the first time. A second commit would
    // have answered with 32.
    EXPECT_TRUE(again.contains(QStringLiteral(";31;1;1;alice"))) << again.toStdString();
    EXPECT_EQ(fetchOne(QStringLiteral("DEMO"), 31)->Transactions.Item(1)->Text(), again);
    EXPECT_FALSE(QFileInfo::exists(server.dataPath(QStringLiteral("DEMO")) + QStringLiteral("/alice.qxx")));
    EXPECT_EQ(lastNumber(QStringLiteral("DEMO")), 31);

    // A new upload under the same name is a new save.
    report->Title = QStringLiteral("Login: three times");
    upload(QStringLiteral("DEMO"), QStringLiteral("alice"), *report);
    // The user, the file name and the transaction are the same as before and only the title
    // differs. That is enough to make it another save, which gets number 32.
    EXPECT_TRUE(server.get(QStringLiteral("SaveProblemReport"), p).text().contains(QStringLiteral(";32;1;1;alice")));
}

TEST_F(ServerReports, ASaveWithoutANewUploadIsRefused)
{
    // The next save of the same user on the same report, its upload missing,
    // is no repeat of the last one: nothing may be answered "success".
    auto report = fetchOne(QStringLiteral("DEMO"), 6);
    ASSERT_TRUE(report);
    const int before = report->Transactions.Count();
    upload(QStringLiteral("DEMO"), QStringLiteral("6"), *report);
    EXPECT_FALSE(save(QStringLiteral("DEMO"), QStringLiteral("6"), QStringLiteral("bob"), 9).startsWith(QStringLiteral("Error")));
    // The first save used up the upload, so this identical request finds nothing to commit and
    // gets 9013. Answering it with the earlier success would make a client believe that its newer
    // changes had been stored.
    EXPECT_TRUE(save(QStringLiteral("DEMO"), QStringLiteral("6"), QStringLiteral("bob"), 9).startsWith(QStringLiteral("Error 9013 ")));
    EXPECT_EQ(fetchOne(QStringLiteral("DEMO"), 6)->Transactions.Count(), before + 1);
}

TEST_F(ServerReports, AnUploadLeftAfterItsCommitIsKnownByItsContent)
{
    auto report = fetchOne(QStringLiteral("DEMO"), 8);
    ASSERT_TRUE(report);
    const int before = report->Transactions.Count();
    upload(QStringLiteral("DEMO"), QStringLiteral("8"), *report);
    // The file is read as the server holds it, after the upload and before the save takes it away,
    // so that putBack can restore exactly the same bytes later.
    QFile f(server.dataPath(QStringLiteral("DEMO\\8.qxx")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    f.close();
    const QString first = save(QStringLiteral("DEMO"), QStringLiteral("8"), QStringLiteral("carol"), 10);
    ASSERT_FALSE(first.startsWith(QStringLiteral("Error"))) << first.toStdString();

    // As a crash between the commit and the upload's removal leaves it.
    auto putBack = [&] {
        // Written straight into the data folder, past PutFile, so that the server is not told of a
        // new upload and has nothing but the file's content to go by.
        QFile left(server.dataPath(QStringLiteral("DEMO")) + QStringLiteral("/8.qxx"));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write(content);
    };
    putBack();
    // The content is that of the save already committed, so the same answer comes back and no
    // transaction is added.
    EXPECT_EQ(save(QStringLiteral("DEMO"), QStringLiteral("8"), QStringLiteral("carol"), 10), first);
    EXPECT_EQ(fetchOne(QStringLiteral("DEMO"), 8)->Transactions.Count(), before + 1);

    // A restart removes such an upload.
    putBack();
    // This time no save is asked for. The server itself must recognise at its start that the file
    // was already committed and remove it without storing it again.
    server.restart();
    EXPECT_FALSE(QFileInfo::exists(server.dataPath(QStringLiteral("DEMO")) + QStringLiteral("/8.qxx")));
    EXPECT_EQ(fetchOne(QStringLiteral("DEMO"), 8)->Transactions.Count(), before + 1);
}

TEST_F(ServerReports, EverySaveSurvivesARestart)
{
    // The answers are kept so that each stored transaction can be compared with its own after the
    // restart. All three uploads use the name admin.qxx; their different titles keep the second
    // and third from being taken for repeats of the first.
    QStringList replies;
    for (int i = 0; i < 3; ++i) {
        auto report = newReport(QStringLiteral("Restart %1").arg(i));
        upload(QStringLiteral("PROJ2"), QStringLiteral("admin"), *report);
        replies << save(QStringLiteral("PROJ2"), QStringLiteral("admin"), QStringLiteral("admin"), 1);
    }
    // 33 groups of one report cover the 30 generated reports and the three new ones, so the
    // comparison after the restart extends to the whole project.
    const QString sums = checksums(QStringLiteral("PROJ2"), 1, 1, 33);
    server.restart();
    EXPECT_EQ(lastNumber(QStringLiteral("PROJ2")), 33);
    EXPECT_EQ(checksums(QStringLiteral("PROJ2"), 1, 1, 33), sums);
    for (int i = 0; i < 3; ++i) {
        const auto r = fetchOne(QStringLiteral("PROJ2"), 31 + i);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Title, QStringLiteral("Restart %1").arg(i));
        EXPECT_EQ(r->Transactions.Item(1)->Text(), replies[i]);
    }
    // A save whose answer was lost before the restart is answered alike after
    // it when the client saves again, and stored once.
    auto report = newReport(QStringLiteral("Restart 2"));
    upload(QStringLiteral("PROJ2"), QStringLiteral("admin"), *report);
    // The report is built again with the title of the last save, so its upload equals that one.
    // What the server knows about committed uploads must therefore outlive the process: the answer
    // is the old one and the last number stays 33.
    EXPECT_EQ(save(QStringLiteral("PROJ2"), QStringLiteral("admin"), QStringLiteral("admin"), 1), replies.last());
    EXPECT_EQ(lastNumber(QStringLiteral("PROJ2")), 33);
}

TEST_F(ServerReports, AChangedConfigurationChangesTheChecksumsAlike)
{
    // Taken before the configuration changes. No report is saved in this test, so any difference
    // from the second set of checksums comes from the configuration alone.
    const QString before = checksums(QStringLiteral("DEMO"), 1, 1, 30);
    // A new assigner and closer change whom new and verified reports wait on;
    // a checkbox field turned into a text field is counted by its value.
    const QString cfgName = QStringLiteral("DEMO\\DEMO.cfg");
    QFile f(server.dataPath(cfgName));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray cfg = f.readAll();
    f.close();
    cfg.replace("assigner=admin", "assigner=someone-else");
    cfg.replace("closer=alice", "closer=another-one");
    // replace() does nothing when its text is not found, so this makes sure there is a checkbox
    // field to change. The replacement then applies to each such field in the file.
    ASSERT_TRUE(cfg.contains("type=Checkbox"));
    cfg.replace("type=Checkbox", "type=Text");
    server.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), cfgName + QStringLiteral(".new")}}, "A" + cfg);
    ASSERT_EQ(text(QStringLiteral("ReplaceFile"), {{QStringLiteral("source"), cfgName + QStringLiteral(".new")},
                                                   {QStringLiteral("destination"), cfgName}}),
              QStringLiteral("success"));
    const QString after = checksums(QStringLiteral("DEMO"), 1, 1, 30);
    EXPECT_NE(after, before);
    const auto c = config(QStringLiteral("DEMO"));
    EXPECT_EQ(c->Assigner, QStringLiteral("someone-else"));
    // Shows that the new file is the one in use and that Regression, the field looked for after
    // the design update, really has its new type.
    EXPECT_EQ(c->DataType(QStringLiteral("Regression")), QStringLiteral("Text"));
    QList<qint32> all;
    for (qint32 n = 1; n <= 30; ++n)
        all << n;
    for (const auto& r : fetch(QStringLiteral("DEMO"), all))
        EXPECT_EQ(after.mid((r->Number - 1) * 4, 4), hex4(clientChecksum(*r, *c))) << r->Number;
    // The design update drops the values of the field whose data type
    // changed, as the clients drop its column; the checksums still count
    // the reports as the clients do.
    EXPECT_EQ(text(QStringLiteral("UpdateDatabaseDesign"), {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")}}),
              QStringLiteral("success"));
    const QString updated = checksums(QStringLiteral("DEMO"), 1, 1, 30);
    // The configuration object is still the one read before the update, because the update changes
    // the stored values and not the file. Regression must be gone from each report, while FoundIn,
    // whose type was left as it was, stays.
    for (const auto& r : fetch(QStringLiteral("DEMO"), all)) {
        EXPECT_FALSE(r->Fields.Exists(QStringLiteral("Regression"))) << r->Number;
        EXPECT_TRUE(r->Fields.Exists(QStringLiteral("FoundIn"))) << r->Number;
        EXPECT_EQ(updated.mid((r->Number - 1) * 4, 4), hex4(clientChecksum(*r, *c))) << r->Number;
    }
}

// A field deleted while a report window was open: what the window saves
// later, a new report and a copy all lose their values of fields outside
// the design, as the design update dropped the stored ones. Without a
// configuration read whole nothing is dropped.
TEST_F(ServerReports, EveryStoredReportLosesValuesOfFieldsOutsideTheDesign)
{
    const QString proj2 = QStringLiteral("PROJ2");
    const QByteArray whole = configurationBytes(proj2);
    ASSERT_FALSE(whole.isEmpty());
    // Fetched while the project still has Component, to play the part of a window left open. The
    // object keeps its fields through the design update below and brings the deleted one back when
    // it is saved.
    auto loaded = fetchOne(proj2, 4); // opened before the delete
    ASSERT_TRUE(loaded && loaded->Fields.Exists(QStringLiteral("Component")));
    setValue(*loaded, QStringLiteral("Component"), QStringLiteral("Text"), QStringLiteral("Installer"));
    // A field whose data type was changed loses its value too.
    setValue(*loaded, QStringLiteral("Effort"), QStringLiteral("Text"), QStringLiteral("many"));
    replaceConfiguration(proj2, withoutField(proj2, QStringLiteral("Component")));
    ASSERT_EQ(text(QStringLiteral("UpdateDatabaseDesign"), {{QStringLiteral("ProjectSubdir"), proj2}}),
              QStringLiteral("success"));

    // Each case stores a report in PROJ2 by another route and returns its number. The lambdas run
    // only in the loop below, after the design has changed, and in the order listed, since
    // lastNumber() must give the report that the case itself has just added.
    struct Case {
        const char* name;
        std::function<qint32()> store; // the stored report's number
    } cases[] = {
        {"a save from a window opened before the delete",
         [&] {
             upload(proj2, QStringLiteral("4"), *loaded);
             EXPECT_TRUE(save(proj2, QStringLiteral("4"), QStringLiteral("carol"), 9).contains(QStringLiteral(";4;9;")));
             return 4;
         }},
        {"a new report",
         [&] {
             auto report = newReport(QStringLiteral("Outside"));
             setValue(*report, QStringLiteral("Component"), QStringLiteral("Text"), QStringLiteral("Installer"));
             upload(proj2, QStringLiteral("carol"), *report);
             save(proj2, QStringLiteral("carol"), QStringLiteral("carol"), 1);
             return lastNumber(proj2);
         }},
        {"a copy from a project that has the field",
         [&] {
             // The list of reports to copy is uploaded to the source project as a file, one number
             // to a line. Here it holds report 5 alone, without its leading "A".
             server.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\CopyList.txt")}}, "A5\r\n");
             EXPECT_EQ(text(QStringLiteral("CopyProblems"), {{QStringLiteral("source"), QStringLiteral("DEMO")},
                                                            {QStringLiteral("destination"), proj2},
                                                            {QStringLiteral("CopyMessage"), QString()},
                                                            {QStringLiteral("User"), QStringLiteral("admin")}}),
                       QStringLiteral("success"));
             return lastNumber(proj2);
         }},
    };
    const auto c = config(proj2);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const qint32 n = k.store();
        const auto stored = fetchOne(proj2, n);
        ASSERT_TRUE(stored);
        EXPECT_FALSE(stored->Fields.Exists(QStringLiteral("Component")));
        EXPECT_TRUE(stored->Fields.Exists(QStringLiteral("Regression")));
        // Only the report loaded beforehand carries an Effort value of another type than the
        // design gives it. Its FoundIn value, which fits the design, must stay, so the server may
        // not simply clear all fields.
        if (n == 4) {
            EXPECT_FALSE(stored->Fields.Exists(QStringLiteral("Effort")));
            EXPECT_TRUE(stored->Fields.Exists(QStringLiteral("FoundIn")));
        }
        // After the values were dropped, server and client must still agree on the checksum,
        // counted with the configuration that lacks Component.
        EXPECT_EQ(checksums(proj2, n, 1, 1), hex4(clientChecksum(*stored, *c)));
    }

    // A configuration not read whole (cut inside its last line or at a line
    // end, a web server's page) knows fields only in part: saves and copies
    // store the reports as they came.
    const auto source = fetchOne(QStringLiteral("DEMO"), 5);
    ASSERT_TRUE(source && source->Fields.Exists(QStringLiteral("Component")));
    // This is the configuration already without Component. If the server went by what such a
    // broken file still lists, the value would be dropped; that it is kept below shows that the
    // file is not used for dropping at all.
    const QByteArray current = configurationBytes(proj2);
    // chopped(2) takes off the final CR LF. In the second case the position found is that of the
    // CR before the first "field" line, and adding 2 keeps this line end, so the file breaks off
    // neatly between two lines and no half line gives the cut away.
    const struct {
        const char* name;
        QByteArray bytes;
    } notWhole[] = {
        {"cut inside its last line", current.chopped(2)},
        {"cut at the line end before its first field", current.left(current.indexOf("\r\nfield\r\n") + 2)},
        {"a web server's error page", QByteArray("<html>\r\n<body>Internal Server Error</body>\r\n</html>\r\n")},
    };
    for (const auto& k : notWhole) {
        SCOPED_TRACE(k.name);
        replaceConfiguration(proj2, k.bytes);
        // A title of its own: the same upload again would be taken for a
        // save sent again.
        auto report = newReport(QString::fromLatin1(k.name));
        setValue(*report, QStringLiteral("Component"), QStringLiteral("Text"), QStringLiteral("Installer"));
        upload(proj2, QStringLiteral("carol"), *report);
        save(proj2, QStringLiteral("carol"), QStringLiteral("carol"), 1);
        const auto kept = fetchOne(proj2, lastNumber(proj2));
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->Title, QString::fromLatin1(k.name));
        EXPECT_TRUE(kept->Fields.Exists(QStringLiteral("Component")));
        // The list with report 5 uploaded for the earlier case still lies in DEMO and is used
        // again, so each round adds one more copy to PROJ2.
        ASSERT_EQ(text(QStringLiteral("CopyProblems"), {{QStringLiteral("source"), QStringLiteral("DEMO")},
                                                       {QStringLiteral("destination"), proj2},
                                                       {QStringLiteral("CopyMessage"), QString()},
                                                       {QStringLiteral("User"), QStringLiteral("admin")}}),
                  QStringLiteral("success"));
        const auto copied = fetchOne(proj2, lastNumber(proj2));
        ASSERT_TRUE(copied);
        EXPECT_TRUE(copied->Fields.Exists(QStringLiteral("Component")));
    }
}

// The design update drops values for good: by a configuration it could not
// read whole (no file, an empty one, one cut short, even at a line end, a
// web server's page or one unreadable) it drops nothing and answers an error.
TEST_F(ServerReports, ADesignUpdateWithoutAWholeConfigurationDropsNothing)
{
    const QString demo = QStringLiteral("DEMO");
    const QByteArray whole = configurationBytes(demo);
    const int values = storedValues(demo);
    // 30 reports with five values each. The number is fixed so that a change in the generator
    // shows up here and does not quietly weaken the comparisons that follow.
    ASSERT_EQ(values, 150);
    // Both positions point at the CR in front of the line. Adding 2 to the first keeps just that
    // line end, and adding 12 to the second keeps all of "\r\nendfield\r\n", which is 2 + 8 + 2
    // characters. The cuts thus fall exactly at line ends, where the file looks complete.
    const qsizetype firstField = whole.indexOf("\r\nfield\r\n");
    const qsizetype firstEnd = whole.indexOf("\r\nendfield\r\n");
    ASSERT_GT(firstField, 0);
    ASSERT_GT(firstEnd, firstField);
    // A case without bytes has the file deleted, while an empty array puts an empty file in its
    // place; the two have to be told apart. Each case is cut from the whole file read at the
    // start, so no case builds on the one before it.
    struct Case {
        const char* name;
        std::optional<QByteArray> bytes; // none: deleted
    } cases[] = {
        {"deleted", std::nullopt},
        {"empty", QByteArray()},
        {"its first half", whole.left(whole.size() / 2)},
        {"its last line unended", whole.chopped(2)},
        {"unreadable", QByteArray("field\r\n  subchoices=a\r\nendfield\r\n")},
        {"cut at the line end before its first field", whole.left(firstField + 2)},
        {"cut after its first field", whole.left(firstEnd + 12)},
        {"a web server's error page",
         QByteArray("<html>\r\n<head><title>500 Internal Server Error</title></head>\r\n"
                    "<body><h1>Internal Server Error</h1></body>\r\n</html>\r\n")},
        {"its database line alone", QByteArray("database=5.20\r\n")},
        {"its fields without the database line first", whole.mid(whole.indexOf("\r\n") + 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes)
            replaceConfiguration(demo, *c.bytes);
        else {
            ASSERT_EQ(text(QStringLiteral("DeleteFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\DEMO.cfg")}}),
                      QStringLiteral("success"));
        }
        const QString reply = text(QStringLiteral("UpdateDatabaseDesign"), {{QStringLiteral("ProjectSubdir"), demo}});
        EXPECT_TRUE(reply.startsWith(QStringLiteral("Error 9025 "))) << reply.toStdString();
        // Counted after each case, so the values must have stayed not only when the update answers
        // an error but through all the broken files in turn.
        EXPECT_EQ(storedValues(demo), values);
    }
    // The file put back: the update runs, and nothing was lost meanwhile.
    replaceConfiguration(demo, whole);
    EXPECT_EQ(text(QStringLiteral("UpdateDatabaseDesign"), {{QStringLiteral("ProjectSubdir"), demo}}),
              QStringLiteral("success"));
    EXPECT_EQ(storedValues(demo), values);
}

TEST_F(ServerReports, DeletedReportsLeaveTheListsAndChecksums)
{
    EXPECT_EQ(text(QStringLiteral("DeleteProblemReport"), {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")},
                                                           {QStringLiteral("QxNumber"), QStringLiteral("30")}}),
              QStringLiteral("success"));
    text(QStringLiteral("DeleteProblemReport"), {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")},
                                                 {QStringLiteral("QxNumber"), QStringLiteral("12")}});
    // The last number is that of the highest report left, so deleting 30 brings it down to 29.
    // Deleting 12 leaves a gap that does not move the others: its checksum reads "0000", and a
    // list asked for with it comes back one report shorter.
    EXPECT_EQ(lastNumber(QStringLiteral("DEMO")), 29);
    EXPECT_EQ(checksums(QStringLiteral("DEMO"), 12, 1, 1), QStringLiteral("0000"));
    EXPECT_EQ(fetch(QStringLiteral("DEMO"), {11, 12, 13}).size(), 2u);
}

TEST_F(ServerReports, UsersTableAnswersOkOrTheList)
{
    const QString reply = text(QStringLiteral("UpdateUsersTable"), {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")},
                                                                    {QStringLiteral("Checksum"), QStringLiteral("0000")}});
    ASSERT_TRUE(reply.endsWith(u';')) << reply.toStdString();
    // The final ";" is taken off first, since splitting with it would give an empty name at the
    // end.
    const QStringList names = reply.chopped(1).split(u';');
    EXPECT_TRUE(names.contains(QStringLiteral("alice")));
    qint32 sum = 0;
    for (const QString& n : names)
        sum += clsProblemReport::StringSum(n);
    // The names' sums are added up and the low 16 bits kept, unlike the report groups, which are
    // taken modulo 32768. A total of 70000 would become 4464, or "1170". A client that sends the
    // matching checksum is told "OK" and gets no list.
    EXPECT_EQ(text(QStringLiteral("UpdateUsersTable"), {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")},
                                                        {QStringLiteral("Checksum"), hex4(sum & 0xFFFF)}}),
              QStringLiteral("OK"));

    // A save adds its user, and at origination the known persons of the report.
    auto report = newReport(QStringLiteral("Users"));
    // No user of this name exists, so it must not enter the table. Carol, whom newReport() names
    // as originator, is a known user and must appear there although admin does the saving.
    report->Investigator = QStringLiteral("stranger");
    upload(QStringLiteral("PROJ2"), QStringLiteral("admin"), *report);
    save(QStringLiteral("PROJ2"), QStringLiteral("admin"), QStringLiteral("admin"), 1);
    const QString proj2 = text(QStringLiteral("UpdateUsersTable"), {{QStringLiteral("ProjectSubdir"), QStringLiteral("PROJ2")},
                                                                    {QStringLiteral("Checksum"), QStringLiteral("0000")}});
    EXPECT_TRUE(proj2.split(u';').contains(QStringLiteral("carol")));
    EXPECT_FALSE(proj2.split(u';').contains(QStringLiteral("stranger")));
}

TEST_F(ServerReports, ProjectAccessFollowsThePrivilegeFiles)
{
    struct Case {
        const char* user;
        const char* list;
    };
    // PROJ2 lists admin and alice.
    for (const Case& c : {Case{"admin", "DEMO;PROJ2;"}, Case{"ALICE", "DEMO;PROJ2;"}, Case{"bob", "DEMO;"},
                          Case{"nobody", "DEMO;"}}) {
        // "ALICE" gets the same list as a user listed in lower case, so names are compared without
        // regard to case. All four names see DEMO; PROJ2 appears only for the two its privilege
        // file lists.
        EXPECT_EQ(text(QStringLiteral("GetProjectAccessList"), {{QStringLiteral("User"), QString::fromLatin1(c.user)}}),
                  QString::fromLatin1(c.list))
            << c.user;
    }
}

TEST_F(ServerReports, CopiesGoToTheTargetWithTheNoteInFront)
{
    auto find = [&](const QString& project, qint32 n) { return fetchOne(project, n); };
    // A report with an attachment, if the generator made one; else any.
    qint32 source = 1;
    // The null check comes first in the condition, so a missing number is passed over. If no
    // report has an attachment, source stays 1 and the loops over attachments below simply have
    // less to check.
    for (qint32 n = 1; n <= 30; ++n)
        if (auto r = find(QStringLiteral("DEMO"), n); r && r->Attachments.Count() > 0) {
            source = n;
            break;
        }
    const auto original = find(QStringLiteral("DEMO"), source);
    server.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\CopyList.txt")}},
                "A" + QByteArray::number(source) + "\r\n7\r\n");
    const QString reply = text(QStringLiteral("CopyProblems"), {{QStringLiteral("source"), QStringLiteral("DEMO")},
                                                               {QStringLiteral("destination"), QStringLiteral("PROJ2")},
                                                               {QStringLiteral("CopyMessage"), QStringLiteral("Copied from QX $N of $P by $U")},
                                                               {QStringLiteral("User"), QStringLiteral("admin")}});
    ASSERT_EQ(reply, QStringLiteral("success"));
    EXPECT_EQ(lastNumber(QStringLiteral("PROJ2")), 32);
    const auto copy = find(QStringLiteral("PROJ2"), 31);
    ASSERT_TRUE(copy);
    // $N became the report's number in the source project, $P that project's display name "Demo",
    // not its folder name "DEMO", and $U the user. A line end follows the note, and the original
    // text comes after it unchanged.
    const QString note = QStringLiteral("Copied from QX %1 of Demo by admin\r\n").arg(source);
    EXPECT_EQ(copy->Details, note + original->Details);
    EXPECT_EQ(copy->Title, original->Title);
    for (const auto& t : copy->Transactions)
        EXPECT_EQ(t->QxNumber.text(), QStringLiteral("31"));
    for (const auto& a : copy->Attachments) {
        // The note in front moves all positions in the text. For report 4 it is 35 characters long
        // with its line end, so an attachment shown at 100 in the original must start at 135 in
        // the copy. The file itself must lie in the folder of the copy's new number.
        EXPECT_EQ(copy->Details.mid(a->Start(), a->Length()), a->DisplayName());
        EXPECT_TRUE(QFileInfo::exists(server.dataPath(QStringLiteral("PROJ2\\Attachments\\31\\") + a->Filename())));
    }
    for (const auto& h : copy->Hyperlinks)
        EXPECT_EQ(copy->Details.mid(h->Start(), h->Length()), h->LinkText());
    EXPECT_EQ(checksums(QStringLiteral("PROJ2"), 31, 1, 1), hex4(clientChecksum(*copy, *config(QStringLiteral("PROJ2")))));

    // A list naming a report the source lacks copies nothing.
    server.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\CopyList.txt")}}, "A3\r\n999\r\n");
    // Report 3 exists and comes first in the list, yet it must not be copied either. The last
    // number, still 32 afterwards, shows that the list is checked as a whole before anything is
    // stored.
    EXPECT_TRUE(text(QStringLiteral("CopyProblems"), {{QStringLiteral("source"), QStringLiteral("DEMO")},
                                                      {QStringLiteral("destination"), QStringLiteral("PROJ2")},
                                                      {QStringLiteral("CopyMessage"), QString()},
                                                      {QStringLiteral("User"), QStringLiteral("admin")}})
                    .startsWith(QStringLiteral("Error")));
    EXPECT_EQ(lastNumber(QStringLiteral("PROJ2")), 32);
}

// A client killed or cut off in mid-upload leaves its chunks under the
// upload's own name, "NAME;xxxxxxxx", beside the report's attachments; a
// copy of the report takes its attachments and nothing of that.
TEST_F(ServerReports, ACopyCarriesNoUploadLeftBeside)
{
    qint32 source = 0;
    ReportPtr original;
    for (qint32 n = 1; n <= 30 && !source; ++n)
        if (auto r = fetchOne(QStringLiteral("DEMO"), n); r && r->Attachments.Count() > 0) {
            source = n;
            original = r;
        }
    // Unlike the copy test above, this one has no use for a report without attachments, so it
    // stops here if the generator made none.
    ASSERT_GT(source, 0) << "the generator made no report with an attachment";
    const QString folder = QStringLiteral("DEMO\\Attachments\\%1\\").arg(source);
    const QString attachment = original->Attachments.Item(1)->Filename();
    // One leftover belongs to no attachment of the report. The other carries the name of a real
    // one before its ";", so a rule that goes by the beginning of the name would copy it by
    // mistake.
    const QStringList left = {QStringLiteral("orphan.txt;deadbeef"), attachment + QStringLiteral(";0badf00d")};
    for (const QString& name : left)
        ASSERT_EQ(server.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), folder + name}}, "Acut").text(),
                  QStringLiteral("success"));
    server.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\CopyList.txt")}},
                "A" + QByteArray::number(source) + "\r\n");
    ASSERT_EQ(text(QStringLiteral("CopyProblems"), {{QStringLiteral("source"), QStringLiteral("DEMO")},
                                                   {QStringLiteral("destination"), QStringLiteral("PROJ2")},
                                                   {QStringLiteral("CopyMessage"), QString()},
                                                   {QStringLiteral("User"), QStringLiteral("admin")}}),
              QStringLiteral("success"));
    const qint32 copy = lastNumber(QStringLiteral("PROJ2"));
    QStringList expected;
    for (const auto& a : original->Attachments)
        expected << a->Filename();
    // The folder is listed from disk, so a file copied too many is found as well as one that is
    // missing. Both lists are sorted by the same rule because the order in the report need not be
    // that of the folder.
    QStringList copied = QDir(server.dataPath(QStringLiteral("PROJ2\\Attachments\\%1").arg(copy))).entryList(QDir::Files);
    expected.sort(Qt::CaseInsensitive);
    copied.sort(Qt::CaseInsensitive);
    EXPECT_EQ(copied, expected);
    // The upload left behind stays where it was.
    for (const QString& name : left)
        EXPECT_TRUE(QFileInfo::exists(server.dataPath(folder + name))) << name.toStdString();
}

} // namespace
