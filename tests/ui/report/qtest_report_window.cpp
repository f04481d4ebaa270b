// The problem report window opened from the list to read a report: what it
// shows, its modes and toolbars, its field layout and field events, the
// details box and its items, closing, and the list's side of it.
#include "../ListFixture.h"
#include "tests/support/Texts.h"

#include "ScriptedPrompt.h"
#include "TestHelpers.h"
#include "cache/clsProjectDB.h"
#include "core/DateTime.h"
#include "core/Globals.h"
#include "core/Mutex.h"
#include "core/UTIL.h"
#include "core/gui/ActiveForm.h"
#include "core/gui/ComboBox.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "model/ClientSubs_Forms.h"
#include "model/system/KEY.h"
#include "tests/support/CacheClient.h"
#include "tests/support/ServerProcess.h"
#include "tests/ui/report/ReportWindowInternals.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/ReportFieldText.h"
#include "ui/report/frmProblemReport.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>
#include <QtTest>
#include <QScrollBar>

using namespace fixtures;

using Internals = ReportWindowInternals;

namespace {

const QString ReportDetails = QStringLiteral("Line one\r\nSee plan.doc and site.");

// Report 7: every field filled, two items in its details.
std::shared_ptr<clsProblemReport> fullReport()
{
    auto r = std::make_shared<clsProblemReport>();
    r->Number = 7;
    r->Title = QStringLiteral("  Crash on save  ");
    r->Priority = 3;
    r->Status = 4;
    r->Originator = QStringLiteral("ann ");
    r->Investigator = QStringLiteral("bob");
    r->Verifier = QStringLiteral("cy");
    r->OrigDate = 38000;
    r->ModDate = 38001;
    r->Est_RHours = 12.5f;
    r->Est_VHours = 100.0f;
    r->Act_IHours = 1234.5f;
    r->Details = ReportDetails;
    const std::pair<const char*, const char*> values[] = {
        {"Severity", "High"}, {"Cost", "12.5"}, {"Due", "#2006-01-16 00:00:00#"}, {"Urgent", "1"}};
    for (const auto& [name, value] : values) {
        auto f = std::make_shared<clsCustomFieldSetting>();
        f->Name = QString::fromLatin1(name);
        f->Value = QString::fromLatin1(value);
        r->Fields.Add(f, f->Name);
    }
    auto a = std::make_shared<clsAttachment>();
    a->setDisplayName(QStringLiteral("plan.doc"));
    a->setFilename(QStringLiteral("plan.doc"));
    a->setStart(14);
    r->Attachments.Add(a);
    auto h = std::make_shared<clsHyperlink>();
    h->setLinkText(QStringLiteral("site"));
    h->setUrl(QStringLiteral("http://example.com/"));
    h->setStart(27);
    r->Hyperlinks.Add(h);
    return r;
}

void store(const clsProjectConfiguration& project, std::shared_ptr<clsProblemReport> report)
{
    clsProjectDB db;
    db.OpenDb(project.MdbPathname(), dbReadWriteShared);
    db.UpdateProblemReport(*report, project);
    db.CloseDb();
}

// The character format at a model position of the details box.
QTextCharFormat formatAt(DetailsBox* box, qint32 position)
{
    const int view = box->model()->ToView(position);
    QTextBlock block = box->document()->findBlock(view);
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().contains(view))
            return it.fragment().charFormat();
    return {};
}

} // namespace

class ReportWindowTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ListProject> p;
    std::unique_ptr<ScriptedPrompt> prompt;

    frmProblemReport* view(frmProblemList* list, qint32 number)
    {
        list->ViewQX(number);
        return lastReportWindow();
    }

    // A window for the project made as the list makes it, shown for an action.
    frmProblemReport* forTransaction(frmProblemList* list, qint16 transaction, std::shared_ptr<clsProblemReport> r)
    {
        auto* w = new frmProblemReport;
        Internals::SetTransaction(*w, transaction);
        list->AddChild(*w);
        w->INIT(r->Number);
        w->CopyQxToForm(r);
        w->Enter_Data_Entry();
        return w;
    }

