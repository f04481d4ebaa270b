// Two runs of the program on one cache folder (a second start on the same
// settings file): the save another run still waits on, its attachment kept
// in the cache awaiting the answer, is left to that run by this run's
// synchronisations, its kept copy where it is, and nobody is told of it;
// once that run has ended, it is this run's to settle.
#include "ScriptedPrompt.h"
#include "core/Globals.h"
#include "core/Paths.h"
#include "startup/OwedWork.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/OtherRun.h"
#include "tests/support/ServerListWindow.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/Texts.h"
#include "ui/list/frmProblemList.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class OwedRunsTest : public QObject, private DemoListSession<> {
    Q_OBJECT
private:
    // The other run, its mark held while it runs.
    std::unique_ptr<OtherRun> m_otherRun;
    const QString m_otherTag = QStringLiteral("0123456789abcdef");

    void otherRunStarts(const QString& cacheFolder)
    {
        m_otherRun = std::make_unique<OtherRun>(cacheFolder, m_otherTag);
        QVERIFY(m_otherRun->Running());
    }
    void otherRunEnds() { m_otherRun.reset(); }

    QList<ScriptedPrompt::Asked> toldLate() const
    {
        QList<ScriptedPrompt::Asked> told;
        for (const auto& a : prompt->asked)
            if (a.title == text(10320))
                told << a;
        return told;
    }

    void refresh()
    {
        w->itemNamed("mnuQueryRefresh")->trigger();
    }

private slots:
    void initTestCase()
    {
        ServerProcess::Options options;
        options.reports = 16;
        startServer(options);
    }

    void cleanupTestCase() { stopServer(); }

    void cleanup()
    {
        otherRunEnds();
        stop();
    }

    // The other run's save of report 5 with "other.txt" waits for its answer.
    void anotherRunsAwaitedSaveIsLeftToIt()
    {
        startClient();
        const QString name = QStringLiteral("DEMO\\Attachments\\5\\other.txt");
        const QString copy = Paths::Resolve(cache->path(), name);
        QVERIFY(QDir().mkpath(QFileInfo(copy).path()));
        const QByteArray content = "the other run's attachment\n";
        {
            QFile f(copy);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(content), content.size());
        }
        otherRunStarts(cache->path());
        OwedWork::Entry awaiting = OwedWork::Awaiting(
            name, content.size(), QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex(), QString());
        awaiting.Owner = m_otherTag;
        {
            QFile record(OwedWork::Pathname());
            QVERIFY(record.open(QIODevice::WriteOnly));
            record.write(OwedWork::Format({awaiting}));
        }
        QVERIFY(openDemoList());

        // Report 5 does not list the file yet: the other run's save is still
        // under way, and this run's synchronisation leaves it be.
        prompt->asked.clear();
        refresh();
        QCOMPARE(OwedWork::ReadAll(), QList<OwedWork::Entry>{awaiting});
        QVERIFY(QFileInfo::exists(copy));
        QVERIFY(toldLate().isEmpty());

        // Ended, it left a save that was not stored: it goes with its copy.
        otherRunEnds();
        refresh();
        QVERIFY(OwedWork::ReadAll().isEmpty());
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(toldLate().isEmpty());
    }
};

QTEST_MAIN(OwedRunsTest)
#include "qtest_report_owed_runs.moc"
