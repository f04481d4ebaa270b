// The check made on the cache folder before anything is fetched into it,
// against what the database engine itself opens.
#include "ProjectDbFixture.h"

#include "cache/CachePathLimit.h"
#include "core/VanError.h"
#include "tests/support/LongFolder.h"

#include <QFileInfo>

using fixtures::ProjectDbTest;

namespace {

// A cache folder whose longest database path (the database being made, with
// its journal) is exactly at the limit is taken, and the engine makes and
// compacts the project's database there; one byte longer is refused by the
// check, and the engine refuses it too: the check is neither stricter nor
// looser than the engine.
TEST_F(ProjectDbTest, TheCacheFolderLimitIsTheEngines)
{
    const QString base = QFileInfo(dir.path()).canonicalFilePath();
    const qsizetype below = QByteArray("/DEMO/DEMO.mdb.creating-journal").size();
    struct Case {
        const char* name;
        const char* under;
        qsizetype past; // bytes past the limit
    } cases[] = {
        {"at the limit", "a", 0},
        {"a byte past it", "b", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString home = LongFolder(base + u'/' + QLatin1String(c.under), CachePathLimit::Limit() - below + c.past);
        ASSERT_EQ(QFile::encodeName(home).size() + below, CachePathLimit::Limit() + c.past);
        ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("DEMO")));
        Settings().gstrDatabaseHome = home;
        project->SetPathname(home + QStringLiteral("/DEMO/DEMO.cfg"));

        bool refused = false;
        try {
            CachePathLimit::Check(home, QStringLiteral("DEMO"), QStringLiteral("/etc/VANTERM.INI"));
        } catch (const VanError& e) {
            refused = true;
            EXPECT_EQ(e.Number, VbErr::PathFileAccessError);
        }
        EXPECT_EQ(refused, c.past > 0);

        QString failure;
        try {
            create();
            clsProjectDB().CompactDatabase(QStringLiteral("DEMO"));
        } catch (const VanError& e) {
            failure = e.Description;
        }
        EXPECT_EQ(failure.isEmpty(), c.past == 0) << failure.toStdString();
    }
}

} // namespace
