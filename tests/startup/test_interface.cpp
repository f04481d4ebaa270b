/*
 * Feeds fixed server replies to the Interface and ManageCache calls and checks what they make of
 * them: a value, an error with its text and source, or a notice to the user. A test usually sets
 * the answer with reply(), makes the call, and then looks at the result, the requests sent and the
 * prompts recorded. Settings point into a temporary directory, and ending the program is replaced
 * by a counter. The offline access list and the wait for a design update work without a reply,
 * from cached rules and from a flag.
 */
#include "StartupFixture.h"

#include "../support/RaisedError.h"
#include "../support/TestHelpers.h"
#include "core/DateTime.h"
#include "core/ErrorLog.h"
#include "core/Local.h"
#include "model/LinkServices.h"
#include "model/ProgramErrorNumbers.h"
#include "model/report/QXFILE.h"
#include "model/system/KEY.h"
#include "startup/INIT.h"
#include "startup/Interface.h"
#include "startup/ManageCache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class ReplyRules : public StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        Settings().gstrProgramDirectory = dir.path();
        Settings().gstrDatabaseHome = dir.filePath("VANTRELDB");
        // The folder has to exist, since the offline access list looks below it for the projects'
        // folders.
        QDir().mkpath(Settings().gstrDatabaseHome);
        // A reply that the server has moved asks for the program's end; counting the calls lets
        // the test run on and check them.
        Link().EndProgram = [this] { ++ends; };
    }
    // The handler gives the same answer to each request until the next call, so a request that is
    // tried again meets it too. Body and status are captured by value because the handler outlives
    // this call.
    void reply(const QByteArray& body, int status = 200)
    {
        // Emptied so that requests[0] and the number of requests belong to the reply set here.
        server->requests.clear();
        server->handler = [body, status](const HttpRequest&) { return HttpResponse::text(body, status); };
    }
    QTemporaryDir dir;
    int ends = 0;
};

TEST_F(ReplyRules, FileDate)
{
    reply("#2005-03-07 14:05:09#");
    // Starts null and is filled by the call; the cases below go on with the same object.
    WebInterfacePtr web;
    EXPECT_EQ(Interface::GetFileDateTime("vantrel.key", web), DateTime::FromDateTime(QDate(2005, 3, 7), QTime(14, 5, 9)));
    EXPECT_NE(web, nullptr);
    EXPECT_EQ(server->requests[0].param("filename"), "vantrel.key");

    // An empty reply gives 9018. 9023 and 9024 keep the server's number, while error 53 and a web
    // page become 9010, the page with its tags taken out. The line ends after a server's error
    // text are cut off. An error of 0 does not stand for success here: for the date with month 13
    // only the description is checked, which must quote the text that could not be read.
    struct Case {
        QByteArray reply;
        qint32 error;
        QString description;
    } cases[] = {
        {"", 9018, Local::ResolveLocString(7208)},
        {"Error 9023 The project database is being updated", 9023, ""},
        {"Error 9024 Can't access Vantrel Database File DEMO\\DEMO.cfg\r\n\r\n", 9024,
         "Error 9024 Can't access Vantrel Database File DEMO\\DEMO.cfg"},
        {"Error 53   File not found\r\n", 9010, "Error 53   File not found"},
        {"<html><body><p>Server error</p></body></html>", 9010, "Server error\r\n"},
        {"#2005-13-07 14:05:09#", 0, ""},
    };
    for (const auto& c : cases) {
        reply(c.reply);
        const VanError e = raisedBy([&] { Interface::GetFileDateTime("vantrel.key", web); });
        if (c.error == 0) {
            EXPECT_TRUE(e.Description.contains("strDateTime=#2005-13-07 14:05:09#")) << e.Description.toStdString();
            continue;
        }
        EXPECT_EQ(e.Number, c.error) << c.reply.constData();
        EXPECT_EQ(e.Description, c.description) << c.reply.constData();
        EXPECT_TRUE(e.Source.startsWith("Interface:GetFileDateTime ")) << e.Source.toStdString();
    }
    EXPECT_EQ(ends, 0);
}

