// Copying reports into another project against the stand-in server: the list
// in batches of 25 read back in the target, the single report, the refusals,
// the numbering limit, a copy stopped part-way, and the picker.
#include "ModalDialogs.h"
#include "ScriptedPrompt.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/ProgramState.h"
#include "model/ClientSubs_Forms.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/Query.h"
#include "model/query/View.h"
#include "model/report/QXFILE.h"
#include "model/report/clsProblemReport.h"
#include "model/system/KEY.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/KELD.h"
#include "startup/ManageCache.h"
#include "tests/model/QueryFixtures.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ServerListWindow.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/Texts.h"
#include "ui/list/rules/ProblemCopy.h"
#include "ui/list/rules/ProblemListRows.h"
#include "ui/list/frmCopyProblems.h"
#include "ui/list/frmProblemList.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

// Runs what a test gives when a message box comes up, before it is answered.
class HookedPrompt : public ScriptedPrompt {
public:
    std::function<void(const QString& title)> beforeAnswer;
    int msgBox(const QString& text, int style, const QString& title) override
    {
        if (beforeAnswer)
            beforeAnswer(title);
        return ScriptedPrompt::msgBox(text, style, title);
    }
};

class ListCopyTest : public QObject, private DemoListSession<HookedPrompt> {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> work;

    QString logPath() const { return work->path() + "/requests.log"; }

    qint32 lastNumber(const QString& subdir)
    {
        return server->get("GetLastQxNumber", {{"project", subdir}}).text().toInt();
    }

    QString mark() { return serverlist::mark(*server, logPath()); }
    int requestsSince(const QString& marker, const QString& what)
    {
        return serverlist::requestsSince(*server, logPath(), marker, what);
    }

    QList<qint32> listed()
    {
        QList<qint32> out;
        for (qint32 r = 0; r < w->lstProblems()->Model().RowCount(); ++r)
            out << w->lstProblems()->Model().Number(r);
        return out;
    }

    // The picker chooses the project of the subdirectory, with the text
    // given (when not null), and presses OK.
    void pickTarget(const QString& subdir, const char* copyText = nullptr)
    {
        whenModalShown<frmCopyProblems>([=](frmCopyProblems* d) {
            const auto& rows = d->Projects().rows();
            for (int i = 0; i < rows.size(); ++i)
                if (rows[i].Subdir == subdir)
                    d->SetRow(i + 1);
            if (copyText)
                d->txtCopyTemplate->setText(QString::fromUtf8(copyText));
            d->cmdOk->click();
        });
    }

    void select(qint32 number)
    {
        const qint32 row = w->FindQxListIndex(number);
        QVERIFY(row > 0);
        w->lstProblems()->SetRow(row);
    }

    // Lists only the reports up to the number.
    void listUpTo(qint32 number)
    {
        auto q = std::make_shared<clsQuery>();
        q->Name = "Up to";
        q->View = text(4808);
        fixtures::addRule(*q, "A", "Number", QueryRelations::LessOrEqual, QString::number(number));
        q->Condition = "A";
        w->DoQuery(q);
        QCOMPARE(w->lstProblems()->Model().RowCount(), number);
    }

    void expectOnlyAsked(int text, int title, int icon)
    {
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, Local::ResolveLocString(text));
        QCOMPARE(prompt->asked[0].title, Local::ResolveLocString(title));
        QCOMPARE(prompt->asked[0].buttons.toInt() & 0xF0, icon);
    }

    // What the copy tells of a batch, with the reports after it that were
    // not copied under a sentence of their own.
    static QString withNotCopied(const QString& told, const QList<qint32>& notCopied, const char* project)
    {
        if (notCopied.isEmpty())
            return told;
        return told + "\r\n\r\n"
            + text(10747, {"$ProjectName", project, "$QxNumbers", ProblemCopy::NumberRuns(notCopied)});
    }

    // A fault rule that appends to every report list the server sends a
    // block of report n, not asked for, that cannot be read.
    static QString unreadableBlockRule(qint32 n)
    {
        const QString block = QStringLiteral("</ProblemReport>\r<ProblemReport>\r<Number>%1</Number>\r"
                                             "<OriginationDate>#garbage#</OriginationDate>\r</ProblemReport>\r")
                                  .arg(n);
        return QStringLiteral("function=GetProblemReportsXml&kind=replace&arg=%1&with=%2")
            .arg(QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("</ProblemReport>\r"))),
                 QString::fromLatin1(QUrl::toPercentEncoding(block)));
    }

    // The error log as it stands.
    static QString errorLog()
    {
        QFile log(ErrorLog::LogFilePath());
        return log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : QString();
    }

    void expectSettled()
    {
        QVERIFY(!InetComm::InetInUse());
        QCOMPARE(prompt->waitDepth, 0);
        QVERIFY(!prompt->statusTexts.isEmpty());
        QCOMPARE(prompt->statusTexts.last(), QString());
        QCOMPARE(lockHolder(QStringLiteral("DEMO\\CopyList.txt")), QString());
    }

