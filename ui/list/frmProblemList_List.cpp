// Running a query and a view into the list; the list's rows and columns.
#include "ui/list/frmProblemList.h"

#include "cache/DbErr.h"
#include "cache/HeldDatabase.h"
#include "cache/clsProjectDB.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/Mutex.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/gui/FormUtil.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/ListSql.h"
#include "model/query/View.h"
#include "model/query/clsQuery.h"
#include "model/report/clsProblemReport.h"
#include "startup/QXBASE.h"
#include "ui/list/rules/ProblemListRows.h"

#include <QHeaderView>
#include <QScreen>
#include <QSqlQuery>

#include <cmath>
#include <optional>

namespace {

// Rows read after the first screenful, per step.
constexpr qint32 FillBatch = 20000;

// The window width a view asks for, in twips; nothing when its width is no
// finite number (a view file's "width=1e400"), which leaves the window as wide
// as it is, as a view without a width of its own does.
std::optional<double> viewWidth(const clsView& view)
{
    double width = 0;
    if (const auto* text = std::get_if<QString>(&view.Width)) {
        const std::optional<double> read = UTIL::TryVal(*text);
        if (!read)
            return std::nullopt;
        width = *read;
    } else {
        width = std::get<double>(view.Width);
    }
    if (!std::isfinite(width) || width <= 0)
        return std::nullopt;
    return width;
}

} // namespace

void frmProblemList::DoQuery(std::shared_ptr<clsQuery> udtQuery)
{
    WaitPointer wait;
    withErrorTag("frmProblemList:DoQuery ", [&] {
        if (!udtQuery)
            Raise(VbErr::ObjectNotSet);
        // A run refused (the query invalid, the database busy) still makes
        // the query the current one, so a refresh tries it again; a run that
        // failed does not.
        runQueryView(udtQuery, ProblemList::ViewOfQuery(*udtQuery, m_currentView));
        m_currentQuery = udtQuery;
    });
}

void frmProblemList::DoQueryView(std::shared_ptr<clsQuery> udtQuery, std::shared_ptr<clsView> udtView)
{
    runQueryView(udtQuery, std::move(udtView));
}

void frmProblemList::runQueryView(const std::shared_ptr<clsQuery>& udtQuery, std::shared_ptr<clsView> udtView)
{
    withErrorTag("frmProblemList:DoQueryView ", [&] {
        if (!udtQuery || !m_projectConfiguration)
            Raise(VbErr::ObjectNotSet);
        const clsProjectConfiguration& project = *m_projectConfiguration;
        QVariantList binds;
        const std::optional<QString> sql = ProblemList::QueryViewStatement(*udtQuery, udtView, project, &binds);
        if (!sql)
            return;

        const QString dbPath = project.MdbPathname();
        // Held by another process, the run is refused as a busy one: the
        // user is asked, not kept waiting out the engine's time-out.
        if (!HeldDatabase::AskWhileHeld(dbPath, project.Name))
            return;
        if (!Mutex::MutexLockOrWarn(dbPath, Local::ResolveLocString(5415)))
            return;
        Mutex::MutexGuard lock(dbPath);
        if (!mudtProjectDB)
            mudtProjectDB = std::make_unique<clsProjectDB>();
        if (!QXBASE::OpenProjectDb(*mudtProjectDB, project, dbReadShared)) {
            // A project whose database cannot be opened closes its own window
            // once the caller is done with it; the other windows go on, and the
            // next start does not open this project again.
            mblnForgetProject = true;
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            return;
        }
        const auto failed = [&] {
            try {
                mudtProjectDB->CloseDb();
            } catch (const VanError&) {
            }
            lock.release();
            // No part of a failed run stays under the caption of the one
            // before: the list is left empty in the shown view's columns,
            // under the project's name alone.
            try {
                if (m_currentView)
                    InitializeProblemList(m_currentView);
                else
                    m_lstProblems->Model().SetColumns({});
                mlngQxNumber = 0;
                m_listedQueryName.clear();
                setWindowTitle(project.Name);
                EnableDisableButtons();
            } catch (const VanError&) {
            }
            m_lstProblems->setVisible(true);
        };
        try {
            InitializeProblemList(udtView);
            fillList(*mudtProjectDB, ListSql::InListOrder(*sql), binds);
        } catch (VanError& e) {
            failed();
            // A damaged cache is told with how it is made again.
            DbErr::TellDamage(e, dbPath, project.Name);
            throw;
        } catch (...) {
            failed();
            throw;
        }
        mudtProjectDB->CloseDb();
        lock.release();

        UTIL::SetGridFont(m_lstProblems, true);
        const qint32 rows = m_lstProblems->Model().RowCount();
        m_listedQueryName = udtQuery->Name;
        m_listedCount = rows;
        setWindowTitle(ProblemListRows::Caption(project.Name, m_listedQueryName, rows));
        if (rows > 0) {
            const qint32 row = Settings().gstrProblemSelectedAfterQuery == u"last" ? rows : 1;
            m_lstProblems->SetRow(row);
            m_lstProblems->ShowCell(row, ProblemListRows::FirstFieldColumn);
            mlngQxNumber = m_lstProblems->Model().Number(m_lstProblems->FirstSelectedRow() - 1);
        } else {
            m_lstProblems->SetRow(-1);
            mlngQxNumber = 0;
        }
        EnableDisableButtons();
        m_lstProblems->setVisible(true);
        m_lstProblems->setFocus();

        m_currentView = udtView;
        VIEW().gobjLastUsedView = udtView;
    });
}