// A server that has moved: the box names the new address, the settings are
// written and the program is asked to end; the caller gets an error so that
// nothing goes on.
TEST_F(ReplyRules, ServerMoved)
{
    // A name to look for in the settings file, as proof that this call wrote it.
    Settings().gstrUserName = QStringLiteral("moved-user");
    // The new address is read from the newserver= line, the second one of the reply.
    reply("Error 9041 The server has moved\r\nnewserver=https://vantrel.example.org/vantrel.asp\r\n");
    WebInterfacePtr web;
    const VanError e = raisedBy([&] { Interface::GetFileDateTime("vantrel.key", web); });
    EXPECT_EQ(e.Number, 9041);
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_EQ(prompt->asked[0].text, "The Vantrel server has changed to \"https://vantrel.example.org/vantrel.asp\". "
                                     "Please restart Vantrel and connect with the new server name.");
    EXPECT_EQ(prompt->asked[0].title, "Vantrel Server Change");
    EXPECT_EQ(prompt->asked[0].buttons, "OK");
    EXPECT_EQ(prompt->asked[0].icon, Vb::vbExclamation);
    QFile ini(INIT::VantermIniFilename());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly)) << "the settings file is written";
    EXPECT_TRUE(ini.readAll().contains("user=moved-user"));

    // Without the second line there is nothing to name: an error, no end.
    ends = 0;
    reply("Error 9041 The server has moved");
    EXPECT_EQ(errorOf([&] { Interface::GetFileDateTime("vantrel.key", web); }), 9041);
    EXPECT_EQ(ends, 0);
}

TEST_F(ReplyRules, FileExistsAndLastNumber)
{
    // A reply that is no error means the file is there. Errors 53 and 76 are a plain no and raise
    // nothing. Error 70 and a web page do not tell whether the file exists, so they give 9038.
    struct Exists {
        QByteArray reply;
        qint32 error;
        bool exists;
    } exists[] = {
        {"1234", 0, true},   {"", 9018, false},   {"Error 76   Path not found", 0, false},
        {"Error 53   File not found", 0, false}, {"Error 70   Permission denied", 9038, false},
        {"<html><body>Error</body></html>", 9038, false},
    };
    for (const auto& c : exists) {
        reply(c.reply);
        // Starts as the opposite of the expected value, so that only a value returned by the call
        // can match.
        bool result = !c.exists;
        QString source;
        EXPECT_EQ(errorOf([&] { result = Interface::DatabaseFileExists("DEMO\\UserPrivileges.key"); }, &source), c.error)
            << c.reply.constData();
        if (c.error) {
            EXPECT_TRUE(source.startsWith("Interface:DatabaseFileExists ")) << source.toStdString();
        } else {
            EXPECT_EQ(result, c.exists) << c.reply.constData();
        }
        // An empty answer is asked again before it counts as none.
        EXPECT_EQ(server->requests.size(), c.reply.isEmpty() ? 1 + clsWebInterface::MaxTries : 1) << c.reply.constData();
    }

    // A blank before or inside the number gives 9038, and so does an empty reply. Fractions are
    // rounded before the range is checked: 2147483647.6 becomes 2147483648, one above the 32-bit
    // maximum, while -2147483648.4 becomes -2147483648, the lowest value that fits.
    struct Last {
        QByteArray reply;
        qint32 error;
        qint32 number;
    } last[] = {{"412", 0, 412}, {"0", 0, 0}, {"", 9038, 0}, {" 412", 9038, 0}, {"41 2", 9038, 0}, {"Error 53 x", 9038, 0},
                // rounds beyond 32 bits
                {"2147483647.6", VbErr::Overflow, 0}, {"-2147483648.4", 0, -2147483647 - 1}};
    WebInterfacePtr web;
    for (const auto& c : last) {
        reply(c.reply);
        qint32 n = -1;
        EXPECT_EQ(errorOf([&] { n = Interface::GetLastQxNumber("DEMO", web); }), c.error) << c.reply.constData();
        if (!c.error) {
            EXPECT_EQ(n, c.number);
        }
    }
}

