/*
 * Keeps the saved queries, the built-in ones and the start-up choice in one shared QueryState, and
 * carries queries between that list, their .qxq files and the Query menus. Adding or replacing a
 * query picks a free path, writes the file, and touches the list only once the write has worked.
 * InitQuerySettings looks the start-up name up in the list, so the saved queries and the user name
 * have to be loaded before it runs. The validity check serves the menus: it tries out the fields,
 * the SQL and the view of a query without running it.
 */
#include "model/query/Query.h"

#include "core/Globals.h"
#include "core/Paths.h"
#include "core/Local.h"
#include "core/ProgramState.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/SharedSubs.h"
#include "model/query/ProblemListWindow.h"
#include "model/query/SavedFiles.h"
#include "model/query/View.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QueryState& instance()
{
    // Built on the first call, so code that runs while the program is still loading can reach the
    // state whatever the order of initialization.
    static QueryState s;
    return s;
}

std::shared_ptr<clsQuery> builtIn(const QString& name)
{
    auto q = std::make_shared<clsQuery>();
    q->Name = name;
    // QueryIsValid accepts this text as a view without looking it up, so a built-in query stays
    // valid even when no view has been saved.
    q->View = Local::ResolveLocString(4808);
    return q;
}

} // namespace

QueryState& QRY()
{
    return instance();
}

void ResetQueryState()
{
    // The object stays where it is and takes new contents: a reference from QRY() remains good,
    // but one to an item of the old list does not.
    instance() = QueryState{};
}

void Query::InitQuerySettings()
{
    withErrorTag("Query:InitQuerySettings ", [] {
        QueryState& s = QRY();
        s.gobjWaitingForMeQuery = builtIn(WaitingForMeName);
        s.gobjWaitingForMeQuery->Condition = QStringLiteral("B");
        auto mine = std::make_shared<clsQueryRule>();
        // The condition finds its rule by this letter, so the letter, the key in Rules and the
        // condition text have to agree.
        mine->Letter = QStringLiteral("B");
        mine->FieldName = QStringLiteral("Assigned To");
        mine->Relation = QueryRelations::Equals;
        mine->FieldValue = Settings().gstrUserName;
        s.gobjWaitingForMeQuery->Rules.Add(mine, QStringLiteral("B"));

        s.gobjListAllProblemsQuery = builtIn(ListAllProblemsName);

        // The fallback is set first and holds when no saved query bears the start-up name. A saved
        // query that has the same name as the built-in one wins, because the loop replaces the
        // fallback.
        s.gobjStartupQuery = s.gobjListAllProblemsQuery;
        for (const auto& q : s.gcolSavedQueries)
            if (q->Name == s.gstrStartupQueryName) {
                s.gobjStartupQuery = q;
                break;
            }
    });
}

bool Query::AddToQueryList(const std::shared_ptr<clsQuery>& query)
{
    return withErrorTag("Query:AddToQueryList ", [&] {
        // A listed query without its file would be dropped at the next start.
        if (!SaveQueryFile(*query))
            return false;
        auto& saved = QRY().gcolSavedQueries;
        // The start-up query goes to the top of the menu. An empty list has no position 1 to
        // insert before, so there it is added plainly.
        if (query->Name != QRY().gstrStartupQueryName || saved.Count() == 0)
            saved.Add(query, query->Name);
        else
            saved.AddBefore(query, query->Name, 1);
        SetQueryMenu();
        return true;
    });
}

