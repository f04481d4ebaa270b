// What the report window shows is what the server stores: text the code page
// cannot hold comes in as "?", attachment names that cannot be sent or stored
// are refused when attached, and so are hyperlinks whose line would not come
// back as they were; checked against the stand-in server right after the save.
#include "ScriptedPrompt.h"
#include "cache/clsProjectDB.h"
#include "core/Local.h"
#include "core/gui/ComboBox.h"
#include "model/ClientSubs_Forms.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/clsProblemReport.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/ServerListWindow.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/Texts.h"
#include "tests/ui/report/ReportWindowInternals.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/frmInsertHyperlink.h"
#include "ui/report/frmProblemReport.h"
#include "ui/report/rules/ReportFieldLayout.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using Internals = ReportWindowInternals;

namespace {

const QString Greek = QString::fromUtf8("\u0394\u03BF\u03BA\u03B9\u03BC\u03AE");
const QString Cjk = QString::fromUtf8("\u65E5\u672C\u8A9E");
const QString Emoji = QString::fromUtf8("\U0001F600");

void type(QWidget* box, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
    QApplication::sendEvent(box, &release);
}

} // namespace

class ReportCodePageTest : public QObject, private DemoListSession<> {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> files;

    qint32 serverLastNumber() { return server->get("GetLastQxNumber", {{"project", "DEMO"}}).text().toInt(); }

    std::shared_ptr<clsProblemReport> cachedReport(qint32 number)
    {
        clsProjectDB db;
        db.OpenDb(project().MdbPathname(), dbReadShared);
        auto report = db.GetQxData(number, project());
        db.CloseDb();
        return report;
    }

    frmProblemReport* originate()
    {
        w->mnuNew_Click();
        frmProblemReport* r = onlyReportWindow();
        if (!r || Internals::mblnViewMode(*r))
            return nullptr;
        r->cmbPriority->setListIndex(1);
        return r;
    }

    // Clicks Save; true when the window closed.
    bool save(frmProblemReport* r)
    {
        QPointer<frmProblemReport> alive(r);
        r->cmdSave_Click();
        serverlist::deleteClosed();
        return !alive || !reportWindows().contains(r);
    }

    // The new report as the server holds it and as the author's cache holds
    // it right after Save; both null unless the save closed the window
    // without an error window.
    struct SavedCopies {
        std::shared_ptr<clsProblemReport> there;
        std::shared_ptr<clsProblemReport> here;
    };
    SavedCopies saveAndRead(frmProblemReport* r)
    {
        if (!save(r) || !prompt->errors.isEmpty())
            return {};
        const qint32 number = serverLastNumber();
        return {serverReport(number), cachedReport(number)};
    }

    QString makeFile(const QString& name)
    {
        const QString path = files->filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write("attached");
        return path;
    }

private slots:
    void initTestCase()
    {
        ServerProcess::Options options;
        options.reports = 4;
        startServer(options);
    }
    void cleanupTestCase() { stopServer(); }
    void init()
    {
        files = std::make_unique<QTemporaryDir>();
        if (!start())
            return;
        for (const auto& field : project().CustomFields)
            field->EntryRequired = 0;
    }
    void cleanup() { stop(); }

    // Typed into the title, typed and pasted into the details: the window
    // shows "?" where the server stores one, and the author's cache holds
    // what the server holds right after the save.
    void textTheCodePageCannotHold()
    {
        frmProblemReport* r = originate();
        QVERIFY(r);
        r->txtTitle->setFocus();
        type(r->txtTitle, QStringLiteral("T ") + Greek + u' ' + Emoji);
        QCOMPARE(r->txtTitle->text(), QStringLiteral("T ?????? ?"));

        r->txtInfo->setFocus();
        r->txtInfo->setSelStart(r->txtInfo->Text().size());
        type(r->txtInfo, QStringLiteral("a"));
        type(r->txtInfo, Greek.left(1));
        QApplication::clipboard()->setText(QStringLiteral(" caf\u00E9 \u20AC ") + Cjk);
        r->mnuPaste_Click();
        const QString shown = r->txtInfo->Text();
        QVERIFY2(shown.endsWith(QString::fromUtf8("a? caf\u00E9 \u20AC ???")), qPrintable(shown));

        const auto [there, here] = saveAndRead(r);
        QVERIFY(there && here);
        QCOMPARE(there->Title, QStringLiteral("T ?????? ?"));
        QCOMPARE(here->Title, there->Title);
        QVERIFY(there->Details.endsWith(QString::fromUtf8("a? caf\u00E9 \u20AC ???")));
        QCOMPARE(here->Details, there->Details);
    }