TEST_F(ReplyRules, ProblemReports)
{
    // Three whole blocks and a fourth that stops after its title, as in a reply cut short.
    reply("<ProblemReport>\r<Title>First</Title>\r</ProblemReport>\r<ProblemReport>\r<Title>Second</Title>\r"
          "</ProblemReport>\r<ProblemReport>\r<Title>Third</Title>\r</ProblemReport>\r<ProblemReport>\r<Title>Cut</Title>");
    clsWebInterface web;
    Collection<qint32> numbers;
    for (qint32 n : {12, 13, 20})
        numbers.Add(n);
    const ProblemReportList reports = ManageCache::GetProblemReports(web, "DEMO", numbers);
    // A semicolon follows each number, the last one too.
    EXPECT_EQ(server->requests[0].param("ProblemList"), "12;13;20;");
    ASSERT_EQ(reports.Count(), 3) << "a report without its closing line is left out";
    EXPECT_EQ(reports.Item(1)->Title, "First");
    EXPECT_EQ(reports.Item(3)->Title, "Third");

    // An empty reply counts as no reports, not as an error, unlike the empty reply to a file date.
    reply("");
    EXPECT_EQ(ManageCache::GetProblemReports(web, "DEMO", numbers).Count(), 0);

    // The error is raised as 9037; the server's own 9024 remains only in the description, after a
    // fixed sentence and without its line end.
    reply("Error 9024 Can't open the project\r\n");
    const VanError e = raisedBy([&] { ManageCache::GetProblemReports(web, "DEMO", numbers); });
    EXPECT_EQ(e.Number, 9037);
    EXPECT_EQ(e.Description, "Error retrieving problem reports from server.\r\n\r\nError 9024 Can't open the project");
    EXPECT_TRUE(e.Source.startsWith("ManageCache:GetProblemReports ")) << e.Source.toStdString();
}

