/*
 * Supplies the query side of a shared list dialog: it reads the names and the start-up query from
 * the QRY() state, opens the builder on the selected query, and passes deletion and closing on to
 * SavedListRules. The base class reaches this code through the protected overrides. Its Edit hook
 * and a double-click both end in EditQuery.
 */
#include "ui/query/frmManageQueries.h"

#include "core/ErrorLog.h"
#include "core/UTIL.h"
#include "core/gui/FormUtil.h"
#include "core/gui/ListBox.h"
#include "model/query/Query.h"
#include "model/query/clsQuery.h"
#include "ui/query/rules/SavedListRules.h"
#include "ui/query/frmMakeQuery.h"

#include <QLineEdit>

frmManageQueries::frmManageQueries(QWidget* parent)
    : ManageListDialog(parent,
                       {"frmManageQueries", "lstQueries", "cmdSetStartupQuery", "cmdClearStartupQuery",
                        "txtStartupQuery"},
                       4800)
{
    // Called here rather than in the base constructor, where a virtual call would not yet reach
    // this class's overrides.
    Form_Load();
}

void frmManageQueries::ShowManageQueries(QWidget* over)
{
    frmManageQueries dialog(over);
    UTIL::CenterFormOnForm(&dialog, over);
    dialog.exec();
}

QStringList frmManageQueries::SavedNames() const
{
    QStringList names;
    for (const auto& q : QRY().gcolSavedQueries)
        names << q->Name;
    return names;
}

QString frmManageQueries::SavedStartup() const
{
    // Only a saved query can be chosen here; the built-in one shows as none.
    const QString& startup = QRY().gstrStartupQueryName;
    return startup != Query::ListAllProblemsName && QRY().gcolSavedQueries.Exists(startup) ? startup : QString();
}

void frmManageQueries::lstQueries_DblClick()
{
    ErrorLog::EndOfChain("frmManageQueries:lstQueries_DblClick ", [&] { EditQuery(); });
}

void frmManageQueries::EditQuery()
{
    withErrorTag("frmManageQueries:EditQuery ", [&] {
        const QString oldName = lstQueries->Text();
        // With no selection there is no query to look up, so this leaves before the Item call.
        if (lstQueries->ListIndex() < 0)
            return;
        const auto query = QRY().gcolSavedQueries.Item(oldName);
        frmMakeQuery builder(this);
        builder.Initialize();
        builder.LoadQuery(query);
        UTIL::CenterFormOnForm(&builder, this);
        builder.exec();
        // Only a builder closed with the tag OK leads to a rename; Renamed gets both names even
        // when they are equal.
        if (builder.Tag == u"OK")
            Renamed(oldName, builder.txtQueryName->text());
        lstQueries->setFocus();
    });
}

QString frmManageQueries::RemoveSaved(const QString& name)
{
    return SavedListRules::RemoveQuery(name);
}

void frmManageQueries::CloseSaved(const QStringList& order, const QString& startup)
{
    SavedListRules::CloseQueries(order, startup);
}