bool Query::ReplaceQuery(const QString& oldName, const std::shared_ptr<clsQuery>& query)
{
    return withErrorTag("Query:ReplaceQuery ", [&] {
        auto& saved = QRY().gcolSavedQueries;
        // Positions count from 1, so 0 means not found.
        qint32 position = 0;
        std::shared_ptr<clsQuery> old;
        for (qint32 i = 1; i <= saved.Count(); ++i)
            if (saved.Item(i)->Name == oldName) {
                position = i;
                old = saved.Item(i);
                break;
            }
        // An unknown name is an error of the caller and raises; false is kept for a failed write
        // that the user has already seen.
        if (!old)
            Raise(VbErr::InvalidProcedureCall);

        // The new file is written whole before anything changes, so a failed
        // write leaves the old query listed with its own name and file.
        const QString oldPath = old->Pathname;
        // Passing the old query makes its path count as free, so an edit that keeps the name keeps
        // the file as well. The old path is read before this call because the call sets
        // query->Pathname, which matters if both pointers name one object.
        if (!SaveQueryFile(*query, old.get()))
            return false;

        // Removing first frees the key, so a query with an unchanged name can be added again. In a
        // list A, B, C, replacing B gives position 2; after the removal A, C remain, and adding
        // after position 1 restores the middle place.
        saved.Remove(position);
        if (saved.Count() == 0)
            saved.Add(query, query->Name);
        else if (position <= 1)
            saved.AddBefore(query, query->Name, 1);
        else
            saved.AddAfter(query, query->Name, position - 1);
        // When the new query took over the old path, that file now holds the new text, and
        // removing it would lose the query.
        if (!oldPath.isEmpty() && !SavedFiles::SameFile(oldPath, query->Pathname))
            QFile::remove(oldPath);

        // The start-up choice follows a rename; otherwise the name would point at a query no
        // longer listed.
        if (QRY().gstrStartupQueryName == oldName) {
            QRY().gobjStartupQuery = query;
            QRY().gstrStartupQueryName = query->Name;
        }
        return true;
    });
}

void Query::SetQueryMenu()
{
    withErrorTag("SetQueryMenu ", [] {
        const auto& saved = QRY().gcolSavedQueries;
        for (IProblemListWindow* w : ProblemListWindows()) {
            // Validity depends on the fields of the project, so it is worked out per window.
            // Without a project the last callback answers false for the items.
            const auto project = w->ProjectConfiguration();
            ProblemList::FillSavedItems(
                w->mnuQueryManage(), w->mnuQuerySep2(), [w](int i) -> MenuItem& { return w->mnuQuerySaved(i); },
                saved.Count(), [&](int i) { return saved.Item(i)->Name; },
                [&](int i) {
                    QString message;
                    return project && QueryIsValid(*saved.Item(i), *project, message);
                });
        }
    });
}

bool Query::SaveQueryFile(clsQuery& query, const clsQuery* replaced, bool existingTaken)
{
    try {
        // The path is stored before the checks and the write, so that the error message can name
        // the file that was tried. It stays in the query after a failed write.
        query.Pathname = FreeQueryPath(query, replaced, existingTaken);
        SavedFiles::CheckListedPath(query.Pathname);
        try {
            UTIL::MakeDirectoryPath(Paths::Resolve(Settings().gstrProgramDirectory, QStringLiteral("Queries")));
        } catch (const VanError&) {
            // The folder may exist; a real failure shows in the write below.
        }
        query.SaveToFile(query.Pathname);
        return true;
    } catch (const VanError& e) {
        SavedFiles::ShowFileError(query.Pathname, e, 7304);
        return false;
    }
}

QString Query::FreeQueryPath(const clsQuery& query, const clsQuery* replaced, bool existingTaken)
{
    // A listed "a_b" owns a_b.qxq. A new "a/b" maps to the same file name, is found taken, and
    // moves on to a_b(2).qxq. The query itself and the replaced one are told apart by address, not
    // by name.
    const auto taken = [&](const QString& path) {
        if (existingTaken && QFileInfo::exists(path))
            return true;
        for (const auto& q : QRY().gcolSavedQueries)
            if (q.get() != &query && q.get() != replaced && !q->Pathname.isEmpty() && SavedFiles::SameFile(q->Pathname, path))
                return true;
        return false;
    };
    return SavedFiles::FreePath(QStringLiteral("Queries"), query.Name, QStringLiteral(".qxq"), taken);
}

