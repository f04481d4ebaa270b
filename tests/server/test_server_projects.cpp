// Project requests of the stand-in server that work on the report store:
// last number, checksums, report lists, deletion, new projects.

#include "tests/support/ServerProcess.h"

#include <QFileInfo>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Runs requests against a server process whose one project starts without reports, so expected
// replies follow from what the test itself did. Each test sends requests through the fixture and
// compares the reply text, then often looks at the data folder on disk to see what was made or
// left alone. GoogleTest builds a new fixture object for each test, so state such as an uploaded
// file is shared between the steps of one test, where order matters, but the server object is not
// shared between tests.
class ServerProjects : public ::testing::Test {
protected:
    // The options have to be ready when the server member is constructed, before any fixture body
    // runs. That works because options() is static and touches no member.
    ServerProjects() : server(options()) {}
    static ServerProcess::Options options()
    {
        ServerProcess::Options o;
        // With no reports the last number is 0, which the tests below use as a sign that the store
        // is readable and unchanged.
        o.reports = 0;
        return o;
    }
    void SetUp() override { server.start(); }
    // Server errors arrive as reply text that begins with "Error" and a number, so callers compare
    // this string both for results and for refusals.
    QString text(const QString& function, const ServerProcess::Params& params = {})
    {
        return server.get(function, params).text();
    }
    ServerProcess server;
};

TEST_F(ServerProjects, AnEmptyProjectHasNoReports)
{
    EXPECT_EQ(text(QStringLiteral("GetLastQxNumber"), {{QStringLiteral("project"), QStringLiteral("DEMO")}}), QStringLiteral("0"));
    // Each group yields four characters, and a group without reports yields "0000", so three
    // groups give twelve zeros. The lower-case project name must find the same project as "DEMO".
    EXPECT_EQ(text(QStringLiteral("GetChecksums"), {{QStringLiteral("project"), QStringLiteral("demo")},
                                                    {QStringLiteral("firstqx"), QStringLiteral("1")},
                                                    {QStringLiteral("groupsize"), QStringLiteral("100")},
                                                    {QStringLiteral("groups"), QStringLiteral("3")}}),
              QStringLiteral("000000000000"));
    // Numbers that are valid but have no report are left out of the reply, so it is empty and not
    // an error.
    EXPECT_EQ(text(QStringLiteral("GetProblemReportsXml"), {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")},
                                                            {QStringLiteral("ProblemList"), QStringLiteral("1;2;")}}),
              QString());
    // Deleting a report that does not exist counts as success, so a repeated deletion does no
    // harm.
    EXPECT_EQ(text(QStringLiteral("DeleteProblemReport"), {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")},
                                                           {QStringLiteral("QxNumber"), QStringLiteral("7")}}),
              QStringLiteral("success"));
    EXPECT_EQ(text(QStringLiteral("UpdateDatabaseFormat"), {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")}}),
              QStringLiteral("success"));
    // The project keeps its database under the name the client asks about.
    EXPECT_TRUE(QFileInfo::exists(server.dataPath(QStringLiteral("DEMO\\DEMO.mdb"))));
}

TEST_F(ServerProjects, UnknownProjectsAndBadArgumentsAreErrors)
{
    // An unknown folder, the parent folder and a path below a project all fail to name a project.
    // Either error number is accepted, as the test only needs the request to be refused.
    for (const char* project : {"NOPE", "..", "DEMO\\Attachments"}) {
        const QString reply = text(QStringLiteral("GetLastQxNumber"), {{QStringLiteral("project"), QString::fromLatin1(project)}});
        EXPECT_TRUE(reply.startsWith(QStringLiteral("Error 76")) || reply.startsWith(QStringLiteral("Error 52")))
            << reply.toStdString();
    }
    // The first number and the group count are in range here, so the refusal can only come from
    // the group size of 0. The blank after the 5 keeps "Error 52" or "Error 53" from passing as a
    // match.
    EXPECT_TRUE(text(QStringLiteral("GetChecksums"), {{QStringLiteral("project"), QStringLiteral("DEMO")},
                                                      {QStringLiteral("firstqx"), QStringLiteral("1")},
                                                      {QStringLiteral("groupsize"), QStringLiteral("0")},
                                                      {QStringLiteral("groups"), QStringLiteral("3")}})
                    .startsWith(QStringLiteral("Error 5 ")));
    // One item that is no number refuses the whole list, even though the item before it is well
    // formed.
    EXPECT_TRUE(text(QStringLiteral("GetProblemReportsXml"), {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")},
                                                              {QStringLiteral("ProblemList"), QStringLiteral("1;x;")}})
                    .startsWith(QStringLiteral("Error 5 ")));
}

TEST_F(ServerProjects, ProjectDatabasesCanBeSeenButNotWritten)
{
    // The reply is not checked; the request has the server work on the project's store before the
    // file requests below are aimed at it.
    text(QStringLiteral("GetLastQxNumber"), {{QStringLiteral("project"), QStringLiteral("DEMO")}});
    EXPECT_FALSE(text(QStringLiteral("GetFileSize"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\DEMO.mdb")}})
                     .startsWith(QStringLiteral("Error")));
    // The different case shows that the protection does not depend on how the name is spelled. The
    // leading "A" of the body is not part of the file's content.
    const auto put = server.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), QStringLiteral("demo\\demo.MDB")}}, "Ax");
    EXPECT_TRUE(put.text().startsWith(QStringLiteral("Error 70"))) << put.text().toStdString();
    EXPECT_TRUE(text(QStringLiteral("DeleteFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\DEMO.mdb")}})
                    .startsWith(QStringLiteral("Error 70")));
    // The source must exist, so that the refusal that follows is about the destination and not
    // about a missing file.
    server.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), QStringLiteral("x.new")}}, "Ax");
    EXPECT_TRUE(text(QStringLiteral("ReplaceFile"), {{QStringLiteral("source"), QStringLiteral("x.new")},
                                                     {QStringLiteral("destination"), QStringLiteral("DEMO\\DEMO.mdb-wal")}})
                    .startsWith(QStringLiteral("Error 70")));
    // After the refused write, deletion and replacement, the store must still open and still
    // report no reports.
    EXPECT_EQ(text(QStringLiteral("GetLastQxNumber"), {{QStringLiteral("project"), QStringLiteral("DEMO")}}), QStringLiteral("0"));
}

