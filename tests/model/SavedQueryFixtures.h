/*
 * Runs the code for saved queries and views without real windows. The fake windows keep what they
 * are told in plain public members, which a test sets beforehand and reads afterwards. The test
 * class points the global settings at a temporary folder before each test, and its file helpers
 * work on paths relative to that folder, so a test can lay out files, run the code and compare
 * what was written.
 */
#pragma once

#include "QueryFixtures.h"

#include "core/Globals.h"
#include "core/Local.h"
#include "model/query/ProblemListWindow.h"
#include "model/query/Query.h"
#include "model/query/View.h"
#include "tests/support/PrintQt.h"
#include "tests/support/ScriptedPrompt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

namespace fixtures {

// A menu item that remembers what it was told.
struct FakeItem : MenuItem {
    // Items start visible, so a slot missing from visibleSlots was hidden by the code under test
    // or by the test itself.
    bool visible = true;
    bool enabled = true;
    QString caption;
    void setVisible(bool v) override { visible = v; }
    void setEnabled(bool e) override { enabled = e; }
    void setCaption(const QString& c) override { caption = c; }
};

// A main window's place and active state without a window.
template <class Base>
struct FakePlaced : Base {
    double top = 0;
    double left = 0;
    bool active = false;
    int fontsSet = 0;
    double Top() const override { return top; }
    double Left() const override { return left; }
    // The left edge comes first here, although the members and getters name the top first; both
    // are doubles, so swapped arguments would compile.
    void Move(double l, double t) override
    {
        left = l;
        top = t;
    }
    bool IsActiveForm() const override { return active; }
    void SetFonts() override { ++fontsSet; }
};

// A problem report window without a window.
struct FakeReportWindow : FakePlaced<IMainWindow> {};

// A problem list window without a window: its project, query, view and menu items.
struct FakeListWindow : FakePlaced<IProblemListWindow> {
    // Starts as an empty configuration of the window's own. It is not the test class's project,
    // which setUpQueryProject fills, so a test that needs those fields in the window has to set
    // them there.
    std::shared_ptr<clsProjectConfiguration> project = std::make_shared<clsProjectConfiguration>();
    std::shared_ptr<clsQuery> query;
    std::shared_ptr<clsView> view;
    FakeItem querySep, queryManage, viewManage, viewSep, reportSep;
    std::array<FakeItem, 30> querySaved, viewSaved, reportSaved;
    FakeItem file, editQx, viewMenu, queryMenu, reports, tools, setup, help, toolbar, queryRefresh, manageReports,
        stopPanel;
    // What DoQueryView was asked to show, in order of the calls. Neither it nor DoQuery changes
    // query or view, so CurrentQuery still gives what was set before.
    QList<std::pair<std::shared_ptr<clsQuery>, std::shared_ptr<clsView>>> shown;
    QList<std::shared_ptr<clsQuery>> queried;
    int viewSettingsSaved = 0;
    int buttonsUpdated = 0;
    int laidOut = 0;

