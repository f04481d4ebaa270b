/*
 * Keeps the saved views, the default view, the start-up view and the view last in use in one
 * shared ViewState, and carries views between that state, their .qxv files and the View menus. At
 * start InitViewSetting chooses the view to work with: the start-up view, else the one kept from
 * the last run, else the default. It needs the saved views and the start-up name to be loaded
 * already. During work SaveViewSettings writes column widths back to a view's file, and
 * SaveLastUsedView stores the current view for the next start.
 */
#include "model/query/View.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Paths.h"
#include "core/Local.h"
#include "core/ProgramState.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/GLOBAL.h"
#include "model/SharedSubs.h"
#include "model/query/ProblemListWindow.h"
#include "model/query/Query.h"
#include "model/query/SavedFiles.h"

namespace {

ViewState& instance()
{
    // Built on the first call, which may come while the program is still loading.
    static ViewState s;
    return s;
}


QString viewsFolder()
{
    return Paths::Resolve(Settings().gstrProgramDirectory, QStringLiteral("Views"));
}

} // namespace

ViewState& VIEW()
{
    return instance();
}

void ResetViewState()
{
    // References from VIEW() stay good, while the views held before are released by this state.
    instance() = ViewState{};
}

void View::MakeDefaultView()
{
    withErrorTag("View:MakeDefaultView ", [] {
        auto v = std::make_shared<clsView>();
        v->Name = Local::ResolveLocString(4615);
        v->Width = DefaultViewWidth;
        v->SortField1 = QStringLiteral("Number");
        v->SortDirection1 = SortDirections::Ascending;
        const struct { const char* name; qint32 width; } columns[] = {
            {"Number", 675}, {"Status", 1005}, {"Priority", 540}, {"Title", 5460}, {"Assigned To", 1575},
        };
        for (const auto& c : columns) {
            auto f = std::make_shared<clsViewField>();
            // The name is taken from the standard field itself, so the column is spelled as the
            // field list has it.
            f->Name = StandardFields().Item(QString::fromLatin1(c.name))->Name;
            f->Width = c.width;
            v->ViewFields.Add(f, f->Name);
        }
        // Stored last, so a failure above leaves the earlier default view in place.
        VIEW().gobjDefaultView = v;
    });
}

void View::InitViewSetting()
{
    withErrorTag("View:InitViewSetting ", [] {
        ViewState& v = VIEW();
        // Comes first because the last fallback below copies the default view.
        MakeDefaultView();

        // A view file that cannot be read must not stop the program from
        // starting: the view falls back and the failure goes to the log.
        const QString current = SavedFiles::PathOf(QStringLiteral("Views"), CurrentViewFileName, QStringLiteral(".qxv"));
        if (UTIL::FileExistsSimple(current)) {
            auto last = std::make_shared<clsView>();
            try {
                last->ReadFromFile(current);
                // Reached only after a complete read, so a damaged file leaves the last used view
                // as it was.
                v.gobjLastUsedView = last;
            } catch (const VanError& e) {
                ErrorLog::LogError(e.Number, QStringLiteral("View:InitViewSetting ") + e.Source, e.Description);
            }
        }

        // A start-up name ends in one of three ways: its file is gone and the name is dropped
        // quietly, the view is listed and taken, or the file is there but no listed view bears the
        // name, which is logged before the name is dropped.
        if (!v.gstrStartupViewName.isEmpty()) {
            const QString file = SavedFiles::PathOf(QStringLiteral("Views"), v.gstrStartupViewName, QStringLiteral(".qxv"));
            if (!UTIL::FileExistsSimple(file)) {
                v.gstrStartupViewName.clear();
            } else if (const auto saved = StartupViewFor(v.gstrStartupViewName)) {
                // The setting takes the view's own spelling, so that the file
                // written names it alike in both of its lines.
                v.gobjStartupView = saved;
                v.gstrStartupViewName = saved->Name;
            } else {
                ErrorLog::LogError(VbErr::InvalidProcedureCall, QStringLiteral("View:InitViewSetting "),
                                   Local::ResolveLocString(8417, {QStringLiteral("$ViewName"), v.gstrStartupViewName}));
                v.gstrStartupViewName.clear();
            }
        }

        // The start-up view goes before the view read from the last run. Work is done on a copy,
        // so changes in a window do not reach the listed view by themselves; Pathname and
        // SavedFrom tie the copy to its origin, and SaveViewSettings relies on both.
        if (v.gobjStartupView) {
            v.gobjLastUsedView = v.gobjStartupView->Copy();
            v.gobjLastUsedView->Pathname = v.gobjStartupView->Pathname;
            v.gobjLastUsedView->SavedFrom = v.gobjStartupView;
        } else if (!v.gobjLastUsedView) {
            // A copy again, so that changed widths leave the default view as it was made.
            v.gobjLastUsedView = v.gobjDefaultView->Copy();
        }
    });
}

std::shared_ptr<clsView> View::StartupViewFor(const QString& name)
{
    // Both the file and the list entry are required: a listed view whose file has vanished gives
    // null.
    if (name.isEmpty() || !UTIL::FileExistsSimple(SavedFiles::PathOf(QStringLiteral("Views"), name, QStringLiteral(".qxv"))))
        return nullptr;
    const auto* saved = VIEW().gcolSavedViews.find(name);
    return saved ? *saved : nullptr;
}

