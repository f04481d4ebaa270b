#pragma once

#include "ui/query/SaveToListDialog.h"

#include <memory>

class clsView;

// Asks whether a new view from the view builder goes into the View menu,
// under which name, and whether it becomes the start-up view. The caller
// shows the list with NewView afterwards, which Yes has renamed.
class frmSaveView : public SaveToListDialog {
    Q_OBJECT
public:
    explicit frmSaveView(QWidget* parent = nullptr);

    static constexpr int MaxSavedViews = MaxSaved;

    std::shared_ptr<clsView> NewView;

    QLineEdit* const txtViewName = m_nameBox;
    QCheckBox* const chkStartupView = m_startupBox;

protected:
    int SavedCount() const override;
    bool SavedExists(const QString& name) const override;
    QString SaveRefusal(const QString& name) const override;
    bool Save(const QString& name, bool startup) override;
};
