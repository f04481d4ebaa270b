// The client set-up options dialog against the stand-in server: OK closes it
// only when the server took the new file; a save refused or failed leaves it
// open with the three texts typed.
#include "core/ProgramState.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "startup/InetTransfer.h"
#include "startup/gui/frmClientSetupOptions.h"
#include "tests/support/CacheClient.h"
#include "tests/support/ReplaceFaults.h"
#include "tests/support/Texts.h"

#include "ScriptedPrompt.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class ClientSetupDialogTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScriptedPrompt> prompt;

    const QByteArray before = "network_setup=old\r\nweb_client_setup=oldweb\r\nEOF\r\n";

    QByteArray serverFile() const
    {
        QFile f(server->dataPath(QStringLiteral("setup.txt")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void writeServerFile(const QByteArray& bytes, const QDateTime& date) const
    {
        QFile f(server->dataPath(QStringLiteral("setup.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QVERIFY(f.open(QIODevice::Append));
        QVERIFY(f.setFileTime(date, QFileDevice::FileModificationTime));
    }
    static void type(frmClientSetupOptions& dialog)
    {
        dialog.txtNetworkSetup->setText(QStringLiteral("\\\\srv\\new"));
        dialog.txtWebClientSetup->setText(QStringLiteral("\\\\srv\\newweb"));
        dialog.txtDownloadLocation->setText(QStringLiteral("https://dl.example/"));
    }
    static void expectTyped(const frmClientSetupOptions& dialog)
    {
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.txtNetworkSetup->text(), QStringLiteral("\\\\srv\\new"));
        QCOMPARE(dialog.txtWebClientSetup->text(), QStringLiteral("\\\\srv\\newweb"));
        QCOMPARE(dialog.txtDownloadLocation->text(), QStringLiteral("https://dl.example/"));
    }

private slots:
    void initTestCase()
    {
        server = std::make_unique<ServerProcess>();
        server->start();
    }
    void cleanupTestCase() { server.reset(); }

    void init()
    {
        ProgramState::Reset();
        InetTransfer::setSecondLength(50);
        dir = std::make_unique<QTemporaryDir>();
        QDir(dir->path()).mkpath(QStringLiteral("VANTRELDB"));
        UseServerWithCache(*server, dir->filePath(QStringLiteral("VANTRELDB")), dir->path());
        prompt = std::make_unique<ScriptedPrompt>();
        server->clearFaults();
        writeServerFile(before, QDateTime::currentDateTimeUtc().addSecs(-3600));
    }
    void cleanup()
    {
        server->clearFaults();
        prompt.reset();
        ProgramState::Reset();
    }

    // Another workstation changed the file after the dialog read it: the
    // save replaces nothing and says so, and the dialog keeps what was typed.
    void aChangeMadeMeanwhileKeepsTheDialog()
    {
        frmClientSetupOptions dialog;
        QCOMPARE(dialog.txtNetworkSetup->text(), QStringLiteral("old"));
        dialog.show();
        const QByteArray meanwhile = "network_setup=other desk\r\nEOF\r\n";
        writeServerFile(meanwhile, QDateTime::currentDateTimeUtc().addSecs(-60));
        type(dialog);
        dialog.cmdOk->click();
        expectTyped(dialog);
        QCOMPARE(serverFile(), meanwhile);
        bool told = false;
        for (const auto& a : prompt->asked)
            told = told || a.text == text(9990, {"$FileName", "setup.txt"});
        QVERIFY(told);
    }

    // The server refused the new file or the transfer failed: the dialog
    // stays open with the three texts.
    void aSaveTheServerDidNotTakeKeepsTheDialog_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<bool>("serverReplaced");
        for (const ReplaceFault& f : kReplaceFaults)
            QTest::newRow(f.name) << QString::fromLatin1(f.rule) << f.serverReplaced;
    }
    void aSaveTheServerDidNotTakeKeepsTheDialog()
    {
        QFETCH(QString, rule);
        QFETCH(bool, serverReplaced);
        frmClientSetupOptions dialog;
        dialog.show();
        type(dialog);
        server->injectFault(rule);
        dialog.cmdOk->click();
        server->clearFaults();
        expectTyped(dialog);
        if (!serverReplaced)
            QCOMPARE(serverFile(), before);
        QVERIFY(!prompt->asked.isEmpty() || !prompt->errors.isEmpty());
    }

    // The server's file could not be read: the empty boxes are not written
    // over it. OK says so and saves nothing; Cancel closes. A file that is
    // not there is no failure: OK makes it. A file fetched whole that is
    // empty holds nothing to lose: OK asks whether to replace it, and Yes
    // does; its fetch failed, the refusal stays.
    void okAfterAFailedReadWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("onServer"); // "<none>": no file
        QTest::addColumn<QString>("rule");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("asked"); // "refusal", "question" or ""
        QTest::addColumn<bool>("saved");
        QTest::newRow("read refused") << before << "function=GetFileSize&kind=error&arg=70%20Permission%20denied&count=1"
                                      << 0 << "refusal" << false;
        QTest::newRow("no file anywhere") << QByteArray("<none>") << QString() << 0 << "" << true;
        QTest::newRow("empty on the server, replaced") << QByteArray() << QString() << int(Vb::vbYes) << "question" << true;
        QTest::newRow("empty on the server, kept") << QByteArray() << QString() << int(Vb::vbNo) << "question" << false;
        QTest::newRow("empty on the server, its size lost")
            << QByteArray() << "function=GetFileSize&kind=drop&count=50" << 0 << "refusal" << false;
    }
    void okAfterAFailedReadWritesNothing()
    {
        QFETCH(QByteArray, onServer);
        QFETCH(QString, rule);
        QFETCH(int, answer);
        QFETCH(QString, asked);
        QFETCH(bool, saved);
        if (onServer == "<none>")
            QVERIFY(QFile::remove(server->dataPath(QStringLiteral("setup.txt"))));
        else
            writeServerFile(onServer, QDateTime::currentDateTimeUtc().addSecs(-3600));
        if (!rule.isEmpty())
            server->injectFault(rule);
        frmClientSetupOptions dialog;
        server->clearFaults();
        QCOMPARE(prompt->errors.size(), asked.isEmpty() ? 0 : 1);
        if (asked == u"question")
            QVERIFY2(prompt->errors[0].number == VbErr::InputPastEndOfFile,
                     qPrintable(prompt->errors[0].source + prompt->errors[0].description));
        QCOMPARE(dialog.txtNetworkSetup->text(), QString());
        dialog.show();
        type(dialog);
        if (answer)
            prompt->msgBoxAnswers.push_back(answer);
        dialog.cmdOk->click();
        const QByteArray typed = "network_setup=\\\\srv\\new\r\nweb_client_setup=\\\\srv\\newweb\r\n"
                                 "web_client_download_location=https://dl.example/\r\nEOF\r\n";
        QCOMPARE(prompt->asked.size(), asked.isEmpty() ? 0 : 1);
        if (asked == u"question") {
            QCOMPARE(prompt->asked[0].text, text(9960, {"$FileName", "setup.txt"}));
            QCOMPARE(prompt->asked[0].buttons.toInt() & 7, int(Vb::vbYesNo));
        } else if (asked == u"refusal") {
            QVERIFY(prompt->asked[0].text.contains(QStringLiteral("\"setup.txt\" could not be read")));
        }
        if (saved) {
            QVERIFY(!dialog.isVisible());
            QCOMPARE(serverFile(), typed);
            return;
        }
        expectTyped(dialog);
        QCOMPARE(serverFile(), onServer);
        dialog.cmdCancel->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(serverFile(), onServer);
    }

    // The swap's answer was lost after the server made it: the user is told
    // the change may or may not be there, and the next OK saves, unless
    // another workstation changed the file meanwhile.
    void aLostAnswerIsNoChangeBySomeoneElse_data()
    {
        QTest::addColumn<bool>("changedMeanwhile");
        QTest::addColumn<QString>("lost");
        // An empty answer or a web server's page after the swap says no more
        // than a dropped one.
        for (const char* lost : {"drop", "empty", "html"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1: server holds what was sent").arg(lost))) << false << lost;
            QTest::newRow(qPrintable(QStringLiteral("%1: changed meanwhile").arg(lost))) << true << lost;
        }
    }
    void aLostAnswerIsNoChangeBySomeoneElse()
    {
        QFETCH(bool, changedMeanwhile);
        QFETCH(QString, lost);
        const QByteArray typed = "network_setup=\\\\srv\\new\r\nweb_client_setup=\\\\srv\\newweb\r\n"
                                 "web_client_download_location=https://dl.example/\r\nEOF\r\n";
        frmClientSetupOptions dialog;
        dialog.show();
        type(dialog);
        server->injectFault(QStringLiteral("function=ReplaceFile&kind=%1&count=1&when=after").arg(lost));
        dialog.cmdOk->click();
        server->clearFaults();
        expectTyped(dialog);
        QCOMPARE(serverFile(), typed);
        QVERIFY2(prompt->asked.isEmpty(), qPrintable(prompt->asked.value(0).text));
        QCOMPARE(prompt->errors.size(), 1);
        QVERIFY2(prompt->errors[0].description.startsWith(text(9992, {"$FileName", "setup.txt"})),
                 qPrintable(prompt->errors[0].description));
        const QByteArray meanwhile = "network_setup=other desk\r\nEOF\r\n";
        if (changedMeanwhile)
            writeServerFile(meanwhile, QDateTime::currentDateTimeUtc().addSecs(60));

        prompt->asked.clear();
        dialog.cmdOk->click();
        QCOMPARE(prompt->errors.size(), 1);
        if (changedMeanwhile) {
            expectTyped(dialog);
            QCOMPARE(serverFile(), meanwhile);
            QCOMPARE(prompt->asked.size(), 1);
            QCOMPARE(prompt->asked[0].text, text(9990, {"$FileName", "setup.txt"}));
        } else {
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(serverFile(), typed);
            QVERIFY(prompt->asked.isEmpty());
        }
    }

    // Taken by the server, the save closes the dialog.
    void aSaveTheServerTookClosesTheDialog()
    {
        frmClientSetupOptions dialog;
        dialog.show();
        type(dialog);
        dialog.cmdOk->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(serverFile(), QByteArray("network_setup=\\\\srv\\new\r\nweb_client_setup=\\\\srv\\newweb\r\n"
                                          "web_client_download_location=https://dl.example/\r\nEOF\r\n"));
        QVERIFY(prompt->errors.isEmpty());
    }

    // A line break pasted into a box would be a line of the file of its own,
    // read back as a setting: refused, naming the box, and nothing saved.
    void aPastedLineBreakIsRefused_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("pasted");
        const QString injected = QStringLiteral("\\\\srv\\share\r\nweb_client_download_location=evil\r\nX");
        QTest::newRow("network, CR LF") << "txtNetworkSetup" << "Network path of Vantrel setup files" << injected;
        QTest::newRow("web client, LF") << "txtWebClientSetup" << "Network path of Vantrel Web Client setup files"
                                        << QStringLiteral("a\nnetwork_setup=evil");
        QTest::newRow("address, CR") << "txtDownloadLocation"
                                     << "Internet address where Vantrel Web Client may be downloaded"
                                     << QStringLiteral("https://dl.example/\r");
    }
    void aPastedLineBreakIsRefused()
    {
        QFETCH(QString, box);
        QFETCH(QString, boxName);
        QFETCH(QString, pasted);
        frmClientSetupOptions dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* edit = dialog.findChild<QLineEdit*>(box);
        QVERIFY(edit);
        edit->clear();
        edit->setFocus();
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keySequence(edit, QKeySequence::Paste);
        QVERIFY(edit->text().contains(u'\r') || edit->text().contains(u'\n'));
        QTest::keyClick(&dialog, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(10100, {"$BoxName", boxName}));
        QCOMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(serverFile(), before);
    }
};

QTEST_MAIN(ClientSetupDialogTest)
#include "qtest_client_setup_dialog.moc"