    std::shared_ptr<clsProjectConfiguration> ProjectConfiguration() const override { return project; }
    void SetProjectConfiguration(std::shared_ptr<clsProjectConfiguration> p) override { project = std::move(p); }
    std::shared_ptr<clsQuery> CurrentQuery() const override { return query; }
    void setCurrentQuery(std::shared_ptr<clsQuery> q) override { query = std::move(q); }
    std::shared_ptr<clsView> CurrentView() const override { return view; }
    MenuItem& mnuQuerySep2() override { return querySep; }
    MenuItem& mnuQueryManage() override { return queryManage; }
    // Callers count the slots from 1 to 30: slot 1 is element 0. With 0 or 31, at() throws
    // std::out_of_range instead of touching memory beside the array.
    MenuItem& mnuQuerySaved(int i) override { return querySaved.at(size_t(i - 1)); }
    MenuItem& mnuViewManage() override { return viewManage; }
    MenuItem& mnuViewSep3() override { return viewSep; }
    MenuItem& mnuViewSaved(int i) override { return viewSaved.at(size_t(i - 1)); }
    MenuItem& mnuReportSep() override { return reportSep; }
    MenuItem& mnuReportSaved(int i) override { return reportSaved.at(size_t(i - 1)); }
    MenuItem& mnuFile() override { return file; }
    MenuItem& mnuEditQx() override { return editQx; }
    MenuItem& mnuView() override { return viewMenu; }
    MenuItem& mnuQuery() override { return queryMenu; }
    MenuItem& mnuReports() override { return reports; }
    MenuItem& mnuTools() override { return tools; }
    MenuItem& mnuSetup() override { return setup; }
    MenuItem& mnuHelp() override { return help; }
    MenuItem& Toolbar() override { return toolbar; }
    MenuItem& mnuQueryRefresh() override { return queryRefresh; }
    MenuItem& mnuManageReports() override { return manageReports; }
    MenuItem& StopPanel() override { return stopPanel; }
    void DoQuery(std::shared_ptr<clsQuery> q) override { queried.append(q); }
    bool DatabaseFailed() const override { return false; }
    void DoQueryView(std::shared_ptr<clsQuery> q, std::shared_ptr<clsView> v) override { shown.append({q, v}); }
    void SaveViewSettings() override { ++viewSettingsSaved; }
    void EnableDisableButtons() override { ++buttonsUpdated; }
    void RewriteReportRow(const clsProblemReport&) override {}
    // One listed row with an empty number text is enough for code that asks whether the list holds
    // anything.
    qint32 ListedRows() const override { return 1; }
    QString ListedNumberText(qint32) const override { return {}; }
    bool OutputStopped() const override { return false; }
    void AdjustFormSize() override { ++laidOut; }
    void Init_ProbListView_Settings() override {}
    void ShowForm() override {}
    void SetCaption(const QString& c) override { caption = c; }
    QString caption;

    // Captions of the visible saved-query (or saved-view) slots, by slot.
    QStringList visibleSlots(const std::array<FakeItem, 30>& items) const
    {
        // Slot 3 visible with the caption Mine gives "3:Mine". The caption is put in last, so a
        // percent sign followed by a digit in it is not taken for a place to fill.
        QStringList out;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].visible)
                out << QStringLiteral("%1:%2").arg(i + 1).arg(items[i].caption);
        return out;
    }
};

// A program folder of its own, fresh global state, a scripted prompt.
class SavedQueryTest : public ::testing::Test {
protected:
    // A derived class with a SetUp of its own has to call this one first, or the settings still
    // name the folder of an earlier test, which went away with its QTemporaryDir.
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a folder
        // that could not be made.
        ASSERT_TRUE(dir.isValid());
        Settings().gstrProgramDirectory = dir.path();
        Settings().gstrUserName = QStringLiteral("pat");
        setUpQueryProject(project);
        View::MakeDefaultView();
    }

    QString file(const QString& relative) const { return dir.path() + u'/' + relative; }

    QString readFile(const QString& relative) const
    {
        QFile f(file(relative));
        // Latin-1 turns each byte into one character, so a comparison sees the exact bytes, line
        // ends included. A file that cannot be opened reads as a marker text, which tells it from
        // an empty file.
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QStringLiteral("<missing>");
    }

    void writeFile(const QString& relative, const QByteArray& bytes) const
    {
        // Makes the folders on the way, as QFile creates the file but not its directory.
        QDir().mkpath(QFileInfo(file(relative)).absolutePath());
        QFile f(file(relative));
        // Ends just this helper when it fails; the test is marked as failed but goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // The default view name is resolved at each call, so it follows the string table instead of
    // repeating its text here.
    static std::shared_ptr<clsQuery> query(const QString& name, const QString& view = Local::ResolveLocString(4808))
    {
        auto q = std::make_shared<clsQuery>();
        q->Name = name;
        q->View = view;
        return q;
    }

    static std::shared_ptr<clsView> view(const QString& name, const QStringList& columns)
    {
        auto v = std::make_shared<clsView>();
        v->Name = name;
        for (const QString& c : columns) {
            auto f = std::make_shared<clsViewField>();
            f->Name = c;
            f->Width = 1000;
            // The column name is also the key, so a test can look a column up by name.
            v->ViewFields.Add(f, c);
        }
        return v;
    }

    QTemporaryDir dir;
    clsProjectConfiguration project;
    ScriptedPrompt prompt;
};

} // namespace fixtures
