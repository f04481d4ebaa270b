#pragma once

#include "ui/admin/rules/PrivilegeBoxes.h"

#include <QGroupBox>

class QCheckBox;

// The frame of the twelve privilege check boxes, three columns of four.
class PrivilegeCheckBoxes : public QGroupBox {
    Q_OBJECT
public:
    explicit PrivilegeCheckBoxes(QWidget* parent = nullptr);

    // The captions from the language texts.
    void SetCaptions();
    void Show(const PrivilegeBoxes& boxes);
    void Read(PrivilegeBoxes& boxes) const;
    // A box by its control name ("chkSetup" ...).
    QCheckBox* Box(const char* name) const;

private:
    QCheckBox* m_boxes[12] = {};
};
