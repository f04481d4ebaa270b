/*
 * Turns a project configuration into the values a dialog shows and back, and checks those values
 * before they are stored. CopyIn fills a FormValues; the TemplateEditor inside it swaps template
 * texts as the user moves between them; VerifyProjectConfigurationSettings gives the first failure
 * or nothing; CopyOut writes the values back. CopyOut checks nothing itself, so the verification
 * has to run first. Both read the template slots alone, so the text being edited must be in its
 * slot before either is called. Outside their arguments the functions look up language texts and
 * the system's user list.
 */
#include "ui/config/rules/ConfigureProjectRules.h"

#include "core/Local.h"
#include "core/OneLineText.h"
#include "core/UTIL.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/system/KEY.h"

#include <limits>

namespace ConfigureProject {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Indexed by the Tab values 0 to 4, so the order must follow that enum. The database tab comes
// last and has a fixed caption, which is why the array is one shorter than TabCount.
constexpr qint32 TabCaptionTexts[TabCount - 1] = {3554, 3512, 3519, 3541, 3563};

QString T(qint32 number)
{
    return Local::ResolveLocString(number);
}

// Exactly one of the system's users; a typed name holding ";" is none.
bool isSystemUser(const QString& name)
{
    // Without a user list no name matches, so a non-blank assigner or closer is then refused.
    const auto& users = KEY::State().gcolUsers;
    if (!users)
        return false;
    for (const auto& user : *users)
        if (user->Name == name)
            return true;
    return false;
}

// A priority text holding ";" would split when the list is read back: "Hi;Lo" in the first box is
// stored as "1 Hi;Lo;", which has two ";" and so fills two boxes.
bool holdsListBreakers(const QString& text)
{
    return text.contains(u';') || OneLineText::HasLineBreak(text);
}

} // namespace

// The row number is the slot number that TemplateEditor::Slots, CopyIn and CopyOut share. It
// differs from the transaction code: postpone is row 2 with code 7, so a code must go through
// TemplateSlotOfCode. A row added or dropped also changes TemplateCount and TemplateCheckOrder.
const std::array<TemplateSlot, TemplateCount> TemplateSlots{{
    {"optNew", "new", 1, 3520, &clsProjectConfiguration::TemplateNew},
    {"optAssign", "assign", 2, 3521, &clsProjectConfiguration::TemplateAssign},
    {"optPostpone", "postpone", 7, 3522, &clsProjectConfiguration::TemplatePostpone},
    {"optInvestigation", "investigate", 3, 3523, &clsProjectConfiguration::TemplateInvestigate},
    {"optResolution", "resolve", 4, 3524, &clsProjectConfiguration::TemplateResolve},
    {"optVerification", "verify", 6, 3525, &clsProjectConfiguration::TemplateVerify},
    {"optFail", "fail", 5, 3526, &clsProjectConfiguration::TemplateFail},
    {"optClose", "close", 8, 3113, &clsProjectConfiguration::TemplateClose},
    {"optAppend", "append", 10, 3614, &clsProjectConfiguration::TemplateAppend},
    {"optModify", "modify", 9, 3527, &clsProjectConfiguration::TemplateModify},
}};

QString TabCaption(int tab)
{
    if (tab >= 0 && tab < TabCount - 1)
        return T(TabCaptionTexts[tab]);
    if (tab == TabDatabase)
        return QStringLiteral("Database");
    return {};
}

int TabOfCaption(const QString& caption)
{
    // Compared in the order priorities, templates, workflow, custom fields,
    // e-mail, database; the first match counts.
    for (int tab : {TabPriorities, TabTemplates, TabWorkflow, TabCustomFields, TabEmail, TabDatabase})
        if (caption == TabCaption(tab))
            return tab;
    return -1;
}

// Box and item advance together, so "1 High;2 Low;" gives "High" and "Low" and leaves the other
// four boxes empty. The number in front is not looked at: "3 Low;" alone lands in the first box.
// Cutting two characters relies on a one-digit number, which six boxes keep to.
PriorityBoxes PriorityBoxesFromList(const QString& priorityList)
{
    PriorityBoxes boxes;
    int box = 0;
    for (int n = 1; box < PriorityBoxCount; ++n) {
        // Only an item followed by ";" counts.
        if (priorityList.count(u';') < n)
            break;
        boxes[size_t(box++)] = UTIL::GetDelimitedField(priorityList, n).mid(2);
    }
    return boxes;
}

