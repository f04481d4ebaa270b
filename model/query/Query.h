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
// Saves the query's file, lists it and updates the Query menus. False, after
// the error is shown, when the file could not be written: nothing is listed.
bool AddToQueryList(const std::shared_ptr<clsQuery>& query);
// Puts an edited query in the place of the one named oldName. The new file is
// written first: when that fails (the user has been told) the old query stays
// in its place under its own name and file, and the result is false.
bool ReplaceQuery(const QString& oldName, const std::shared_ptr<clsQuery>& query);
// Rebuilds the saved-query items of every problem list window's Query menu.
void SetQueryMenu();
// Sets the query's Pathname to its free file (FreeQueryPath) and writes the
// file; a failure is shown, and the result says whether the file was written.
bool SaveQueryFile(clsQuery& query, const clsQuery* replaced = nullptr, bool existingTaken = false);
// The file of the Queries folder for the query: the name's file, else the
// first of the name with "(2)", "(3)" ... that no listed query has but the
// query itself and the one it replaces; with existingTaken a file on disk
// counts as taken too. Names that differ only where a file name cannot hold
// them ("a/b", "a_b") would otherwise share one file.
QString FreeQueryPath(const clsQuery& query, const clsQuery* replaced = nullptr, bool existingTaken = false);
// The listed query whose file is the path; null when none.
std::shared_ptr<clsQuery> QueryOfFile(const QString& path);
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
