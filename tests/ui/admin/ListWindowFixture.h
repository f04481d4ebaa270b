/*
 * Gives a test a real list window on DEMO, opened the way the program opens a project, with the
 * server side coming from AdminServer. SetUp needs its order: the base, then the fields and the
 * default view, then the window factory, and only then OpenProject. TearDown goes the other way,
 * with the windows deleted before the base takes its part down.
 */
#pragma once

#include "tests/ui/admin/WhenShown.h"
#include "tests/ui/admin/rules/AdminServerFixture.h"

#include "tests/model/ConfigFixtures.h"
#include "ui/list/frmProblemList.h"

namespace fixtures {

// A real list window showing DEMO, on the stand-in server.
class ListWindowOnServer : public AdminServer {
protected:
    void SetUp() override
    {
        AdminServer::SetUp();
        fixtures::buildStandardFields();
        View::MakeDefaultView();
        VIEW().gobjLastUsedView = VIEW().gobjDefaultView;
        FORMS().NewProblemList = &frmProblemList::NewProblemList;
        // A call to quit does nothing here, so the test process goes on.
        FORMS().QuitProgram = [] {};
        KELD::OpenProject(QStringLiteral("Demo"), QStringLiteral("DEMO"));
        ASSERT_EQ(FORMS().gcolForms.Count(), 1);
        window = dynamic_cast<frmProblemList*>(FORMS().gcolForms.Item(1));
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        // Collected first and deleted after the loop, so that nothing a window's destructor does
        // to gcolForms disturbs the walk.
        QList<QWidget*> open;
        for (IMainWindow* form : FORMS().gcolForms)
            open << dynamic_cast<QWidget*>(form);
        qDeleteAll(open);
        AdminServer::TearDown();
    }
    // The project's list on the server, as another administrator left it:
    // the users named, each with every privilege.
    void putProjectUsers(const QString& subdir, const QStringList& names)
    {
        UserPrivilegesList list;
        for (const QString& name : names) {
            auto entry = std::make_shared<clsUserPrivileges>();
            entry->Name = name;
            entry->setPrivileges(QStringLiteral("OAPIRVFC  AMDS"));
            list.Add(entry, name);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("UserPrivileges.key"));
        KEY::WritePrivilegeFile(path, list);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // A failed ASSERT leaves only this helper; the calling test goes on unless it checks for
        // fatal failures.
        ASSERT_EQ(server->post("PutFile", {{"filename", subdir + "\\UserPrivileges.key"}}, "A" + f.readAll()).text(),
                  "success");
    }
    // Points into the prompt's own list, so use it before another question is asked.
    const ScriptedPrompt::Asked* lastAsked() const { return prompt->asked.isEmpty() ? nullptr : &prompt->asked.back(); }

    frmProblemList* window = nullptr;
};

} // namespace fixtures
