// The list window's texts, its layout and its stored geometry.
#include "ui/list/frmProblemList.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/VanError.h"
#include "core/gui/ComboBox.h"
#include "core/gui/FormUtil.h"
#include "model/ClientSubs_Forms.h"
#include "ui/list/rules/ListViewDimensions.h"
#include "ui/list/rules/ListWindowTexts.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

void frmProblemList::LoadLocalStringForFormItems()
{
    withErrorTag("frmProblemList:LoadLocalStringForFormItems ", [&] {
        for (const auto& entry : ListWindowTexts::MenuCaptions) {
            const QString name = QString::fromLatin1(entry.Control);
            const QString text = Local::ResolveLocString(entry.Number);
            if (QMenu* menu = m_menus.value(name))
                menu->setTitle(text);
            else if (QAction* item = m_items.value(name))
                item->setText(text);
            else
                Raise(VbErr::InvalidProcedureCall, QStringLiteral("No menu item ") + name);
        }
        for (const auto& entry : ListWindowTexts::ToolTips) {
            const QString name = QString::fromLatin1(entry.Control);
            const QString text = Local::ResolveLocString(entry.Number);
            if (QAction* button = m_buttons.value(name))
                button->setToolTip(text);
            else if (name == m_cmbSearchText->objectName())
                m_cmbSearchText->setToolTip(text);
            else
                Raise(VbErr::InvalidProcedureCall, QStringLiteral("No toolbar button ") + name);
        }
    });
}

void frmProblemList::AdjustFormSize()
{
    withErrorTag("frmProblemList:AdjustFormSize ", [&] {
        // The window's layout keeps the grid between the toolbar and the
        // status bar, whatever the window's size and the toolbar's state.
        const bool showToolbar = Settings().gstrShowToolbar == u"yes";
        if (m_toolbar->isVisibleTo(this) != showToolbar)
            m_toolbar->setVisible(showToolbar);
        m_lstProblems->SetHeaderRowVisible(Settings().gstrShowColumnHeaders == u"yes");
        UTIL::SetGridFont(m_lstProblems, true);
    });
}

void frmProblemList::UpdateListViewDimensions()
{
    withErrorTag("frmProblemList:UpdateListViewDimensions ", [&] {
        if (!isNormalState())
            return;
        ListViewDimensions::Geometry g;
        g.Top = float(Top());
        g.Left = float(Left());
        g.Height = float(Twips::FromY(this, height()));
        g.Width = float(Twips::FromX(this, width()));
        Settings().gstrListViewDimensions = ListViewDimensions::Format(g);
    });
}

void frmProblemList::Init_ProbListView_Settings()
{
    const QString stored = Settings().gstrListViewDimensions;
    if (stored.isEmpty())
        return;
    // Each step shows its own error and the next one runs.
    const char* tag = "frmProblemList:Init_ProbListView_Settings ";
    ListViewDimensions::Geometry g;
    ErrorLog::EndOfChain(tag, [&] { g = ListViewDimensions::Parse(stored); });
    ErrorLog::EndOfChain(tag, [&] { Move(Left(), g.Top); });
    ErrorLog::EndOfChain(tag, [&] { Move(g.Left, Top()); });
    ErrorLog::EndOfChain(tag, [&] { resize(width(), std::max(0, Twips::Y(this, g.Height))); });
    ErrorLog::EndOfChain(tag, [&] { resize(std::max(0, Twips::X(this, g.Width)), height()); });
    ErrorLog::EndOfChain(tag, [&] { InitializeProblemList(m_currentView); });
    ErrorLog::EndOfChain(tag, [&] { UTIL::FitOnScreen(this); });
    ErrorLog::EndOfChain(tag, [&] { ClientSubs::CheckFormPosition(*this); });
    // A place stored on a larger screen or another monitor, or a damaged
    // value, would hide part of the window (its scroll bar, its status bar)
    // or all of it at every start.
    ErrorLog::EndOfChain(tag, [&] { UTIL::KeepFormOnScreen(this, 0, 0); });
}
