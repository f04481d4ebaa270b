#include "ui/report/rules/ReportValidation.h"

#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/clsStringList.h"
#include "model/SharedSubs.h"
#include "model/config/ChoiceValues.h"
#include "model/config/clsCustomFieldDefinition.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/SqlText.h"
#include "model/system/Privileges.h"
#include "ui/report/rules/ReportFieldLayout.h"

namespace {

constexpr qint16 Originate = 1;
constexpr qint16 Assign = 2;
constexpr qint16 Modify = 9;
constexpr qint16 Append = 10;
constexpr qint16 CloseWhenResolved = 4;
constexpr qint16 AssignRequired = 2;
constexpr qint16 AssignAllowed = 3;
// A new choice of an unrestricted field becomes a stored value of this length at most.
constexpr qsizetype MaxChoiceLength = 40;

void warn(qint32 text, qint32 title, const QStringList& pairs = {})
{
    UserPrompt::current().msgBox(Local::ResolveLocString(text, pairs), Vb::vbOKOnly | Vb::vbExclamation,
                                 Local::ResolveLocString(title));
}

bool ask(qint32 text, qint32 title, const QStringList& pairs = {})
{
    return UserPrompt::current().msgBox(Local::ResolveLocString(text, pairs), Vb::vbYesNo | Vb::vbQuestion,
                                        Local::ResolveLocString(title))
        == Vb::vbYes;
}

bool blank(const QString& text)
{
    return UTIL::TrimBlanks(text).isEmpty();
}

// An hours box by its column heading and its row: "Estimated Hours (Investigation)".
QString hoursLabel(size_t box)
{
    const QString column = Local::ResolveLocString(box < 3 ? 5514 : 5515);
    const QString row = Local::ResolveLocString(5516 + qint32(box % 3)).remove(u'&');
    return column + QStringLiteral(" (") + row + u')';
}

} // namespace

ReportValidation::ReportValidation(const clsProjectConfiguration& project, qint16 mode, Focus focus)
    : m_project(project), m_mode(mode), m_focus(std::move(focus))
{
}

void ReportValidation::focus(ReportControl control, int slot) const
{
    if (m_focus)
        m_focus(control, slot);
}

bool ReportValidation::DataIsValid(const ReportForm& form, UserPrivilegesList& privileges)
{
    if (form.Title.Enabled && blank(form.Title.Text)) {
        warn(5585, 5540);
        focus(ReportControl::Title);
        return false;
    }
    if (form.Originator.Enabled && blank(form.Originator.Text)) {
        warn(5586, 5540);
        focus(ReportControl::Originator);
        return false;
    }
    if (form.Priority.Enabled && form.Priority.Text.isEmpty()) {
        warn(5588, 5540);
        focus(ReportControl::Priority);
        return false;
    }
    // An hours figure no single-precision column holds would be stored as 0.
    for (size_t box = 0; box < form.Hours.size(); ++box)
        if (!SharedSubs::DecimalFitsSingle(form.Hours[box])) {
            warn(10123, 5540,
                 {QStringLiteral("$FieldValue"), form.Hours[box], QStringLiteral("$FieldLabel"), hoursLabel(box)});
            focus(ReportControl::Hours, int(box));
            return false;
        }
    const qint16 whenToAssign = m_project.WhenToAssign;
    const qint16 whenToClose = m_project.WhenToClose;
    if (m_mode == Assign || (m_mode == Originate && whenToAssign == AssignRequired)) {
        if (form.Resolver.Enabled && blank(form.Resolver.Text)) {
            warn(5593, 5540);
            focus(ReportControl::Resolver);
            return false;
        }
        if (form.Verifier.Enabled && blank(form.Verifier.Text) && whenToClose != CloseWhenResolved) {
            focus(ReportControl::Verifier);
            warn(5594, 5540);
            return false;
        }
    }
    if (whenToAssign == AssignAllowed && (m_mode == Originate || m_mode == Modify) && form.Verifier.Enabled
        && blank(form.Verifier.Text) && !blank(form.Resolver.Text) && whenToClose != CloseWhenResolved) {
        focus(ReportControl::Verifier);
        if (!ask(5546, 5543))
            return false;
    }
    {
        // The refresh goes out under the transport's reservation, as the
        // save's requests do: taken, nothing is sent, the user is told to try
        // again and the window stays as it was.
        InetComm::Reservation transport(InetComm::Reservation::Ask::WithTryAgainMessage, Local::ResolveLocString(5551));
        if (!transport.held())
            return false;
        privileges = Privileges::GetProjectUserPrivileges(m_project.Subdir());
    }
    if (m_mode == Originate || m_mode == Assign || m_mode == Modify) {
        if (!checkPerson(form.Investigator, ReportControl::Investigator, privileges)
            || !checkPerson(form.Resolver, ReportControl::Resolver, privileges)
            || !checkPerson(form.Verifier, ReportControl::Verifier, privileges))
            return false;
    }
    // A field deleted from the project since the window was laid out (a
    // refresh brought in another client's configuration): its entry has
    // nowhere to go, and the server drops it. The user may copy it first.
    QStringList gone;
    for (const ReportForm::Slot& slot : form.Slots)
        if (!slot.Tag.isEmpty() && !m_project.CustomFields.find(slot.Tag) && !(slot.Text + slot.Combo).isEmpty())
            gone << (slot.Label.isEmpty() ? slot.Tag : slot.Label);
    if (!gone.isEmpty() && !ask(10901, 5543, {QStringLiteral("$FieldLabels"), gone.join(QStringLiteral(", "))}))
        return false;
    for (int slot = 0; slot < int(form.Slots.size()); ++slot)
        if (!CustomFieldDataIsValid(form, slot))
            return false;
    return true;
}

