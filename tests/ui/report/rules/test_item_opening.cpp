// Where attachment files lie, what a double-click may open without a
// question, and the rows Next and Previous step to.
#include "core/VanError.h"
#include "tests/support/PrintQt.h"
#include "ui/report/rules/AttachmentFiles.h"
#include "ui/report/rules/ItemOpening.h"
#include "ui/report/rules/ReportNavigation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using AttachmentFiles::Layout;

TEST(AttachmentFiles, FoldersOfBothLayouts)
{
    const struct {
        qint32 number;
        const char* current;
        const char* older;
    } cases[] = {
        {7, "7", "0007"},
        {42, "42", "0042"},
        {1234, "1234", "1234"},
        {12345, "12345", "12345"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AttachmentFiles::ReportFolder(c.number, Layout::Current), QString::fromLatin1(c.current));
        EXPECT_EQ(AttachmentFiles::ReportFolder(c.number, Layout::Older), QString::fromLatin1(c.older));
    }
    EXPECT_EQ(AttachmentFiles::ServerName("DEMO", 7, "a b.txt", Layout::Current), QString("DEMO\\Attachments\\7\\a b.txt"));
    EXPECT_EQ(AttachmentFiles::ServerName("DEMO", 7, "a b.txt", Layout::Older), QString("DEMO\\Attachments\\0007\\a b.txt"));
}

// Names come from the server's report lines: one that is not a bare file
// name never becomes a path, on the server or on the disk.
TEST(AttachmentFiles, HostileNamesNeverBecomePaths)
{
    QTemporaryDir dir;
    const char* refused[] = {"",          "..",         ".",          "...",         "..\\..\\key.txt",
                             "../x",      "sub\\a.txt", "sub/a.txt",  "C:\\boot.ini", "c:evil",
                             "/etc/passwd", "a\tb",     "a\nb",       "name:stream"};
    for (const char* name : refused) {
        const QString n = QString::fromLatin1(name);
        EXPECT_FALSE(AttachmentFiles::IsBareName(n)) << name;
        try {
            AttachmentFiles::LocalPath(dir.path(), 7, n, Layout::Current);
            ADD_FAILURE() << "a path for " << name;
        } catch (const VanError& e) {
            EXPECT_EQ(e.Number, VbErr::BadFileNameOrNumber) << name;
        }
        EXPECT_THROW(AttachmentFiles::ServerName("DEMO", 7, n, Layout::Older), VanError) << name;
    }
    for (const char* name : {"a.txt", "..a", "report v1.2.doc", "x..y", "Ünïcode €.pdf"}) {
        const QString n = QString::fromUtf8(name);
        EXPECT_TRUE(AttachmentFiles::IsBareName(n)) << name;
        const QString path = AttachmentFiles::LocalPath(dir.path(), 7, n, Layout::Current);
        EXPECT_EQ(QDir::cleanPath(path), QDir::cleanPath(dir.path() + "/Attachments/7/" + n)) << name;
    }
}

// A file whose name differs only in case is the file already there.
TEST(AttachmentFiles, LocalPathFindsTheFileInAnyCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("attachments/7"));
    QFile f(dir.path() + "/attachments/7/Notes.TXT");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(QFile::exists(AttachmentFiles::LocalPath(dir.path(), 7, "notes.txt", Layout::Current)));
}