bool View::SaveViewFile(clsView& view, const clsView* replaced)
{
    try {
        // The path is set before the write so that the message can name it. The replaced view's
        // file counts as free, which lets an edited view keep its own.
        view.Pathname = FreeViewPath(view, replaced);
        SavedFiles::CheckListedPath(view.Pathname);
        try {
            UTIL::MakeDirectoryPath(viewsFolder());
        } catch (const VanError&) {
            // The folder may exist; a real failure shows in the write below.
        }
        view.SaveToFile(view.Pathname);
        return true;
    } catch (const VanError& e) {
        SavedFiles::ShowFileError(view.Pathname, e, 7305);
        return false;
    }
}

QString View::FreeViewPath(const clsView& view, const clsView* replaced)
{
    const auto taken = [&](const QString& path) {
        // Only the files of listed views count as taken; another file on disk under that name does
        // not.
        for (const auto& v : VIEW().gcolSavedViews)
            if (v.get() != &view && v.get() != replaced && !v->Pathname.isEmpty() && SavedFiles::SameFile(v->Pathname, path))
                return true;
        return false;
    };
    return SavedFiles::FreePath(QStringLiteral("Views"), view.Name, QStringLiteral(".qxv"), taken);
}

std::shared_ptr<clsView> View::ReadViewFile(const QString& path)
{
    auto view = std::make_shared<clsView>();
    try {
        // Read into a new object, so a failure gives null and no partly filled view.
        view->ReadFromFile(path);
        return view;
    } catch (const VanError& e) {
        SavedFiles::ShowFileError(path, e, 7307);
        return nullptr;
    }
}

bool View::ViewExists(const QString& name)
{
    return VIEW().gcolSavedViews.Exists(name);
}

bool View::AddToViewList(const std::shared_ptr<clsView>& view)
{
    return withErrorTag("View:AddToViewList ", [&] {
        // A listed view without its file would be dropped at the next start.
        if (!SaveViewFile(*view))
            return false;
        auto& saved = VIEW().gcolSavedViews;
        // The start-up view is put at the top of the menu; with an empty list there is no first
        // item to go before.
        if (view->Name != VIEW().gstrStartupViewName || saved.Count() == 0)
            saved.Add(view, view->Name);
        else
            saved.AddBefore(view, view->Name, 1);
        // Runs after the list has changed, because the menus are filled from it.
        SetViewMenus();
        return true;
    });
}

void View::SetViewMenu(IProblemListWindow& window)
{
    withErrorTag("View:SetViewMenu ", [&] {
        const auto& saved = VIEW().gcolSavedViews;
        const auto project = window.ProjectConfiguration();
        ProblemList::FillSavedItems(
            window.mnuViewManage(), window.mnuViewSep3(), [&](int i) -> MenuItem& { return window.mnuViewSaved(i); },
            saved.Count(), [&](int i) { return saved.Item(i)->Name; },
            [&](int i) {
                QString message;
                // Without a project the view cannot be checked against its fields and counts as
                // not valid. The message is not used here.
                return project && SharedSubs::ViewIsValid(*saved.Item(i), *project, message);
            });
    });
}

void View::SetViewMenus()
{
    withErrorTag("View:SetViewMenus ", [] {
        for (IProblemListWindow* w : ProblemListWindows())
            SetViewMenu(*w);
    });
}

bool View::ViewIsUsedByQuery(const QString& viewName, QString& queryNames)
{
    return withErrorTag("View:ViewIsUsedByQuery ", [&] {
        bool used = false;
        for (const auto& q : QRY().gcolSavedQueries)
            if (q->View == viewName) {
                used = true;
                // Names are appended with a "\r" after each, so two queries give "A\rB\r". The
                // text is not cleared first: pass an empty one to get these names alone.
                queryNames += q->Name + u'\r';
            }
        return used;
    });
}

void View::SaveViewSettings(clsView& view, const QList<qint32>& columnWidths, std::optional<double> windowWidth)
{
    // Fields count from 1 and widths from 0. The shorter of the two sets the limit: with five
    // fields and three widths, the last two fields keep theirs.
    for (qint32 i = 1; i <= std::min<qint32>(view.ViewFields.Count(), qint32(columnWidths.size())); ++i)
        view.ViewFields.Item(i)->Width = columnWidths.at(i - 1);
    if (windowWidth)
        view.Width = *windowWidth;
    // A view without a file keeps the new widths in memory.
    if (view.Pathname.isEmpty())
        return;
    // A copy of a saved view that has been renamed, replaced or deleted since
    // keeps its widths in memory: the file may be another view's by now.
    if (view.SavedFrom &&
        (view.SavedFrom->Pathname.isEmpty() || !SavedFiles::SameFile(view.SavedFrom->Pathname, view.Pathname)))
        return;
    try {
        // The folder may have been removed since the view was saved, so it is made again before
        // the write.
        UTIL::MakeDirectoryPath(viewsFolder());
        view.SaveToFile(view.Pathname);
    } catch (const VanError&) {
        // Column widths are a convenience; a failed write is passed over.
    }
}

void View::SaveLastUsedView()
{
    auto& last = VIEW().gobjLastUsedView;
    if (!last)
        return;
    try {
        // The current view gets the text that QueryIsValid accepts without a lookup, so the stored
        // view does not pass for a saved one of its former name.
        last->Name = Local::ResolveLocString(4808);
        UTIL::MakeDirectoryPath(viewsFolder());
        // Written to the fixed file that InitViewSetting reads, not to the view's own Pathname, so
        // the file of a saved view is left alone.
        last->SaveToFile(SavedFiles::PathOf(QStringLiteral("Views"), CurrentViewFileName, QStringLiteral(".qxv")));
    } catch (const VanError&) {
        // The program is ending; nothing can be done about a failed write.
    }
}

namespace {
// Registers the reset while the program loads; the value itself is not read here.
const bool registered = ProgramState::AddReset(&ResetViewState);
} // namespace
