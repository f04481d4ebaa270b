/*
 * Builds a titled group of twelve check boxes from the table PrivilegeBoxes::Boxes and copies
 * their ticks from and to a PrivilegeBoxes value. Entry i of the table gives m_boxes[i] its name,
 * place, caption and the member it stands for, so the array has to keep the order of the table.
 */
#include "ui/admin/PrivilegeCheckBoxes.h"

#include "core/Local.h"

#include <QCheckBox>
#include <QGridLayout>

PrivilegeCheckBoxes::PrivilegeCheckBoxes(QWidget* parent) : QGroupBox(parent)
{
    setObjectName(QStringLiteral("fraPrivileges"));
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < 12; ++i) {
        const PrivilegeBoxes::Box& box = PrivilegeBoxes::Boxes[i];
        m_boxes[i] = new QCheckBox(this);
        m_boxes[i]->setObjectName(QString::fromLatin1(box.Name));
        grid->addWidget(m_boxes[i], box.Row, box.Column);
    }
    // Down the columns, as they are read.
    for (int i = 1; i < 12; ++i)
        setTabOrder(m_boxes[i - 1], m_boxes[i]);
    SetCaptions();
}

void PrivilegeCheckBoxes::SetCaptions()
{
    setTitle(Local::ResolveLocString(5702));
    for (int i = 0; i < 12; ++i)
        m_boxes[i]->setText(Local::ResolveLocString(PrivilegeBoxes::Boxes[i].Caption));
}

void PrivilegeCheckBoxes::Show(const PrivilegeBoxes& boxes)
{
    // Ticked is a pointer to a member of PrivilegeBoxes. Read goes through the same pointer, so a
    // Show followed by a Read gives back the same ticks.
    for (int i = 0; i < 12; ++i)
        m_boxes[i]->setChecked(boxes.*PrivilegeBoxes::Boxes[i].Ticked);
}

void PrivilegeCheckBoxes::Read(PrivilegeBoxes& boxes) const
{
    for (int i = 0; i < 12; ++i)
        boxes.*PrivilegeBoxes::Boxes[i].Ticked = m_boxes[i]->isChecked();
}

// The name must match exactly, case included; an unknown one gives null.
QCheckBox* PrivilegeCheckBoxes::Box(const char* name) const
{
    for (int i = 0; i < 12; ++i)
        if (qstrcmp(PrivilegeBoxes::Boxes[i].Name, name) == 0)
            return m_boxes[i];
    return nullptr;
}