TEST(AttachmentFiles, FetchQuestionAndSizeReplies)
{
    // Fetching asks only beyond the alert size; 0 asks for every file that is not empty.
    const struct {
        qint64 bytes;
        qint32 alert;
        bool asks;
    } sizes[] = {
        {102400, 100, false}, {102401, 100, true}, {0, 0, false}, {1, 0, true}, {5000000, 100, true},
    };
    for (const auto& c : sizes)
        EXPECT_EQ(AttachmentFiles::FetchAsks(c.bytes, c.alert), c.asks) << c.bytes << " " << c.alert;
    EXPECT_EQ(AttachmentFiles::SizeInKB(102401), 100);
    EXPECT_EQ(AttachmentFiles::SizeInKB(1023), 0);

    // Only the server's own "not there" marks a file missing; any other
    // reply that is no size counts as 0 bytes and says nothing of the file.
    const struct {
        const char* reply;
        bool exists;
        qint64 bytes;
        bool missing;
    } replies[] = {
        {"2048", true, 2048, false},
        {" 17 ", true, 17, false},
        {"0", true, 0, false},
        {"12.6", true, 13, false},
        {"Error 53", false, 0, true},
        {"Error 53     File not found: DEMO\\Attachments\\7\\a.doc", false, 0, true},
        {"Error 76     Path not found", false, 0, true},
        {"Error 9024   Can't access", false, 0, false},
        {"", false, 0, false},
        {"-5", false, 0, false},
        {"abc", false, 0, false},
        {"<html><body><h1>500 Internal Server Error</h1></body></html>", false, 0, false},
        {"1e300", true, std::numeric_limits<qint64>::max(), false},
    };
    for (const auto& c : replies) {
        const auto size = AttachmentFiles::ReadSizeReply(QString::fromLatin1(c.reply));
        EXPECT_EQ(size.Exists, c.exists) << c.reply;
        EXPECT_EQ(size.Bytes, c.bytes) << c.reply;
        EXPECT_EQ(size.Missing, c.missing) << c.reply;
    }
}

