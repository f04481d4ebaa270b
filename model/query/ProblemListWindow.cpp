/*
 * Holds the registry of open main windows and carries out the choices made in the Query and View
 * menus. A chosen query or view is checked against the saved collections and then handed to the
 * window to run; QueryViewStatement settles the view, checks the query and has ListSql build the
 * statement. The registry stores plain pointers and does not own the windows.
 */
#include "model/query/ProblemListWindow.h"

#include "core/Local.h"
#include "core/ProgramState.h"
#include "core/UserPrompt.h"
#include "model/SharedSubs.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/ListSql.h"
#include "model/query/Query.h"
#include "model/query/View.h"

namespace {
FormsState& instance()
{
    static FormsState s;
    return s;
}
} // namespace

FormsState& FORMS()
{
    return instance();
}

void ResetFormsState()
{
    // Assigning a fresh state also drops the QuitProgram and NewProblemList functions, which have
    // to be installed again afterwards.
    instance() = FormsState{};
}

QList<IProblemListWindow*> ProblemListWindows()
{
    QList<IProblemListWindow*> out;
    for (IMainWindow* w : FORMS().gcolForms)
        if (auto* list = dynamic_cast<IProblemListWindow*>(w))
            out << list;
    return out;
}

IMainWindow* ActiveMainWindow()
{
    for (IMainWindow* w : FORMS().gcolForms)
        if (w->IsActiveForm())
            return w;
    return nullptr;
}

void ProblemList::FillSavedItems(MenuItem& manage, MenuItem& separator, const std::function<MenuItem&(int)>& slot,
                                 qint32 count, const std::function<QString(int)>& caption,
                                 const std::function<bool(int)>& fits)
{
    // Hidden first, then shown again by the first item that fits, so a list without a fitting item
    // leaves no stray separator.
    separator.setVisible(false);
    manage.setEnabled(count > 0);
    for (qint32 i = 1; i <= std::min(count, IProblemListWindow::SavedItemCount); ++i) {
        if (fits(i)) {
            slot(i).setCaption(caption(i));
            slot(i).setVisible(true);
            separator.setVisible(true);
        } else {
            slot(i).setVisible(false);
        }
    }
    // With 3 items saved this hides slots 4 to 30; with 30 or more it does nothing.
    for (qint32 i = count + 1; i <= IProblemListWindow::SavedItemCount; ++i)
        slot(i).setVisible(false);
}

std::optional<QString> ProblemList::QueryViewStatement(const clsQuery& query, std::shared_ptr<clsView>& view,
                                                       const clsProjectConfiguration& project, QVariantList* binds)
{
    // The view is settled first: the caller sees the default view in place of
    // one the project cannot show, even when the query is then refused.
    QString viewMessage;
    if (!view || !SharedSubs::ViewIsValid(*view, project, viewMessage))
        view = VIEW().gobjDefaultView;
    QString message;
    // The query named WaitingForMeName runs even when the check refuses it.
    if (!Query::QueryIsValid(query, project, message) && query.Name != Query::WaitingForMeName) {
        UserPrompt::current().msgBox(message + QStringLiteral("\r\r"), Vb::vbExclamation,
                                     Local::ResolveLocString(4519));
        return std::nullopt;
    }
    return ListSql::Statement(view->SelectClause(), query.SqlWhereCondition(project, binds), view->OrderByClause());
}

std::shared_ptr<clsView> ProblemList::ViewOfQuery(const clsQuery& query, const std::shared_ptr<clsView>& currentView)
{
    if (query.View == u"Startup View")
        return VIEW().gobjStartupView;
    if (query.View == Local::ResolveLocString(4808))
        return currentView;
    const auto* saved = VIEW().gcolSavedViews.find(query.View);
    // A query may name a view that is no longer saved; it is then shown with the current one.
    return saved ? *saved : currentView;
}

void ProblemList::QuerySavedChosen(IProblemListWindow& window, int index)
{
    const auto& saved = QRY().gcolSavedQueries;
    if (index < 1 || index > saved.Count())
        return;
    const auto query = saved.Item(index);
    const auto project = window.ProjectConfiguration();
    QString message;
    if (project && Query::QueryIsValid(*query, *project, message)) {
        // The run makes the query the current one once the list shows it.
        window.DoQuery(query);
    } else {
        UserPrompt::current().msgBox(message, Vb::vbCritical, Local::ResolveLocString(4519));
    }
}

void ProblemList::ViewSavedChosen(IProblemListWindow& window, int index)
{
    const auto& saved = VIEW().gcolSavedViews;
    if (index < 1 || index > saved.Count())
        return;
    // Must come before the new view is run, while the window still shows the columns whose widths
    // are being stored.
    window.SaveViewSettings();
    window.DoQueryView(window.CurrentQuery(), saved.Item(index));
}

namespace {
// The initializer does the registering when the program starts; the value itself is not read. The
// hook reports whether a NewProblemList function is installed.
const bool registered = ProgramState::AddReset(&ResetFormsState) &&
                        ProgramState::AddHook("FORMS().NewProblemList", [] { return bool(FORMS().NewProblemList); });
} // namespace
