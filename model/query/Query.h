#pragma once

#include "core/Collection.h"
#include "model/query/clsQuery.h"

#include <QString>

#include <memory>

class clsProjectConfiguration;

// The saved queries and the built-in ones, shared by every problem list window.
struct QueryState {
    Collection<std::shared_ptr<clsQuery>> gcolSavedQueries; // Query-menu order, keyed by Name
    QString gstrStartupQueryName = QStringLiteral("List All Problems");
    std::shared_ptr<clsQuery> gobjStartupQuery;
    std::shared_ptr<clsQuery> gobjWaitingForMeQuery;
    std::shared_ptr<clsQuery> gobjListAllProblemsQuery;
};

QueryState& QRY();
void ResetQueryState();

namespace Query {

inline const QString ListAllProblemsName = QStringLiteral("List All Problems");
inline const QString WaitingForMeName = QStringLiteral("Problems waiting for my attention");

// Makes the built-in queries and picks the start-up query.
void InitQuerySettings();
// Saves the query's file, lists it and updates the Query menus.
void AddToQueryList(const std::shared_ptr<clsQuery>& query);
// Puts an edited query in the place of the one named oldName.
void ReplaceQuery(const QString& oldName, const std::shared_ptr<clsQuery>& query);
// Rebuilds the saved-query items of every problem list window's Query menu.
void SetQueryMenu();
// Sets the query's Pathname and writes its file; a failure is shown, and the
// result says whether the file was written.
bool SaveQueryFile(clsQuery& query);
// The query of a file, or nullptr after showing why it could not be read.
std::shared_ptr<clsQuery> ReadQueryFile(const QString& path);
// Gives the query a name no saved query has: "Mine", "Mine(1)", "Mine(2)" ...
void EnsureUniqueQueryName(clsQuery& query);
bool QueryExists(const QString& name);
// Whether the query can run on the project; the message says why not.
bool QueryIsValid(const clsQuery& query, const clsProjectConfiguration& project, QString& message);
// The content of the n-th top-level bracket group of a text; "" when none.
QString BracketField(const QString& text, int n);

} // namespace Query