// The reports asked, held against the request: a block of a number not
// asked, or whose number cannot be read, is passed over and logged whatever
// else the reply holds; it costs neither the reports asked that came nor, as
// an absence, those that did not. Only the caller that sets reports apart
// keeps those that did not come from being taken for gone while a block whose
// number cannot be read may be one of them.
TEST_F(ReplyRules, AskedReports)
{
    const auto readable = [](qint32 n) {
        return QByteArray("<ProblemReport>\r<Number>") + QByteArray::number(n) + "</Number>\r<Title>T</Title>\r</ProblemReport>\r";
    };
    // Builds a block whose date does not read, behind the given number line, or without one if
    // that is empty.
    const auto unreadable = [](const QByteArray& numberLine) {
        return "<ProblemReport>\r" + numberLine + "<OriginationDate>#garbage#</OriginationDate>\r</ProblemReport>\r";
    };
    const QByteArray all = readable(12) + readable(13) + readable(20);
    const QString notAsked = QStringLiteral("not asked for, which were passed over: 99");
    const QString numberless = QStringLiteral("whose number cannot be read, which were passed over");
    // The field taken holds the numbers that must be returned, unread those that must be set
    // apart. With 12, 13 and 20 asked, and 12 received beside a block whose number does not read,
    // 13 and 20 are both unread, since the block may be either. If the block names 13, only 13 is
    // set apart and 20 counts as absent; a caller that does not set reports apart gets a type
    // mismatch for the whole call.
    struct Case {
        const char* name;
        QByteArray reply;
        bool setApart;
        QList<qint32> taken;
        QList<qint32> unread;
        qint32 error;
        QString logged;
    } cases[] = {
        {"a block not asked that does not read", readable(12) + unreadable("<Number>99</Number>\r"), false, {12}, {}, 0,
         notAsked},
        {"a block not asked that does not read, set apart", readable(12) + unreadable("<Number>99</Number>\r"), true, {12},
         {}, 0, notAsked},
        {"a number that does not read", readable(12) + unreadable("<Number>abc</Number>\r"), false, {12}, {}, 0, numberless},
        {"a number that does not read, set apart", readable(12) + unreadable("<Number>abc</Number>\r"), true, {12},
         {13, 20}, 0, numberless},
        {"no number line", readable(12) + unreadable(""), false, {12}, {}, 0, numberless},
        {"no number line, set apart", readable(12) + unreadable(""), true, {12}, {13, 20}, 0, numberless},
        {"every report asked came beside a block without a number", all + unreadable(""), true, {12, 13, 20}, {}, 0,
         numberless},
        {"a report asked that does not read", readable(12) + unreadable("<Number>13</Number>\r"), false, {}, {},
         VbErr::TypeMismatch, QString()},
        {"a report asked that does not read, set apart", readable(12) + unreadable("<Number>13</Number>\r"), true, {12},
         {13}, 0, QString()},
    };
    clsWebInterface web;
    Collection<qint32> numbers;
    for (qint32 n : {12, 13, 20})
        numbers.Add(n);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a log, so that a line of an earlier case cannot satisfy the
        // check.
        QFile::remove(ErrorLog::LogFilePath());
        reply(c.reply);
        std::vector<QXFILE::UnreadReport> unread;
        ProblemReportList reports;
        EXPECT_EQ(errorOf([&] { reports = ManageCache::GetAskedReports(web, "DEMO", numbers, c.setApart ? &unread : nullptr); }),
                  c.error);
        // After an error nothing was assigned to the list, so there is nothing to compare.
        if (c.error)
            continue;
        QList<qint32> taken;
        for (const auto& report : reports)
            taken << report->Number;
        EXPECT_EQ(taken, c.taken);
        QList<qint32> setApart;
        for (const auto& u : unread)
            setApart << u.Number;
        EXPECT_EQ(setApart, c.unread);
        QFile log(ErrorLog::LogFilePath());
        const QString logged = log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : QString();
        EXPECT_TRUE(logged.contains(c.logged)) << logged.toStdString();
    }
}

TEST_F(ReplyRules, NewProjectAndDatabaseFormat)
{
    // The field notice marks the replies taken as a lost connection: the empty ones, which raise
    // no error but show one message. Refusals and web pages raise 9027 for a new project; a
    // refused format raises 9038. A table that exists already is no failure of the format update,
    // so that error reply passes.
    struct Case {
        const char* name;
        std::function<void()> call;
        QByteArray reply;
        qint32 error;
        bool notice;
    };
    WebInterfacePtr web;
    auto create = [&] { Interface::ICreateProjectDb("DEMO", "NEW", web); };
    auto format = [&] { Interface::UpdateDatabaseFormat("DEMO"); };
    const Case cases[] = {
        {"new project", create, "success", 0, false},
        {"new project, no reply", create, "", 0, true},
        {"new project refused", create, "Error 58   The project NEW exists already.", 9027, false},
        {"new project, web server's error page", create, "<html><body>500 Internal Server Error</body></html>", 9027, false},
        {"new project, page after blanks", create, "  <!DOCTYPE html><p>Bad gateway</p>", 9027, false},
        {"format", format, "success", 0, false},
        {"format, no reply", format, "", 0, true},
        {"format, table there", format, "Error -2147217900 Table 'Hyperlinks' already exists.", 0, false},
        {"format refused", format, "Error 70   Permission denied", 9038, false},
    };
    for (const auto& c : cases) {
        reply(c.reply);
        // Connection and reservation are set anew for each case, so that a change shows the notice
        // ran and no change that it did not.
        RunState().gstrConnectionState = QStringLiteral("Connected");
        RunState().gintInetInUse = 1;
        prompt->asked.clear();
        EXPECT_EQ(errorOf(c.call), c.error) << c.name;
        // The disconnection notice releases the transport and marks the link lost.
        EXPECT_EQ(RunState().gstrConnectionState == u"Disconnected", c.notice) << c.name;
        EXPECT_EQ(RunState().gintInetInUse == 0, c.notice) << c.name;
        EXPECT_EQ(prompt->asked.size(), c.notice ? 1 : 0) << c.name;
    }
    EXPECT_NE(web, nullptr);
}