TEST(ItemOpening, AddressesOpenedWithoutAQuestion)
{
    const struct {
        const char* url;
        bool quiet;
    } cases[] = {
        {"http://example.com/a?b=c", true},
        {"HTTPS://example.com", true},
        {"mailto:someone@example.com", true},
        {"http://", false},
        {"mailto:", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/x", false},
        {"smb://server/share", false},
        {"/usr/bin/xterm", false},
        {"C:\\Windows\\calc.exe", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ItemOpening::OpensWithoutAsking(QString::fromLatin1(c.url)), c.quiet) << c.url;

    // A mailto is opened at once only when it names the headers of a message
    // to write; any other may have the mail program attach a local file.
    const struct {
        const char* url;
        bool quiet;
    } mail[] = {
        {"mailto:x@example.com?subject=Hi&body=Text", true},
        {"mailto:x@example.com?Subject=Hi&CC=y@example.com&bcc=z@example.com&to=w@example.com", true},
        {"mailto:x@example.com?subject=a%26attach%3D%2Fetc%2Fpasswd", true},
        {"mailto:x@example.com?subject=Hi&&body=x", true},
        {"mailto:x@example.com?attach=/home/user/.bashrc", false},
        {"mailto:x@example.com?ATTACH=/home/user/.bashrc", false},
        {"mailto:x@example.com?%61ttach=/home/user/.bashrc", false},
        {"mailto:x@example.com?subject=Hi&attachment=file:///home/user/.bashrc", false},
        {"mailto:x@example.com?subject=Hi?attach=/home/user/.bashrc", false},
        {"mailto:x@example.com?body=x&%20attach%20=/etc/passwd", false},
        {"mailto:x@example.com%3Fattach=/etc/passwd", false},
        {"mailto:x@example.com?in-reply-to=%3Cid%3E", false},
        {"mailto:x@example.com?subject", true},
        {"mailto:x@example.com?attach", false},
    };
    for (const auto& c : mail) {
        const QString address = ItemOpening::AddressToOpen(QString::fromLatin1(c.url));
        EXPECT_EQ(ItemOpening::OpensWithoutAsking(address), c.quiet) << c.url;
        EXPECT_EQ(ItemOpening::MailAsksForMore(address), !c.quiet) << c.url;
    }
    EXPECT_FALSE(ItemOpening::MailAsksForMore("http://example.com/?attach=/etc/passwd"));

    // An address typed without its scheme reads as the web page the user meant.
    const QString bare = ItemOpening::AddressToOpen("www.example.com/a b");
    EXPECT_EQ(bare, QString("http://www.example.com/a%20b"));
    EXPECT_TRUE(ItemOpening::OpensWithoutAsking(bare));
    // A local path stays a local file, which is asked about.
    EXPECT_FALSE(ItemOpening::OpensWithoutAsking(ItemOpening::AddressToOpen("/usr/bin/xterm")));
}

TEST(ItemOpening, ProgramsAndTypes)
{
    QTemporaryDir dir;
    const auto make = [&](const QString& name, bool executable) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return path;
    };
    const struct {
        const char* name;
        bool executable;
        bool program;
        const char* type;
    } cases[] = {
        {"notes.txt", false, false, "txt"},
        {"Report.PDF", false, false, "pdf"},
        {"run-me.txt", true, true, "txt"},  // marked executable
        {"app.desktop", false, true, "desktop"},
        {"SETUP.EXE", false, true, "exe"},
        {"setup.exe. ", false, true, ""},   // trailing dots and blanks fall away where it runs
        {"install.sh", false, true, "sh"},
        {"archive.tar.gz", false, false, "gz"},
        {"README", false, false, ""},
    };
    for (const auto& c : cases) {
        const QString path = make(QString::fromLatin1(c.name), c.executable);
        EXPECT_EQ(ItemOpening::IsProgram(path), c.program) << c.name;
        if (*c.type) {
            EXPECT_EQ(ItemOpening::Extension(path), QString::fromLatin1(c.type)) << c.name;
        }
    }
    EXPECT_TRUE(ItemOpening::FileAddress(dir.filePath("a #1.txt")).startsWith("file:///"));
    EXPECT_TRUE(ItemOpening::FileAddress(dir.filePath("a #1.txt")).endsWith("a%20%231.txt"));
}

TEST(ReportNavigation, RowsOfNextAndPrevious)
{
    // rows counts the header rows too.
    const struct {
        qint32 rows, last, fixed;
        qint32 next, previous;
    } cases[] = {
        {5, 1, 1, 2, -1},  // first report row: no previous
        {5, 2, 1, 3, 1},
        {5, 4, 1, -1, 3},  // last row: no next
        {5, 0, 1, 1, -1},  // the header selected: next is the first report
        {4, 0, 0, 1, -1},  // no header: row 0 is the first report
        {4, 3, 0, -1, 2},
        {1, 0, 1, -1, -1}, // an empty list
        {5, -1, 1, 1, -1}, // nothing selected
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReportNavigation::NextRow(c.rows, c.last, c.fixed), c.next) << c.rows << " " << c.last << " " << c.fixed;
        EXPECT_EQ(ReportNavigation::PreviousRow(c.last, c.fixed), c.previous) << c.last << " " << c.fixed;
    }
}

} // namespace

// One rule for attaching and for the upload: what is attached can be sent,
// and stored in the report's line as it is.
TEST(AttachmentFiles, NamesThatCanBeAttached)
{
    using Fault = AttachmentFiles::NameFault;
    const struct {
        const char* name;
        Fault fault;
    } cases[] = {
        {"a.txt", Fault::None},
        {"report v1.2 (final).doc", Fault::None},
        {"\xC3\x9Cn\xC3\xAF" "code \xE2\x82\xAC.pdf", Fault::None},
        {"semi;colon.txt", Fault::ItemLine},
        {"tab\there.txt", Fault::ItemLine},
        {"colon:x.txt", Fault::NotPlain},
        {"sub\\a.txt", Fault::NotPlain},
        {"sub/a.txt", Fault::NotPlain},
        {"..", Fault::NotPlain},
        {"uni-\xE6\x97\xA5\xE6\x9C\xAC.txt", Fault::CodePage},
        {"trailing.txt ", Fault::ReadBack},
        {"a&amp;b.txt", Fault::ItemLine},
        {"a&b.txt", Fault::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AttachmentFiles::AttachmentNameFault(QString::fromUtf8(c.name)), c.fault) << c.name;
}