bool ReportValidation::checkPerson(const ReportForm::Box& box, ReportControl control, const UserPrivilegesList& privileges)
{
    const QString name = UTIL::TrimBlanks(box.Text);
    if (name.isEmpty())
        return true;
    const QStringList pairs{QStringLiteral("$UserName"), name};
    const bool systemUser = SharedSubs::UserNameExists(name);
    if (systemUser && !Privileges::UserInProjectList(name, privileges)) {
        if (box.Enabled) {
            if (!ask(5547, 5543, pairs)) {
                focus(control);
                return false;
            }
        } else {
            warn(5548, 5543, pairs);
        }
    }
    if (!systemUser) {
        if (box.Enabled) {
            if (!ask(5549, 5543, pairs)) {
                focus(control);
                return false;
            }
        } else {
            warn(5550, 5543, pairs);
        }
    }
    return true;
}

bool ReportValidation::CustomFieldDataIsValid(const ReportForm& form, int slot)
{
    return withErrorTag("frmProblemReport:Custom_Field_Data_Is_Valid ", [&] {
        const ReportForm::Slot& field = form.Slots.at(size_t(slot));
        if (field.Tag.isEmpty())
            return true;
        // Deleted from the project since the window was laid out: nothing
        // of it is saved, so nothing to check (DataIsValid tells the user).
        const auto* found = m_project.CustomFields.find(field.Tag);
        if (!found || !*found)
            return true;
        const auto& definition = *found;
        // A field the action cannot change is not looked at.
        if (!definition->IsEnabled(m_mode))
            return true;
        const QString& type = definition->FieldType;
        const QString entered = field.Text + field.Combo;
        const QStringList label{QStringLiteral("$FieldLabel"), definition->Label};
        const bool choice = type == FieldTypes::TextChoiceRestricted || type == FieldTypes::TextChoiceUnrestricted;
        const bool subchoice = FieldTypes::IsSubchoice(type);

        // A subchoice's list is the one for its parent's present value, also
        // when the parent was changed and the box not visited since.
        const auto subchoices = [&]() -> std::shared_ptr<clsStringList> {
            // A parent deleted since offers no list, as a value without one.
            const auto* parent = m_project.CustomFields.find(definition->ParentField);
            if (!parent || !*parent)
                return nullptr;
            const qint16 parentSlot = ReportFieldLayout::TextComboIndex((*parent)->Position);
            return ChoiceValues::SubchoicesOf(*definition, form.Slots.at(size_t(parentSlot)).Combo);
        };

        if (definition->EntryRequired != 0 && m_mode != Modify && m_mode != Append) {
            if ((type == FieldTypes::Text || type == FieldTypes::Date || type == FieldTypes::Number) && entered.isEmpty()) {
                focus(ReportControl::SlotText, slot);
                warn(5541, 5540, label);
                return false;
            }
            // A subchoice whose parent value offers none is not required.
            const auto offered = [&] {
                const auto list = subchoices();
                return list && !list->values().isEmpty();
            };
            if ((choice && field.Combo.isEmpty()) || (subchoice && field.Combo.isEmpty() && offered())) {
                focus(ReportControl::SlotCombo, slot);
                warn(5541, 5540, label);
                return false;
            }
        }
        if (entered.isEmpty())
            return true;

        const QStringList valueAndLabel{QStringLiteral("$FieldValue"), entered, QStringLiteral("$FieldLabel"),
                                        definition->Label};
        if (type == FieldTypes::Date) {
            if (!SharedSubs::IsValidDate(entered)) {
                focus(ReportControl::SlotText, slot);
                return false;
            }
        } else if (type == FieldTypes::Number) {
            // A sign or a separator alone passes the character check but
            // means no number: stored as typed, it would read as 0.
            if (!UTIL::IsDecimalNumber(entered) || !SqlText::DecimalNumber(entered)) {
                warn(5545, 5540, valueAndLabel);
                focus(ReportControl::SlotText, slot);
                return false;
            }
            // Beyond what its single-precision column holds.
            if (!SharedSubs::DecimalFitsSingle(entered)) {
                warn(10123, 5540, valueAndLabel);
                focus(ReportControl::SlotText, slot);
                return false;
            }
        } else if (type == FieldTypes::TextChoiceRestricted) {
            // Compared without blanks at the ends: a value picked as " Lead"
            // is stored and read back as "Lead", the same choice.
            if (!ChoiceValues::IsChoice(*definition->Choices, field.Combo)) {
                warn(5542, 5540, valueAndLabel);
                focus(ReportControl::SlotCombo, slot);
                return false;
            }
        } else if (type == FieldTypes::TextChoiceUnrestricted) {
            return checkInList(entered, *definition->Choices, definition->Label, slot);
        } else if (subchoice) {
            const auto list = subchoices();
            if (!list)
                return true;
            if (type == FieldTypes::SubchoiceRestricted) {
                if (!ChoiceValues::IsChoice(*list, field.Combo)) {
                    warn(5542, 5540, valueAndLabel);
                    focus(ReportControl::SlotCombo, slot);
                    return false;
                }
            } else {
                return checkInList(entered, *list, definition->Label, slot);
            }
        }
        return true;
    });
}

bool ReportValidation::checkInList(const QString& entered, const clsStringList& list, const QString& label, int slot)
{
    if (ChoiceValues::IsChoice(list, entered))
        return true;
    if (!ask(5544, 5543, {QStringLiteral("$FieldValue"), entered, QStringLiteral("$FieldLabel"), label})) {
        focus(ReportControl::SlotCombo, slot);
        return false;
    }
    if (entered.size() > MaxChoiceLength) {
        warn(4231, 5540);
        focus(ReportControl::SlotCombo, slot);
        return false;
    }
    return true;
}
