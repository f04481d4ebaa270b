// The list window's print commands: its File menu's four print entries, the
// documents printed into the PDF stand-in for a printer, the list printed as
// a table; no printer, empty lists and missing selections.
#include "ListFixture.h"
#include "tests/support/Texts.h"

#include "ScriptedPrompt.h"
#include "model/ClientSubs_Forms.h"
#include "model/query/clsQueryRule.h"
#include "output/PrintControl.h"
#include "output/WindowPrinter.h"
#include "ui/list/frmProblemList.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace fixtures;

namespace {

QString pdfText(const QString& path)
{
    QProcess process;
    process.start("pdftotext", {"-layout", path, "-"});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

int pdfPages(const QString& path)
{
    QProcess process;
    process.start("pdfinfo", {path});
    process.waitForFinished(30000);
    const auto m = QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(process.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

class ListPrintingTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ListProject> p;
    std::unique_ptr<ScriptedPrompt> prompt;
    frmProblemList* w = nullptr;
    // The names the print commands suggested to the PDF stand-in, in order.
    QStringList printed;

    void trigger(const char* item) { w->itemNamed(item)->trigger(); }
    QString pdf(const QString& name) const { return p->path(name); }

private slots:
    void init()
    {
        p = std::make_unique<ListProject>();
        prompt = std::make_unique<ScriptedPrompt>();
        printed.clear();
        WindowPrinter::setPdfPrinter([this](const QString& name) {
            printed << name;
            return pdf(name);
        });
        ReportRows::InsertGenerated(p->project->MdbPathname(), *p->project, 4);
        w = static_cast<frmProblemList*>(frmProblemList::NewProblemList(p->project));
        w->Init_ProbListView_Settings();
        w->DoQuery(QRY().gobjListAllProblemsQuery);
    }

    void cleanup()
    {
        QList<QWidget*> windows;
        for (IMainWindow* form : FORMS().gcolForms)
            windows << dynamic_cast<QWidget*>(form);
        qDeleteAll(windows);
        WindowPrinter::setPrinterCheck({});
        WindowPrinter::setPdfPrinter({});
        prompt.reset();
        p.reset();
    }

    void aCloseDuringAPrintWaitsForIt()
    {
        auto* second = static_cast<frmProblemList*>(frmProblemList::NewProblemList(p->project));
        second->Init_ProbListView_Settings();
        second->DoQuery(QRY().gobjListAllProblemsQuery);
        // A third window keeps the program running.
        frmProblemList::NewProblemList(p->project);

        // Asked for while the one report is laid out: it is printed whole,
        // then the window closes.
        QPointer<frmProblemList> first(w);
        w->lstProblems()->SetRow(2);
        const QString one = pdf("QX" + w->lstProblems()->TextMatrix(2, 0) + ".pdf");
        QTimer::singleShot(0, w, [first] { first->close(); });
        trigger("mnuPrintProblem");
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(first);
        QCOMPARE(pdfPages(one), 1);
        QTRY_VERIFY(!first);

        // Asked for during a run over the list: the run ends at its next report.
        QPointer<frmProblemList> list(second);
        const QString all = pdf("ProblemReports.pdf");
        QTimer::singleShot(0, second, [list] { list->close(); });
        second->itemNamed("mnuPrintProblemsInList")->trigger();
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(list);
        QVERIFY(pdfPages(all) < 4);
        QCOMPARE(prompt->waitDepth, 0);
        QTRY_VERIFY(!list);
    }

    // The toolbar's Print List, and the menu's two other prints, asked for
    // while the reports of the list print: each is refused with 6920 and the
    // run goes on whole, one page per report, no list among them.
    void aPrintAskedDuringARunOverTheListIsRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("whileADocumentIsOpen");
        QTest::newRow("Print List while a report is laid out") << "PrintList" << true;
        QTest::newRow("Print List between two reports") << "PrintList" << false;
        QTest::newRow("Print Problems In List while a report is laid out") << "mnuPrintProblemsInList" << true;
        QTest::newRow("Print Problem between two reports") << "mnuPrintProblem" << false;
    }
    void aPrintAskedDuringARunOverTheListIsRefused()
    {
        QFETCH(QString, command);
        QFETCH(bool, whileADocumentIsOpen);
        // The toolbar reads the project's configuration before each command.
        p->project->SaveProjectConfiguration();
        const QString all = pdf("ProblemReports.pdf");
        w->lstProblems()->SetRow(2);
        int clicks = 0;
        QTimer click;
        click.setInterval(0);
        connect(&click, &QTimer::timeout, w, [&] {
            PrintControl& control = w->VSPrinter1();
            // Once the second report is on its way.
            if (clicks > 0 || prompt->progressTexts.size() < 2 || control.IsDocOpen() != whileADocumentIsOpen)
                return;
            ++clicks;
            if (command.startsWith(u"mnu"))
                trigger(command.toLatin1().constData());
            else
                w->Buttons(command)->trigger();
        });
        click.start();
        trigger("mnuPrintProblemsInList");
        click.stop();
        QCOMPARE(clicks, 1);
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).source + prompt->errors.value(0).description));
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(6920));
        QCOMPARE(prompt->asked[0].title, text(5376));
        QCOMPARE(printed, QStringList{"ProblemReports.pdf"});
        QCOMPARE(pdfPages(all), 4);
        const QString t = pdfText(all);
        for (int n = 1; n <= 4; ++n)
            QVERIFY2(t.contains(text(5519) + QString(" %1").arg(n)), qPrintable(t));
        QVERIFY(!t.contains(w->windowTitle()));
        QVERIFY(!QFileInfo::exists(pdf("ProblemList.pdf")));
        QCOMPARE(w->lstProblems()->Row(), 2);
        QCOMPARE(prompt->waitDepth, 0);
        QVERIFY(!w->VSPrinter1().IsBusy());
    }

    // The list stays usable while its reports print: once the second report
    // is on its way it is sorted the other way, its query is run again to
    // one report, or a report is deleted from the project's database. The
    // reports listed when the command began are printed in that order all
    // the same, but the one deleted from the database, which no server here
    // can give: it is named at the end as not in the local copy.
    void aListChangedDuringTheRunChangesNothingOfIt_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("sorted the other way") << "sort";
        QTest::newRow("its query run again") << "query";
        QTest::newRow("a report deleted") << "delete";
    }
    void aListChangedDuringTheRunChangesNothingOfIt()
    {
        QFETCH(QString, change);
        const QList<qint32> listed = listedNumbers(w);
        QCOMPARE(listed.size(), 4);
        const qint32 deleted = listed.last();
        const QTimer* poll = changeDuringRun(w, *prompt, *p->project, change);
        trigger("mnuPrintProblemsInList");
        QVERIFY(!poll->isActive());
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).source + prompt->errors.value(0).description));
        QList<qint32> expected = listed;
        if (change == u"delete")
            expected.removeAll(deleted);
        const QString t = pdfText(pdf("ProblemReports.pdf"));
        QList<qint32> printedReports;
        const QRegularExpression header(text(5519) + QStringLiteral(" (\\d+)"));
        for (auto it = header.globalMatch(t); it.hasNext();)
            printedReports << it.next().captured(1).toInt();
        QCOMPARE(printedReports, expected);
        if (change == u"delete") {
            QCOMPARE(prompt->asked.size(), 1);
            QVERIFY2(prompt->asked[0].text.startsWith(text(10774, {"$QxNumbers", QString::number(deleted)}) + "\r\n\r\n"),
                     qPrintable(prompt->asked[0].text));
            QCOMPARE(prompt->asked[0].title, text(7902));
        } else {
            QVERIFY2(prompt->asked.isEmpty(), qPrintable(prompt->asked.value(0).text));
        }
    }

    // The File menu as designed: four print entries, no other.
    void fileMenuHoldsTheFourPrintEntries()
    {
        QStringList items;
        for (QAction* action : w->menuNamed("mnuFile")->actions())
            items << action->objectName();
        QCOMPARE(items, (QStringList{"mnuNewProject", "mnuOpenProject", "mnuFileSep0", "mnuFileCopyProblem",
                                     "mnuFileCopyProblems", "mnuFileSep1", "mnuSaveProblemAsText",
                                     "mnuSaveProblemsAsText", "mnuFileSep2", "mnuPrinterSetup", "mnuPrintProblem",
                                     "mnuPrintProblemsInList", "mnuPrintList", "mnuFileSep3", "mnuFileConnect",
                                     "mnuExit"}));
        for (const char* item : {"mnuPrinterSetup", "mnuPrintProblem", "mnuPrintProblemsInList", "mnuPrintList"})
            QVERIFY2(w->itemNamed(item)->isEnabled(), item);
        QCOMPARE(w->itemNamed("mnuPrintProblem")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    }

    // No printer: each print command shows the no-printer warning and stops;
    // nothing else is asked, nothing is printed, the selection stays.
    void printCommandsWithoutAPrinterWarnAndStop()
    {
        WindowPrinter::setPrinterCheck([] { return false; });
        for (const char* item : {"mnuPrintProblem", "mnuPrintProblemsInList", "mnuPrintList"}) {
            prompt->asked.clear();
            w->lstProblems()->SetRow(3);
            trigger(item);
            QVERIFY2(prompt->errors.isEmpty(), item);
            QCOMPARE(prompt->asked.size(), 1);
            QCOMPARE(prompt->asked[0].kind, QString("msgBox"));
            QCOMPARE(prompt->asked[0].text, text(5375));
            QCOMPARE(prompt->asked[0].title, text(5376));
            QCOMPARE(prompt->asked[0].icon, int(Vb::vbExclamation));
            QCOMPARE(w->lstProblems()->Row(), 3);
        }
        // No row selected: the no-printer warning alone.
        prompt->asked.clear();
        w->lstProblems()->SetRow(-1);
        trigger("mnuPrintProblem");
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(5375));
        QVERIFY(printed.isEmpty());
        QVERIFY(QDir(p->path("")).entryList({"*.pdf"}, QDir::Files).isEmpty());
    }

    // Another user's link in a shared folder with the sticky bit, as /tmp
    // has, where the user prints report 3: through the demo's PDF printer,
    // and through "Print to file" of the printer dialog. The PDF takes the
    // link's place; the file it pointed at stays as it was.
    void aPdfPrintedOverAnotherUsersLinkLeavesItsTargetAlone_data()
    {
        QTest::addColumn<bool>("printToFile");
        QTest::newRow("the demo's PDF printer") << false;
        QTest::newRow("Print to file") << true;
    }
    void aPdfPrintedOverAnotherUsersLinkLeavesItsTargetAlone()
    {
        QFETCH(bool, printToFile);
        QTemporaryDir top;
        const QString shared = top.filePath("shared");
        QVERIFY(QDir().mkpath(shared));
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        const QString mine = p->path("mine.txt");
        {
            QFile f(mine);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("mine");
        }
        const QString planted = shared + "/QX3.pdf";
        QVERIFY(QFile::link(mine, planted));
        // Only root can make a link another user's, as CI runs the tests.
        if (::geteuid() == 0)
            QCOMPARE(::lchown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
        if (printToFile) {
            WindowPrinter::setPdfPrinter({});
            WindowPrinter::setPrinterCheck([] { return true; });
            w->Printing().Printer().setOutputFileName(planted);
        } else {
            WindowPrinter::setPdfPrinter([&](const QString& name) { return shared + "/" + name; });
        }
        w->lstProblems()->SetRow(3);
        trigger("mnuPrintProblem");
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QFile target(mine);
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), QByteArray("mine"));
        QVERIFY(!QFileInfo(planted).isSymLink());
        QCOMPARE(pdfPages(planted), 1);
        QVERIFY(pdfText(planted).contains(text(5519) + " 3"));
    }

    // The user's own link, in a folder of the user's own, to a PDF kept in
    // a folder of the user's beside it: report 3 printed through the demo's
    // PDF printer, or through "Print to file", goes into that PDF, which
    // keeps its mode, and the link stays.
    void aPdfPrintedThroughTheUsersOwnLinkGoesToItsFile_data()
    {
        QTest::addColumn<bool>("printToFile");
        QTest::newRow("the demo's PDF printer") << false;
        QTest::newRow("Print to file") << true;
    }
    void aPdfPrintedThroughTheUsersOwnLinkGoesToItsFile()
    {
        QFETCH(bool, printToFile);
        QTemporaryDir top;
        const QString mine = top.filePath("mine");
        QVERIFY(QDir().mkpath(mine + "/sync"));
        const QString kept = mine + "/sync/QX3.pdf";
        {
            QFile f(kept);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("an older print");
        }
        QCOMPARE(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
        const QString link = mine + "/QX3.pdf";
        QVERIFY(QFile::link("sync/QX3.pdf", link));
        if (printToFile) {
            WindowPrinter::setPdfPrinter({});
            WindowPrinter::setPrinterCheck([] { return true; });
            w->Printing().Printer().setOutputFileName(link);
        } else {
            WindowPrinter::setPdfPrinter([&](const QString& name) { return mine + "/" + name; });
        }
        w->lstProblems()->SetRow(3);
        trigger("mnuPrintProblem");
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(pdfPages(kept), 1);
        QVERIFY(pdfText(kept).contains(text(5519) + " 3"));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(kept).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, 0640u);
    }

    // The reports are the project's: a report printed into a PDF, through
    // the demo's PDF printer or "Print to file", is the user's alone as its
    // text export is, under the umask most accounts have, and also where an
    // earlier file of that name let every account read it.
    void aPrintedPdfIsTheUsersAlone_data()
    {
        QTest::addColumn<bool>("printToFile");
        QTest::addColumn<bool>("earlierFile");
        QTest::newRow("the demo's PDF printer") << false << false;
        QTest::newRow("the demo's PDF printer, over an earlier file") << false << true;
        QTest::newRow("Print to file") << true << false;
        QTest::newRow("Print to file, over an earlier file") << true << true;
    }
    void aPrintedPdfIsTheUsersAlone()
    {
        QFETCH(bool, printToFile);
        QFETCH(bool, earlierFile);
        const mode_t umask = ::umask(022);
        const auto restore = qScopeGuard([umask] { ::umask(umask); });
        const QString path = pdf("QX3.pdf");
        if (earlierFile) {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            QVERIFY(earlier.setPermissions(earlier.permissions() | QFileDevice::ReadOther | QFileDevice::ReadGroup));
        }
        if (printToFile) {
            WindowPrinter::setPdfPrinter({});
            WindowPrinter::setPrinterCheck([] { return true; });
            w->Printing().Printer().setOutputFileName(path);
        }
        w->lstProblems()->SetRow(3);
        trigger("mnuPrintProblem");
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(pdfPages(path), 1);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
    }

    void printProblemPrintsTheSelectedReport()
    {
        w->lstProblems()->SetRow(3);
        trigger("mnuPrintProblem");
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(prompt->asked.isEmpty());
        QCOMPARE(printed, QStringList{"QX3.pdf"});
        QCOMPARE(pdfPages(pdf("QX3.pdf")), 1);
        QVERIFY(pdfText(pdf("QX3.pdf")).contains(text(5519) + " 3"));
    }

    void printProblemsInListIntoOneFile()
    {
        const QString path = pdf("ProblemReports.pdf");
        trigger("mnuPrintProblemsInList");
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(pdfPages(path), 4);
        const QString t = pdfText(path);
        for (int n = 1; n <= 4; ++n)
            QVERIFY(t.contains(text(5519) + QString(" %1").arg(n)));
        QCOMPARE(prompt->waitDepth, 0);
    }

    void printListAsATableKeepingTheSelection()
    {
        // A report printed first leaves its settings on the control.
        w->lstProblems()->SetRow(1);
        trigger("mnuPrintProblem");
        w->lstProblems()->SetRow(2);
        const QString path = pdf("ProblemList.pdf");
        trigger("mnuPrintList");
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(pdfPages(path), 1);
        const QString t = pdfText(path);
        QVERIFY2(t.contains(w->windowTitle()), qPrintable(t));
        for (int column = 2; column < w->lstProblems()->Model().columnCount(); ++column)
            for (int row = 0; row <= 4; ++row)
                QVERIFY2(t.contains(w->lstProblems()->TextMatrix(row, column)),
                         qPrintable(w->lstProblems()->TextMatrix(row, column)));
        QCOMPARE(w->lstProblems()->Row(), 2);
        // The report's header does not name the list; side margins are the list's own.
        QVERIFY(!t.contains(text(5519)));
        QCOMPARE(w->VSPrinter1().MarginLeft, 720.0);
        QCOMPARE(w->VSPrinter1().MarginTop, 1080.0);
    }

    void emptyListsPrintNothing()
    {
        auto q = ListProject::query("Nothing");
        auto r = std::make_shared<clsQueryRule>();
        r->Letter = "A";
        r->FieldName = "Title";
        r->Relation = "equals";
        r->FieldValue = "no such title";
        q->Rules.Add(r, QStringLiteral("A"));
        q->Condition = "A";
        w->DoQuery(q);
        QCOMPARE(w->lstProblems()->Rows(), 1);
        for (const char* item : {"mnuPrintProblemsInList", "mnuPrintList"}) {
            prompt->asked.clear();
            trigger(item);
            QCOMPARE(prompt->asked.size(), 1);
            QCOMPARE(prompt->asked[0].text, text(7903));
            QCOMPARE(prompt->asked[0].title, text(7902));
            QCOMPARE(prompt->asked[0].icon, int(Vb::vbInformation));
        }
        // With a printer installed, no selection asks for one.
        WindowPrinter::setPrinterCheck([] { return true; });
        prompt->asked.clear();
        trigger("mnuPrintProblem");
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(5406));
        QCOMPARE(prompt->asked[0].title, text(5411));
    }

    void printerSetupWithoutAPrinterWarns()
    {
        WindowPrinter::setPrinterCheck([] { return false; });
        trigger("mnuPrinterSetup");
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(5375));
        QCOMPARE(prompt->asked[0].icon, int(Vb::vbExclamation));
    }
};

QTEST_MAIN(ListPrintingTest)
#include "qtest_list_printing.moc"
