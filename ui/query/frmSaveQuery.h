#pragma once

#include "ui/query/SaveToListDialog.h"

#include <memory>

class clsQuery;

// Asks whether a new query from the builder goes into the Query menu, under
// which name, and whether it becomes the start-up query. The caller runs
// NewQuery afterwards, which Yes has renamed.
class frmSaveQuery : public SaveToListDialog {
    Q_OBJECT
public:
    explicit frmSaveQuery(QWidget* parent = nullptr);

    static constexpr int MaxSavedQueries = MaxSaved;

    std::shared_ptr<clsQuery> NewQuery;

    QLineEdit* const txtQueryName = m_nameBox;
    QCheckBox* const chkStartupQuery = m_startupBox;

protected:
    int SavedCount() const override;
    bool SavedExists(const QString& name) const override;
    QString SaveRefusal(const QString& name) const override;
    bool Save(const QString& name, bool startup) override;
};
