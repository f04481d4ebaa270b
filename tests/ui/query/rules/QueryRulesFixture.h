/*
 * Prepares, before each test, the users, project configuration and active list window that the
 * query rules look up through global state. SetUp runs the base's setup first, since it needs its
 * folder, then fills KEY::State(), writes and refreshes the configuration, registers the window in
 * FORMS() and initialises the query settings last. Tests use the project through cfg and read what
 * was reported through messages().
 */
#pragma once

#include "core/clsString.h"
#include "model/query/Query.h"
#include "model/query/View.h"
#include "model/system/KEY.h"
#include "tests/model/SavedQueryFixtures.h"

#include <QDir>

#include <functional>

namespace fixtures {

// A project with a custom field of every field type (one deactivated), its
// configuration on disk so it can be read again, three users, and a list
// window without a window as the active list window.
class QueryWindowTest : public SavedQueryTest {
protected:
    void SetUp() override
    {
        SavedQueryTest::SetUp();
        auto users = std::make_shared<UserList>();
        for (const char* name : {"ann", "lee", "pat"}) {
            auto u = std::make_shared<clsUser>();
            u->Name = QString::fromLatin1(name);
            users->Add(u, u->Name);
        }
        KEY::State().gcolUsers = users;

        cfg = std::make_shared<clsProjectConfiguration>();
        auto severity = field("Severity", FieldTypes::TextChoiceRestricted, "1", 0, "Severity");
        severity->Choices = list({"High", "Low"});
        auto kind = field("Kind", FieldTypes::TextChoiceUnrestricted, "2", 0, "Kind");
        kind->Choices = list({"Bug", "Wish"});
        auto area = field("Area", FieldTypes::SubchoiceRestricted, "3", 0, "Area");
        area->ParentField = QStringLiteral("Kind");
        subchoices(*area, "Bug", {"Crash", "Hang"});
        // "Crash" stands under both parents on purpose: the values offered for Area must hold it
        // once, as Crash, Hang, Speed.
        subchoices(*area, "Wish", {"Speed", "Crash"});
        auto part = field("Part", FieldTypes::SubchoiceUnrestricted, "4", 0, "Part");
        part->ParentField = QStringLiteral("Kind");
        // "Wish" gets no subchoices here, so a parent choice without a list is covered too.
        subchoices(*part, "Bug", {"Menu"});
        for (auto f : {severity, kind, area, part, field("Notes", FieldTypes::Text, "5", 0, "Notes"),
                       field("Cost", FieldTypes::Number, "6", 0, "Cost"), field("Due", FieldTypes::Date, "7", 0, "Due"),
                       field("Urgent", FieldTypes::Checkbox, "1A", 0, "Urgent"),
                       field("Legacy", FieldTypes::Text, "8", 1, "Legacy")})
            add(*cfg, f);
        // The folder has to exist before the configuration is saved into it.
        QDir(dir.path()).mkpath(QStringLiteral("cache/DEMO"));
        cfg->SetPathname(dir.path() + QStringLiteral("/cache/DEMO/DEMO.cfg"));
        cfg->SaveProjectConfiguration();
        cfg->Refresh();

        window.project = cfg;
        // The global state holds the address of a member, so it is valid only as long as this test
        // object lives. The Tag matches the key the window is listed under.
        FORMS().gcolForms.Add(&window, QStringLiteral("List1"));
        window.Tag = QStringLiteral("List1");
        FORMS().gfrmProblemList = &window;
        Query::InitQuerySettings();
    }

    static void subchoices(clsCustomFieldDefinition& f, const QString& parentChoice, const QStringList& values)
    {
        // Both collections take the parent choice as key, which is how a list of subchoices is
        // found for its parent.
        f.ParentChoices.Add(std::make_shared<clsString>(parentChoice), parentChoice);
        f.Subchoices.Add(list(values), parentChoice);
    }

    // The texts of the messages shown, in order.
    QStringList messages() const
    {
        QStringList out;
        for (const auto& a : prompt.asked)
            out << a.text;
        return out;
    }

    std::shared_ptr<clsProjectConfiguration> cfg;
    FakeListWindow window;
};

} // namespace fixtures
