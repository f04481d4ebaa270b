// Deleting a report from the project's cache: its database rows and its
// attachment files, and only those.
#include "ListProjectFixture.h"

#include "model/report/clsAttachment.h"
#include "model/report/clsProblemReport.h"
#include "tests/support/PrintQt.h"
#include "tests/support/RaisedError.h"
#include "ui/list/rules/ReportDeletion.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

class ReportDeletionTest : public ::testing::Test {
protected:
    ListProject p;

    // Saves through clsProjectDB. Only the attachments' names are stored; no file is made, so a
    // test that needs the files calls touch as well.
    void writeReport(qint32 number, const QStringList& attachmentFiles)
    {
        clsProblemReport r;
        r.Number = number;
        r.Title = QStringLiteral("Report %1").arg(number);
        r.Status = 1;
        for (const QString& file : attachmentFiles) {
            auto a = std::make_shared<clsAttachment>();
            a->setDisplayName(file);
            a->setFilename(file);
            r.Attachments.Add(a);
        }
        clsProjectDB db;
        // Opened exclusively, and closed before returning so that the deletion and the counts can
        // open the database themselves.
        db.OpenDb(p.project->MdbPathname(), dbReadWriteExclusive);
        db.UpdateProblemReport(r, *p.project);
        db.CloseDb();
    }

    // Opens the database anew for each count, so it sees what was stored. -1 means that no row
    // came back and cannot be mistaken for a count.
    int count(const QString& sql)
    {
        clsProjectDB db;
        db.OpenDb(p.project->MdbPathname(), dbReadShared);
        QSqlQuery q = db.DoQuery(sql);
        return q.next() ? q.value(0).toInt() : -1;
    }

    QString touch(const QString& relative)
    {
        p.writeFile(relative, "x");
        return p.path(relative);
    }
};

TEST_F(ReportDeletionTest, RowsGoAndTheAttachmentNamesComeBack)
{
    writeReport(7, {"plan.doc", "shot.png"});
    writeReport(8, {"other.txt"});
    // The names are handed back because their rows are gone by then, and RemoveAttachmentFiles
    // needs them for its separate step on the disk.
    EXPECT_EQ(ReportDeletion::DeleteFromProjectDb(*p.project, 7), QStringList({"plan.doc", "shot.png"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM [Problem Reports] WHERE Number = 7"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attachments WHERE QxNumber = 7"), 0);
    // Report 8 shows that the deletion is bound to the number given.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attachments WHERE QxNumber = 8"), 1);
    // A report the database does not hold: the read fails, nothing is deleted.
    EXPECT_EQ(raisedBy([&] { ReportDeletion::DeleteFromProjectDb(*p.project, 99); }).Number, 3021);
    // The one left is report 8.
    EXPECT_EQ(count("SELECT COUNT(*) FROM [Problem Reports]"), 1);
}

TEST_F(ReportDeletionTest, OnlyFilesOfTheReportsOwnFolderAreDeleted)
{
    const QString folder = ReportDeletion::AttachmentFolder(*p.project, 7);
    EXPECT_EQ(QDir::cleanPath(folder), QDir::cleanPath(p.path("VANTRELDB/DEMO/Attachments/7")));
    const QString plan = touch("VANTRELDB/DEMO/Attachments/7/plan.doc");
    const QString shot = touch("VANTRELDB/DEMO/Attachments/7/shot.png");
    const QString neighbour = touch("VANTRELDB/DEMO/Attachments/8/other.txt");
    const QString settings = touch("VANTERM.INI");
    const QString database = p.project->MdbPathname();
    const QString inside = touch("VANTRELDB/DEMO/Attachments/7/sub/deep.txt");

    // The paths that lead out of the folder point at files that exist: four steps up is the
    // program folder, two steps up the project's. The last valid name, shot.png, stands behind
    // them, so a refused name must be passed over without ending the loop.
    ReportDeletion::RemoveAttachmentFiles(
        folder, {"plan.doc", "../8/other.txt", "..\\8\\other.txt", "../../../../VANTERM.INI", "..", ".", "",
                 "sub/deep.txt", "sub", "../../DEMO.mdb", "C:\\Windows\\win.ini", "/etc/hostname", "shot.png",
                 "missing.doc"});
    EXPECT_FALSE(QFile::exists(plan));
    EXPECT_FALSE(QFile::exists(shot));
    EXPECT_TRUE(QFile::exists(neighbour));
    EXPECT_TRUE(QFile::exists(settings));
    EXPECT_TRUE(QFile::exists(database));
    EXPECT_TRUE(QFile::exists(inside));
    // A folder that still holds a file the report does not list stays.
    EXPECT_TRUE(QDir(folder).exists());

    // Emptied by hand, since names with a folder in them are refused. The next call lists no files
    // and still removes the folder: what counts is that it is empty.
    QFile::remove(inside);
    QDir(folder).rmdir("sub");
    ReportDeletion::RemoveAttachmentFiles(folder, {});
    EXPECT_FALSE(QDir(folder).exists());
    // A folder that is gone already is no error.
    ReportDeletion::RemoveAttachmentFiles(folder, {"plan.doc"});
}

TEST_F(ReportDeletionTest, BareNames)
{
    // Dots are fine within a name or in front of it. Refused are names made of dots alone, either
    // kind of slash, a colon, which marks a drive or a stream on Windows, and control characters
    // such as a tab.
    for (const char* name : {"plan.doc", "a b.txt", "résumé.pdf", ".hidden", "x..y"})
        EXPECT_TRUE(ReportDeletion::IsBareFileName(QString::fromUtf8(name))) << name;
    for (const char* name : {"", ".", "..", "...", "a/b", "a\\b", "/etc/passwd", "C:x", "a:stream", "x\ty"})
        EXPECT_FALSE(ReportDeletion::IsBareFileName(QString::fromUtf8(name))) << name;
}

} // namespace
