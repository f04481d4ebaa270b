/*
 * Keeps one shared QueryViewEditors, built on first use; a reset assigns a fresh value in place.
 */
#include "ui/list/QueryViewEditors.h"

namespace {
QueryViewEditors& instance()
{
    static QueryViewEditors editors;
    return editors;
}
} // namespace

QueryViewEditors& QVEDITORS()
{
    return instance();
}

void ResetQueryViewEditors()
{
    instance() = QueryViewEditors{};
}
