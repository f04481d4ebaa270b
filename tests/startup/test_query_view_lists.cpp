// The settings file reading and writing the data model's saved queries and views.
#include "core/Codec.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "model/ClientSubs_Fields.h"
#include "model/GLOBAL.h"
#include "model/query/Query.h"
#include "model/query/View.h"
#include "startup/INIT.h"
#include "startup/PasswordStore.h"
#include "startup/QueryViewLists.h"
#include "tests/support/PrintQt.h"
#include "tests/support/ScriptedPrompt.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Starts the client's settings code on a VANTERM.INI in a temporary folder, then compares the
// lists in memory, the files on disk and the lines written back. ReadVantermIni fills the lists,
// the Init calls turn the start-up names into objects, and WriteSettings writes the file anew; the
// tests depend on that order. The fixture points the global settings at the folder and installs a
// password store that holds nothing, so no password plays a part. Messages to the user are
// recorded in prompt.asked, which a test clears before it counts them again.
struct NoPasswords : PasswordStore {
    std::optional<QString> Read(const QString&) override { return std::nullopt; }
    bool Write(const QString&, const QString&) override { return false; }
    void Remove(const QString&) override {}
};

class QueryViewListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without a folder.
        ASSERT_TRUE(dir.isValid());
        PasswordStore::install(&passwords);
        Settings().gstrProgramDirectory = dir.path();
        Settings().gstrDatabaseHome = dir.filePath("VANTRELDB");
        GLB().gcolStandardFields = std::make_shared<StandardFieldCollection>(ClientSubs::InitStandardFieldCollection());
    }

    // Replaces the whole file. The bytes are on disk on return, because the QFile closes as it
    // goes out of scope. A failed open ends only this helper, not the test that called it.
    void writeIni(const QString& text) const
    {
        QFile f(dir.filePath("VANTERM.INI"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Codec::toCp1252(text));
    }
    // Splits at CR LF only, so a final line end leaves an empty last entry: "user=pat\r\n" gives
    // "user=pat" and "". A file that cannot be opened gives an empty list.
    QStringList iniLines() const
    {
        QFile f(dir.filePath("VANTERM.INI"));
        return f.open(QIODevice::ReadOnly) ? Codec::fromCp1252(f.readAll()).split("\r\n") : QStringList();
    }

    QTemporaryDir dir;
    NoPasswords passwords;
    ScriptedPrompt prompt;
};

TEST_F(QueryViewListsTest, SettingsFileFillsAndKeepsTheLists)
{
    // Files saved in an earlier run.
    clsQuery mine;
    mine.Name = "Mine";
    mine.View = "Wide";
    // Saving also fills in Pathname, which the settings lines below need.
    ASSERT_TRUE(Query::SaveQueryFile(mine));
    clsView wide;
    wide.Name = "Wide";
    View::SaveViewFile(wide);
    const QString missing = dir.filePath("Queries/Gone.qxq");

    writeIni("startup_query=Old\r\nqueryfile=" + mine.Pathname + "\r\nqueryfile=" + missing +
             "\r\nstartup_view=Wide\r\nviewfile=" + wide.Pathname +
             "\r\nquery=Old\r\nstartup=1\r\npriority=2\r\nendquery\r\nquery=Empty\r\nendquery\r\nuser=pat\r\n");
    INIT::ReadVantermIni();

    const auto& queries = QRY().gcolSavedQueries;
    // Four queries are named in the file. Mine comes from its own file and Old from its block;
    // Gone has no file and Empty has no rule, which leaves two.
    ASSERT_EQ(queries.Count(), 2);
    EXPECT_EQ(queries.Item(1)->Name, "Old"); // the start-up block goes first
    EXPECT_EQ(queries.Item(1)->Condition, "B");
    EXPECT_EQ(queries.Item(2)->Name, "Mine");
    EXPECT_TRUE(QFile::exists(dir.filePath("Queries/Old.qxq")));
    EXPECT_TRUE(QFile::exists(dir.filePath("Queries/Empty.qxq"))); // written, not listed
    ASSERT_EQ(prompt.asked.size(), 1);                              // the missing query file
    EXPECT_EQ(prompt.asked[0].title, Local::ResolveLocString(7306));
    ASSERT_EQ(VIEW().gcolSavedViews.Count(), 1);
    EXPECT_EQ(VIEW().gstrStartupViewName, "Wide");

    Query::InitQuerySettings();
    View::InitViewSetting();
    EXPECT_EQ(QRY().gobjStartupQuery->Name, "Old");
    EXPECT_EQ(VIEW().gobjStartupView->Name, "Wide");

    INIT::WriteSettings();
    const QStringList lines = iniLines();
    EXPECT_TRUE(lines.contains("startup_query=Old"));
    EXPECT_TRUE(lines.contains("queryfile=" + dir.filePath("Queries/Old.qxq")));
    EXPECT_TRUE(lines.contains("queryfile=" + mine.Pathname));
    EXPECT_FALSE(lines.contains("queryfile=" + missing));
    EXPECT_TRUE(lines.contains("viewfile=" + wide.Pathname));
    // The anchor matters: without it "startup_query=Old" would count as a block line too.
    EXPECT_EQ(lines.filter(QRegularExpression("^query=")).size(), 0);
}

