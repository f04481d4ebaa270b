// Search in the list: the search box and the two kinds of search.
#include "ui/list/frmProblemList.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/gui/ComboBox.h"
#include "model/query/clsQuery.h"
#include "ui/list/rules/ListSearch.h"

#include <QLineEdit>
#include <QToolBar>

void frmProblemList::connectSearch()
{
    m_cmbSearchText->setEnabled(true);
    // The history is kept by UpdateSearchChoices alone, and offered only by
    // the drop-down list (the box, being a ComboBox, completes nothing).
    if (QLineEdit* edit = m_cmbSearchText->lineEdit())
        connect(edit, &QLineEdit::returnPressed, this, [this] { cmbSearchText_KeyPress(13); });
}

void frmProblemList::cmbSearchText_KeyPress(int KeyAscii)
{
    if (KeyAscii != 13)
        return;
    ErrorLog::EndOfChain("frmProblemList:cmbSearchText_KeyPress ", [&] {
        const QString text = m_cmbSearchText->currentText();
        if (!UTIL::TrimBlanks(text).isEmpty()) {
            SearchText(text);
            UpdateSearchChoices();
        } else {
            UserPrompt::current().msgBox(Local::ResolveLocString(5397), Vb::vbOKOnly | Vb::vbExclamation,
                                         Local::ResolveLocString(5398));
            m_toolbar->setEnabled(true);
        }
        m_cmbSearchText->setFocus();
    });
}

void frmProblemList::SearchText(const QString& strSearch)
{
    withErrorTag("frmProblemList:SearchText ", [&] { DoQuery(ListSearch::SearchQuery(strSearch)); });
}

void frmProblemList::SearchResults(const QString& strSearch)
{
    withErrorTag("frmProblemList:SearchTitles ", [&] {
        DoQuery(ListSearch::NarrowedQuery(m_currentQuery ? *m_currentQuery : clsQuery{}, strSearch));
    });
}

void frmProblemList::UpdateSearchChoices()
{
    ListSearch::UpdateSearchChoices(*m_cmbSearchText, m_cmbSearchText->currentText());
}
