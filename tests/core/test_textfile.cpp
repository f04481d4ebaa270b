/*
 * Checks the writing and reading of text files line by line. The writer turns text into code page
 * 1252 with CR LF line ends, and its output takes the place of the file only on Commit. The reader
 * accepts several line ends and tells whether the last line had one. One test swaps the file's
 * name with a pipe during reading to show that opening never blocks.
 */
#include "core/TextFile.h"
#include "core/VanError.h"
#include "tests/support/NamedPipe.h"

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
    // In code page 1252 the e with acute is byte E9 and the euro sign is byte 80, one byte each
    // instead of the two and three of UTF-8. The null text becomes an empty line, hence the second
    // CR LF.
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
    // A lone CR ends a line, and CR LF counts as one end, so no empty line appears between "b" and
    // "c". Nothing ends "c".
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
        // This writer goes out of scope without Commit, so its line is discarded and the old
        // content stays.
        TextFileWriter w(path);
        w.WriteLine("new");
    }
    TextFileReader r(path);
    EXPECT_EQ(r.ReadLine(), "old");
}

// A file read while another user keeps swapping its name with a named pipe
// is read whole or refused as no file (75); no reading waits for a writer.
TEST(TextFile, ANameSwappedWithAPipeIsReadOrRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VANTERM.INI"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("user=ann\r\n");
    }
    SwappingPipe swapped(path, dir.filePath(QStringLiteral("pipe")));
    ASSERT_TRUE(swapped.Made());
    EXPECT_TRUE(swapped.AnswersWithin(std::chrono::seconds(30), [&] {
        for (int i = 0; i < 3000; ++i) {
            try {
                TextFileReader r(path);
                // If the open succeeded, the content must be complete: an empty or partial line
                // would mean that the pipe was read as the file.
                EXPECT_EQ(r.ReadLine(), QStringLiteral("user=ann"));
            } catch (const VanError& e) {
                EXPECT_EQ(e.Number, VbErr::PathFileAccessError);
            }
        }
    }));
    // Without a single swap the loop above would prove nothing.
    EXPECT_GT(swapped.Swaps(), 0);
}

} // namespace