TEST_F(ReplyRules, ProjectAccessListFromTheServer)
{
    // A lone semicolon names no project and gives an empty list. A web page is told from a list
    // even behind leading blanks, and raises 9035.
    struct Case {
        QByteArray reply;
        qint32 error;
        QString list;
    } cases[] = {
        {"DEMO;WEB;", 0, "DEMO;WEB;"},
        {";", 0, ""},
        {"   <html><body>Not found</body></html>", 9035, ""},
    };
    RunState().gstrConnectionState = QStringLiteral("Connected");
    for (const auto& c : cases) {
        reply(c.reply);
        QString list;
        EXPECT_EQ(errorOf([&] { list = Interface::GetProjectAccessList(); }), c.error) << c.reply.constData();
        EXPECT_EQ(list, c.list);
        ASSERT_EQ(server->requests.size(), 1);
        EXPECT_EQ(server->requests[0].param("User"), "pat");
    }
}

// Offline, the list comes from the cached access rules, in project-list order;
// a project never cached is left out.
TEST_F(ReplyRules, ProjectAccessListOffline)
{
    RunState().gstrConnectionState = QStringLiteral("Offline");
    KeyState& key = KEY::State();
    key.gcolProjects = std::make_shared<ProjectList>();
    key.gcolUsers = std::make_shared<UserList>();
    // WEB before DEMO is not alphabetical, so the result shows that the order of the project list
    // is kept. GONE gets no folder below the database home, which makes it a project never cached.
    for (const char* subdir : {"WEB", "DEMO", "GONE"}) {
        auto p = std::make_shared<clsProjectItem>();
        p->Subdir = QString::fromLatin1(subdir);
        p->Name = p->Subdir;
        key.gcolProjects->Add(p, p->Subdir);
    }
    auto user = std::make_shared<clsUser>();
    user->Name = QStringLiteral("pat");
    key.gcolUsers->Add(user, user->Name);
    QDir().mkpath(Settings().gstrDatabaseHome + "/WEB");
    QDir().mkpath(Settings().gstrDatabaseHome + "/DEMO");
    server->requests.clear();
    EXPECT_EQ(Interface::GetProjectAccessList(), "WEB;DEMO;");
    EXPECT_TRUE(server->requests.isEmpty());
    // The status line shows a text while the list is put together and is emptied at the end.
    EXPECT_EQ(prompt->statusTexts.first(), Local::ResolveLocString(6203));
    EXPECT_EQ(prompt->statusTexts.last(), "");

    // The folders are still there, but without entries in the project list nothing is returned.
    key.gcolProjects->Clear();
    EXPECT_EQ(Interface::GetProjectAccessList(), "");
}

// The flag that marks a reply as complete is set by hand, with no request sent, so that both ways
// the wait can fail are reached. The short waits keep the test quick.
TEST_F(ReplyRules, DesignUpdateWait)
{
    // Completed with nothing in it: no word of the update, so no reply.
    RunState().gblnInetResponseComplete = true;
    const VanError empty = raisedBy([] { Interface::WaitForDatabaseDesignUpdateToComplete(0.5, 0.05); });
    EXPECT_EQ(empty.Number, ProgramErrorNumbers::NoReply);

    // Never answered: the time-out is reported.
    RunState().gblnInetResponseComplete = false;
    const VanError e = raisedBy([] { Interface::WaitForDatabaseDesignUpdateToComplete(0.2, 0.05); });
    EXPECT_EQ(e.Number, ProgramErrorNumbers::DesignUpdateTimedOut);
    EXPECT_EQ(e.Description, Local::ResolveLocString(7222));
}

} // namespace