    // A box's limit counts the characters stored: a pasted text is composed
    // and made storable before it is cut. A value ending in a blank is kept
    // in the author's cache as the server keeps it, without the blank.
    void limitCountsStoredCharacters_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        const QString held = QString::fromUtf8("Caf\u00E9 smile ? flag ?? omega ? euro \u20AC oe \u0153");
        QTest::newRow("pasted") << QString::fromUtf8("Cafe\u0301 smile \U0001F600 flag \U0001F1E9\U0001F1EA omega "
                                                     "\u03A9 euro \u20AC oe \u0153 end")
                                << held << held;
        QTest::newRow("trailing blank") << QStringLiteral("5.30 ") << QStringLiteral("5.30 ") << QStringLiteral("5.30");
        const QString cut = QString::fromUtf8("\u00E9").repeated(39) + QStringLiteral(" ");
        QTest::newRow("cut at a blank") << QString(QStringLiteral("e\u0301").repeated(39) + QStringLiteral(" xy"))
                                        << cut << cut.trimmed();
    }
    void limitCountsStoredCharacters()
    {
        QFETCH(QString, given);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        frmProblemReport* r = originate();
        QVERIFY(r);
        r->txtTitle->setText(QStringLiteral("Limit"));
        const auto* definition = project().CustomFields.find(QStringLiteral("FoundIn"));
        QVERIFY(definition && *definition);
        QLineEdit* box = r->txtField[size_t(ReportFieldLayout::TextComboIndex((*definition)->Position))];
        QVERIFY(box->isEnabled());
        box->setFocus();
        QApplication::clipboard()->setText(given);
        box->paste();
        QCOMPARE(box->text(), shown);

        const auto [there, here] = saveAndRead(r);
        QVERIFY(there && here);
        const auto* onServer = there->Fields.find(QStringLiteral("FoundIn"));
        const auto* inCache = here->Fields.find(QStringLiteral("FoundIn"));
        QVERIFY(onServer && *onServer && inCache && *inCache);
        QCOMPARE((*onServer)->Value, stored);
        QCOMPARE((*inCache)->Value, stored);
    }

    // The title's limit of 100 counts the same way.
    void titleLimitCountsStoredCharacters()
    {
        frmProblemReport* r = originate();
        QVERIFY(r);
        r->txtTitle->setFocus();
        QApplication::clipboard()->setText(QStringLiteral("e\u0301").repeated(60) + QStringLiteral("x").repeated(60));
        r->txtTitle->paste();
        QCOMPARE(r->txtTitle->text(), QString(QString::fromUtf8("\u00E9").repeated(60) + QStringLiteral("x").repeated(40)));
    }

    // A name the upload or the report could not take is refused when the
    // file is attached, before anything is saved, under the command's title.
    void attachmentNamesRefusedWhenAttached_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("message");
        QTest::newRow("colon") << QStringLiteral("colon:x.txt") << 9970;
        QTest::newRow("semicolon") << QStringLiteral("semi;x.txt") << 5605;
        QTest::newRow("code page") << QString(QStringLiteral("uni-") + Cjk.left(2) + QStringLiteral(".txt")) << 9971;
        QTest::newRow("escape") << QStringLiteral("a&amp;b.txt") << 5605;
    }
    void attachmentNamesRefusedWhenAttached()
    {
        QFETCH(QString, name);
        QFETCH(int, message);
        frmProblemReport* r = originate();
        QVERIFY(r);
        r->txtTitle->setText(QStringLiteral("Attachment"));
        const QString path = makeFile(name);
        QVERIFY(!path.isEmpty());
        r->txtInfo->setSelStart(r->txtInfo->Text().size());
        const QString before = r->txtInfo->Text();
        prompt->fileAnswers = {path};
        prompt->asked.clear();
        r->mnuEditAttach_Click();
        QCOMPARE(r->mcolAttachments().Count(), 0);
        QCOMPARE(r->txtInfo->Text(), before);
        QVERIFY(!prompt->asked.isEmpty());
        const auto& refusal = prompt->asked.back();
        QCOMPARE(refusal.text, text(message, {"$AttachFilename", name}));
        QCOMPARE(refusal.title, Local::ResolveLocString(5581).remove(u'&'));

        // A plain name next to it goes in and up.
        const QString fine = makeFile(QStringLiteral("plain.txt"));
        prompt->fileAnswers = {fine};
        r->mnuEditAttach_Click();
        QCOMPARE(r->mcolAttachments().Count(), 1);
        prompt->asked.clear();
        QVERIFY(save(r));
        QVERIFY(prompt->asked.isEmpty());
        const auto there = serverReport(serverLastNumber());
        QVERIFY(there);
        QCOMPARE(there->Attachments.Count(), 1);
        QCOMPARE(there->Attachments.Item(1)->Filename(), QStringLiteral("plain.txt"));
    }

    // An address the report's line would not give back is refused in the
    // dialog, which comes back with it; the address saved is the one shown.
    void hyperlinkRefusedWhenEntered()
    {
        frmProblemReport* r = originate();
        QVERIFY(r);
        r->txtTitle->setText(QStringLiteral("Link"));
        r->txtInfo->setSelStart(r->txtInfo->Text().size());
        const QString refused = QStringLiteral("http://host/p?a=1&amp;c=2");
        const QString url = QStringLiteral("http://host/p?a=1&c=2");
        QString shownAgain;
        whenShown<frmInsertHyperlink>(this, [&](frmInsertHyperlink* d) {
            d->txtURL->setText(refused);
            d->txtLinkText->setText(QStringLiteral("manual"));
            whenShown<frmInsertHyperlink>(this, [&](frmInsertHyperlink* again) {
                shownAgain = again->txtURL->text();
                again->txtURL->setText(url);
                again->cmdOK->click();
            });
            d->cmdOK->click();
        });
        prompt->asked.clear();
        r->mnuEditInsertHyperlink_Click();
        QCOMPARE(shownAgain, refused);
        QVERIFY(!prompt->asked.isEmpty());
        QCOMPARE(prompt->asked.first().text, text(9973));
        QCOMPARE(r->mcolHyperlinks().Count(), 1);
        QCOMPARE(r->mcolHyperlinks().Item(1)->Url(), url);

        // Editing the address is held to the same rule.
        const auto link = r->mcolHyperlinks().Item(1);
        r->txtInfo->setSelStart(link->Start() + 1);
        shownAgain.clear();
        whenShown<frmInsertHyperlink>(this, [&](frmInsertHyperlink* d) {
            d->txtURL->setText(QStringLiteral("http://host/</Hyperlink>"));
            whenShown<frmInsertHyperlink>(this, [&](frmInsertHyperlink* again) {
                shownAgain = again->txtURL->text();
                again->cmdCancel->click();
            });
            d->cmdOK->click();
        });
        prompt->asked.clear();
        r->mnuEditEditHyperlink_Click();
        QCOMPARE(shownAgain, QStringLiteral("http://host/</Hyperlink>"));
        QVERIFY(!prompt->asked.isEmpty());
        QCOMPARE(prompt->asked.first().text, text(9973));
        QCOMPARE(link->Url(), url);

        QVERIFY(save(r));
        QVERIFY(prompt->errors.isEmpty());
        const auto there = serverReport(serverLastNumber());
        QVERIFY(there);
        QCOMPARE(there->Hyperlinks.Count(), 1);
        QCOMPARE(there->Hyperlinks.Item(1)->Url(), url);
        QCOMPARE(there->Hyperlinks.Item(1)->LinkText(), QStringLiteral("manual"));
    }
};

QTEST_MAIN(ReportCodePageTest)
#include "qtest_report_code_page.moc"