// The number is the box's place, not a running count: "High", blank, "Low" gives "1 High;3 Low;",
// which would read back into the first two boxes. The gap check in the verification refuses such a
// form beforehand.
QString PriorityListFromBoxes(const PriorityBoxes& boxes)
{
    QString list;
    for (int n = 1; n <= PriorityBoxCount; ++n) {
        const QString text = UTIL::TrimBlanks(boxes[size_t(n - 1)]);
        if (!text.isEmpty())
            list += QString::number(n) + u' ' + text + u';';
    }
    return list;
}

int TemplateSlotOfKey(const QString& key)
{
    for (int i = 0; i < TemplateCount; ++i)
        if (key == QLatin1String(TemplateSlots[size_t(i)].Key))
            return i;
    return -1;
}

int TemplateSlotOfCode(qint16 code)
{
    for (int i = 0; i < TemplateCount; ++i)
        if (TemplateSlots[size_t(i)].Code == code)
            return i;
    return -1;
}

// Walks the lines by their "\n" and remembers whether an unprotected one has passed. The lines
// "!a", "b", "!c" fail at the third; "!a", "!b", "c" pass. Empty text is one unprotected line and
// passes.
bool ProtectedTextIsConsecutive(const QString& text)
{
    // The added line end lets the loop find the last line like the others. If the text already
    // ends in one, this adds an empty last line, which cannot fail the check.
    const QString all = text + kCrLf;
    bool unprotectedSeen = false;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = all.indexOf(u'\n', start);
        if (end < 0)
            break;
        const bool isProtected = end > start && all.at(start) == u'!';
        if (isProtected && unprotectedSeen)
            return false;
        if (!isProtected)
            unprotectedSeen = true;
        start = end + 1;
    }
    return true;
}

std::optional<QString> TemplateEditor::SelectTemplate(const QString& key, const QString& editorText)
{
    // The outgoing text is kept before the new key is looked up, so an unknown key does not lose
    // what was typed. Passing the current key stores the text and returns it unchanged, which
    // brings the slot up to date.
    const int current = TemplateSlotOfKey(mstrCurrentTemplate);
    if (current >= 0)
        Slots[size_t(current)] = editorText;
    const int next = TemplateSlotOfKey(key);
    if (next < 0)
        return std::nullopt;
    mstrCurrentTemplate = key;
    return Slots[size_t(next)];
}

// A code that is neither of the two named ones reads as Separate, and CopyOut then writes
// AssignSeparately in its place.
AssignOption AssignOptionOf(qint16 whenToAssign)
{
    switch (whenToAssign) {
    case WorkflowCodes::AssignRequiredAtOrigination:
        return AssignOption::Required;
    case WorkflowCodes::AssignAllowedAtOrigination:
        return AssignOption::Allow;
    default:
        return AssignOption::Separate;
    }
}

qint16 WhenToAssignOf(AssignOption option)
{
    switch (option) {
    case AssignOption::Required:
        return WorkflowCodes::AssignRequiredAtOrigination;
    case AssignOption::Allow:
        return WorkflowCodes::AssignAllowedAtOrigination;
    case AssignOption::Separate:
        break;
    }
    return WorkflowCodes::AssignSeparately;
}

// Falls back in the same way: an unknown code shows as RequireVC and is written back as
// CloseSeparately.
CloseOption CloseOptionOf(qint16 whenToClose)
{
    switch (whenToClose) {
    case WorkflowCodes::CloseWhenResolved:
        return CloseOption::Resolved;
    case WorkflowCodes::CloseWhenVerified:
        return CloseOption::Verified;
    default:
        return CloseOption::RequireVC;
    }
}

qint16 WhenToCloseOf(CloseOption option)
{
    switch (option) {
    case CloseOption::Resolved:
        return WorkflowCodes::CloseWhenResolved;
    case CloseOption::Verified:
        return WorkflowCodes::CloseWhenVerified;
    case CloseOption::RequireVC:
        break;
    }
    return WorkflowCodes::CloseSeparately;
}

