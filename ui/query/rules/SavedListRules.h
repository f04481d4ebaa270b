#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class clsView;

// What the manage queries and manage views dialogs do to the saved queries
// and views, without the dialogs. Names are the dialogs' list entries; an
// empty start-up name means none.
namespace SavedListRules {

// Removes a saved query from the collection and returns the path of its own
// file (its Pathname); empty when no saved query has the name.
QString RemoveQuery(const QString& name);
// Takes over the dialog's order (the start-up query first) and start-up
// choice, and rebuilds the Query menus. A saved query the list does not
// name keeps its place after the listed ones, so nothing is lost when an
// edit failed part way. A saved start-up query that shows its results with a
// view of its own clears the start-up view.
void CloseQueries(QStringList order, const QString& startupName);

// Removes a saved view from the collection, moves the saved queries that
// show their results with it to the current view (rewriting their files) and
// returns the path of its own file; empty when no saved view has the name.
QString RemoveView(const QString& name);
// As CloseQueries for views; a start-up view resets a start-up query that
// names another view to the current view (its file rewritten).
void CloseViews(QStringList order, const QString& startupName);

// A new start-up view and a start-up query with a view of its own exclude
// each other: a start-up query that names another view moves to the current
// view, its file rewritten.
void StartupViewChosen(const QString& startupViewName);

// The saved queries that name the old view name the new one; their files are rewritten.
void RenameViewInQueries(const QString& oldName, const QString& newName);

// Deletes a saved query's or view's file; a file that is already gone is no
// failure. Raises 75 when the file stays.
void DeleteSavedFile(const QString& path);

} // namespace SavedListRules