private slots:
    void initTestCase()
    {
        work = std::make_unique<QTemporaryDir>();
        ServerProcess::Options options;
        options.projects = 3;
        options.reports = 60;
        options.serveArgs = {"--log", logPath()};
        startServer(options);
    }

    void cleanupTestCase() { stopServer(); }

    void init()
    {
        if (!start())
            return;
        QCOMPARE(w->lstProblems()->Model().RowCount(), 60);
        prompt->statusTexts.clear();
        prompt->waitDepth = 0;
    }

    void cleanup() { stop(); }

    // Sixty listed reports go in three requests of 25, 25 and 10, in the
    // list's order, and arrive in the target under its next numbers with the
    // text typed in front, special characters and all.
    void copyTheListInThreeBatches()
    {
        // The list in an order of its own: the copies follow it.
        const QList<qint32> before0 = listed();
        w->lstProblems()->Model().SortRows(ProblemListRows::NumberColumn, true, false);
        const QList<qint32> order = listed();
        QVERIFY(order != before0);

        const qint32 before = lastNumber("PROJ3");
        const QString since = mark();
        pickTarget("PROJ3", "Copied from QX $N of $P & 100% \"sure\" = yes; é");
        w->mnuFileCopyProblems_Click();
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY2(prompt->asked.isEmpty(), qPrintable(prompt->asked.value(0).text));
        expectSettled();
        QCOMPARE(lastNumber("PROJ3"), before + 60);
        QCOMPARE(requestsSince(since, "vantrel.asp?function=CopyProblems&"), 3);
        QCOMPARE(requestsSince(since, "vantrel.asp?function=PutFile&"), 3);
        for (const auto& [first, last] : {std::pair{1, 25}, std::pair{26, 50}, std::pair{51, 60}})
            QVERIFY(prompt->statusTexts.contains(text(9918, {"$First", QString::number(first), "$Last", QString::number(last),
                                                             "$Total", "60", "$ProjectName", "Project 3"})));
        // The last request's list stays in the source's cache folder.
        QFile list(Paths::Resolve(Settings().gstrDatabaseHome, "DEMO\\CopyList.txt"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        QByteArray expected;
        for (qint32 n : order.mid(50))
            expected += QByteArray::number(n) + "\r\n";
        QCOMPARE(list.readAll(), expected);
        // The source's list is as it was.
        QCOMPARE(listed(), order);

        // Read there: the target opened in a window of its own.
        KELD::OpenProject(KEY::GetProjectName("PROJ3"), "PROJ3");
        QCOMPARE(FORMS().gcolForms.Count(), 2);
        auto* target = dynamic_cast<frmProblemList*>(FORMS().gcolForms.Item(2));
        QVERIFY(target);
        const auto& targetProject = *target->ProjectConfiguration();
        for (int k : {0, 24, 25, 59}) {
            const qint32 copyNumber = before + 1 + k;
            QVERIFY(target->FindQxListIndex(copyNumber) > 0);
            const auto copy = ClientSubs::GetProblemReport(copyNumber, targetProject);
            const auto original = ClientSubs::GetProblemReport(order[k], *w->ProjectConfiguration());
            QVERIFY(copy && original);
            QCOMPARE(copy->Title, original->Title);
            QVERIFY2(copy->Details.startsWith(QString("Copied from QX %1 of Demo & 100% \"sure\" = yes; é\r\n").arg(order[k])),
                     qPrintable(copy->Details.left(80)));
            QVERIFY(copy->Details.endsWith(original->Details));
        }
        QVERIFY(prompt->errors.isEmpty());
    }

    void copyOneReport()
    {
        const qint32 row = 7;
        w->lstProblems()->SetRow(row);
        const qint32 number = w->lstProblems()->Model().Number(row - 1);
        const qint32 before = lastNumber("PROJ3");
        pickTarget("PROJ3");
        w->mnuFileCopyProblem_Click();
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(prompt->asked.isEmpty());
        expectSettled();
        QCOMPARE(lastNumber("PROJ3"), before + 1);
        QVERIFY(prompt->statusTexts.contains(
            text(9919, {"$QxNumber", QString::number(number), "$ProjectName", "Project 3"})));
        QFile list(Paths::Resolve(Settings().gstrDatabaseHome, "DEMO\\CopyList.txt"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        QCOMPARE(list.readAll(), QByteArray::number(number) + "\r\n");
        const auto reply = server->get("GetProblemReportsXml", {{"ProjectSubdir", "PROJ3"},
                                                                {"ProblemList", QString::number(before + 1) + ";"}});
        QVERIFY(reply.text().contains(text(3706).replace("$N", QString::number(number)).replace("$P", "Demo")));
    }

    // The picker offers every other project in name order; its header row
    // is no choice; Cancel copies nothing.
    void pickerRowsAndCancel()
    {
        QString caption, copyText;
        QStringList rows;
        int firstRow = 0, afterHeaderClick = 0;
        whenModalShown<frmCopyProblems>([&](frmCopyProblems* d) {
            caption = d->windowTitle();
            for (const auto& p : d->Projects().rows())
                rows << p.Name + u'/' + p.Subdir;
            firstRow = d->Row();
            copyText = d->txtCopyTemplate->text();
            d->SetRow(2);
            emit d->VSFlexGridProjects->horizontalHeader()->sectionClicked(0);
            afterHeaderClick = d->Row();
            d->cmdCancel->click();
        });
        const QString since = mark();
        w->mnuFileCopyProblems_Click();
        QVERIFY(prompt->asked.isEmpty());
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(requestsSince(since, "vantrel.asp?function=CopyProblems&"), 0);
        QCOMPARE(caption, text(5364));
        QCOMPARE(rows, QStringList({"Project 2/PROJ2", "Project 3/PROJ3"}));
        QCOMPARE(firstRow, 1);
        QCOMPARE(afterHeaderClick, 1);
        QCOMPARE(copyText, text(3706));
        QVERIFY(!InetComm::InetInUse());
        QCOMPARE(prompt->waitDepth, 0);
    }

    // What refuses a copy before any request: each with its own message.
    void refusals_data()
    {
        QTest::addColumn<bool>("list");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("text");
        QTest::addColumn<int>("title");
        QTest::addColumn<int>("icon");
        for (bool list : {true, false}) {
            const char* cmd = list ? "list: " : "one: ";
            QTest::newRow(qPrintable(QString(cmd) + "offline")) << list << "offline" << 9908 << 5365 << Vb::vbExclamation;
            QTest::newRow(qPrintable(QString(cmd) + "one project")) << list << "one project" << 5357 << 5356 << Vb::vbExclamation;
            QTest::newRow(qPrintable(QString(cmd) + "no access")) << list << "no access" << 5360 << (list ? 5403 : 5359)
                                                                << Vb::vbExclamation;
            QTest::newRow(qPrintable(QString(cmd) + "busy")) << list << "busy" << 3143 << 5365 << Vb::vbExclamation;
        }
        QTest::newRow("list: no Setup there") << true << "alice" << 9909 << 5361 << Vb::vbCritical;
        QTest::newRow("one: no Originate there") << false << "no originate" << 5362 << 5361 << Vb::vbCritical;
    }

    void refusals()
    {
        QFETCH(bool, list);
        QFETCH(QString, situation);
        QFETCH(int, text);
        QFETCH(int, title);
        QFETCH(int, icon);
        w->lstProblems()->SetRow(3);
        const QString privileges = server->dataPath("PROJ3\\UserPrivileges.key");
        if (situation == "offline") {
            RunState().gstrConnectionState = "Offline";
        } else if (situation == "one project") {
            auto& projects = *KEY::State().gcolProjects;
            projects.Remove("PROJ2");
            projects.Remove("PROJ3");
        } else if (situation == "no access") {
            Settings().gstrUserName = "bob";
            pickTarget("PROJ2");
        } else if (situation == "busy") {
            QVERIFY(InetComm::ReserveInet());
            pickTarget("PROJ3");
        } else if (situation == "alice") {
            Settings().gstrUserName = "alice";
            pickTarget("PROJ2");
        } else if (situation == "no originate") {
            // carol may do all but originate in the target.
            UserPrivilegesList entries;
            auto carol = std::make_shared<clsUserPrivileges>();
            carol->Name = "carol";
            carol->setPrivileges(".A.IRVFC  AM.S");
            entries.Add(carol, "carol");
            KEY::WritePrivilegeFile(privileges, entries);
            Settings().gstrUserName = "carol";
            pickTarget("PROJ3");
        }
        const QString since = mark();
        if (list)
            w->mnuFileCopyProblems_Click();
        else
            w->mnuFileCopyProblem_Click();
        QFile::remove(privileges);
        if (situation == "busy") {
            QVERIFY(RunState().gblnStopUpdate);
            InetComm::ReleaseInet();
        }
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(prompt->asked.size(), 1);
        const QString name = situation == "no originate" ? "Project 3" : "Project 2";
        QCOMPARE(prompt->asked[0].text, Local::ResolveLocString(text, {"$ProjectName", name}));
        QCOMPARE(prompt->asked[0].title, Local::ResolveLocString(title));
        QCOMPARE(prompt->asked[0].buttons.toInt() & 0xF0, icon);
        QCOMPARE(requestsSince(since, "vantrel.asp?function=CopyProblems&"), 0);
        QVERIFY(!InetComm::InetInUse());
        QCOMPARE(prompt->waitDepth, 0);
    }

    // A target whose custom fields differ: the user is asked; No copies
    // nothing and leaves the transport free, Yes copies.
    void dissimilarTarget()
    {
        const QString cfgPath = server->dataPath("PROJ3\\PROJ3.cfg");
        QFile original(cfgPath);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray kept = original.readAll();
        original.close();
        {
            clsProjectConfiguration changed;
            changed.GetProjectConfiguration(cfgPath);
            changed.CustomFields.Item("Effort")->DataType = FieldDataTypes::Text;
            changed.CustomFields.Item("Effort")->FieldType = FieldTypes::Text;
            changed.CustomFields.Remove("FoundIn");
            changed.RebuildActiveCustomFields();
            changed.SaveProjectConfiguration(cfgPath);
        }
        const qint32 before = lastNumber("PROJ3");
        listUpTo(3);
        for (int answer : {Vb::vbNo, Vb::vbYes}) {
            prompt->asked.clear();
            prompt->msgBoxAnswers = {answer};
            pickTarget("PROJ3");
            w->mnuFileCopyProblems_Click();
            QVERIFY(prompt->errors.isEmpty());
            QCOMPARE(prompt->asked.size(), 1);
            QCOMPARE(prompt->asked[0].text,
                     text(5363, {"$UnmatchedFields", "FoundIn, Effort", "$ProjectName", "Project 3"}));
            QCOMPARE(prompt->asked[0].title, text(5543));
            QCOMPARE(prompt->asked[0].buttons.toInt(), Vb::vbYesNo | Vb::vbQuestion);
            QVERIFY(!InetComm::InetInUse());
            QCOMPARE(prompt->waitDepth, 0);
            QCOMPARE(lastNumber("PROJ3"), answer == Vb::vbYes ? before + 3 : before);
        }
        QFile restore(cfgPath);
        QVERIFY(restore.open(QIODevice::WriteOnly));
        restore.write(kept);
    }

    // The target's numbers may reach 99999 but not pass it.
    void numberLimit()
    {
        listUpTo(10);
        const QString fault = "function=GetLastQxNumber&kind=reply&arg=99990&count=1";
        const qint32 before = lastNumber("PROJ3");
        server->injectFault(fault);
        pickTarget("PROJ3");
        w->mnuFileCopyProblems_Click();
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(5366, {"$MaxNum", "99999"}));
        QCOMPARE(prompt->asked[0].title, text(5365));
        QCOMPARE(lastNumber("PROJ3"), before);
        QVERIFY(!InetComm::InetInUse());
        QCOMPARE(prompt->waitDepth, 0);

        listUpTo(9);
        prompt->asked.clear();
        server->injectFault(fault);
        pickTarget("PROJ3");
        w->mnuFileCopyProblems_Click();
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(prompt->asked.isEmpty());
        QCOMPARE(lastNumber("PROJ3"), before + 9);

        // One report: refused only at 99999 itself.
        w->lstProblems()->SetRow(1);
        for (const char* last : {"99999", "99998"}) {
            prompt->asked.clear();
            server->injectFault(QString("function=GetLastQxNumber&kind=reply&arg=%1&count=1").arg(last));
            pickTarget("PROJ3");
            w->mnuFileCopyProblem_Click();
            QVERIFY(prompt->errors.isEmpty());
            QVERIFY(!InetComm::InetInUse());
            if (QByteArray(last) == "99999") {
                QCOMPARE(prompt->asked.size(), 1);
                QCOMPARE(prompt->asked[0].text, text(5366, {"$MaxNum", " 99999"}));
                QCOMPARE(prompt->asked[0].title, text(5359));
                QCOMPARE(lastNumber("PROJ3"), before + 9);
            } else {
                QVERIFY(prompt->asked.isEmpty());
                QCOMPARE(lastNumber("PROJ3"), before + 10);
            }
        }
    }

    // The server refuses the second batch: the first stays copied, no third
    // is sent, and the user learns which reports were copied.
    void refusedPartWay()
    {
        const QList<qint32> numbers = listed();
        const qint32 before = lastNumber("PROJ3");
        const QString since = mark();
        server->injectFault("function=CopyProblems&kind=reply&arg=Success&after=1&count=1");
        pickTarget("PROJ3");
        w->mnuFileCopyProblems_Click();
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(prompt->asked.size(), 2);
        // A reply that differs from "success" only in case is a refusal, shown as it is.
        QCOMPARE(prompt->asked[0].text, QString("Success"));
        QCOMPARE(prompt->asked[0].title, text(9910));
        // The refused batch and the one never sent: not copied.
        QCOMPARE(prompt->asked[1].text,
                 withNotCopied(text(9940, {"$ProjectName", "Project 3", "$QxNumbers",
                                           ProblemCopy::NumberRuns(numbers.mid(0, 25))}),
                               numbers.mid(25), "Project 3"));
        QCOMPARE(lastNumber("PROJ3"), before + 25);
        QCOMPARE(requestsSince(since, "vantrel.asp?function=CopyProblems&"), 2);
        expectSettled();
    }

    // The second batch's request went out and its answer was lost (dropped,
    // empty or a web server's page), or it was answered "success" and its
    // copies are not there: it is named as possibly copied, apart from the
    // first, which stays copied, and from the third, which was not sent.
    void maybeCopiedPartWay_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("told");
        QTest::addColumn<bool>("made");
        QTest::newRow("dropped") << "kind=drop&when=after" << 1 << 9978 << true;
        QTest::newRow("empty") << "kind=empty&when=after" << 0 << 9978 << true;
        QTest::newRow("web server's page") << "kind=html&when=after" << 0 << 9978 << true;
        QTest::newRow("\"success\", no copies") << "kind=reply&arg=success" << 0 << 10721 << false;
    }
    void maybeCopiedPartWay()
    {
        QFETCH(QString, fault);
        QFETCH(int, errors);
        QFETCH(int, told);
        QFETCH(bool, made);
        const QList<qint32> numbers = listed();
        const qint32 before = lastNumber("PROJ3");
        const QString since = mark();
        server->injectFault("function=CopyProblems&" + fault + "&after=1&count=1");
        pickTarget("PROJ3");
        w->mnuFileCopyProblems_Click();
        QCOMPARE(prompt->errors.size(), errors);
        QCOMPARE(prompt->asked.size(), 2);
        QCOMPARE(prompt->asked[0].text, text(9940, {"$ProjectName", "Project 3", "$QxNumbers",
                                                    ProblemCopy::NumberRuns(numbers.mid(0, 25))}));
        QCOMPARE(prompt->asked[1].text,
                 withNotCopied(text(told, {"$ProjectName", "Project 3", "$QxNumbers",
                                           ProblemCopy::NumberRuns(numbers.mid(25, 25))}),
                               numbers.mid(50), "Project 3"));
        QCOMPARE(lastNumber("PROJ3"), before + (made ? 50 : 25));
        QCOMPARE(requestsSince(since, "vantrel.asp?function=CopyProblems&"), 2);
        expectSettled();
    }

    // The one report's copy whose answer was lost is named as possibly copied.
    void lostAnswerOfOneReport()
    {
        const qint32 row = 9;
        w->lstProblems()->SetRow(row);
        const qint32 number = w->lstProblems()->Model().Number(row - 1);
        const qint32 before = lastNumber("PROJ3");
        server->injectFault("function=CopyProblems&kind=drop&when=after&count=1");
        pickTarget("PROJ3");
        w->mnuFileCopyProblem_Click();
        QCOMPARE(prompt->errors.size(), 1);
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text,
                 text(9979, {"$QxNumber", QString::number(number), "$ProjectName", "Project 3"}));
        QCOMPARE(lastNumber("PROJ3"), before + 1);
        expectSettled();
    }

    // The server answered "success", and the check of the target's new
    // reports (or of the reports asked, which a text that names no number
    // needs) got no whole list: the check was not made, so the copies are
    // named as not confirmed, to be looked for, never as not made.
    void anUncheckedCopyIsToldAsPossiblyMade_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<bool>("list");
        QTest::addColumn<QString>("copyText");
        const struct {
            const char* name;
            const char* rule;
        } faults[] = {
            {"copies read: empty", "function=GetProblemReportsXml&kind=empty&count=1"},
            {"copies read: empty, after", "function=GetProblemReportsXml&kind=empty&when=after&count=1"},
            {"copies read: a web server's page", "function=GetProblemReportsXml&kind=html&count=1"},
            {"copies read: cut", "function=GetProblemReportsXml&kind=short&count=1"},
            {"copies read: an error", "function=GetProblemReportsXml&kind=error&count=1"},
            // After the lookup of the copies and the one past them.
            {"reports asked read: empty", "function=GetProblemReportsXml&kind=empty&after=2&count=1"},
        };
        for (const auto& f : faults)
            for (const bool list : {false, true})
                QTest::newRow(qPrintable(QString::fromLatin1(f.name) + (list ? ", the list" : ", one report")))
                    << QString::fromLatin1(f.rule) << list
                    << (QByteArray(f.name).startsWith("reports asked") ? QStringLiteral("Copied by $U on $D") : QString());
    }
    void anUncheckedCopyIsToldAsPossiblyMade()
    {
        QFETCH(QString, rule);
        QFETCH(bool, list);
        QFETCH(QString, copyText);
        const QList<qint32> numbers = listed();
        const qint32 row = 4;
        const qint32 number = numbers[row - 1];
        const qint32 before = lastNumber("PROJ2");
        const QString since = mark();
        server->injectFault(rule);
        const QByteArray typed = copyText.toUtf8();
        pickTarget("PROJ2", copyText.isEmpty() ? nullptr : typed.constData());
        if (!list)
            w->lstProblems()->SetRow(row);
        w->itemNamed(list ? "mnuFileCopyProblems" : "mnuFileCopyProblem")->trigger();
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(prompt->asked.size(), 1);
        if (list) {
            QCOMPARE(prompt->asked[0].text,
                     withNotCopied(text(10721, {"$ProjectName", "Project 2", "$QxNumbers",
                                                ProblemCopy::NumberRuns(numbers.mid(0, 25))}),
                                   numbers.mid(25), "Project 2"));
            // Copied, and no batch after it is sent.
            QCOMPARE(lastNumber("PROJ2"), before + 25);
            QCOMPARE(requestsSince(since, "vantrel.asp?function=CopyProblems&"), 1);
        } else {
            QCOMPARE(prompt->asked[0].text,
                     text(10720, {"$QxNumber", QString::number(number), "$ProjectName", "Project 2"}));
            QCOMPARE(lastNumber("PROJ2"), before + 1);
        }
        expectSettled();
    }

    // The target's last number after the copy, asked once, comes stale (the
    // number before the copy, or one below it): it leaves no room for the
    // copies "success" tells of, so it shows nothing of them. The copies are
    // found by their content after the number before, and nothing is told,
    // also when every list the server sends holds a block not asked for
    // that cannot be read, which is logged as passed over; when they cannot
    // be read, they are named as not confirmed, never as not made.
    void aStaleLastNumberLeavesTheCopiesToBeLookedFor_data()
    {
        QTest::addColumn<bool>("list");
        QTest::addColumn<int>("behind");
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<bool>("found");
        const QString unreadable = unreadableBlockRule(99);
        for (const bool list : {false, true}) {
            const QString what = list ? QStringLiteral("the list") : QStringLiteral("one report");
            for (const int behind : {0, 1})
                QTest::newRow(qPrintable(what + QStringLiteral(", found, %1 behind").arg(behind)))
                    << list << behind << QString() << true;
            QTest::newRow(qPrintable(what + ", found beside a block not asked for that does not read"))
                << list << 0 << unreadable << true;
            QTest::newRow(qPrintable(what + ", the copies unread"))
                << list << 0 << "function=GetProblemReportsXml&kind=empty&count=1" << false;
        }
    }
    void aStaleLastNumberLeavesTheCopiesToBeLookedFor()
    {
        QFETCH(bool, list);
        QFETCH(int, behind);
        QFETCH(QString, lookup);
        QFETCH(bool, found);
        if (list)
            listUpTo(30);
        const QList<qint32> numbers = listed();
        const qint32 row = 4;
        const qint32 number = numbers[row - 1];
        const qint32 before = lastNumber("PROJ2");
        // Asked before the copy is offered, before the request, then after it.
        server->injectFault(
            QStringLiteral("function=GetLastQxNumber&kind=reply&arg=%1&after=2&count=1").arg(before - behind));
        if (!lookup.isEmpty())
            server->injectFault(lookup);
        pickTarget("PROJ2");
        if (!list)
            w->lstProblems()->SetRow(row);
        w->itemNamed(list ? "mnuFileCopyProblems" : "mnuFileCopyProblem")->trigger();
        server->clearFaults();
        QVERIFY(prompt->errors.isEmpty());
        // The first batch only was copied when its copies are not confirmed.
        const qint32 copied = !list ? 1 : found ? 30 : 25;
        QCOMPARE(lastNumber("PROJ2"), before + copied);
        if (found) {
            QVERIFY2(prompt->asked.isEmpty(), qPrintable(prompt->asked.value(0).text));
            if (!lookup.isEmpty())
                QVERIFY(errorLog().contains(QStringLiteral("not asked for, which were passed over: 99")));
        } else {
            QCOMPARE(prompt->asked.size(), 1);
            QCOMPARE(prompt->asked[0].text,
                     list ? withNotCopied(text(10721, {"$ProjectName", "Project 2", "$QxNumbers",
                                                       ProblemCopy::NumberRuns(numbers.mid(0, 25))}),
                                          numbers.mid(25), "Project 2")
                          : text(10720, {"$QxNumber", QString::number(number), "$ProjectName", "Project 2"}));
        }
        expectSettled();
    }

    // Another user saves a new report in the target while the copy runs,
    // and the target's last number after the copy comes stale (it leaves
    // out the last copy, or all of it): the copies are looked for past it,
    // found, and nothing is told. Answered "success" with no copy made, the
    // reports are told as not copied, with the other user's report, and
    // nothing is said of a copy of the user's own, since nothing shows one;
    // so also when every list the server sends holds a block not asked for
    // that cannot be read, while the lookup asks numbers that are not there.
    void aCopyIsLookedForWhereTheNumbersEnd_data()
    {
        QTest::addColumn<bool>("list");
        QTest::addColumn<bool>("made");
        QTest::addColumn<bool>("unreadable");
        for (const bool list : {false, true}) {
            const QString what = list ? QStringLiteral("the list") : QStringLiteral("one report");
            for (const bool made : {true, false})
                QTest::newRow(qPrintable(what + (made ? ", copied" : ", answered \"success\" without a copy")))
                    << list << made << false;
            QTest::newRow(qPrintable(what + ", answered \"success\" without a copy, beside a block that does not read"))
                << list << false << true;
        }
    }
    void aCopyIsLookedForWhereTheNumbersEnd()
    {
        QFETCH(bool, list);
        QFETCH(bool, made);
        QFETCH(bool, unreadable);
        // A list of one batch and some when its copies are made; of one
        // report, which another save leaves room for, when they are not.
        const qint32 listedCount = made ? 30 : 1;
        if (list)
            listUpTo(listedCount);
        const QList<qint32> numbers = listed();
        const qint32 number = list ? numbers.first() : numbers[3];
        const qint32 firstBatch = list ? std::min(listedCount, ProblemCopy::BatchSize) : 1;
        const qint32 before = lastNumber("PROJ2");
        // The upload's swap waits while bob saves a new report in the target.
        server->injectFault("function=ReplaceFile&kind=delay&arg=1500&count=1");
        bool saved = false;
        serverlist::onceAnswered(*server, logPath(), w, {"function=PutFile&", "CopyList.txt"}, saved, [&] {
            // Bob's program too passes over a block it did not ask for.
            std::vector<QXFILE::UnreadReport> notAsked;
            auto report = QXFILE::ImportReportList(
                server->get("GetProblemReportsXml", {{"ProjectSubdir", "PROJ2"}, {"ProblemList", "1;"}}).text(), &notAsked);
            QCOMPARE(report.size(), std::size_t(1));
            // A title of its own: an upload like an earlier one is answered as that one.
            report.front()->Title = QStringLiteral("Bob's own, ") + QString::fromLatin1(QTest::currentDataTag());
            const QString path = program->filePath(QStringLiteral("bob.qxx"));
            QXFILE::WriteQxFileXML(path, *report.front());
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(server->post("PutFile", {{"filename", "PROJ2\\bob.qxx"}}, "A" + f.readAll()).text(),
                     QStringLiteral("success"));
            QVERIFY(server->get("SaveProblemReport", {{"filename", "PROJ2\\bob.qxx"}, {"user", "bob"}, {"transaction", "1"}})
                        .text()
                        .startsWith(u'#'));
        });
        if (made)
            // Asked before the copy is offered, before the request, then
            // after it: one short of the last copy.
            server->injectFault(QStringLiteral("function=GetLastQxNumber&kind=reply&arg=%1&after=2&count=1")
                                    .arg(before + firstBatch));
        else
            server->injectFault("function=CopyProblems&kind=reply&arg=success&count=1");
        if (unreadable) {
            QFile::remove(ErrorLog::LogFilePath());
            server->injectFault(unreadableBlockRule(99999));
        }
        pickTarget("PROJ2");
        if (!list)
            select(number);
        w->itemNamed(list ? "mnuFileCopyProblems" : "mnuFileCopyProblem")->trigger();
        server->clearFaults();
        QVERIFY(saved);
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        const QList<qint32> copiedFromNow = copiedFrom("PROJ2", before);
        if (made) {
            QVERIFY2(prompt->asked.isEmpty(), qPrintable(prompt->asked.value(0).text));
            QCOMPARE(copiedFromNow, QList<qint32>{0} + (list ? numbers : QList<qint32>{number}));
        } else {
            QCOMPARE(prompt->asked.size(), 1);
            const QString others = text(10185, {"$ProjectName", "Project 2", "$QxNumbers", QString::number(before + 1)});
            QCOMPARE(prompt->asked[0].text,
                     (list ? text(10746, {"$ProjectName", "Project 2", "$QxNumbers", QString::number(number)})
                           : text(10745, {"$QxNumber", QString::number(number), "$ProjectName", "Project 2"}))
                         + "\r\n\r\n" + others);
            QCOMPARE(copiedFromNow, QList<qint32>{0});
        }
        if (unreadable)
            QVERIFY(errorLog().contains(QStringLiteral("not asked for, which were passed over: 99999")));
        expectSettled();
    }

    // Every report list the server sends holds a block of a report not asked
    // for that cannot be read: the check reads the copies and the reports
    // asked all the same, and the copy is told as made.
    void anUnreadableBlockNotAskedForLeavesTheCheckWhole()
    {
        const QList<qint32> numbers = listed();
        const qint32 before = lastNumber("PROJ2");
        server->injectFault(unreadableBlockRule(99999));
        pickTarget("PROJ2");
        w->lstProblems()->SetRow(4);
        w->itemNamed("mnuFileCopyProblem")->trigger();
        server->clearFaults();
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY2(prompt->asked.isEmpty(), qPrintable(prompt->asked.value(0).text));
        QCOMPARE(lastNumber("PROJ2"), before + 1);
        QCOMPARE(copiedFrom("PROJ2", before), QList<qint32>{numbers[3]});
        expectSettled();
    }

    // The copy list's lock could not be given back (its unlock refused), or
    // its lock was granted and the answer lost each time: the lock goes back
    // at the next request that reaches the server, so another user's copy
    // from the project is not told the list is locked.
    void aCopyListLockLeftOnTheServerGoesBack_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("copied");
        QTest::newRow("unlock refused") << "function=UnlockDbFile&kind=error&count=1" << true;
        QTest::newRow("lock granted, its answer lost") << "function=LockDbFile&kind=drop&when=after&count=6" << false;
    }
    void aCopyListLockLeftOnTheServerGoesBack()
    {
        QFETCH(QString, fault);
        QFETCH(bool, copied);
        const QString name = QStringLiteral("DEMO\\CopyList.txt");
        const qint32 before = lastNumber("PROJ2");
        server->injectFault(fault);
        select(5);
        pickTarget("PROJ2");
        w->itemNamed("mnuFileCopyProblem")->trigger();
        QCOMPARE(lastNumber("PROJ2"), before + (copied ? 1 : 0));
        if (copied) {
            QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
            QVERIFY(prompt->asked.isEmpty());
        } else {
            // The command failed for want of an answer, and the lock is on
            // the server until the next command's request.
            QCOMPARE(prompt->errors.size(), 1);
            QVERIFY(lockHolder(name).contains(QStringLiteral("admin")));
            prompt->errors.clear();
            w->itemNamed("mnuQueryRefresh")->trigger();
            QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        }
        QCOMPARE(server->get("LockDbFile", {{"filename", name}, {"user", "alice"}}).text(), QStringLiteral("success"));
        server->get("UnlockDbFile", {{"filename", name}});
        expectSettled();
    }

    // An error in the second batch's upload: the error window names the
    // command, and the user learns which reports were copied before it.
    void errorPartWay()
    {
        const QList<qint32> numbers = listed();
        const qint32 before = lastNumber("PROJ3");
        server->injectFault("function=PutFile&kind=html&arg=500&after=1&count=1");
        pickTarget("PROJ3");
        w->mnuFileCopyProblems_Click();
        QCOMPARE(prompt->errors.size(), 1);
        QVERIFY(prompt->errors[0].source.startsWith("frmProblemList:mnuFileCopyProblems "));
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text,
                 withNotCopied(text(9940, {"$ProjectName", "Project 3", "$QxNumbers",
                                           ProblemCopy::NumberRuns(numbers.mid(0, 25))}),
                               numbers.mid(25), "Project 3"));
        QCOMPARE(lastNumber("PROJ3"), before + 25);
        expectSettled();
    }

    // The server holds the copy list of an earlier copy of the same length
    // and does not take the new one (a web server's page, no answer, the
    // connection cut): nothing is copied, and the error names the list file.
    void aCopyListTheServerDidNotTakeCopiesNothing_data()
    {
        QTest::addColumn<bool>("list");
        QTest::addColumn<QString>("kind");
        for (const bool list : {false, true})
            for (const char* kind : {"html&arg=500", "empty", "drop"})
                QTest::newRow(qPrintable(QString(list ? "list, " : "one, ") + kind)) << list << QString(kind);
    }
    void aCopyListTheServerDidNotTakeCopiesNothing()
    {
        QFETCH(bool, list);
        QFETCH(QString, kind);
        const auto copy = [&] {
            pickTarget("PROJ2");
            if (list)
                w->mnuFileCopyProblems_Click();
            else
                w->mnuFileCopyProblem_Click();
        };
        const auto serverList = [&] {
            QFile f(server->dataPath("DEMO\\CopyList.txt"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        if (list) {
            listUpTo(12);
            w->lstProblems()->Model().SortRows(ProblemListRows::NumberColumn, false, false);
        } else {
            select(17);
        }
        copy();
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(prompt->asked.isEmpty());
        const QByteArray earlier = serverList();
        // Another list of the same length: the same reports the other way
        // round, or another report of as many digits.
        if (list)
            w->lstProblems()->Model().SortRows(ProblemListRows::NumberColumn, true, false);
        else
            select(23);

        const qint32 before = lastNumber("PROJ2");
        const QString since = mark();
        server->injectFault("function=PutFile&kind=" + kind + "&count=1");
        copy();
        QFile local(Paths::Resolve(Settings().gstrDatabaseHome, "DEMO\\CopyList.txt"));
        QVERIFY(local.open(QIODevice::ReadOnly));
        const QByteArray sent = local.readAll();
        QCOMPARE(sent.size(), earlier.size());
        QVERIFY(sent != earlier);
        QCOMPARE(prompt->errors.size(), 1);
        QCOMPARE(prompt->errors[0].number, 9001);
        QVERIFY2(prompt->errors[0].description.contains("DEMO\\CopyList.txt"), qPrintable(prompt->errors[0].description));
        QVERIFY(prompt->errors[0].source.startsWith(list ? "frmProblemList:mnuFileCopyProblems "
                                                         : "frmProblemList:mnuFileCopyProblem_Click "));
        QVERIFY(prompt->asked.isEmpty());
        QCOMPARE(requestsSince(since, "vantrel.asp?function=CopyProblems&"), 0);
        QCOMPARE(lastNumber("PROJ2"), before);
        expectSettled();
    }

    // The reports of a target made after a number, by the report each is a copy of.
    QList<qint32> copiedFrom(const QString& subdir, qint32 after)
    {
        QList<qint32> from;
        for (qint32 n = after + 1; n <= lastNumber(subdir); ++n) {
            const QString details = server
                                        ->get("GetProblemReportsXml",
                                              {{"ProjectSubdir", subdir}, {"ProblemList", QString::number(n) + ";"}})
                                        .text();
            const QRegularExpression note(QStringLiteral("Copied from QX (\\d+) of Demo"));
            const auto m = note.match(details);
            from << (m.hasMatch() ? m.captured(1).toInt() : 0);
        }
        return from;
    }

    // Another computer's copy list, as a client sends it: its lock, then the upload.
    void otherCopyList(const QString& user, qint32 number)
    {
        QCOMPARE(server->get("LockDbFile", {{"filename", "DEMO\\CopyList.txt"}, {"user", user}}).text(),
                 QStringLiteral("success"));
        QCOMPARE(server->post("PutFile", {{"filename", "DEMO\\CopyList.txt"}}, "A" + QByteArray::number(number) + "\r\n")
                     .text(),
                 QStringLiteral("success"));
    }

    // ... then its copy request, and its lock given back.
    QString otherCopyRequest(const QString& user)
    {
        const QString reply = server
                                  ->get("CopyProblems", {{"source", "DEMO"},
                                                         {"destination", "PROJ2"},
                                                         {"CopyMessage", text(3706)},
                                                         {"User", user}})
                                  .text();
        server->get("UnlockDbFile", {{"filename", "DEMO\\CopyList.txt"}});
        return reply;
    }

    // Two users copy one report each from DEMO at once: the copy list's
    // name is locked from its upload to the copy, so the second is told who
    // holds it, Retry waits for the first, and each copies what was asked.
    void twoUsersCopyingAtOnce()
    {
        const qint32 before = lastNumber("PROJ2");
        otherCopyList("alice", 5);
        bool aliceCopied = false;
        const auto aliceCopies = [&] {
            aliceCopied = true;
            QCOMPARE(otherCopyRequest("alice"), QStringLiteral("success"));
        };
        const QString lockTitle = text(10006, {"$Filename", "DEMO\\CopyList.txt"});
        prompt->beforeAnswer = [&](const QString& title) {
            if (title == lockTitle && !aliceCopied)
                aliceCopies();
        };
        prompt->msgBoxAnswers = {Vb::vbRetry};
        select(3);
        pickTarget("PROJ2");
        w->mnuFileCopyProblem_Click();
        if (!aliceCopied)
            aliceCopies();
        prompt->beforeAnswer = nullptr;
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].title, lockTitle);
        QVERIFY(prompt->asked[0].text.contains("alice"));
        QCOMPARE(copiedFrom("PROJ2", before), (QList<qint32>{5, 3}));
        expectSettled();
    }

    // A client cut off in mid-upload left its chunks beside a report's
    // attachments under the upload's own name: the copy of the report,
    // chosen from the menu, takes the attachments and nothing of that.
    void aCopyCarriesNoUploadLeftBeside()
    {
        qint32 number = 0;
        QStringList attachments;
        for (qint32 n = 1; n <= 60 && !number; ++n) {
            attachments = QDir(server->dataPath(QStringLiteral("DEMO\\Attachments\\%1").arg(n))).entryList(QDir::Files);
            if (!attachments.isEmpty())
                number = n;
        }
        QVERIFY2(number > 0, "no report with an attachment");
        const QString left = QStringLiteral("DEMO\\Attachments\\%1\\%2;5eed1e55").arg(number).arg(attachments.first());
        QCOMPARE(server->post("PutFile", {{"filename", left}}, "Acut short").text(), QStringLiteral("success"));
        const qint32 before = lastNumber("PROJ2");
        select(number);
        pickTarget("PROJ2");
        w->itemNamed(QStringLiteral("mnuFileCopyProblem"))->trigger();
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY2(prompt->asked.isEmpty(), qPrintable(prompt->asked.value(0).text));
        QCOMPARE(lastNumber("PROJ2"), before + 1);
        QStringList copied =
            QDir(server->dataPath(QStringLiteral("PROJ2\\Attachments\\%1").arg(before + 1))).entryList(QDir::Files);
        copied.sort(Qt::CaseInsensitive);
        attachments.sort(Qt::CaseInsensitive);
        QCOMPARE(copied, attachments);
    }

    // One user copies at once on two computers: both hold the copy list's
    // lock, and the other's list replaced this one before the server read
    // it. The server answers "success" for a copy of another report: the
    // user is told the report was not copied, and which reports were made.
    void oneUsersTwoCopiesAtOnce()
    {
        const qint32 before = lastNumber("PROJ2");
        server->injectFault("function=CopyProblems&kind=delay&arg=1500&count=1");
        bool ran = false;
        // The list swapped in under its name: the copy request is the next.
        serverlist::onceAnswered(*server, logPath(), w, {"function=ReplaceFile&", "CopyList.txt"}, ran,
                                 [&] { otherCopyList("admin", 5); });
        select(3);
        pickTarget("PROJ2");
        w->mnuFileCopyProblem_Click();
        QVERIFY(ran);
        QCOMPARE(otherCopyRequest("admin"), QStringLiteral("success"));
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text,
                 text(10183, {"$QxNumber", "3", "$ProjectName", "Project 2"}) + "\r\n\r\n"
                     + text(10185, {"$ProjectName", "Project 2", "$QxNumbers", QString::number(before + 1)}));
        QCOMPARE(prompt->asked[0].title, text(5359));
        QCOMPARE(copiedFrom("PROJ2", before), (QList<qint32>{5, 5}));
        expectSettled();
        // Copied again, it is there.
        prompt->asked.clear();
        pickTarget("PROJ2");
        w->mnuFileCopyProblem_Click();
        QVERIFY(prompt->asked.isEmpty());
        QCOMPARE(copiedFrom("PROJ2", before), (QList<qint32>{5, 5, 3}));
    }

    // Another client changes a source while its copy runs: after the copy
    // was made and before its check, bob saves the report with another
    // originator, or deletes it. The copy carries its note ("Copied from QX
    // 3 of Demo") and the source's history as copied: it is told as made,
    // and there is one copy, from the one command and from the list's. A
    // report deleted is one bob made for it, so that DEMO keeps its sixty.
    void aCopyWhoseSourceChangedMeanwhile_data()
    {
        QTest::addColumn<bool>("list");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<qint32>("source");
        QTest::newRow("one report, originator changed") << false << false << 3;
        QTest::newRow("the list, originator changed") << true << false << 2;
        QTest::newRow("one report, deleted") << false << true << 0;
        QTest::newRow("the list, deleted") << true << true << 0;
    }
    void aCopyWhoseSourceChangedMeanwhile()
    {
        QFETCH(bool, list);
        QFETCH(bool, deleted);
        QFETCH(qint32, source);
        qint32 number = source;
        if (deleted) {
            // Bob's new report, listed with the two before it.
            auto report = QXFILE::ImportReportList(
                server->get("GetProblemReportsXml", {{"ProjectSubdir", "DEMO"}, {"ProblemList", "1;"}}).text());
            QCOMPARE(report.size(), std::size_t(1));
            report.front()->Title = QStringLiteral("Bob's, to be deleted: ") + QString::fromLatin1(QTest::currentDataTag());
            report.front()->Transactions.Clear();
            const QString path = program->filePath(QStringLiteral("bob.qxx"));
            QXFILE::WriteQxFileXML(path, *report.front());
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(server->post("PutFile", {{"filename", "DEMO\\bob.qxx"}}, "A" + f.readAll()).text(),
                     QStringLiteral("success"));
            const QString saved =
                server->get("SaveProblemReport", {{"filename", "DEMO\\bob.qxx"}, {"user", "bob"}, {"transaction", "1"}})
                    .text();
            QVERIFY2(saved.startsWith(u'#'), qPrintable(saved));
            number = lastNumber("DEMO");
            auto q = std::make_shared<clsQuery>();
            q->Name = "Bob's";
            q->View = text(4808);
            fixtures::addRule(*q, "A", "Number", QueryRelations::GreaterOrEqual, QString::number(list ? number - 2 : number));
            q->Condition = "A";
            w->itemNamed("mnuQueryRefresh")->trigger();
            w->DoQuery(q);
            QCOMPARE(w->lstProblems()->Model().RowCount(), list ? 3 : 1);
        } else if (list) {
            listUpTo(3);
        }
        const QList<qint32> numbers = listed();
        QVERIFY(numbers.contains(number));
        const qint32 before = lastNumber("PROJ2");
        // The copy is made at once, its answer comes 3 s later.
        server->injectFault("function=CopyProblems&kind=delay&arg=3000&when=after&count=1");
        bool changed = false;
        auto* poll = new QTimer(w);
        poll->setInterval(20);
        connect(poll, &QTimer::timeout, w, [&, poll] {
            if (changed || lastNumber("PROJ2") <= before)
                return;
            changed = true;
            poll->stop();
            if (deleted) {
                QCOMPARE(server->get("DeleteProblemReport", {{"ProjectSubdir", "DEMO"}, {"QxNumber", QString::number(number)}})
                             .text(),
                         QStringLiteral("success"));
                return;
            }
            auto report = QXFILE::ImportReportList(
                server->get("GetProblemReportsXml", {{"ProjectSubdir", "DEMO"}, {"ProblemList", QString::number(number) + ";"}})
                    .text());
            QCOMPARE(report.size(), std::size_t(1));
            const QString originator = report.front()->Originator.trimmed();
            report.front()->Originator = originator == u"carol" ? QStringLiteral("alice") : QStringLiteral("carol");
            const QString path = program->filePath(QStringLiteral("bob.qxx"));
            QXFILE::WriteQxFileXML(path, *report.front());
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString upload = QStringLiteral("DEMO\\%1.qxx").arg(number);
            QCOMPARE(server->post("PutFile", {{"filename", upload}}, "A" + f.readAll()).text(), QStringLiteral("success"));
            QVERIFY(server->get("SaveProblemReport", {{"filename", upload}, {"user", "bob"}, {"transaction", "9"}})
                        .text()
                        .startsWith(u'#'));
        });
        poll->start();
        pickTarget("PROJ2");
        if (!list)
            select(number);
        w->itemNamed(list ? "mnuFileCopyProblems" : "mnuFileCopyProblem")->trigger();
        delete poll;
        QVERIFY(changed);
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QVERIFY2(prompt->asked.isEmpty(), qPrintable(prompt->asked.value(0).text));
        QCOMPARE(copiedFrom("PROJ2", before), list ? numbers : QList<qint32>{number});
        expectSettled();
        if (deleted)
            QCOMPARE(lastNumber("DEMO"), 60);
    }

    // The server cannot reach a file the copy refreshes: the list's copy
    // shows the server's error as it came, the single report's copy tells the
    // user the project chosen is out of reach, without the error window.
    void targetFilesOutOfReach()
    {
        const struct {
            const char* step;
            const char* fault;
            const char* hidden; // a file of the server's taken away meanwhile
        } faults[] = {
            {"target's privileges", "function=GetFileDate&kind=error&arg=9024 Can't access Vantrel Database File&count=1",
             nullptr},
            {"a configuration",
             "function=GetFileDate&kind=error&arg=9024 Can't access Vantrel Database File&after=1&count=1", nullptr},
            {"the target's configuration file gone", nullptr, "PROJ3\\PROJ3.cfg"},
        };
        for (const auto& f : faults) {
            for (const bool list : {false, true}) {
                const QString name = QString::fromLatin1(f.step) + (list ? " list" : " one");
                prompt->asked.clear();
                prompt->errors.clear();
                w->lstProblems()->SetRow(2);
                const qint32 before = lastNumber("PROJ3");
                if (f.fault)
                    server->injectFault(QString::fromLatin1(f.fault));
                const QString hidden = f.hidden ? server->dataPath(QString::fromLatin1(f.hidden)) : QString();
                if (f.hidden)
                    QVERIFY(QFile::rename(hidden, hidden + ".away"));
                pickTarget("PROJ3");
                if (list)
                    w->mnuFileCopyProblems_Click();
                else
                    w->mnuFileCopyProblem_Click();
                if (list) {
                    QVERIFY2(prompt->errors.size() == 1, qPrintable(name));
                    QCOMPARE(prompt->errors[0].number, 9024);
                    QVERIFY2(prompt->errors[0].description.contains("Can't access Vantrel Database File"),
                             qPrintable(name));
                    QVERIFY2(prompt->errors[0].source.startsWith("frmProblemList:mnuFileCopyProblems "),
                             qPrintable(prompt->errors[0].source));
                    QVERIFY2(prompt->asked.isEmpty(), qPrintable(name));
                } else {
                    QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
                    QCOMPARE(prompt->asked.size(), 1);
                    QCOMPARE(prompt->asked[0].text, text(5360, {"$ProjectName", "Project 3"}));
                    QCOMPARE(prompt->asked[0].title, text(5359));
                    QCOMPARE(prompt->asked[0].buttons.toInt() & 0xF0, int(Vb::vbExclamation));
                }
                if (f.hidden)
                    QVERIFY(QFile::rename(hidden + ".away", hidden));
                server->clearFaults();
                expectSettled();
                QCOMPARE(lastNumber("PROJ3"), before);
            }
        }
    }
};

QTEST_MAIN(ListCopyTest)
#include "qtest_list_copy.moc"