void frmProblemList::fillList(clsProjectDB& db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery records = db.DoQuery(sql, binds);
    ProblemListModel& model = m_lstProblems->Model();
    // The first screenful is shown at once; the rest follows below it.
    if (model.FetchRows(records, std::max<qint32>(m_lstProblems->VisibleRowCapacity(), 64)) > 0)
        showGridNow();
    while (model.FetchRows(records, FillBatch) > 0) {
    }
}

void frmProblemList::showGridNow()
{
    if (!isVisible())
        return;
    m_lstProblems->setVisible(true);
    m_lstProblems->viewport()->repaint();
    emit FirstRowsShown();
}

void frmProblemList::InitializeProblemList(const std::shared_ptr<clsView>& udtView)
{
    mblnListInitializing = true;
    try {
        withErrorTag("InitializeProblemList ", [&] {
            if (!udtView || !m_projectConfiguration)
                Raise(VbErr::ObjectNotSet);
            m_lstProblems->setVisible(false);
            const QList<ListColumn> columns = ProblemListRows::PlanColumns(*udtView, *m_projectConfiguration);
            m_lstProblems->Model().SetColumns(columns);
            m_lstProblems->setColumnHidden(ProblemListRows::NumberColumn, true);
            m_lstProblems->setColumnHidden(ProblemListRows::StatusIdColumn, true);
            m_lstProblems->SetHeaderRowVisible(Settings().gstrShowColumnHeaders == u"yes");
            MarkSortOf(*udtView);
            for (int i = 0; i < columns.size(); ++i)
                m_lstProblems->SetColWidth(ProblemListRows::FirstFieldColumn + i, columns.at(i).Width);
            m_lstProblems->SetRow(-1);
            // A view without a width of its own leaves the window as wide as it is.
            if (const std::optional<double> width = viewWidth(*udtView); width && isNormalState()) {
                // No wider than the screen, so the pixels hold it; the frame is
                // taken off by the fit.
                double twips = *width;
                if (const QScreen* shown = screen())
                    twips = std::min(twips, Twips::FromX(this, shown->availableGeometry().width()));
                const int before = this->width();
                resize(std::max(1, Twips::X(this, twips)), height());
                UTIL::FitOnScreen(this);
                // Made wider, the window still lies wholly on the screen.
                if (this->width() > before)
                    UTIL::KeepFormOnScreen(this, 0, 0);
            }
        });
    } catch (...) {
        mblnListInitializing = false;
        throw;
    }
    mblnListInitializing = false;
}

QString frmProblemList::MakeListItem(const clsProblemReport& udtQX) const
{
    if (!m_currentView || !m_projectConfiguration)
        Raise(VbErr::ObjectNotSet, {}, QStringLiteral("frmProblemList:MakeListItem "));
    return ProblemListRows::MakeListItem(udtQX, *m_currentView, *m_projectConfiguration);
}