// A report's attachment may be a database file, or have a name like its
// journal's: in a project's Attachments folder it is a file like any other.
TEST_F(ServerProjects, AttachmentsMayBeNamedAsDatabases)
{
    // Chunks count bytes from 1, and 1000 is more than any content uploaded here, so the reply is
    // the whole file.
    auto chunk = [&](const QString& name) {
        return server
            .get(QStringLiteral("GetFileChunk"), {{QStringLiteral("filename"), name},
                                                  {QStringLiteral("start"), QStringLiteral("1")},
                                                  {QStringLiteral("length"), QStringLiteral("1000")}})
            .body;
    };
    // Puts the "A" in front that an upload body carries; it does not show up when the file is read
    // back, as the "first second" comparison below proves.
    auto upload = [&](const QString& function, const QString& name, const QByteArray& content) {
        return server.post(function, {{QStringLiteral("filename"), name}}, "A" + content).text();
    };
    // The names vary in case and in depth. The last one equals the journal name of DEMO's own
    // store and differs only by its folder, so a check on the file name alone would refuse it.
    for (const char* attachment : {"DEMO\\Attachments\\12\\customers.mdb", "DEMO\\Attachments\\12\\Orders.MDB",
                                   "demo\\attachments\\12\\backup.mdb-old", "DEMO\\Attachments\\DEMO.mdb-wal"}) {
        SCOPED_TRACE(attachment);
        const QString name = QString::fromLatin1(attachment);
        EXPECT_EQ(upload(QStringLiteral("PutFile"), name, "first"), QStringLiteral("success"));
        EXPECT_EQ(upload(QStringLiteral("AppendToFile"), name, " second"), QStringLiteral("success"));
        EXPECT_EQ(chunk(name), "first second");
        // The replacement is uploaded beside the attachment, for example as customers.mdb.new, and
        // then takes the attachment's place; the read that follows must show only the new content.
        EXPECT_EQ(upload(QStringLiteral("PutFile"), name + QStringLiteral(".new"), "replaced"), QStringLiteral("success"));
        EXPECT_EQ(text(QStringLiteral("ReplaceFile"), {{QStringLiteral("source"), name + QStringLiteral(".new")},
                                                       {QStringLiteral("destination"), name}}),
                  QStringLiteral("success"));
        EXPECT_EQ(chunk(name), "replaced");
        EXPECT_EQ(text(QStringLiteral("DeleteFile"), {{QStringLiteral("filename"), name}}), QStringLiteral("success"));
        // Error 53 is the reply for a file that is not there, which shows that the deletion took
        // effect.
        EXPECT_TRUE(text(QStringLiteral("GetFileSize"), {{QStringLiteral("filename"), name}}).startsWith(QStringLiteral("Error 53")));
    }
    // Anywhere else such names stay the server's.
    text(QStringLiteral("GetLastQxNumber"), {{QStringLiteral("project"), QStringLiteral("DEMO")}});
    // These cover the store, its journal, another database in the project folder, one at the top,
    // an Attachments folder that belongs to no project, and a project folder other than
    // Attachments. Only Attachments directly inside a project lifts the protection.
    for (const char* kept : {"DEMO\\DEMO.mdb", "DEMO\\DEMO.mdb-wal", "DEMO\\other.mdb", "top.mdb", "Attachments\\12\\a.mdb",
                             "DEMO\\Notes\\12\\a.mdb"}) {
        SCOPED_TRACE(kept);
        EXPECT_TRUE(upload(QStringLiteral("PutFile"), QString::fromLatin1(kept), "x").startsWith(QStringLiteral("Error 70 ")));
    }
    EXPECT_EQ(text(QStringLiteral("GetLastQxNumber"), {{QStringLiteral("project"), QStringLiteral("DEMO")}}), QStringLiteral("0"));
}

