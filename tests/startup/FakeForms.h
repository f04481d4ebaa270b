#pragma once

#include "startup/MainForms.h"

#include <QMap>
#include <QStringList>

#include <memory>
#include <vector>

// Main windows that record what the link code does to them.
struct FakeForm : IMainForm {
    explicit FakeForm(bool list) : list(list) {}
    bool list;
    QMap<QString, bool> menus;
    bool toolbar = true;
    bool save = false;
    int buttonUpdates = 0;
    int fontUpdates = 0;
    int layoutUpdates = 0;

    bool IsProblemList() const override { return list; }
    void SetFonts() override { ++fontUpdates; }
    void SetMenuEnabled(const QString& menuName, bool enabled) override { menus[menuName] = enabled; }
    void SetToolbarEnabled(bool enabled) override { toolbar = enabled; }
    void EnableDisableButtons() override { ++buttonUpdates; }
    void AdjustFormSize() override { ++layoutUpdates; }
    void SetSaveEnabled(bool enabled) override { save = enabled; }
    void EnableToolbarButtons() override { ++buttonUpdates; }
};

// Installs a list window and a report window as the open windows.
struct FakeForms {
    FakeForms()
    {
        MainForms::SetProvider([this] { return QList<IMainForm*>{&list, &report}; });
    }
    ~FakeForms() { MainForms::SetProvider(nullptr); }
    FakeForm list{true};
    FakeForm report{false};
};
