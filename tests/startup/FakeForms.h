#pragma once

#include "../model/SavedQueryFixtures.h"

#include "model/ProblemReportWindow.h"
#include "model/query/ProblemListWindow.h"

// A problem report window without a window: its Save button and workflow buttons.
struct FakeReportForm : fixtures::FakePlaced<IProblemReportWindow> {
    fixtures::FakeItem save;
    int toolbarUpdates = 0;
    std::shared_ptr<clsProjectConfiguration> ProjectConfiguration() const override { return nullptr; }
    MenuItem& cmdSave() override { return save; }
    void EnableToolbarButtons() override { ++toolbarUpdates; }
};

// A list window and a report window registered as the open windows.
struct FakeForms {
    FakeForms()
    {
        FORMS().gcolForms.Add(&list, QStringLiteral("Tag1"));
        FORMS().gcolForms.Add(&report, QStringLiteral("Tag2"));
        report.save.enabled = false;
    }
    ~FakeForms() { ResetFormsState(); }
    fixtures::FakeListWindow list;
    FakeReportForm report;
};