TEST_F(ServerProjects, NewProjectCopiesTheConfigurationIntoAnEmptyProject)
{
    const QByteArray cfg = "database=5.20\r\nassigner=admin\r\n";
    ASSERT_EQ(server.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\DEMO.cfg")}}, "A" + cfg).body,
              "success");
    // The source is given in lower case, and the copied configuration is named after the new
    // project: DEMO.cfg becomes Beta.cfg, with the same bytes.
    EXPECT_EQ(text(QStringLiteral("NewProject"), {{QStringLiteral("SourceProject"), QStringLiteral("demo")},
                                                  {QStringLiteral("NewProject"), QStringLiteral("Beta")}}),
              QStringLiteral("success"));
    EXPECT_EQ(server.get(QStringLiteral("GetFileChunk"), {{QStringLiteral("filename"), QStringLiteral("Beta\\Beta.cfg")},
                                                          {QStringLiteral("start"), QStringLiteral("1")},
                                                          {QStringLiteral("length"), QStringLiteral("1000")}})
                  .body,
              cfg);
    EXPECT_FALSE(text(QStringLiteral("GetFileSize"), {{QStringLiteral("filename"), QStringLiteral("Beta\\Beta.mdb")}})
                     .startsWith(QStringLiteral("Error")));
    EXPECT_TRUE(QFileInfo(server.dataDir() + QStringLiteral("/Beta/Attachments")).isDir());
    EXPECT_EQ(text(QStringLiteral("GetLastQxNumber"), {{QStringLiteral("project"), QStringLiteral("BETA")}}), QStringLiteral("0"));

    // A second time, a missing source, or a name that is not one folder: refused.
    const std::pair<const char*, const char*> refused[] = {{"DEMO", "beta"}, {"NOPE", "Gamma"}, {"DEMO", "a\\b"},
                                                           {"DEMO", "..\\up"}, {"DEMO", ""}};
    // "beta" collides with the Beta made above although the case differs. The other pairs fail for
    // a missing source, a name with a separator, a path that leads upwards, and an empty name.
    for (const auto& [source, target] : refused) {
        SCOPED_TRACE(target);
        EXPECT_TRUE(text(QStringLiteral("NewProject"), {{QStringLiteral("SourceProject"), QString::fromLatin1(source)},
                                                        {QStringLiteral("NewProject"), QString::fromLatin1(target)}})
                        .startsWith(QStringLiteral("Error")));
    }
    // The refused request with a missing source must not leave a folder behind.
    EXPECT_FALSE(QFileInfo::exists(server.dataDir() + QStringLiteral("/Gamma")));
    // A new project can be the source of the next; one without a
    // configuration file can't, and nothing is made then.
    EXPECT_EQ(text(QStringLiteral("NewProject"), {{QStringLiteral("SourceProject"), QStringLiteral("Beta")},
                                                  {QStringLiteral("NewProject"), QStringLiteral("Delta")}}),
              QStringLiteral("success"));
    // Beta stays a folder with a store but loses its configuration, which is what makes the next
    // request fail with Error 53.
    text(QStringLiteral("DeleteFile"), {{QStringLiteral("filename"), QStringLiteral("Beta\\Beta.cfg")}});
    EXPECT_TRUE(text(QStringLiteral("NewProject"), {{QStringLiteral("SourceProject"), QStringLiteral("Beta")},
                                                    {QStringLiteral("NewProject"), QStringLiteral("Epsilon")}})
                    .startsWith(QStringLiteral("Error 53")));
    EXPECT_FALSE(QFileInfo::exists(server.dataDir() + QStringLiteral("/Epsilon")));
}

