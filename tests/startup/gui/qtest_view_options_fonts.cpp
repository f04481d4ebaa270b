// The View Options dialog's older font set chosen from a list window's View
// menu: the list and the details are drawn in a monospaced face, the names
// chosen stay, and the dialog shows them when it is opened again.
#include "core/Globals.h"
#include "core/ProgramState.h"
#include "startup/INIT.h"
#include "startup/gui/frmViewOptions.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ModalDialogs.h"
#include "ui/list/ProblemListGrid.h"
#include "ui/report/DetailsBox.h"

#include <QAction>
#include <QFile>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The session base provides the demo server, the list window and the prompt. The server is shared
// by the whole class, while the session is started and stopped around each test.
class ViewOptionsFontsTest : public QObject, private DemoListSession<> {
    Q_OBJECT
private:
    QByteArray settingsFile() const
    {
        QFile f(INIT::VantermIniFilename());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Name and size of each row, in the order list, description, other text; the expected list in
    // the test follows the same order.
    static QStringList rows(frmViewOptions* d)
    {
        return {d->txtProblemListFont->text(),        d->txtProblemListFontSize->text(),
                d->txtProblemDescriptionFont->text(), d->txtProblemDescriptionFontSize->text(),
                d->txtFont->text(),                   d->txtFontSize->text()};
    }

private slots:
    void initTestCase() { startServer({}); }
    void cleanupTestCase() { stopServer(); }
    void init() { QVERIFY(start()); }
    void cleanup() { stop(); }

    void olderFontSetDrawsTheListAndTheDetailsMonospaced()
    {
        // The report is opened before the fonts change, so the test also covers a window that has
        // to be redrawn in place.
        w->ViewQX(3);
        frmProblemReport* report = onlyReportWindow();
        QVERIFY(report);
        const QStringList chosen{"Courier New", "9", "Courier New", "9", "MS Sans Serif", "8"};

        // Registered before the menu item is triggered, because the trigger does not return until
        // the modal dialog has closed.
        whenModalShown<frmViewOptions>([](frmViewOptions* d) {
            d->cmdVantrelFonts->click();
            d->cmdOK->click();
        });
        w->itemNamed(QStringLiteral("mnuViewOptions"))->trigger();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));

        QVERIFY(settingsFile().contains("problem_list_font=Courier New;9;\r\n"));
        QVERIFY(settingsFile().contains("problem_description_font=Courier New;9;\r\n"));
        QVERIFY(settingsFile().contains("font=MS Sans Serif;8;\r\n"));
        QCOMPARE(Settings().gstrProblemListFontName, QStringLiteral("Courier New"));
        QCOMPARE(Settings().gstrDescriptionFontName, QStringLiteral("Courier New"));
        // QFontInfo describes the font really used for drawing, so a substitute passes where
        // Courier New is not installed, as long as it is monospaced.
        QVERIFY(QFontInfo(w->lstProblems()->font()).fixedPitch());
        QCOMPARE(QFontInfo(w->lstProblems()->font()).pointSizeF(), 9.0);
        QVERIFY(QFontInfo(report->txtInfo->font()).fixedPitch());
        // The other text keeps a face of its own kind.
        QVERIFY(!QFontInfo(report->txtTitle->font()).fixedPitch());

        QStringList shown;
        // The second visit only reads the rows and cancels, so what it shows comes from the first
        // OK.
        whenModalShown<frmViewOptions>([&shown](frmViewOptions* d) {
            shown = rows(d);
            d->cmdCancel->click();
        });
        w->itemNamed(QStringLiteral("mnuViewOptions"))->trigger();
        QCOMPARE(shown, chosen);

        // A window opened afterwards gets them too.
        w->ViewQX(4);
        // Covers both the report opened before the change and any opened since.
        for (frmProblemReport* r : reportWindows())
            QVERIFY(QFontInfo(r->txtInfo->font()).fixedPitch());
    }
};

QTEST_MAIN(ViewOptionsFontsTest)
#include "qtest_view_options_fonts.moc"