// Joins the assignment step, the investigation, which is in brackets in every case, and the ending
// from resolve on. With plain English words for the texts, Separate without allowWork, Verified
// and prompt give "originate-assign-[investigate]-resolve-verify-[close]".
QString WorkflowDescription(AssignOption assign, bool allowWork, CloseOption close, bool prompt)
{
    const QString originate = T(3609), assignment = T(3529), investigate = T(3531), resolve = T(3532),
                  verify = T(3533), closing = T(3536);
    const QString optional = u'[' + assignment + QStringLiteral("]-");
    QString a;
    // Required shows no assignment step of its own. allowWork matters just for Separate, where it
    // makes the assignment optional, as under Allow.
    switch (assign) {
    case AssignOption::Required:
        break;
    case AssignOption::Allow:
        a = optional;
        break;
    case AssignOption::Separate:
        a = allowWork ? optional : assignment + u'-';
        break;
    }
    QString c;
    // prompt has no effect on RequireVC, where verifying and closing stand as required steps. For
    // the other two it adds the steps that may follow, in brackets.
    switch (close) {
    case CloseOption::RequireVC:
        c = resolve + u'-' + verify + u'-' + closing;
        break;
    case CloseOption::Verified:
        c = prompt ? resolve + u'-' + verify + QStringLiteral("-[") + closing + u']' : resolve + u'-' + verify;
        break;
    case CloseOption::Resolved:
        c = prompt ? resolve + QStringLiteral("-[") + verify + QStringLiteral("]-[") + closing + u']' : resolve;
        break;
    }
    return originate + u'-' + a + u'[' + investigate + QStringLiteral("]-") + c;
}

QString EmailSubjectForBox(const QString& subject)
{
    return subject == NothingMarker ? QString() : subject;
}

QString EmailMessageForBox(const QString& message)
{
    // The file gives the marker back with a line end.
    if (message == NothingMarker || message == NothingMarker + kCrLf)
        return {};
    return message;
}

// Blanks alone count as emptied and become the marker, which the two ForBox functions turn back
// into an empty box.
QString EmailTextFromBox(const QString& boxText)
{
    const QString text = UTIL::TrimBlanks(boxText);
    return text.isEmpty() ? NothingMarker : text;
}

qint16 NextCustomFieldsVersion(qint16 version)
{
    // Tested before adding, because 32768 does not fit 16 bits: 32766 gives 32767, and 32767 gives
    // 1.
    return version >= std::numeric_limits<qint16>::max() ? qint16(1) : qint16(version + 1);
}

FormValues CopyIn(const clsProjectConfiguration& c)
{
    FormValues v;
    v.Priorities = PriorityBoxesFromList(c.PriorityList);
    // The member pointer in each row picks the configuration field, so a slot and its field stay
    // paired here and in CopyOut.
    for (int i = 0; i < TemplateCount; ++i)
        v.Templates.Slots[size_t(i)] = c.*(TemplateSlots[size_t(i)].Field);
    v.Templates.mstrCurrentTemplate = QStringLiteral("new");
    // A flag counts as set at exactly 1; another number shows as off and is written back as 0.
    v.AllowWork = c.AllowWork == 1;
    v.ModifyStatus = c.AllowStatusModification == 1;
    v.Prompt = c.PromptBeforeClose == 1;
    v.Close = CloseOptionOf(c.WhenToClose);
    v.Assign = AssignOptionOf(c.WhenToAssign);
    v.NotificationEnabled = c.NotificationEnabled == 1;
    v.Closer = c.Closer;
    v.Assigner = c.Assigner;
    v.EmailSubject = EmailSubjectForBox(c.EmailSubject);
    v.EmailMessage = EmailMessageForBox(c.EmailMessage);
    v.Access2000 = c.DatabaseProvider == DatabaseProviders::Jet;
    return v;
}

