#include "ui/report/rules/ReportCollect.h"

#include "core/DateTime.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/SharedSubs.h"
#include "model/config/clsCustomFieldDefinition.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/ClientSubs_Templates.h"
#include "ui/report/rules/ReportFieldLayout.h"
#include "ui/report/rules/WorkflowRules.h"

#include <algorithm>
#include <functional>

namespace {

constexpr qsizetype NameLength = 25;
constexpr qint16 Originate = 1;
constexpr qint16 Resolve = 4;
constexpr qint16 Verify = 6;
constexpr qint16 CloseCode = 8;
constexpr qint16 CloseWhenResolved = 4;
constexpr qint16 CloseWhenVerified = 6;
constexpr qint16 AssignAllowed = 3;
constexpr qint32 AssignedText = 4503;
constexpr qint32 ClosedText = 4509;

} // namespace

void ReportCollect::CopyQxFromForm(const ReportForm& form, const clsProjectConfiguration& project, const Items& items,
                                   clsProblemReport& report)
{
    withErrorTag("frmProblemReport:Copy_QX_From_Form ", [&] {
        report.Title = form.Title.Text;
        // Priority items begin with their digit.
        report.Priority = form.Priority.Text.isEmpty() ? qint16(0) : qint16(UTIL::Val(form.Priority.Text.left(1)));
        report.Status = WorkflowRules::StatusOfText(form.StatusText);
        report.Originator = form.Originator.Text.left(NameLength);
        report.Investigator = form.Investigator.Text.left(NameLength);
        report.Resolver = form.Resolver.Text.left(NameLength);
        report.Verifier = form.Verifier.Text.left(NameLength);
        report.OrigDate = form.OrigDate;
        report.ModDate = DateTime::Now();
        report.Est_IHours = SharedSubs::ParseDecimal(form.Hours[0]);
        report.Est_RHours = SharedSubs::ParseDecimal(form.Hours[1]);
        report.Est_VHours = SharedSubs::ParseDecimal(form.Hours[2]);
        report.Act_IHours = SharedSubs::ParseDecimal(form.Hours[3]);
        report.Act_RHours = SharedSubs::ParseDecimal(form.Hours[4]);
        report.Act_VHours = SharedSubs::ParseDecimal(form.Hours[5]);
        QString details = form.Details;
        UTIL::TrimCRLFs(details);
        details.replace(u'\t', u' ');
        // Kept as the server keeps it: its reader drops the blanks at both
        // ends, and the items count from the text's first character.
        report.Details = UTIL::TrimBlanks(details);
        const qint32 shift = report.Details.isEmpty() ? 0 : qint32(details.indexOf(report.Details.front()));
        const qint32 end = shift + qint32(report.Details.size());
        report.Fields.Clear();
        if (items.Fields)
            report.Fields = *items.Fields;
        // A field the window shows that the project no longer has (deleted
        // since the window was laid out): its value goes, as the server
        // drops it, and the report is saved without it.
        for (const ReportForm::Slot& slot : form.Slots)
            if (!slot.Tag.isEmpty() && !project.CustomFields.find(slot.Tag) && report.Fields.Exists(slot.Tag))
                report.Fields.Remove(slot.Tag);
        CopyCustomFieldsFromForm(form, project, report);
        report.Transactions.Clear();
        if (items.Transactions)
            report.Transactions = *items.Transactions;
        // Moved items are the report's own copies: the window's stay where
        // its text has them, for a save tried again.
        report.Attachments.Clear();
        if (items.Attachments)
            for (const auto& a : *items.Attachments) {
                if (shift == 0 || !a) {
                    report.Attachments.Add(a);
                    continue;
                }
                // An attachment's name is its file's name on the server too:
                // it moves, whole.
                auto moved = std::make_shared<clsAttachment>(*a);
                moved->setStart(std::max(0, a->Start() - shift));
                report.Attachments.Add(moved);
            }
        report.Hyperlinks.Clear();
        if (items.Hyperlinks)
            for (const auto& h : *items.Hyperlinks) {
                if (!h) {
                    report.Hyperlinks.Add(h);
                    continue;
                }
                // A link whose text the trim cut keeps the part that is left,
                // so that it stands on it.
                const qint32 start = h->Start();
                const qint32 first = std::max(start, shift);
                const qint32 last = std::min(start + qint32(h->LinkText().size()), end);
                if (shift == 0 && first == start && last == start + qint32(h->LinkText().size())) {
                    report.Hyperlinks.Add(h);
                    continue;
                }
                auto moved = h->Copy();
                if (first < last) {
                    moved->setStart(first - shift);
                    moved->setLinkText(h->LinkText().mid(first - start, last - first));
                } else {
                    moved->setStart(std::max(0, start - shift));
                }
                report.Hyperlinks.Add(moved);
            }
    });
}