// A converted block whose query file cannot be written (the folder "Queries"
// is a file here, which refuses root too) is not listed; the settings file
// keeps its lines as they were read, and a later start converts it.
TEST_F(QueryViewListsTest, ABlockWhoseFileCannotBeWrittenStaysInTheSettingsFile)
{
    struct Case {
        const char* name;
        QStringList block; // as the file holds it
        bool endsTheFile;
    };
    // The spaces around the [Type] line show whether the lines are kept exactly as read. The
    // second block has no "endquery", so only the end of the file closes it.
    const Case cases[] = {
        {"whole block", {"query=Legacy mine", "assignedto=1;pat", " [Type] [equals] [Crash]  ", "priority=2", "endquery"}, false},
        {"cut off by the end of the file", {"query=Cut short", "startup=1", "origby=pat"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A finished round leaves "Queries" as a folder, while a round that stopped early leaves
        // it as a file. Each call clears one of the two.
        QDir(dir.filePath("Queries")).removeRecursively();
        QFile::remove(dir.filePath("Queries"));
        {
            QFile blocker(dir.filePath("Queries"));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            blocker.write("a file, not a folder");
        }
        const QString block = c.block.join("\r\n") + "\r\n";
        // The project line after a whole block shows that reading goes on behind it. Nothing may
        // follow the cut-off block, or it would be taken into the block.
        writeIni(c.endsTheFile ? "user=pat\r\n" + block : "user=pat\r\n" + block + "project=DEMO\r\n");
        prompt.asked.clear();
        INIT::ReadVantermIni();
        // Zero in the second round as well, though the first ended with one query listed: each
        // read starts the list afresh.
        EXPECT_EQ(QRY().gcolSavedQueries.Count(), 0);
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_EQ(prompt.asked[0].title, Local::ResolveLocString(7304));
        if (!c.endsTheFile) {
            EXPECT_EQ(Settings().gstrProjectSubdir, "DEMO");
        }

        Query::InitQuerySettings();
        INIT::WriteSettings();
        QStringList lines = iniLines();
        EXPECT_EQ(lines.filter(QRegularExpression("^queryfile=")).size(), 0);
        const qsizetype at = lines.indexOf(c.block.first());
        // indexOf gives -1 for a missing line, and the comparison below needs a real position.
        ASSERT_GE(at, 0);
        EXPECT_EQ(lines.mid(at, c.block.size()), c.block);
        EXPECT_EQ(lines.filter(QRegularExpression("^query=")).size(), 1);

        // Written again, the block is kept again.
        prompt.asked.clear();
        INIT::ReadVantermIni();
        INIT::WriteSettings();
        EXPECT_EQ(iniLines().mid(iniLines().indexOf(c.block.first()), c.block.size()), c.block);

        // Once the folder takes files, the next start converts it.
        QFile::remove(dir.filePath("Queries"));
        prompt.asked.clear();
        INIT::ReadVantermIni();
        EXPECT_TRUE(prompt.asked.isEmpty());
        ASSERT_EQ(QRY().gcolSavedQueries.Count(), 1);
        // Drops the six characters of "query=", so "query=Legacy mine" gives "Legacy mine" and the
        // file Queries/Legacy mine.qxq.
        const QString name = c.block.first().mid(6);
        EXPECT_EQ(QRY().gcolSavedQueries.Item(1)->Name, name);
        Query::InitQuerySettings();
        INIT::WriteSettings();
        lines = iniLines();
        EXPECT_EQ(lines.filter(QRegularExpression("^query=")).size(), 0);
        EXPECT_TRUE(lines.contains("queryfile=" + dir.filePath("Queries/" + name + ".qxq")));
    }
}

} // namespace
