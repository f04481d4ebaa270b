/*
 * Supplies the view side of the shared list dialog from the VIEW() state. Editing has a step that
 * queries do not need: the view is first checked against the project configuration of the problem
 * list window, and the builder opens only if it passes. Deleting asks first when saved queries use
 * the view. Removal and the work on closing go to SavedListRules.
 */
#include "ui/query/frmManageViews.h"

#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/gui/FormUtil.h"
#include "core/gui/ListBox.h"
#include "model/SharedSubs.h"
#include "model/query/ProblemListWindow.h"
#include "model/query/View.h"
#include "model/query/clsView.h"
#include "ui/query/rules/SavedListRules.h"
#include "ui/query/frmMakeView.h"

#include <QLineEdit>

frmManageViews::frmManageViews(QWidget* parent)
    : ManageListDialog(parent, {"frmManageViews", "lstViews", "cmdSetStartupView", "Command1", "txtStartupView"},
                       5000)
{
    Form_Load();
}

void frmManageViews::ShowManageViews(QWidget* over)
{
    frmManageViews dialog(over);
    UTIL::CenterFormOnForm(&dialog, over);
    dialog.exec();
}

QStringList frmManageViews::SavedNames() const
{
    QStringList names;
    for (const auto& v : VIEW().gcolSavedViews)
        names << v->Name;
    return names;
}

QString frmManageViews::SavedStartup() const
{
    const QString& startup = VIEW().gstrStartupViewName;
    // A start-up name with no saved view behind it is shown as none.
    return VIEW().gcolSavedViews.Exists(startup) ? startup : QString();
}

void frmManageViews::EditView()
{
    withErrorTag("frmManageViews:EditView ", [&] {
        if (lstViews->ListIndex() < 0)
            return;
        const QString oldName = lstViews->Text();
        const auto view = VIEW().gcolSavedViews.Item(oldName);
        IProblemListWindow* list = FORMS().gfrmProblemList;
        // The validity check needs a project configuration, so a missing list window or
        // configuration raises an error. The selection test comes first, so with nothing selected
        // this is not reached.
        if (!list || !list->ProjectConfiguration())
            Raise(VbErr::ObjectNotSet);
        QString message;
        if (!SharedSubs::ViewIsValid(*view, *list->ProjectConfiguration(), message)) {
            UserPrompt::current().msgBox(message, Vb::vbExclamation, Local::ResolveLocString(4613));
            return;
        }
        frmMakeView builder(this);
        builder.LoadView(view);
        builder.setWindowTitle(Local::ResolveLocString(4614));
        UTIL::CenterFormOnForm(&builder, this);
        builder.exec();
        if (builder.Tag == u"OK")
            Renamed(oldName, builder.txtViewName->text());
        lstViews->setFocus();
    });
}

bool frmManageViews::ConfirmDelete(const QString& name)
{
    QString queryNames;
    // The left side of || runs first: an unused view passes without a question, and for a used one
    // queryNames is filled before the message is built. Only Yes lets the deletion go on.
    return !View::ViewIsUsedByQuery(name, queryNames) ||
           UserPrompt::current().msgBox(Local::ResolveLocString(5009, {QStringLiteral("$Queries"), queryNames}),
                                        Vb::vbYesNo | Vb::vbExclamation, Local::ResolveLocString(5008)) == Vb::vbYes;
}

QString frmManageViews::RemoveSaved(const QString& name)
{
    return SavedListRules::RemoveView(name);
}

void frmManageViews::CloseSaved(const QStringList& order, const QString& startup)
{
    SavedListRules::CloseViews(order, startup);
}
