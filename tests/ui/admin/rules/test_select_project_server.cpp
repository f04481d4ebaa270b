/*
 * Drives SelectProjectModel without a window, against a test server whose reply to
 * GetProjectAccessList can be scripted. Each test fixes the reply, and where needed the user and
 * connection state, loads the picker through Form_Load, then compares the grid rows, the OK state,
 * the chosen project and Tag. Scripted replies stay on the server until cleared, so a step that
 * needs the server's own answer clears them first. OK is checked separately from the grid, because
 * a row on show does not prove access.
 */
#include "AdminServerFixture.h"

#include "model/ProgramErrorNumbers.h"
#include "ui/admin/rules/SelectProjectModel.h"

namespace {

using fixtures::AdminServer;

class ProjectPicker : public AdminServer {
protected:
    // Row 0 is the header, so a grid with one row gives an empty list. Column 1 holds the
    // subdirectory, such as PROJ2, and not the project name.
    static QStringList listed(const SelectProjectModel& picker)
    {
        QStringList rows;
        for (qint32 r = 1; r < picker.VSFlexGridProjects.Rows(); ++r)
            rows << picker.VSFlexGridProjects.TextMatrix(r, 1);
        return rows;
    }
};

// Which projects each user is offered, by where the access list comes from.
// PROJ2's privilege file lets in admin and alice only.
TEST_F(ProjectPicker, AccessRules)
{
    struct Case {
        const char* name;
        const char* user;
        QString state;
        const char* fault; // the server's reply to GetProjectAccessList, when scripted
        bool demoCacheFolder;
        QStringList rows;
        bool allOption;
    } cases[] = {
        {"administrator", "admin", ConnectionStates::Connected, nullptr, false, {"DEMO", "PROJ2"}, true},
        {"listed user", "alice", ConnectionStates::Connected, nullptr, false, {"DEMO", "PROJ2"}, false},
        {"unlisted user", "bob", ConnectionStates::Connected, nullptr, false, {"DEMO"}, false},
        {"not a system user", "zed", ConnectionStates::Connected, nullptr, false, {"DEMO"}, false},
        {"reply \";\"", "admin", ConnectionStates::Connected, "kind=reply&arg=%3B", false, {}, true},
        {"letter case counts", "admin", ConnectionStates::Connected, "kind=reply&arg=demo%3BPROJ2%3B", false, {"PROJ2"}, true},
        {"empty reply: made here", "bob", ConnectionStates::Connected, "kind=empty", false, {"DEMO"}, false},
        {"offline, never opened here", "bob", ConnectionStates::Offline, nullptr, false, {}, false},
        {"offline, cached", "bob", ConnectionStates::Offline, nullptr, true, {"DEMO"}, false},
    };
    // The cases share one database folder, so order matters: the DEMO folder made for the last
    // case would also give the offline case before it a row.
    for (const auto& c : cases) {
        Settings().gstrUserName = QString::fromLatin1(c.user);
        RunState().gstrConnectionState = c.state;
        if (c.demoCacheFolder)
            QDir().mkpath(Paths::Join(Settings().gstrDatabaseHome, QStringLiteral("DEMO")));
        // A case without a fault needs the server's real reply, not the one scripted for the case
        // before.
        server->clearFaults();
        // The prefix limits the fault to one server function. The reply arguments are
        // percent-encoded: demo%3BPROJ2%3B arrives as demo;PROJ2; and yields PROJ2 alone, since
        // demo does not match DEMO.
        if (c.fault)
            server->injectFault(QStringLiteral("function=GetProjectAccessList&") + QString::fromLatin1(c.fault));
        SelectProjectModel picker;
        picker.Form_Load();
        EXPECT_EQ(listed(picker), c.rows) << c.name;
        EXPECT_EQ(picker.optListAllProjectsEnabled, c.allOption) << c.name;
        // A fetch that succeeds with no projects turns OK off, unlike a failed fetch, which leaves
        // it on.
        EXPECT_EQ(picker.cmdOkEnabled, !c.rows.isEmpty()) << c.name;
        if (c.rows.isEmpty()) {
            EXPECT_FALSE(picker.DblClick()) << c.name;
            EXPECT_EQ(picker.VSFlexGridProjects.Row(), -1) << c.name;
        } else {
            // Form_Load itself chooses the first row under the header, so OK works without a
            // click.
            EXPECT_EQ(picker.VSFlexGridProjects.Row(), 1) << c.name;
            EXPECT_EQ(picker.ProjectSubdir, c.rows.front()) << c.name;
            EXPECT_TRUE(picker.cmdOk_Click()) << c.name;
            EXPECT_EQ(picker.Tag, "OK") << c.name;
        }
    }
    server->clearFaults();
}

// The full list offers every project, but OK takes only one the user may open.
TEST_F(ProjectPicker, FullListStillChecksAccess)
{
    server->injectFault(QStringLiteral("function=GetProjectAccessList&kind=reply&arg=DEMO%3B"));
    SelectProjectModel picker;
    picker.Form_Load();
    EXPECT_EQ(listed(picker), QStringList({"DEMO"}));
    picker.ListAllProjects();
    EXPECT_EQ(listed(picker), QStringList({"DEMO", "PROJ2"}));
    // 40 is Down and 38 is Up. The choice starts on DEMO, so one Down reaches PROJ2 and a second
    // has nowhere to go.
    picker.KeyDown(40);
    EXPECT_EQ(picker.ProjectName, "Project 2");
    picker.KeyDown(40);
    EXPECT_EQ(picker.ProjectName, "Project 2") << "Down on the last row";
    // Emptied so that an earlier message cannot satisfy the check for the refusal.
    prompt->asked.clear();
    EXPECT_FALSE(picker.cmdOk_Click());
    EXPECT_TRUE(asked(5360, {"$ProjectName", "Project 2"}));
    EXPECT_TRUE(picker.Tag.isEmpty());
    picker.KeyDown(38);
    EXPECT_EQ(picker.ProjectSubdir, "DEMO");
    picker.KeyDown(38);
    EXPECT_EQ(picker.ProjectSubdir, "DEMO") << "Up on the first row";
    EXPECT_TRUE(picker.DblClick());
    picker.cmdCancel_Click();
    EXPECT_EQ(picker.Tag, "Cancel");
    EXPECT_EQ(picker.ProjectSubdir, "DEMO") << "Cancel keeps the choice";
    // The scripted reply would still name DEMO alone, so PROJ2 in the next list proves that the
    // server was asked again.
    server->clearFaults();

    // Back to the accessible list: fetched again, first row chosen.
    picker.ListProjects();
    EXPECT_EQ(listed(picker), QStringList({"DEMO", "PROJ2"}));
    EXPECT_EQ(picker.ProjectSubdir, "DEMO");
}

TEST_F(ProjectPicker, WebPageInPlaceOfTheListIsAnError)
{
    server->injectFault(QStringLiteral("function=GetProjectAccessList&kind=html&arg=200"));
    SelectProjectModel picker;
    QString source;
    EXPECT_EQ(errorOf([&] { picker.Form_Load(); }, &source), ProgramErrorNumbers::ProjectAccessList);
    // Form_Load was called, but the error names ListProjects, where the fetch is made.
    EXPECT_TRUE(source.startsWith("frmSelProj:ListProjects ")) << source.toStdString();
    EXPECT_EQ(picker.VSFlexGridProjects.Rows(), 1) << "the header stays";
    EXPECT_TRUE(picker.cmdOkEnabled) << "the access test guards OK";
    prompt->asked.clear();
    EXPECT_FALSE(picker.cmdOk_Click());
    // Nothing was ever chosen, so the refusal carries an empty project name.
    EXPECT_TRUE(asked(5360, {"$ProjectName", ""}));
    server->clearFaults();
}

// A list that could not be built leaves the picker usable: OK stays on and
// takes the project chosen before only when the access list last fetched
// holds it.
TEST_F(ProjectPicker, AFailedFetchLeavesOkToTheAccessTest)
{
    server->injectFault(QStringLiteral("function=GetProjectAccessList&kind=reply&arg=DEMO%3B"));
    SelectProjectModel picker;
    picker.Form_Load();
    ASSERT_EQ(listed(picker), QStringList({"DEMO"}));
    // The refused pass comes first because both passes share the picker, and an accepted OK leaves
    // its mark in Tag.
    for (const bool accessible : {false, true}) {
        SCOPED_TRACE(accessible ? "DEMO" : "PROJ2");
        picker.ListAllProjects();
        // ListAllProjects chooses DEMO, the first row, and one Down moves to PROJ2.
        if (!accessible)
            picker.KeyDown(40);
        ASSERT_EQ(picker.ProjectSubdir, accessible ? "DEMO" : "PROJ2");
        server->clearFaults();
        server->injectFault(QStringLiteral("function=GetProjectAccessList&kind=html&arg=200"));
        EXPECT_EQ(errorOf([&] { picker.ListProjects(); }), ProgramErrorNumbers::ProjectAccessList);
        EXPECT_EQ(picker.VSFlexGridProjects.Rows(), 1);
        EXPECT_TRUE(picker.cmdOkEnabled);
        // The failed fetch empties the grid but not this list, so OK still has DEMO; to test
        // against: PROJ2 is refused and DEMO is taken.
        EXPECT_EQ(picker.AccessibleProjects(), "DEMO;") << "the last list fetched";
        prompt->asked.clear();
        EXPECT_EQ(picker.cmdOk_Click(), accessible);
        EXPECT_EQ(picker.Tag, accessible ? "OK" : "");
        if (!accessible) {
            EXPECT_TRUE(asked(5360, {"$ProjectName", "Project 2"}));
        }
    }
    server->clearFaults();
}

} // namespace