void ReportCollect::CopyCustomFieldsFromForm(const ReportForm& form, const clsProjectConfiguration& project,
                                             clsProblemReport& report)
{
    withErrorTag("frmProblemReport:CopyCustomFieldsFromForm ", [&] {
        for (const auto& definition : project.ActiveCustomFields) {
            if (!definition)
                continue;
            std::shared_ptr<clsCustomFieldSetting> setting;
            if (auto* found = report.Fields.find(definition->Name))
                setting = *found;
            if (!setting) {
                setting = std::make_shared<clsCustomFieldSetting>();
                setting->Name = definition->Name;
                setting->DataType = definition->DataType;
                if (auto* found = report.Fields.find(definition->Name))
                    *found = setting;
                else
                    report.Fields.Add(setting, definition->Name);
            }
            const QString& type = definition->FieldType;
            if (type == FieldTypes::Checkbox) {
                if (definition->CheckboxIndex < 0 || definition->CheckboxIndex >= qint16(form.Checked.size()))
                    Raise(VbErr::SubscriptOutOfRange);
                setting->Value = form.Checked[size_t(definition->CheckboxIndex)] ? QStringLiteral("1") : QStringLiteral("0");
                continue;
            }
            const ReportForm::Slot& slot = form.Slots.at(size_t(ReportFieldLayout::TextComboIndex(definition->Position)));
            // A field whose slot shows another field (two at one position)
            // was never on view: it keeps what it holds.
            if (!slot.Tag.isEmpty() && slot.Tag.compare(definition->Name, Qt::CaseInsensitive) != 0)
                continue;
            // Kept as the server keeps them: its reader trims every value, so
            // the author's cache would otherwise hold another text under the
            // same checksum for good.
            if (type == FieldTypes::Date)
                setting->Value = DateTime::UniversalDateString(DateTime::StringToDate(slot.Text));
            else if (type == FieldTypes::Number)
                setting->Value = UTIL::TrimBlanks(QString(slot.Text).replace(u',', u'.'));
            else if (type == FieldTypes::Text)
                setting->Value = UTIL::TrimBlanks(slot.Text);
            else
                setting->Value = UTIL::TrimBlanks(slot.Combo);
        }
    });
}

std::optional<ReportCollect::UnreadableValue>
ReportCollect::FindUnreadableValue(const ReportForm& form, const clsProjectConfiguration& project,
                                   const Collection<std::shared_ptr<clsCustomFieldSetting>>* fields)
{
    const auto readable = [](const std::function<void()>& convert) {
        try {
            convert();
            return true;
        } catch (const VanError&) {
            return false;
        }
    };
    // Read as the collection reads them.
    for (const auto& definition : project.ActiveCustomFields) {
        if (!definition || definition->FieldType != FieldTypes::Date)
            continue;
        const qint16 slot = ReportFieldLayout::TextComboIndex(definition->Position);
        const QString& text = form.Slots.at(size_t(slot)).Text;
        if (!readable([&] { DateTime::StringToDate(text); }))
            return UnreadableValue{definition->Label, text, slot};
    }
    // Carried as stored, and summed as the server sums them.
    if (fields)
        for (const auto& setting : *fields) {
            if (!setting || project.ActiveCustomFields.find(setting->Name)
                || project.DataType(setting->Name) != FieldDataTypes::Date)
                continue;
            if (!readable([&] { DateTime::ConvertDate(setting->Value); })) {
                const auto* definition = project.CustomFields.find(setting->Name);
                const QString label = definition && *definition ? (*definition)->Label : setting->Name;
                return UnreadableValue{label, setting->Value, -1};
            }
        }
    return std::nullopt;
}

ReportCollect::Closing ReportCollect::ClosingOnSave(qint16 whenToClose, qint16 promptBeforeClose, qint16 mode)
{
    // Verify closes at any setting up to closing at verification, a project
    // file without the setting (read as 0) among them.
    const bool closes = (mode == Resolve && whenToClose == CloseWhenResolved)
        || (mode == Verify && whenToClose <= CloseWhenVerified);
    if (!closes)
        return Closing::No;
    return promptBeforeClose != 0 ? Closing::Ask : Closing::Now;
}

void ReportCollect::ApplyClosing(ReportForm& form, const clsProjectConfiguration& project)
{
    form.StatusText = Local::ResolveLocString(ClosedText);
    // What the template protects matters only in the window, which is not shown again.
    qint32 protectedCount = 0;
    form.Details += ClientSubs::ExpandTemplate(CloseCode, project, protectedCount);
}

bool ReportCollect::AssignsAtOrigination(qint16 whenToAssign, qint16 whenToClose, qint16 mode, const QString& resolver,
                                         const QString& verifier)
{
    return whenToAssign == AssignAllowed && mode == Originate && !UTIL::TrimBlanks(resolver).isEmpty()
        && (whenToClose == CloseWhenResolved || !UTIL::TrimBlanks(verifier).isEmpty());
}

void ReportCollect::ApplyAssignment(ReportForm& form)
{
    form.StatusText = Local::ResolveLocString(AssignedText);
}