// A NewProject cut by a kill leaves nothing a later NewProject refuses: the
// configuration, by which a project exists, is made last.
TEST_F(ServerProjects, ANewProjectCutByAKillLeavesItsNameAddable)
{
    // Serves as an existence check: a missing file gives Error 53, any other file its size.
    auto size = [&](const QString& name) { return text(QStringLiteral("GetFileSize"), {{QStringLiteral("filename"), name}}); };
    auto content = [&](const QString& name) {
        return server
            .get(QStringLiteral("GetFileChunk"), {{QStringLiteral("filename"), name},
                                                  {QStringLiteral("start"), QStringLiteral("1")},
                                                  {QStringLiteral("length"), QStringLiteral("1000000")}})
            .body;
    };
    // The interrupted request, the retry and the final refusal use the same parameters, so only
    // the state on disk can make their replies differ.
    auto newProject = [](const QString& project) {
        return ServerProcess::Params{{QStringLiteral("SourceProject"), QStringLiteral("DEMO")},
                                     {QStringLiteral("NewProject"), project}};
    };
    const QByteArray cfg = content(QStringLiteral("DEMO\\DEMO.cfg"));
    // An empty configuration would make the later comparison with the copy prove little.
    ASSERT_FALSE(cfg.isEmpty());
    struct Case {
        const char* what;
        const char* project;
        // Brings the named project into its half-made state. A failed ASSERT inside one of these
        // functions returns from that function only, so the checks in the loop still run.
        std::function<void(const QString&)> cut;
    } cases[] = {
        {"killed as it makes the report store", "NPX",
         [&](const QString& project) {
             // The fault has to be set before the request it is to hit. The server then dies
             // during NewProject, so no reply is delivered, and the process must have ended before
             // it is started again.
             server.injectFault(QStringLiteral("function=NewProject&kind=crash&when=newstore"));
             EXPECT_FALSE(server.get(QStringLiteral("NewProject"), newProject(project)).delivered);
             ASSERT_TRUE(server.waitForExit(10000));
             server.restart();
             // The folder without a store shows that the kill fell between these two steps.
             EXPECT_TRUE(QFileInfo(server.dataDir() + u'/' + project).isDir());
             EXPECT_TRUE(size(project + u'\\' + project + QStringLiteral(".mdb")).startsWith(QStringLiteral("Error 53")));
         }},
        // As a kill between the store and the configuration leaves it.
        {"left with its store and no configuration", "NPY",
         [&](const QString& project) {
             // The upload creates the project's folder, and UpdateDatabaseFormat then creates the
             // store in it. The retry therefore meets a store and an unrelated file, and must
             // accept both.
             ASSERT_EQ(server.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), project + QStringLiteral("\\notes.txt")}},
                                   "Ax")
                           .text(),
                       QStringLiteral("success"));
             ASSERT_EQ(text(QStringLiteral("UpdateDatabaseFormat"), {{QStringLiteral("ProjectSubdir"), project}}),
                       QStringLiteral("success"));
             EXPECT_FALSE(size(project + u'\\' + project + QStringLiteral(".mdb")).startsWith(QStringLiteral("Error")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString project = QString::fromLatin1(c.project);
        const QString cfgName = project + u'\\' + project + QStringLiteral(".cfg");
        c.cut(project);
        // No configuration: the client counts the project as not there.
        EXPECT_TRUE(size(cfgName).startsWith(QStringLiteral("Error 53")));
        // The same request that was cut short now has to finish the project, whichever parts are
        // already there.
        EXPECT_EQ(text(QStringLiteral("NewProject"), newProject(project)), QStringLiteral("success"));
        EXPECT_EQ(content(cfgName), cfg);
        EXPECT_FALSE(size(project + u'\\' + project + QStringLiteral(".mdb")).startsWith(QStringLiteral("Error")));
        EXPECT_TRUE(QFileInfo(server.dataDir() + u'/' + project + QStringLiteral("/Attachments")).isDir());
        EXPECT_EQ(text(QStringLiteral("GetLastQxNumber"), {{QStringLiteral("project"), project}}), QStringLiteral("0"));
        // Made whole, it is refused as ever.
        EXPECT_TRUE(text(QStringLiteral("NewProject"), newProject(project)).startsWith(QStringLiteral("Error 58 ")));
    }
}

} // namespace
