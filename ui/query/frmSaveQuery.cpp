/*
 * Connects the shared save dialog to the saved queries in QRY(). The caller must set NewQuery
 * before Save runs, since Save writes to it without a null test.
 */
#include "ui/query/frmSaveQuery.h"

#include "model/query/Query.h"
#include "model/query/clsQuery.h"

frmSaveQuery::frmSaveQuery(QWidget* parent)
    : SaveToListDialog(parent, {"frmSaveQuery", "txtQueryName", "chkStartupQuery"},
                       {5900, 4501, 5901, 5902, 5904, 5905, 5906, 4524})
{
}

int frmSaveQuery::SavedCount() const
{
    return QRY().gcolSavedQueries.Count();
}

bool frmSaveQuery::SavedExists(const QString& name) const
{
    return Query::QueryExists(name);
}

QString frmSaveQuery::SaveRefusal(const QString& name) const
{
    // A value the query file cannot hold is refused here; the query still runs unsaved after No.
    if (!NewQuery)
        return {};
    // The name is tried on a copy, so a refused name leaves NewQuery as it was.
    clsQuery named = *NewQuery;
    named.Name = name;
    return named.FileProblem();
}

bool frmSaveQuery::Save(const QString& name, bool startup)
{
    NewQuery->Name = name;
    auto& q = QRY();
    // Copies, not references: if the list does not take the query, the earlier start-up name and
    // object are put back together.
    const QString startupName = q.gstrStartupQueryName;
    const auto startupQuery = q.gobjStartupQuery;
    if (startup) {
        q.gstrStartupQueryName = name;
        q.gobjStartupQuery = NewQuery;
    }
    if (Query::AddToQueryList(NewQuery))
        return true;
    q.gstrStartupQueryName = startupName;
    q.gobjStartupQuery = startupQuery;
    return false;
}