void frmProblemList::MakeCheckboxListItem(const clsProblemReport& udtQX, qint32 lngIndex)
{
    withErrorTag("frmProblemList:MakeCheckboxListItem ", [&] {
        if (!m_currentView || !m_projectConfiguration)
            Raise(VbErr::ObjectNotSet);
        for (const auto& [column, checked] :
             ProblemListRows::CheckboxCells(udtQX, *m_currentView, *m_projectConfiguration))
            m_lstProblems->SetCellChecked(lngIndex, column, checked);
    });
}

void frmProblemList::AddQxToList(const clsProblemReport& udtQX)
{
    withErrorTag("frmProblemList:AddQxToList ", [&] {
        qint32 row = FindQxListIndex(udtQX.Number);
        const QString text = MakeListItem(udtQX);
        if (row == -1) {
            row = m_lstProblems->AddItem(text);
            m_lstProblems->SetRow(row);
            mlngQxNumber = udtQX.Number;
            ++m_listedCount;
            showRowCount();
        } else {
            m_lstProblems->SetRow(row);
            writeRowCells(row, text);
        }
        MakeCheckboxListItem(udtQX, row);
        UTIL::SetGridFont(m_lstProblems, true);
        m_lstProblems->ShowCell(row, ProblemListRows::FirstFieldColumn);
        EnableDisableButtons();
    });
}

void frmProblemList::showRowCount()
{
    if (!m_listedQueryName.isEmpty() && m_projectConfiguration)
        setWindowTitle(ProblemListRows::Caption(m_projectConfiguration->Name, m_listedQueryName, m_listedCount));
}

void frmProblemList::RewriteReportRow(const clsProblemReport& udtQX)
{
    withErrorTag("frmProblemList:RewriteReportRow ", [&] {
        const QString text = MakeListItem(udtQX);
        const qint32 row = FindQxListIndex(udtQX.Number);
        m_lstProblems->SetRow(row);
        // A report the list does not show gets no row here.
        if (row == -1)
            return;
        MakeCheckboxListItem(udtQX, row);
        writeRowCells(row, text);
        UTIL::SetGridFont(m_lstProblems, true);
        m_lstProblems->ShowCell(row, ProblemListRows::StatusIdColumn);
    });
}

void frmProblemList::writeRowCells(qint32 row, const QString& text)
{
    const QStringList cells = text.split(u'\t');
    for (int i = 0; i < cells.size() && i < m_lstProblems->Model().columnCount(); ++i)
        m_lstProblems->SetTextMatrix(row, i, cells.at(i));
}

qint32 frmProblemList::FindQxListIndex(qint32 lngQxNumber) const
{
    return withErrorTag("frmProblemList:FindQxListIndex ", [&] {
        const qint32 selected = m_lstProblems->RowSel();
        if (selected != -1 && m_lstProblems->Model().Number(selected - 1) == lngQxNumber)
            return selected;
        const qint32 row = m_lstProblems->Model().FindNumber(lngQxNumber);
        return row == -1 ? qint32(-1) : row + 1;
    });
}

void frmProblemList::SaveViewSettings(const std::shared_ptr<clsView>& udtView)
{
    withErrorTag("frmProblemList:SaveViewSettings ", [&] {
        if (mblnListInitializing || !udtView)
            return;
        QList<qint32> widths;
        const int columns = m_lstProblems->Model().columnCount();
        for (qint32 i = 0; i < udtView->ViewFields.Count(); ++i) {
            const int column = ProblemListRows::FirstFieldColumn + int(i);
            if (column >= columns)
                break;
            widths << qint32(std::lround(m_lstProblems->GivenColWidth(column)));
        }
        std::optional<double> windowWidth;
        if (isNormalState())
            windowWidth = Twips::FromX(this, width());
        View::SaveViewSettings(*udtView, widths, windowWidth);
    });
}

void frmProblemList::SaveViewSettings()
{
    SaveViewSettings(m_currentView);
}
