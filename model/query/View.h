#pragma once

#include "core/Collection.h"
#include "model/query/clsView.h"

#include <QString>

#include <memory>

class IProblemListWindow;

// The view state shared by every problem list window.
struct ViewState {
    Collection<std::shared_ptr<clsView>> gcolSavedViews; // View-menu order, keyed by Name
    QString gstrStartupViewName;
    std::shared_ptr<clsView> gobjStartupView;
    std::shared_ptr<clsView> gobjDefaultView;
    std::shared_ptr<clsView> gobjLastUsedView;
};

ViewState& VIEW();
void ResetViewState();

namespace View {

// The file name the last used view is kept under.
inline const QString CurrentViewFileName = QStringLiteral("Current View");
// The list window's width in twips that the default view stores; a view made
// on a list window that is minimised or maximised stores it too.
inline constexpr double DefaultViewWidth = 9600;

void MakeDefaultView();
// Sets up the default, start-up and last-used views once the settings file is read.
void InitViewSetting();
// The listed view a start takes as the start-up view for the setting's name:
// one with the name's file in "Views" and listed under the name in any letter
// case; none otherwise.
std::shared_ptr<clsView> StartupViewFor(const QString& name);
// Sets the view's Pathname to its free file (FreeViewPath) and writes the
// file; a failure is shown, not raised, and the result says whether the file
// was written.
bool SaveViewFile(clsView& view, const clsView* replaced = nullptr);
// The file of the Views folder for the view: the name's file, else the first
// of the name with "(2)", "(3)" ... that no listed view has but the view
// itself and the one it replaces.
QString FreeViewPath(const clsView& view, const clsView* replaced = nullptr);
// The view of a file, or nullptr after showing why it could not be read.
std::shared_ptr<clsView> ReadViewFile(const QString& path);
bool ViewExists(const QString& name);
// Saves the view's file, lists it and updates the View menus. False, after
// the error is shown, when the file could not be written: nothing is listed.
bool AddToViewList(const std::shared_ptr<clsView>& view);
void SetViewMenu(IProblemListWindow& window);
void SetViewMenus();
// Whether saved queries show their results with the view; their names, each
// followed by CR, are appended to queryNames.
bool ViewIsUsedByQuery(const QString& viewName, QString& queryNames);

// Stores a shown view's column widths and window width (when the window is
// neither minimised nor maximised) and rewrites its file when it has one; a
// copy of a saved view only while that saved view still has the file.
void SaveViewSettings(clsView& view, const QList<qint32>& columnWidths, std::optional<double> windowWidth);
// Keeps the last used view as "Current View.qxv" when the last window closes.
void SaveLastUsedView();

} // namespace View
