// The report window's custom-field layout and the small behaviours of its
// field controls.
#include "ui/report/frmProblemReport.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "core/gui/ComboBox.h"
#include "core/gui/FormUtil.h"
#include "model/config/ChoiceValues.h"
#include "model/config/clsProjectConfiguration.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/rules/ReportFieldLayout.h"
#include "ui/report/ReportFieldText.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace L = ReportFieldLayout;

namespace {

// The gap between a custom field's label and its field, and the room kept
// right of the widest field.
constexpr double LabelGap = 60;
constexpr double RightMargin = 120;

void clearTag(QWidget* w)
{
    w->setProperty("Tag", QString());
}

} // namespace

qint16 frmProblemReport::TextComboIndex(const QString& strPosition)
{
    return L::TextComboIndex(strPosition);
}

void frmProblemReport::CheckboxCoordinates(const QString& strPosition, double& sngTop, double& sngLeft) const
{
    L::CheckboxCoordinates(strPosition, mlngToolbarHeight, sngTop, sngLeft);
}

void frmProblemReport::InitCustomFieldProperties()
{
    withErrorTag("frmProblemReport:Init ", [&] {
        if (!m_projectConfiguration)
            Raise(VbErr::ObjectNotSet);
        const L::FieldLayout layout = L::PlanCustomFields(*m_projectConfiguration, mintTransaction, mlngToolbarHeight);
        // A field as wide as its length, but not past the window's right edge.
        const double clientWidth = Twips::FromX(this, width());
        const auto fitted = [&](double left, double width) {
            return std::max(std::min(width, clientWidth - left - RightMargin), std::min(width, double(L::FieldWidth(2))));
        };
        for (int i = 0; i < L::SlotCount; ++i) {
            const L::SlotPlan& plan = layout.Slots[size_t(i)];
            const L::Slot& slot = L::SlotPlace(i);
            QLabel* label = lblField[size_t(i)];
            ComboBox* combo = cmbField[size_t(i)];
            QLineEdit* text = txtField[size_t(i)];
            label->setVisible(false);
            combo->setVisible(false);
            combo->setEnabled(false);
            clearTag(combo);
            text->setVisible(false);
            text->setEnabled(false);
            clearTag(text);
            if (plan.LabelVisible) {
                // Right-aligned and as wide as its text, ending just before the field.
                label->setText(plan.Caption);
                const double right = slot.FieldLeft - LabelGap;
                const double width = std::max(right - slot.LabelLeft, Twips::FromX(label, label->sizeHint().width()));
                Twips::SetGeometry(label, std::max(0.0, right - width), slot.RowTop, width, L::ComboFieldHeight);
                label->setVisible(true);
            }
            if (plan.Control == L::SlotPlan::Shown::Combo) {
                if (!combo->isEditable())
                    combo->setEditable(true);
                combo->setProperty("Tag", plan.Tag);
                UTIL::ClearList(*combo);
                for (const QString& choice : plan.Choices)
                    combo->AddItem(choice);
                Twips::SetGeometry(combo, slot.FieldLeft, slot.RowTop, fitted(slot.FieldLeft, plan.Width),
                                   L::ComboFieldHeight);
                combo->setEnabled(plan.Enabled);
                combo->setVisible(true);
            } else if (plan.Control == L::SlotPlan::Shown::Text) {
                text->setProperty("Tag", plan.Tag);
                Twips::SetGeometry(text, slot.FieldLeft, slot.RowTop, fitted(slot.FieldLeft, plan.Width),
                                   L::TextFieldHeight);
                text->setEnabled(plan.Enabled);
                text->setVisible(true);
            }
        }
        for (int i = 0; i < L::CheckboxCount; ++i) {
            const L::CheckboxPlan& plan = layout.Checkboxes[size_t(i)];
            QCheckBox* box = chkField[size_t(i)];
            box->setVisible(false);
            box->setEnabled(false);
            clearTag(box);
            if (!plan.Visible)
                continue;
            box->setText(plan.Caption);
            box->setProperty("Tag", plan.Tag);
            // Tall enough for its caption in the user's font.
            Twips::SetGeometry(box, plan.Left, plan.Top, L::CheckboxWidth,
                               std::max(L::CheckboxHeight, Twips::FromY(box, box->sizeHint().height())));
            box->setEnabled(plan.Enabled);
            box->setVisible(true);
        }
        orderCustomFieldTabs();
        mlngDetailsTop = qint32(std::lround(layout.DetailsTop));
        txtInfo->move(txtInfo->x(), Twips::Y(this, mlngDetailsTop));
        layoutDetailsBox();
    });
}