// The active fields are rebuilt from c.CustomFields, so added, changed or deactivated fields must
// already be in the configuration when this runs.
void CopyOut(const FormValues& v, bool customFieldsChanged, clsProjectConfiguration& c)
{
    c.PriorityList = PriorityListFromBoxes(v.Priorities);
    for (int i = 0; i < TemplateCount; ++i)
        c.*(TemplateSlots[size_t(i)].Field) = v.Templates.Slots[size_t(i)];
    c.AllowWork = v.AllowWork ? 1 : 0;
    c.AllowStatusModification = v.ModifyStatus ? 1 : 0;
    c.PromptBeforeClose = v.Prompt ? 1 : 0;
    c.WhenToAssign = WhenToAssignOf(v.Assign);
    c.WhenToClose = WhenToCloseOf(v.Close);
    // Raised at every OK that saves a changed design, a repeated one included:
    // a client that synchronised after an earlier OK must see the next one.
    if (customFieldsChanged)
        c.CustomFieldsVersion = NextCustomFieldsVersion(c.CustomFieldsVersion);
    // Keyed by position; a position that is empty or taken twice (a damaged
    // file) leaves its field without a key rather than stop the save.
    c.ActiveCustomFields = CustomFieldCollection{};
    for (const auto& field : c.CustomFields) {
        if (field->Deactivated != 0)
            continue;
        if (field->Position.isEmpty() || c.ActiveCustomFields.Exists(field->Position))
            c.ActiveCustomFields.Add(field);
        else
            c.ActiveCustomFields.Add(field, field->Position);
    }
    c.NotificationEnabled = v.NotificationEnabled ? 1 : 0;
    // Stored as the checks read them: blanks around a name would make it no user's.
    c.Closer = UTIL::TrimBlanks(v.Closer);
    c.Assigner = UTIL::TrimBlanks(v.Assigner);
    c.EmailSubject = EmailTextFromBox(v.EmailSubject);
    c.EmailMessage = EmailTextFromBox(v.EmailMessage);
}

std::optional<CheckFailure> VerifyTemplate(const FormValues& values, qint16 code)
{
    const int slot = TemplateSlotOfCode(code);
    if (slot < 0 || ProtectedTextIsConsecutive(values.Templates.Slots[size_t(slot)]))
        return std::nullopt;
    CheckFailure f;
    f.Tab = TabTemplates;
    f.Text = TextProtectedLines;
    f.Title = TitleProtectedLines;
    f.TemplateCode = code;
    return f;
}

std::optional<CheckFailure> VerifyProjectConfigurationSettings(const FormValues& values)
{
    auto priorityFailure = [](int box, qint32 text) {
        CheckFailure f;
        f.Tab = TabPriorities;
        f.PriorityBox = box;
        f.Text = text;
        f.Title = TitlePriorities;
        return f;
    };
    const auto& boxes = values.Priorities;
    // The failure names the empty box, not the filled one after it: "High", blank, "Low" reports
    // box 1, counted from 0.
    for (int n = 0; n < PriorityBoxCount - 1; ++n)
        if (UTIL::TrimBlanks(boxes[size_t(n)]).isEmpty() && !UTIL::TrimBlanks(boxes[size_t(n + 1)]).isEmpty())
            return priorityFailure(n, TextPriorityGap);
    // Once the gap check has passed, a blank first box means that all six are blank.
    if (UTIL::TrimBlanks(boxes[0]).isEmpty())
        return priorityFailure(0, TextNoPriority);
    // The list is stored ";"-separated on one line.
    for (int n = 0; n < PriorityBoxCount; ++n)
        if (holdsListBreakers(boxes[size_t(n)]))
            return priorityFailure(n, TextPriorityCharacters);

    for (const QString* name : {&values.Assigner, &values.Closer}) {
        // Compared trimmed because CopyOut stores the name trimmed, while the message shows it as
        // typed. A blank name passes.
        const QString trimmed = UTIL::TrimBlanks(*name);
        if (!trimmed.isEmpty() && !isSystemUser(trimmed)) {
            CheckFailure f;
            f.Tab = TabEmail;
            f.Text = TextNotAUser;
            f.Pairs = {QStringLiteral("$UserName"), *name};
            f.Title = TitleInvalidEntry;
            return f;
        }
    }
    // The subject is one line of the configuration file.
    if (OneLineText::HasLineBreak(values.EmailSubject)) {
        CheckFailure f;
        f.Tab = TabEmail;
        f.Text = OneLineText::LineBreakText;
        f.Pairs = {QStringLiteral("$BoxName"), OneLineText::BoxName(T(TextEmailSubjectCaption))};
        f.Title = TitleInvalidEntry;
        return f;
    }
    // These are transaction codes, not slot numbers. Their order follows the rows of
    // TemplateSlots, so the failure reported is that of the topmost bad template.
    for (qint16 code : TemplateCheckOrder)
        if (auto f = VerifyTemplate(values, code))
            return f;
    return std::nullopt;
}

} // namespace ConfigureProject