private slots:
    void init()
    {
        p = std::make_unique<ListProject>();
        prompt = std::make_unique<ScriptedPrompt>();
        // Sizes and masks as the configuration file gives them.
        for (const auto& f : p->project->CustomFields) {
            f->Length = 10;
            f->TransactionsEnabled = QStringLiteral("OAPIRVFC  AM");
        }
        p->project->CustomFields.Item("Urgent")->CheckboxIndex = 2;
        p->project->CustomFields.Item("Severity")->Choices = list({"High", "Low"});
        p->project->CustomFields.Item("Due")->DefaultValue = QStringLiteral("+0");
        p->project->CustomFields.Item("Cost")->DefaultValue = QStringLiteral("5");
        KEY::State().gcolUsers = std::make_shared<UserList>();
        for (const char* name : {"zoe", "bob", "ann"}) {
            auto u = std::make_shared<clsUser>();
            u->Name = QString::fromLatin1(name);
            KEY::State().gcolUsers->Add(u, u->Name);
        }
        ReportRows::InsertGenerated(p->project->MdbPathname(), *p->project, 10);
        store(*p->project, fullReport());
    }

    void cleanup()
    {
        deleteOpenWindows();
        KEY::ResetState();
        prompt.reset();
        p.reset();
    }

    void viewShowsTheReportReadOnly()
    {
        frmProblemList* list = openListWindow(p->project);
        frmProblemReport* w = view(list, 7);
        QVERIFY(w);
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(prompt->waitDepth, 0);
        QVERIFY(w->isVisible());
        QCOMPARE(FORMS().gcolForms.Count(), 2);
        QCOMPARE(w->Tag, QString("Tag2"));
        QCOMPARE(w->ParentForm.data(), list);
        QCOMPARE(w->windowTitle(), text(5388).replace("$ProjectName", "Demo Project").replace("$QxNumber", "7"));
        QCOMPARE(w->PanelText("mode"), QString(" View Mode "));
        QCOMPARE(w->PanelText("protected"), QString(" Protected Area "));
        QVERIFY(Internals::mblnViewMode(*w));
        QCOMPARE(Internals::mintTransaction(*w), qint16(0));
        QCOMPARE(Internals::mlngCurrentQxNumber(*w), 7);
        QCOMPARE(Internals::mvntQxNumber(*w), std::optional<qint32>(7));
        QCOMPARE(Internals::mudtQX(*w)->Number, 7);
        QCOMPARE(Internals::mdtmOrigDate(*w), 38000.0);

        // Standard fields.
        QCOMPARE(w->txtTitle->text(), QString("Crash on save"));
        QCOMPARE(w->cmbPriority->Text(), QString("3 High"));
        QCOMPARE(w->cmbStatus->Text(), text(4505));
        QCOMPARE(w->txtOriginator->text(), QString("ann"));
        QCOMPARE(w->cmbInvestigator->Text(), QString("bob"));
        QCOMPARE(w->cmbResolver->Text(), QString());
        QCOMPARE(w->cmbVerifier->Text(), QString("cy"));
        const char* hours[] = {"  0.0", " 12.5", "100.0", "1234.5", "  0.0", "  0.0"};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(w->txtHours[size_t(i)]->text(), QString(hours[i]));
        // The status box holds the eight names in their order, unsorted.
        QCOMPARE(w->cmbStatus->ListCount(), 8);
        QCOMPARE(w->cmbStatus->List(2), text(4508));
        // The people boxes: every system user (the project admits everyone), sorted.
        QCOMPARE(w->cmbVerifier->ListCount(), 3);
        QCOMPARE(w->cmbVerifier->List(0), QString("ann"));
        QCOMPARE(w->cmbVerifier->List(2), QString("zoe"));

        // Custom fields by position: Severity "1", Cost "2", Due "3", Urgent the checkbox.
        QVERIFY(w->cmbField[0]->isVisible());
        QCOMPARE(w->cmbField[0]->Text(), QString("High"));
        QCOMPARE(w->txtField[1]->text(), QString("12.5"));
        QCOMPARE(w->txtField[2]->text(), QString("16-Jan-2006"));
        QVERIFY(w->chkField[2]->isVisible());
        QVERIFY(w->chkField[2]->isChecked());
        QCOMPARE(w->lblField[1]->text(), QString("Cost label"));
        // Viewing enables nothing and fills in no defaults.
        for (QWidget* f : {static_cast<QWidget*>(w->txtTitle), static_cast<QWidget*>(w->cmbStatus),
                           static_cast<QWidget*>(w->cmbField[0]), static_cast<QWidget*>(w->txtField[1]),
                           static_cast<QWidget*>(w->chkField[2]), static_cast<QWidget*>(w->txtHours[3])})
            QVERIFY2(!f->isEnabled(), qPrintable(f->objectName()));

        // The details: the history and its closing line break, all protected.
        QCOMPARE(w->txtInfo->Text(), ReportDetails + "\r\n");
        QCOMPARE(Internals::mlngProtectedLength(*w), ReportDetails.size() + 2);
        QVERIFY(w->txtInfo->Locked());
        QCOMPARE(w->mcolAttachments().Count(), 1);
        QCOMPARE(w->mcolHyperlinks().Count(), 1);
        QCOMPARE(w->Fields->Count(), 4);
        QCOMPARE(w->Transactions->Count(), 0);

        // The modes: view toolbar and menus; the edit menu only as a context menu.
        QVERIFY(w->tlbView->isVisible());
        QVERIFY(!w->tlbEdit->isVisible());
        QVERIFY(w->menuNamed("mnuFile")->menuAction()->isVisible());
        QVERIFY(w->menuNamed("mnuEditProblem")->menuAction()->isVisible());
        QVERIFY(!w->menuNamed("mnuEdit")->menuAction()->isVisible());
        QVERIFY(w->tlbViewButton("Maximize Details")->isVisible());
        QVERIFY(!w->tlbViewButton("Restore Details")->isVisible());
        QCOMPARE(w->tlbViewButton("Next")->toolTip(), text(5597));
        QVERIFY(!w->tlbViewButton("Assign")->icon().isNull());
        QCOMPARE(w->itemNamed("mnuCopy")->text(), text(5579));
        QCOMPARE(w->label("lblAssign")->text(), text(5516));

        // The database lock is free again and the list's row is the report's.
        QVERIFY(Mutex::MutexTryLock(p->project->MdbPathname()));
        Mutex::MutexUnlock(p->project->MdbPathname());
        QCOMPARE(list->lstProblems()->Model().Number(list->lstProblems()->Row() - 1), 7);
    }

    void itemsAreDrawnInTheirColours()
    {
        frmProblemReport* w = view(openListWindow(p->project), 7);
        QVERIFY(w);
        const QTextCharFormat plain = formatAt(w->txtInfo, 2);
        QVERIFY(!plain.fontUnderline());
        QVERIFY(!plain.hasProperty(QTextFormat::ForegroundBrush));
        for (qint32 pos : {14, 21}) { // "plan.doc" from 14 to 21
            const QTextCharFormat f = formatAt(w->txtInfo, pos);
            QVERIFY(f.fontUnderline());
            QCOMPARE(f.foreground().color(), QColor(0, 0x80, 0));
        }
        QVERIFY(!formatAt(w->txtInfo, 22).fontUnderline());
        const QTextCharFormat link = formatAt(w->txtInfo, 27);
        QVERIFY(link.fontUnderline());
        QCOMPARE(link.foreground().color(), QColor(0, 0, 0xFF));
        // Drawing keeps the user's selection.
        w->txtInfo->setSelStart(3);
        w->txtInfo->setSelLength(9);
        w->MarkAttachmentsAndHyperlinks();
        QCOMPARE(w->txtInfo->SelStart(), 3);
        QCOMPARE(w->txtInfo->SelLength(), 9);
        // A displaced item is found again and redrawn.
        w->mcolAttachments().Item(1)->setStart(0);
        w->CheckMarkers();
        QCOMPARE(w->mcolAttachments().Item(1)->Start(), 14);
        QVERIFY(formatAt(w->txtInfo, 14).fontUnderline());
        QVERIFY(!formatAt(w->txtInfo, 0).fontUnderline());
    }

    void viewOfNothingAndRefusedViews()
    {
        frmProblemList* list = openListWindow(p->project);
        const int waits = prompt->waitDepth;
        qint32 none = 0;
        list->ViewQX(none);
        QCOMPARE(FORMS().gcolForms.Count(), 1);
        QCOMPARE(prompt->waitDepth, waits);

        // A report missing from the database, which no server here can give:
        // told as not in the local copy, with why; no window left.
        qint32 missing = 999;
        QCOMPARE(errorOf([&] { list->ViewQX(missing); }), 0);
        QCOMPARE(prompt->asked.size(), 1);
        QVERIFY2(prompt->asked[0].text.startsWith(text(5387, {"$QxNumber", "999"}) + "\r\n\r\n"),
                 qPrintable(prompt->asked[0].text));
        QCOMPARE(prompt->asked[0].title, text(9914));
        prompt->asked.clear();
        deleteClosed();
        QCOMPARE(FORMS().gcolForms.Count(), 1);
        QVERIFY(Mutex::MutexTryLock(p->project->MdbPathname()));
        QCOMPARE(prompt->waitDepth, 0);

        // The database busy: the warning, no window.
        qint32 seven = 7;
        list->ViewQX(seven);
        deleteClosed();
        Mutex::MutexUnlock(p->project->MdbPathname());
        QCOMPARE(FORMS().gcolForms.Count(), 1);
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].title, text(9914));
        QVERIFY(prompt->asked[0].text.contains(p->project->MdbPathname()));
        QCOMPARE(prompt->waitDepth, 0);
        QVERIFY(prompt->errors.isEmpty());
    }

    void enterOnARowOpensItAndTwoWindowsMayShowOneReport()
    {
        frmProblemList* list = openListWindow(p->project);
        const qint32 row = list->FindQxListIndex(7);
        list->lstProblems()->SetRow(row);
        list->lstProblems()->setFocus();
        QTest::keyClick(list->lstProblems(), Qt::Key_Return);
        frmProblemReport* first = lastReportWindow();
        QVERIFY(first);
        QCOMPARE(Internals::mudtQX(*first)->Number, 7);
        list->lstProblems_KeyPress(13);
        QCOMPARE(FORMS().gcolForms.Count(), 3);
        QVERIFY(lastReportWindow() != first);
        // Other keys open nothing.
        list->lstProblems_KeyPress('a');
        QCOMPARE(FORMS().gcolForms.Count(), 3);
    }

    void doubleClickOnARowOpensIt()
    {
        // A double-click reads the project's configuration file again first.
        p->project->SaveProjectConfiguration();
        frmProblemList* list = openListWindow(p->project);
        ProblemListGrid* grid = list->lstProblems();
        const qint32 row = list->FindQxListIndex(7);
        grid->SetRow(row);
        const QRect cell = grid->visualRect(grid->Model().index(row - 1, 2));
        // The platform's order: press and release, then the second press as a double-click.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(prompt->errors.isEmpty());
        frmProblemReport* w = lastReportWindow();
        QVERIFY(w);
        QCOMPARE(Internals::mudtQX(*w)->Number, 7);
        QCOMPARE(list->mlngQxNumber, 7);
        // On the header row it opens nothing.
        QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseDClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(FORMS().gcolForms.Count(), 2);
    }

    void gotoOpensTheReportInViewMode()
    {
        frmProblemList* list = openListWindow(p->project);
        prompt->inputAnswers = {QString("7")};
        list->mnuViewGoto_Click();
        frmProblemReport* w = lastReportWindow();
        QVERIFY(w);
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(Internals::mblnViewMode(*w));
        QVERIFY(w->isVisible());
        QCOMPARE(w->txtTitle->text(), QString("Crash on save"));
        QCOMPARE(w->PanelText("mode"), QString(" View Mode "));
        QVERIFY(w->windowTitle().endsWith("7"));
        QVERIFY(w->txtField[1]->isVisible());
        QCOMPARE(w->mcolAttachments().Count(), 1);
    }

    void activatingSelectsTheReportInTheList()
    {
        frmProblemList* list = openListWindow(p->project);
        frmProblemReport* w = view(list, 7);
        list->lstProblems()->SetRow(list->FindQxListIndex(2));
        w->Form_Activate();
        QCOMPARE(list->lstProblems()->Row(), list->FindQxListIndex(7));
        QCOMPARE(gfrmActiveForm().data(), static_cast<QWidget*>(w));
        QVERIFY(FORMS().gfrmProblemList == nullptr);
        QVERIFY(w->IsActiveForm());
        // A report no longer in the list changes nothing there.
        Internals::SetShownNumber(*w, 4242);
        list->lstProblems()->SetRow(list->FindQxListIndex(2));
        w->Form_Activate();
        QCOMPARE(list->lstProblems()->Row(), list->FindQxListIndex(2));
    }

    // A checkbox field shows the whole number of its stored value: 1 ticks it.
    void checkboxShowsTheWholeNumberOfItsValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("ticked");
        const std::pair<const char*, bool> values[] = {
            {"1", true},    {"1.0", true}, {"2", false},   {"0", false},    {"-1", false}, {"0.4", false},
            {"1.6", false}, {"", false},   {"abc", false}, {"True", false}, {"0.6", true}, {"1.4", true},
        };
        for (const auto& [value, ticked] : values)
            QTest::newRow(*value ? value : "empty") << QString::fromLatin1(value) << ticked;
    }

    void checkboxShowsTheWholeNumberOfItsValue()
    {
        QFETCH(QString, value);
        QFETCH(bool, ticked);
        frmProblemList* list = openListWindow(p->project);
        auto report = fullReport();
        report->Fields.Item(QStringLiteral("Urgent"))->Value = value;
        frmProblemReport* w = forTransaction(list, 9, report);
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(w->chkField[2]->isChecked(), ticked);
    }

    void rowWrittenBackToTheList()
    {
        frmProblemList* list = openListWindow(p->project);
        frmProblemReport* w = view(list, 7);
        auto changed = fullReport();
        changed->Title = QStringLiteral("Renamed");
        w->UpdateQxListItem(*changed);
        const qint32 row = list->FindQxListIndex(7);
        QCOMPARE(list->lstProblems()->Row(), row);
        QVERIFY(list->MakeListItem(*changed).contains("Renamed"));
        bool found = false;
        for (int c = 2; c < list->lstProblems()->Model().columnCount(); ++c)
            found = found || list->lstProblems()->TextMatrix(row, c) == "Renamed";
        QVERIFY(found);
        // A report the list does not hold: no row, no current row.
        changed->Number = 4242;
        w->UpdateQxListItem(*changed);
        QCOMPARE(list->lstProblems()->Row(), -1);
    }

    // The row written back takes the list font over every cell and is in
    // view; a report the list does not hold adds no row.
    void rowWrittenBackTakesTheListFontAndIsInView()
    {
        frmProblemList* list = openListWindow(p->project);
        frmProblemReport* w = view(list, 7);
        ProblemListGrid* grid = list->lstProblems();
        const qint32 rows = grid->Rows();
        // A grid three rows high, shown from its top, in another font than the list's.
        grid->setFixedHeight(grid->horizontalHeader()->height() + 3 * grid->rowHeight(0));
        grid->setFont(QFont(QStringLiteral("Liberation Mono"), 20));
        QCoreApplication::processEvents();
        grid->scrollToTop();
        Settings().gstrProblemListFontName = QStringLiteral("Liberation Serif");
        Settings().gvntProblemListFontSize = QStringLiteral("13");
        auto last = fullReport();
        last->Number = grid->Model().Number(grid->Model().RowCount() - 1);
        w->UpdateQxListItem(*last);
        QCOMPARE(grid->Row(), rows - 1);
        QCOMPARE(grid->font().family(), QString("Liberation Serif"));
        QCOMPARE(grid->font().pointSizeF(), FONTS::PointSize(QStringLiteral("13")));
        QCoreApplication::processEvents();
        const int top = grid->rowViewportPosition(rows - 2);
        QVERIFY(top >= 0);
        QVERIFY(top + grid->rowHeight(rows - 2) <= grid->viewport()->height());
        last->Number = 4242;
        w->UpdateQxListItem(*last);
        QCOMPARE(grid->Rows(), rows);
        QVERIFY(prompt->errors.isEmpty());
    }

    void closingTheListLeavesItsReportsOnTheirOwn()
    {
        frmProblemList* list = openListWindow(p->project);
        frmProblemReport* w = view(list, 7);
        QVERIFY(list->close());
        deleteClosed();
        QVERIFY(w->ParentForm.isNull());
        QVERIFY(!w->tlbViewButton("Next")->isEnabled());
        QVERIFY(!w->tlbViewButton("Previous")->isEnabled());
        QCOMPARE(FORMS().gcolForms.Count(), 1);
        QCOMPARE(p->quits, 0);
        // Activating and updating touch no list now.
        w->Form_Activate();
        w->UpdateQxListItem(*fullReport());
        // The last window ends the program from within the registry.
        QVERIFY(w->close());
        QCOMPARE(p->quits, 1);
        QVERIFY(prompt->errors.isEmpty());
    }

    void closingAViewWindowAsksNothingAndKeepsItsSize()
    {
        frmProblemReport* w = view(openListWindow(p->project), 7);
        w->resize(Twips::X(w, 10005), Twips::Y(w, 8010));
        QVERIFY(w->Form_QueryUnload(false));
        QVERIFY(prompt->asked.isEmpty());
        QCOMPARE(Settings().glngProblemReportWidth, qint32(std::lround(Twips::FromX(w, w->width()))));
        QCOMPARE(Settings().glngProblemReportHeight, qint32(std::lround(Twips::FromY(w, w->height()))));
        QVERIFY(w->close());
        QCOMPARE(FORMS().gcolForms.Count(), 1);
    }

    void closeQuestionInEditMode()
    {
        frmProblemList* list = openListWindow(p->project);
        frmProblemReport* w = forTransaction(list, 4, fullReport());
        QVERIFY(!Internals::mblnViewMode(*w));
        // The user's close box: Cancel keeps the window, the size is kept all the same.
        prompt->msgBoxAnswers = {Vb::vbCancel};
        Settings().glngProblemReportWidth = 0;
        QVERIFY(!w->Form_QueryUnload(false));
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(5520));
        QCOMPARE(prompt->asked[0].title, w->windowTitle());
        QCOMPARE(prompt->asked[0].buttons, QString::number(Vb::vbYesNoCancel));
        QVERIFY(Settings().glngProblemReportWidth > 0);
        // Yes with a report that does not validate keeps it open too.
        prompt->msgBoxAnswers = {Vb::vbYes};
        QVERIFY(!w->Form_QueryUnload(false));
        // Offline, nothing is asked and no lock released.
        RunState().gstrConnectionState = "Offline";
        prompt->asked.clear();
        QVERIFY(w->Form_QueryUnload(false));
        QVERIFY(prompt->asked.isEmpty());
        // A close from code after Cancel goes through unasked; after a Save
        // that left the window open it asks, as the typing is still unsaved.
        RunState().gstrConnectionState = "Connected";
        Internals::SetCloseButton(*w, "Save");
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        prompt->msgBoxAnswers = {Vb::vbCancel};
        QVERIFY(!w->Form_QueryUnload(true));
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(5520));
        prompt->asked.clear();
        Internals::SetCloseButton(*w, "Cancel");
        QVERIFY(w->Form_QueryUnload(true));
        QVERIFY(prompt->asked.isEmpty());
        // A window never shown closes unasked: an action refused before it showed.
        auto* hidden = new frmProblemReport;
        Internals::SetTransaction(*hidden, 4);
        list->AddChild(*hidden);
        QVERIFY(hidden->close());
        QVERIFY(prompt->asked.isEmpty());
        QVERIFY(prompt->errors.isEmpty());
    }

    // A choice field and a person box keep what is typed: a prefix of an
    // entry, or an entry typed in other capitals, is what the report gets.
    void typedChoicesAreKeptAsTyped_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::newRow("choice field, prefix") << "field" << "h";
        QTest::newRow("choice field, prefix in capitals") << "field" << "LO";
        QTest::newRow("person, prefix") << "person" << "b";
        QTest::newRow("person, other capitals") << "person" << "Ann";
    }

    void typedChoicesAreKeptAsTyped()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        frmProblemList* list = openListWindow(p->project);
        frmProblemReport* w = forTransaction(list, 2, fullReport());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        ComboBox* combo = box == u"field" ? w->cmbField[0] : w->cmbInvestigator;
        // Opened as the Assign action opens it.
        combo->setEnabled(true);
        w->activateWindow();
        combo->setFocus();
        combo->setEditText(QString());
        QTest::keyClicks(combo, typed);
        QTest::keyClick(combo, Qt::Key_Tab);
        QVERIFY(!combo->hasFocus());
        QCOMPARE(combo->Text(), typed);
        Internals::SetCloseButton(*w, "Cancel");
    }

    // A stored title longer than the title box lets the user type (from
    // another tool) is shown whole, so a save keeps it; typing shortens it
    // but never lengthens it.
    void aLongStoredTitleIsShownWhole()
    {
        auto report = fullReport();
        const QString title = QString(30, u'x') + QString(90, u'y');
        report->Title = title;
        frmProblemList* list = openListWindow(p->project);
        frmProblemReport* w = forTransaction(list, 9, report);
        QCOMPARE(w->txtTitle->text(), title);
        // Opened as the Modify action opens it.
        w->txtTitle->setEnabled(true);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->activateWindow();
        w->txtTitle->setFocus();
        w->txtTitle->end(false);
        QTest::keyClicks(w->txtTitle, QStringLiteral("z"));
        QCOMPARE(w->txtTitle->text(), title);
        QTest::keyClick(w->txtTitle, Qt::Key_Backspace);
        QCOMPARE(w->txtTitle->text(), title.left(119));
        Internals::SetCloseButton(*w, "Cancel");
    }

    void releasingTheRecordLock()
    {
        ServerProcess server;
        server.start();
        UseServerWithCache(server, Settings().gstrDatabaseHome, Settings().gstrProgramDirectory);
        const auto lockAs = [&](const QString& user) {
            return server.get("LockDbFile", {{"filename", "DEMO\\7"}, {"user", user}}).text();
        };
        frmProblemList* list = openListWindow(p->project);

        // The close question's No releases the lock of the window's number.
        QCOMPARE(lockAs("admin"), QString("success"));
        frmProblemReport* w = forTransaction(list, 4, fullReport());
        QCOMPARE(w->RecordLockName(7), QString("DEMO\\7"));
        prompt->msgBoxAnswers = {Vb::vbNo};
        QVERIFY(w->Form_QueryUnload(false));
        QCOMPARE(lockAs("other"), QString("success"));
        server.get("UnlockDbFile", {{"filename", "DEMO\\7"}});

        // Cancel releases it too and closes without a question.
        QCOMPARE(lockAs("admin"), QString("success"));
        QPointer<frmProblemReport> cancelled = forTransaction(list, 9, fullReport());
        prompt->asked.clear();
        cancelled->cmdCancel_Click();
        deleteClosed();
        QVERIFY(prompt->asked.isEmpty());
        QVERIFY(cancelled.isNull());
        QCOMPARE(lockAs("other"), QString("success"));
        server.get("UnlockDbFile", {{"filename", "DEMO\\7"}});

        // Cancel whose unlock did not reach the server: the lock is asked
        // for again and given back, and nothing is shown.
        QCOMPARE(lockAs("admin"), QString("success"));
        cancelled = forTransaction(list, 9, fullReport());
        server.injectFault("function=UnlockDbFile&kind=drop&count=1");
        prompt->asked.clear();
        cancelled->cmdCancel_Click();
        deleteClosed();
        server.clearFaults();
        QVERIFY(prompt->asked.isEmpty());
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QVERIFY(cancelled.isNull());
        QCOMPARE(lockAs("other"), QString("success"));
        server.get("UnlockDbFile", {{"filename", "DEMO\\7"}});

        // Cancel while originating releases nothing.
        QCOMPARE(lockAs("admin"), QString("success"));
        w = forTransaction(list, 1, fullReport());
        Internals::SetCurrentQxNumber(*w, 7);
        w->cmdCancel_Click();
        QVERIFY(lockAs("other") != "success");
        QVERIFY(prompt->errors.isEmpty());

        // A zero number sends nothing: no server needed.
        server.stop();
        w = view(list, 7);
        w->UnlockQxFile(0, nullptr);
    }

    void windowSizeAndPlace()
    {
        const struct {
            qint32 width, height;
            double wantWidth, wantHeight;
        } cases[] = {{9599, 7199, 9600, 7200}, {9600, 7200, 9600, 7200}, {11000, 8000, 11000, 8000}, {0, 0, 9600, 7200}};
        frmProblemList* list = openListWindow(p->project);
        // In the screen's corner, so that each report window fits beside it.
        list->move(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
        for (const auto& c : cases) {
            Settings().glngProblemReportWidth = c.width;
            Settings().glngProblemReportHeight = c.height;
            frmProblemReport* w = view(list, 7);
            QCOMPARE(w->width(), Twips::X(w, c.wantWidth));
            QCOMPARE(w->height(), Twips::Y(w, c.wantHeight));
            // 300 twips right of and below its list.
            QCOMPARE(w->pos(), list->pos() + QPoint(Twips::X(w, 300), Twips::Y(w, 300)));
            w->close();
            deleteClosed();
        }
        // A stored size larger than the screen (a damaged value) gives a
        // window the screen holds, and still the least size.
        for (const auto& [width, height] : {std::pair<qint32, qint32>{30000, 20000},
                                            std::pair<qint32, qint32>{2147483647, 2147483647}}) {
            Settings().glngProblemReportWidth = width;
            Settings().glngProblemReportHeight = height;
            frmProblemReport* w = view(list, 7);
            const QSize available = w->screen()->availableGeometry().size();
            QVERIFY2(w->width() <= available.width() && w->height() <= available.height(),
                     qPrintable(QString("%1 x %2").arg(w->width()).arg(w->height())));
            QVERIFY(w->width() >= Twips::X(w, 9600) && w->height() >= Twips::Y(w, 7200));
            w->close();
            deleteClosed();
        }
        // A list off every screen still gives a report window on one.
        list->move(-20000, -20000);
        frmProblemReport* w = view(list, 7);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.contains(w->pos()), qPrintable(QString("%1,%2").arg(w->pos().x()).arg(w->pos().y())));
    }

    void layoutOfTheCustomFields()
    {
        auto cost = p->project->CustomFields.Item("Cost");
        cost->Position = "6C";
        p->project->RebuildActiveCustomFields();
        frmProblemReport* w = view(openListWindow(p->project), 7);
        QVERIFY(w->txtField[7]->isVisible());
        QVERIFY(!w->txtField[1]->isVisible());
        QCOMPARE(w->txtField[7]->property("Tag").toString(), QString("Cost"));
        QCOMPARE(w->txtField[7]->x(), Twips::X(w, 6960));
        QCOMPARE(w->txtField[7]->width(), Twips::X(w, 1215));
        QVERIFY(w->lblField[7]->isVisible());
        QVERIFY(w->lblField[7]->geometry().right() < w->txtField[7]->x());
        // Below the lowest row, 6: toolbar + 2 x 360 + 2760.
        QCOMPARE(Internals::mlngDetailsTop(*w), Internals::mlngToolbarHeight(*w) + 720 + 2760);
        QCOMPARE(w->txtInfo->y(), Twips::Y(w, Internals::mlngDetailsTop(*w)));
        QCOMPARE(w->chkField[2]->y(), Twips::Y(w, Internals::mlngToolbarHeight(*w) + 5 * 360 + 900));
        QCOMPARE(w->chkField[2]->x(), Twips::X(w, 240));
        QCOMPARE(Internals::mlngToolbarHeight(*w), 420);
    }

    void detailsBoxSizes()
    {
        frmProblemReport* w = view(openListWindow(p->project), 7);
        w->mnuView_Click();
        QCOMPARE(w->itemNamed("mnuEditMinMax")->text(), text(5527));
        w->Maximize_txtInfo();
        QCOMPARE(Internals::mintDetailsState(*w), qint16(2));
        QCOMPARE(w->txtInfo->y(), Twips::Y(w, Internals::mlngMaximizedDetailsTop(*w)));
        QVERIFY(!w->statusBar()->isVisible());
        QVERIFY(w->tlbViewButton("Restore Details")->isVisible());
        QVERIFY(!w->tlbViewButton("Maximize Details")->isVisible());
        QVERIFY(w->tlbEditButton("Restore Details")->isVisible());
        w->mnuView_Click();
        QCOMPARE(w->itemNamed("mnuEditMinMax")->text(), text(5526));
        const int maxHeight = w->txtInfo->height();
        w->Maximize_txtInfo(); // already: nothing
        QCOMPARE(w->txtInfo->height(), maxHeight);
        w->mnuEditMinMax_Click();
        QCOMPARE(Internals::mintDetailsState(*w), qint16(1));
        QCOMPARE(w->txtInfo->y(), Twips::Y(w, Internals::mlngDetailsTop(*w)));
        QVERIFY(w->statusBar()->isVisible());
        QVERIFY(w->txtInfo->height() < maxHeight);
        QVERIFY(!w->tlbEditButton("Restore Details")->isVisible());
        w->Minimize_txtInfo(); // already: nothing
        QCOMPARE(Internals::mintDetailsState(*w), qint16(1));
        // A very low window leaves the box one twip high, never less.
        w->resize(w->width(), 60);
        QCoreApplication::processEvents();
        QVERIFY(w->txtInfo->height() >= 1);
        // The toolbar's buttons lead there too.
        w->tlbView_ButtonClick("Maximize Details");
        QCOMPARE(Internals::mintDetailsState(*w), qint16(2));
        w->tlbView_ButtonClick("Restore Details");
        QCOMPARE(Internals::mintDetailsState(*w), qint16(1));
        w->tlbView_ButtonClick("No such key");
        QVERIFY(prompt->errors.isEmpty());
    }

    void editModeAndDefaults()
    {
        frmProblemList* list = openListWindow(p->project);
        auto r = fullReport();
        r->Fields.Item("Due")->Value.clear();
        r->Fields.Item("Cost")->Value.clear();
        r->Fields.Remove("Severity"); // a report from before the field existed
        frmProblemReport* w = forTransaction(list, 4, r);
        // The setting is made for it.
        QVERIFY(r->Fields.Exists("Severity"));
        QCOMPARE(r->Fields.Item("Severity")->Value, QString());
        // Empty enabled fields get their defaults in blue.
        QCOMPARE(w->txtField[2]->text(), DateTime::DateString(DateTime::Today()));
        QCOMPARE(ReportFieldText::Foreground(w->txtField[2]), QColor(Qt::blue));
        QCOMPARE(w->txtField[1]->text(), QString("5"));
        // Typing turns it back to the window-text colour.
        w->txtField[1]->setText("6");
        QVERIFY(ReportFieldText::Foreground(w->txtField[1]) != QColor(Qt::blue));
        // Modify and Append fill in no defaults.
        frmProblemReport* modify = forTransaction(list, 9, r);
        QCOMPARE(modify->txtField[2]->text(), QString());

        // Edit mode's toolbar and menus.
        QVERIFY(w->tlbEdit->isVisible());
        QVERIFY(!w->tlbView->isVisible());
        QVERIFY(!w->menuNamed("mnuFile")->menuAction()->isVisible());
        QVERIFY(!w->menuNamed("mnuEditProblem")->menuAction()->isVisible());
        QVERIFY(w->menuNamed("mnuEdit")->menuAction()->isVisible());
        QVERIFY(!w->itemNamed("mnuViewNext")->isEnabled());
        QVERIFY(!w->itemNamed("mnuViewGoto")->isEnabled());
        QCOMPARE(w->cmdSaveButton->text(), text(9210));
        QCOMPARE(w->cmdCancel->text(), text(9300));
        QVERIFY(!w->tlbEditButton("Attach")->isEnabled());
        QVERIFY(!w->txtInfo->Locked());
        QVERIFY(prompt->errors.isEmpty());
    }

    // A Date default stored before it was checked, whose date cannot be held:
    // a new report still opens, with that box empty and the others filled.
    void aDefaultDateThatCannotBeHeldLeavesItsBoxEmpty()
    {
        p->project->CustomFields.Item("Due")->DefaultValue = QStringLiteral("+99999999999");
        frmProblemList* list = openListWindow(p->project);
        QCOMPARE(errorOf([&] { list->OriginateProblemReport(); }), 0);
        frmProblemReport* w = lastReportWindow();
        QVERIFY(w);
        QCOMPARE(Internals::mintTransaction(*w), qint16(1));
        QCOMPARE(w->txtField[2]->text(), QString());
        QCOMPARE(w->txtField[1]->text(), QString("5"));
        QCOMPARE(ReportFieldText::Foreground(w->txtField[1]), QColor(Qt::blue));
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(prompt->asked.isEmpty());
    }

    // Tab walks every open field once: the standard fields, then the custom
    // fields as they read (row by row, left to right, a checkbox row among the
    // text rows), the details, and round through Save and Cancel.
    void tabReachesEveryOpenFieldInReadingOrder()
    {
        auto cost = p->project->CustomFields.Item("Cost");
        cost->Position = "6A"; // a row below the checkbox of 5A
        p->project->RebuildActiveCustomFields();
        frmProblemList* list = openListWindow(p->project);
        frmProblemReport* w = forTransaction(list, 9, fullReport());
        for (QWidget* field : std::initializer_list<QWidget*>{w->txtTitle, w->txtOriginator, w->cmbPriority,
                                                              w->cmbStatus, w->cmbInvestigator, w->cmbResolver,
                                                              w->cmbVerifier})
            field->setEnabled(true);
        for (QLineEdit* hours : w->txtHours)
            hours->setEnabled(true);
        w->show();
        QApplication::setActiveWindow(w);
        w->txtTitle->setFocus(Qt::OtherFocusReason);
        QCOMPARE(w->focusWidget(), w->txtTitle);

        // Each person with its estimated and actual hours, row by row.
        const QList<QWidget*> expected = {w->txtOriginator, w->cmbPriority, w->cmbStatus, w->cmbInvestigator,
                                          w->txtHours[0], w->txtHours[3], w->cmbResolver, w->txtHours[1],
                                          w->txtHours[4], w->cmbVerifier, w->txtHours[2], w->txtHours[5],
                                          w->cmbField[0], w->txtField[2], w->chkField[2], w->txtField[6],
                                          w->txtInfo, w->cmdSaveButton, w->cmdCancel, w->txtTitle};
        // The control that holds the focus: an editable combo's line edit counts as its combo.
        const auto owner = [&](QWidget* focus) {
            for (QWidget* c : expected)
                if (focus && (focus == c || c->isAncestorOf(focus)))
                    return c;
            return focus;
        };
        QList<QWidget*> reached;
        QStringList names;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
            QWidget* now = owner(w->focusWidget());
            reached << now;
            names << (now ? now->objectName() : QStringLiteral("(none)"));
        }
        QVERIFY2(reached == expected, qPrintable(names.join(u' ')));
        QVERIFY(prompt->errors.isEmpty());
    }

    void fieldEvents()
    {
        auto sub = field("Area", FieldTypes::SubchoiceRestricted, "2");
        sub->Length = 10;
        sub->TransactionsEnabled = QStringLiteral("OAPIRVFC  AM");
        sub->ParentField = QStringLiteral("Severity");
        sub->Subchoices.Add(list({"H1", "H2"}), QStringLiteral("High"));
        p->project->CustomFields.Remove("Cost");
        add(*p->project, sub);
        p->project->RebuildActiveCustomFields();
        frmProblemReport* w = forTransaction(openListWindow(p->project), 2, fullReport());

        ComboBox* area = w->cmbField[1];
        QVERIFY(area->isVisible());
        w->cmbField[0]->setEditText("High");
        area->setEditText("H2");
        w->cmbField_GotFocus(1);
        QCOMPARE(area->ListCount(), 2);
        QCOMPARE(area->Text(), QString("H2"));
        // A value the parent's list lacks stays and is added.
        area->setEditText("Other");
        w->cmbField_GotFocus(1);
        QCOMPARE(area->ListCount(), 3);
        QCOMPARE(area->Text(), QString("Other"));
        // An empty parent: the list holds only the value.
        w->cmbField[0]->setEditText(QString());
        w->cmbField_GotFocus(1);
        QCOMPARE(area->ListCount(), 1);
        QCOMPARE(area->List(0), QString("Other"));
        // A plain choice field keeps its list.
        w->cmbField_GotFocus(0);
        QCOMPARE(w->cmbField[0]->ListCount(), 2);

        // The resolver proposed from the investigator only when exactly empty.
        w->cmbInvestigator->setEditText("bob");
        w->cmbResolver->setEditText(QString());
        w->cmbInvestigator_LostFocus();
        QCOMPARE(w->cmbResolver->Text(), QString("bob"));
        w->cmbResolver->setEditText(" ");
        w->cmbInvestigator_LostFocus();
        QCOMPARE(w->cmbResolver->Text(), QString(" "));
        // The verifier from the originator when blank, unless reports close when resolved.
        w->cmbVerifier->setEditText("  ");
        w->cmbVerifier_GotFocus();
        QCOMPARE(w->cmbVerifier->Text(), QString("ann"));
        p->project->WhenToClose = 4;
        w->cmbVerifier->setEditText(QString());
        w->cmbVerifier_GotFocus();
        QCOMPARE(w->cmbVerifier->Text(), QString());
        // The priority proposes its first entry; an empty list stays empty.
        w->cmbPriority->setListIndex(-1);
        w->cmbPriority_GotFocus();
        QCOMPARE(w->cmbPriority->Text(), QString("1 Blocking"));
        UTIL::ClearList(*w->cmbPriority);
        w->cmbPriority_GotFocus();
        QCOMPARE(w->cmbPriority->Text(), QString());
        // Hour boxes: plain on focus, padded on leaving.
        w->txtHours[1]->setText(" 12.5");
        w->txtHours_GotFocus(1);
        QCOMPARE(w->txtHours[1]->text(), QString("12.5"));
        QCOMPARE(w->txtHours[1]->selectedText(), QString("12.5"));
        w->txtHours[1]->setText("7");
        w->txtHours_LostFocus(1);
        QCOMPARE(w->txtHours[1]->text(), QString("  7.0"));
        QVERIFY(prompt->errors.isEmpty());
    }

    // A figure too large to hold, typed into an hours box and left with Tab,
    // stays as typed for the save to refuse, never shown as 0; the edit goes on.
    void hoursTooLargeKeptAsTyped()
    {
        frmProblemReport* w = forTransaction(openListWindow(p->project), 4, fullReport());
        QLineEdit* hours = w->txtHours[4];
        hours->setEnabled(true);
        w->show();
        QApplication::setActiveWindow(w);
        hours->setFocus(Qt::OtherFocusReason);
        QCOMPARE(w->focusWidget(), hours);
        hours->selectAll();
        QTest::keyClicks(hours, "1e999");
        QTest::keyClick(hours, Qt::Key_Tab);
        QVERIFY(w->focusWidget() != hours);
        QCOMPARE(hours->text(), QString("1e999"));
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(w->isVisible());
    }

    // An hour box shows its whole figure, the thousands too, not only the
    // characters that fit at its right end.
    void hourBoxesShowTheirWholeFigure()
    {
        frmProblemList* list = openListWindow(p->project);
        frmProblemReport* w = view(list, 7);
        QVERIFY(w);
        QCOMPARE(w->txtHours[3]->text(), QString("1234.5"));
        for (QLineEdit* box : w->txtHours) {
            for (const char* figure : {"1234.5", "12345.6"}) {
                box->setText(QString::fromLatin1(figure));
                QStyleOptionFrame option;
                option.initFrom(box);
                option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
                const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
                // The line edit keeps two pixels clear on either side.
                const int room = contents.width() - box->textMargins().left() - box->textMargins().right() - 4;
                QVERIFY2(box->fontMetrics().horizontalAdvance(box->text()) <= room,
                         qPrintable(box->objectName() + ": " + figure + " in " + QString::number(room) + " of "
                                    + QString::number(box->fontMetrics().horizontalAdvance(box->text()))));
            }
        }
    }

    void detailsBoxEditsOnlyThroughItsModel()
    {
        frmProblemList* list = openListWindow(p->project);
        frmProblemReport* viewer = view(list, 7);
        const QString before = viewer->txtInfo->Text();
        viewer->txtInfo->setFocus();
        viewer->txtInfo->setSelStart(0);
        QTest::keyClicks(viewer->txtInfo, "xy");
        QTest::keyClick(viewer->txtInfo, Qt::Key_Delete);
        QCOMPARE(viewer->txtInfo->Text(), before);

        frmProblemReport* w = forTransaction(list, 9, fullReport());
        DetailsBox* box = w->txtInfo;
        box->setFocus();
        box->setSelStart(box->Text().size());
        QTest::keyClicks(box, "ok");
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(box, "z");
        QCOMPARE(box->Text(), ReportDetails + "\r\nok\r\nz");
        QCOMPARE(Internals::Details(*w).Text(), box->Text());
        // Backspace takes a whole line break.
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->Text(), ReportDetails + "\r\nok");
        // The character events may refuse a key.
        QList<int> typed;
        box->KeyPress = [&](int& ascii) {
            typed << ascii;
            if (ascii == 'q')
                ascii = 0;
        };
        QTest::keyClicks(box, "qa");
        QCOMPARE(box->Text(), ReportDetails + "\r\noka");
        QCOMPARE(typed, QList<int>({'q', 'a'}));
        int downs = 0;
        box->KeyDown = [&](int& code, int) {
            ++downs;
            if (code == 46)
                code = 0;
        };
        box->setSelStart(0);
        QTest::keyClick(box, Qt::Key_Delete);
        QCOMPARE(box->Text(), ReportDetails + "\r\noka");
        QCOMPARE(downs, 1);
        // Selection in the model's units.
        box->setSelStart(8);
        box->setSelLength(4);
        QCOMPARE(box->SelText(), QString("\r\nSe"));
        QCOMPARE(box->SelStart(), 8);
    }
};

QTEST_MAIN(ReportWindowTest)
#include "qtest_report_window.moc"