// Tab goes through the custom fields as they read, row by row and left to
// right, a row of checkboxes among the rows of text fields, after the hours
// and before the details. The order is kept here and walked by
// focusNextPrevChild: the toolkit's own focus chain loses its way through
// combo boxes made editable after it was set.
void frmProblemReport::orderCustomFieldTabs()
{
    std::vector<QWidget*> fields;
    for (int i = 0; i < L::SlotCount; ++i) {
        if (cmbField[size_t(i)]->isVisibleTo(this))
            fields.push_back(cmbField[size_t(i)]);
        if (txtField[size_t(i)]->isVisibleTo(this))
            fields.push_back(txtField[size_t(i)]);
    }
    for (int i = 0; i < L::CheckboxCount; ++i)
        if (chkField[size_t(i)]->isVisibleTo(this))
            fields.push_back(chkField[size_t(i)]);
    std::stable_sort(fields.begin(), fields.end(), [](const QWidget* a, const QWidget* b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    m_customFieldTabs = std::move(fields);
}

std::vector<QWidget*> frmProblemReport::tabOrder() const
{
    // Each person stands in a row with the estimated and the actual hours
    // of that step (hours 0 to 2 estimated, 3 to 5 actual).
    std::vector<QWidget*> order = {txtTitle,        txtOriginator, cmbPriority, cmbStatus,
                                   cmbInvestigator, txtHours[0],   txtHours[3], cmbResolver,
                                   txtHours[1],     txtHours[4],   cmbVerifier, txtHours[2],
                                   txtHours[5]};
    order.insert(order.end(), m_customFieldTabs.begin(), m_customFieldTabs.end());
    order.push_back(txtInfo);
    order.push_back(cmdSaveButton);
    order.push_back(cmdCancel);
    return order;
}

bool frmProblemReport::focusNextPrevChild(bool next)
{
    const std::vector<QWidget*> order = tabOrder();
    QWidget* focus = focusWidget();
    // The control that holds the focus: an editable combo box's line edit counts as its combo.
    const auto at = std::find_if(order.begin(), order.end(),
                                 [focus](QWidget* w) { return focus && (w == focus || w->isAncestorOf(focus)); });
    if (at == order.end())
        return PlacedMainWindow::focusNextPrevChild(next);
    const auto count = qsizetype(order.size());
    const qsizetype from = at - order.begin();
    for (qsizetype step = 1; step < count; ++step) {
        QWidget* w = order[size_t((from + (next ? step : count - step)) % count)];
        if (w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

// ---------------------------------------------------------------- field events

void frmProblemReport::cmbField_GotFocus(int index)
{
    ErrorLog::EndOfChain("frmProblemReport:GotFocus ", [&] {
        ComboBox& combo = *cmbField.at(size_t(index));
        if (!m_projectConfiguration)
            return;
        const auto* definition = m_projectConfiguration->CustomFields.find(combo.property("Tag").toString());
        if (!definition || !*definition || (*definition)->ParentField.isEmpty())
            return;
        // The subchoices of the parent's present value; none when the lookup fails.
        std::shared_ptr<clsStringList> subchoices;
        if (const auto* parent = m_projectConfiguration->CustomFields.find((*definition)->ParentField);
            parent && *parent) {
            const QString parentValue = cmbField.at(size_t(TextComboIndex((*parent)->Position)))->Text();
            subchoices = ChoiceValues::SubchoicesOf(**definition, parentValue);
        }
        const QString current = combo.Text();
        UTIL::ClearList(combo);
        if (subchoices)
            for (const QString& choice : subchoices->values())
                combo.AddItem(choice);
        // The field's value never changes by gaining the focus.
        UTIL::SelectOrAddListItem(current, combo);
        if (current.isEmpty())
            combo.setEditText(QString());
    });
}

void frmProblemReport::cmbField_DropDown(int index)
{
    ReportFieldText::SetForeground(cmbField.at(size_t(index)), QColor());
}

void frmProblemReport::cmbField_KeyDown(int index)
{
    ReportFieldText::SetForeground(cmbField.at(size_t(index)), QColor());
}

void frmProblemReport::cmbPriority_GotFocus()
{
    if (cmbPriority->Text().isEmpty() && cmbPriority->ListCount() > 0)
        cmbPriority->setListIndex(0);
}

void frmProblemReport::cmbInvestigator_LostFocus()
{
    if (cmbResolver->Text().isEmpty())
        cmbResolver->setEditText(cmbInvestigator->Text());
}

void frmProblemReport::cmbVerifier_GotFocus()
{
    ErrorLog::EndOfChain(
        "frmProblemReport:cmbVerifier_GotFocus ",
        [&] {
            if (!m_projectConfiguration || m_projectConfiguration->WhenToClose == 4)
                return;
            // Sent here by the checks of a save, which ask about this very
            // box: a name put in now would be saved as if the user chose it.
            if (m_focusForCheck)
                return;
            if (UTIL::TrimBlanks(cmbVerifier->Text()).isEmpty())
                cmbVerifier->setEditText(txtOriginator->text());
        },
        Local::ResolveLocString(8000));
}

void frmProblemReport::txtField_Change(int index)
{
    ReportFieldText::SetForeground(txtField.at(size_t(index)), QColor());
}

void frmProblemReport::txtHours_GotFocus(int index)
{
    QLineEdit* box = txtHours.at(size_t(index));
    box->setText(L::HoursFocusText(box->text()));
    box->selectAll();
}

void frmProblemReport::txtHours_LostFocus(int index)
{
    QLineEdit* box = txtHours.at(size_t(index));
    box->setText(L::HoursLeftText(box->text()));
}

// ---------------------------------------------------------------- wiring

void frmProblemReport::connectFieldEvents()
{
    for (int i = 0; i < L::SlotCount; ++i) {
        cmbField[size_t(i)]->installEventFilter(this);
        connect(cmbField[size_t(i)], &ComboBox::DropDown, this, [this, i] { cmbField_DropDown(i); });
        connect(txtField[size_t(i)], &QLineEdit::textChanged, this, [this, i] { txtField_Change(i); });
    }
    for (QLineEdit* box : txtHours)
        box->installEventFilter(this);
    for (QWidget* w : {static_cast<QWidget*>(cmbPriority), static_cast<QWidget*>(cmbInvestigator),
                       static_cast<QWidget*>(cmbVerifier)})
        w->installEventFilter(this);
}

bool frmProblemReport::fieldEvent(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::FocusIn && type != QEvent::FocusOut && type != QEvent::KeyPress)
        return false;
    // An hour box selects its figure whenever it gains the focus, also when
    // the window's activation brings it: an action puts the focus there
    // before its window is active, and what the user types then must
    // replace the figure, not add to it.
    if (type == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason)
        for (int i = 0; i < 6; ++i)
            if (watched == txtHours[size_t(i)]) {
                txtHours_GotFocus(i);
                return false;
            }
    // Focus moving between windows or into a pop-up is no field event.
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
    }
    for (int i = 0; i < L::SlotCount; ++i) {
        if (watched == cmbField[size_t(i)]) {
            if (type == QEvent::FocusIn)
                cmbField_GotFocus(i);
            else if (type == QEvent::KeyPress)
                cmbField_KeyDown(i);
            return false;
        }
    }
    for (int i = 0; i < 6; ++i) {
        if (watched == txtHours[size_t(i)]) {
            if (type == QEvent::FocusIn)
                txtHours_GotFocus(i);
            else if (type == QEvent::FocusOut)
                txtHours_LostFocus(i);
            return false;
        }
    }
    if (watched == cmbPriority && type == QEvent::FocusIn)
        cmbPriority_GotFocus();
    else if (watched == cmbInvestigator && type == QEvent::FocusOut)
        cmbInvestigator_LostFocus();
    else if (watched == cmbVerifier && type == QEvent::FocusIn)
        cmbVerifier_GotFocus();
    return false;
}
