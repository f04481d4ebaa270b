#include "core/TextFile.h"
#include "core/VanError.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(TextFile, WritesCp1252LinesWithCrLfAndReadsThemBack)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/a.txt";
    TextFileWriter w(path);
    w.WriteLine(QString::fromUtf8("caf\u00E9 \u20AC"));
    w.WriteLine(QString());
    w.Commit();

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("caf\xE9 \x80\r\n\r\n"));

    TextFileReader r(path);
    EXPECT_EQ(r.ReadLine(), QString::fromUtf8("caf\u00E9 \u20AC"));
    EXPECT_EQ(r.ReadLine(), QString());
    EXPECT_TRUE(r.AtEnd());
    EXPECT_TRUE(r.LastLineEnded());
    try {
        r.ReadLine();
        ADD_FAILURE() << "read past the end";
    } catch (const VanError& e) {
        EXPECT_EQ(e.Number, VbErr::InputPastEndOfFile);
    }
}

TEST(TextFile, AnUnendedLastLineIsALineAndIsReported)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/b.txt";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a\rb\r\nc");
    f.close();
    TextFileReader r(path);
    EXPECT_EQ(r.ReadLine(), "a");
    EXPECT_EQ(r.ReadLine(), "b");
    EXPECT_EQ(r.ReadLine(), "c");
    EXPECT_FALSE(r.LastLineEnded());
}

TEST(TextFile, NothingReplacesTheFileBeforeCommit)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/c.txt";
    {
        TextFileWriter w(path);
        w.WriteLine("old");
        w.Commit();
    }
    {
        TextFileWriter w(path);
        w.WriteLine("new");
    }
    TextFileReader r(path);
    EXPECT_EQ(r.ReadLine(), "old");
}

} // namespace