std::shared_ptr<clsQuery> Query::QueryOfFile(const QString& path)
{
    // A query without a path is skipped, and the first match in menu order is returned.
    for (const auto& q : QRY().gcolSavedQueries)
        if (!q->Pathname.isEmpty() && SavedFiles::SameFile(q->Pathname, path))
            return q;
    return nullptr;
}

std::shared_ptr<clsQuery> Query::ReadQueryFile(const QString& path)
{
    // The file is read into a fresh object, so a read that fails halfway leaves nothing half
    // filled behind.
    auto query = std::make_shared<clsQuery>();
    try {
        query->ReadFromFile(path);
        return query;
    } catch (const VanError& e) {
        SavedFiles::ShowFileError(path, e, 7306);
        return nullptr;
    }
}

void Query::EnsureUniqueQueryName(clsQuery& query)
{
    withErrorTag("Init:EnsureUniqueQueryName ", [&] {
        QString name = query.Name;
        // The suffix is put on the original name each time: with "Mine" and "Mine(1)" listed the
        // result is "Mine(2)", not "Mine(1)(1)". Call this before the query is listed, or it finds
        // its own name and renames itself.
        for (int counter = 1; QueryExists(name); ++counter)
            name = query.Name + u'(' + QString::number(counter) + u')';
        query.Name = name;
    });
}

bool Query::QueryExists(const QString& name)
{
    try {
        return QRY().gcolSavedQueries.Exists(name);
    } catch (...) {
        // A lookup that fails counts as no such query.
        return false;
    }
}

bool Query::QueryIsValid(const clsQuery& query, const clsProjectConfiguration& project, QString& message)
{
    try {
        // Missing fields are looked for first, so that the user gets a message naming the field
        // instead of a general SQL error.
        for (const auto& rule : query.Rules)
            if (!SharedSubs::FieldExists(rule->FieldName, project)) {
                message = Local::ResolveLocString(8401, {QStringLiteral("$QueryName"), query.Name,
                                                         QStringLiteral("$CustomFieldName"), rule->FieldName});
                return false;
            }
        // A condition that cannot make sound SQL (an unknown letter or
        // relation, a value that is no number) is refused before it runs.
        try {
            // The SQL text is thrown away; the call is made for the errors it raises.
            query.SqlWhereCondition(project);
        } catch (const VanError& e) {
            message = e.Description;
            return false;
        }
        if (query.View == Local::ResolveLocString(4808))
            return true;
        const auto* view = VIEW().gcolSavedViews.find(query.View);
        if (!view) {
            message = Local::ResolveLocString(8403);
            return false;
        }
        QString viewMessage;
        if (SharedSubs::ViewIsValid(**view, project, viewMessage))
            return true;
        message = Local::ResolveLocString(8402, {QStringLiteral("$QueryName"), query.Name, QStringLiteral("$ViewName"),
                                                 (*view)->Name}) +
                  QStringLiteral("\r\n\r\n") + viewMessage;
        return false;
    } catch (...) {
        // Any other failure also means not valid, and the message may then be as the caller passed
        // it in.
        return false;
    }
}

// Depth tells the outer brackets from nested ones, which are kept as content. For "[a][b[c]d]" and
// n = 2, the second outer "[" clears the content, the inner pair is copied, and the last "]"
// brings the depth to 0 and returns "b[c]d". A group that is never closed gives an empty text.
QString Query::BracketField(const QString& text, int n)
{
    int depth = 0;
    int count = 0;
    QString content;
    for (QChar c : text) {
        if (c == u'[') {
            ++depth;
            if (depth == 1) {
                ++count;
                content.clear();
            } else {
                content += c;
            }
        } else if (c == u']') {
            --depth;
            if (depth == 0 && count == n)
                return content;
            if (depth != 0)
                content += c;
        } else if (depth >= 1) {
            content += c;
        }
    }
    return {};
}

namespace {
// The variable exists for its initializer, which registers the reset while the program loads.
const bool registered = ProgramState::AddReset(&ResetQueryState);
} // namespace
