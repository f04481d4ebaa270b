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

struct NoPasswords : PasswordStore {
    std::optional<QString> Read(const QString&) override { return std::nullopt; }
    bool Write(const QString&, const QString&) override { return false; }
    void Remove(const QString&) override {}
};

class QueryViewListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        PasswordStore::install(&passwords);
        Settings().gstrProgramDirectory = dir.path();
        Settings().gstrDatabaseHome = dir.filePath("VANTRELDB");
        GLB().gcolStandardFields = std::make_shared<StandardFieldCollection>(ClientSubs::InitStandardFieldCollection());
    }

    void writeIni(const QString& text) const
    {
        QFile f(dir.filePath("VANTERM.INI"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Codec::toCp1252(text));
    }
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
    EXPECT_EQ(lines.filter(QRegularExpression("^query=")).size(), 0);
}

} // namespace
