#pragma once

#include <QString>

#include <memory>

class ListControl;
class clsQuery;

// Search in the problem list: the queries a search runs and the search box's
// history. A search is an ordinary query run in the list's current view; its
// rules are "contains" rules as the query builder makes them, so "*" and "?"
// in the text are wildcards.
namespace ListSearch {

inline constexpr QChar FirstLetter = u'A';

// The highest rule letter of a condition as written ("A" at least; a lower-case
// letter ranks above every upper-case one); "" for an empty condition.
QString GetConditionLetter(const QString& condition);

// Reports of every status whose title or details hold the text (rules B and C).
std::shared_ptr<clsQuery> SearchQuery(const QString& text);

// The current query narrowed to the reports whose title or details hold the
// text, by two rules lettered after the highest letter of its condition (past
// H too: the query lives in memory only). When a rule the condition does not
// name holds one of those letters, the letters the condition uses are given
// anew from A and the next two free letters follow; when the condition names
// a rule that does not exist, that is the repeated key error 457.
std::shared_ptr<clsQuery> NarrowedQuery(const clsQuery& current, const QString& text);

// The search box's list after a search for text: the text first, and its
// earlier place (the first equal item below, compared exactly) removed.
void UpdateSearchChoices(ListControl& box, const QString& text);

} // namespace ListSearch
