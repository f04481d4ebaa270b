#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class clsProjectConfiguration;

// The rules of the project configuration dialog that need no window: what
// each control shows of a configuration and what it writes back, the checks
// behind OK, the protected lines of a template and the workflow description.
namespace ConfigureProject {

// The dialog's tabs, left to right.
enum Tab { TabCustomFields = 0, TabPriorities = 1, TabTemplates = 2, TabWorkflow = 3, TabEmail = 4, TabDatabase = 5 };
inline constexpr int TabCount = 6;
// The caption of a tab: a language text, or the fixed "Database".
QString TabCaption(int tab);
// The tab whose caption this is (compared exactly); -1 for none.
int TabOfCaption(const QString& caption);

inline constexpr int PriorityBoxCount = 6;
inline constexpr int PriorityMaxLength = 16;
using PriorityBoxes = std::array<QString, PriorityBoxCount>;

// A list item's text goes into the next box without its first two
// characters (the number and the blank); at most six are shown.
PriorityBoxes PriorityBoxesFromList(const QString& priorityList);
// Each non-blank box as its own number, a blank, the trimmed text and ";".
QString PriorityListFromBoxes(const PriorityBoxes& boxes);

// One transaction's template slot: the option that shows it, its key, code
// and caption text, and the configuration field it comes from.
struct TemplateSlot {
    const char* Option;
    const char* Key;
    qint16 Code;
    qint32 Caption;
    QString clsProjectConfiguration::*Field;
};
inline constexpr int TemplateCount = 10;
// The ten template options, top to bottom.
extern const std::array<TemplateSlot, TemplateCount> TemplateSlots;
// The slot of a key or a transaction code; -1 for none.
int TemplateSlotOfKey(const QString& key);
int TemplateSlotOfCode(qint16 code);
// The order in which OK checks the templates.
inline constexpr std::array<qint16, TemplateCount> TemplateCheckOrder{1, 2, 7, 3, 4, 6, 5, 8, 10, 9};

// True when no protected line ("!" as its very first character) follows an
// unprotected one; an empty line is unprotected.
bool ProtectedTextIsConsecutive(const QString& text);

// The ten templates and the one in the editor. Selecting another keeps the
// editor's text in the slot it came from.
class TemplateEditor {
public:
    std::array<QString, TemplateCount> Slots;
    QString mstrCurrentTemplate = QStringLiteral("new");

    // Keeps editorText in the current slot; for one of the ten keys returns
    // that slot's text, which the editor then shows, else nullopt (the
    // editor and the current key stay).
    std::optional<QString> SelectTemplate(const QString& key, const QString& editorText);
};

enum class AssignOption { Required, Allow, Separate };
enum class CloseOption { Resolved, Verified, RequireVC };

AssignOption AssignOptionOf(qint16 whenToAssign);
qint16 WhenToAssignOf(AssignOption option);
CloseOption CloseOptionOf(qint16 whenToClose);
qint16 WhenToCloseOf(CloseOption option);

// The line that describes the sequence of steps the options make; optional
// steps stand in square brackets.
QString WorkflowDescription(AssignOption assign, bool allowWork, CloseOption close, bool prompt);

// "<nothing>" marks an e-mail subject or message the user emptied, so that
// reading the file does not put the default in its place.
inline const QString NothingMarker = QStringLiteral("<nothing>");
QString EmailSubjectForBox(const QString& subject);
QString EmailMessageForBox(const QString& message);
QString EmailTextFromBox(const QString& boxText);

// The custom-fields version after a change of the field design. It is only
// compared for a difference, so after the largest 16-bit value it starts
// again at 1.
qint16 NextCustomFieldsVersion(qint16 version);

// Everything the controls of the dialog show, apart from the custom fields.
struct FormValues {
    PriorityBoxes Priorities;
    TemplateEditor Templates;
    AssignOption Assign = AssignOption::Separate;
    bool AllowWork = false;
    CloseOption Close = CloseOption::RequireVC;
    bool Prompt = false;
    bool ModifyStatus = false;
    bool NotificationEnabled = false;
    QString Assigner;
    QString Closer;
    QString EmailSubject;
    QString EmailMessage;
    bool Access2000 = true;
};

// The copy into the controls. The templates start on "new".
FormValues CopyIn(const clsProjectConfiguration& configuration);

// The copy back: priorities, templates, workflow options and e-mail
// settings. With the field design changed the version is raised by one at
// each copy; the active fields are rebuilt. The provider and the name are not
// written.
void CopyOut(const FormValues& values, bool customFieldsChanged, clsProjectConfiguration& configuration);

// A check of OK that failed: the tab to bring forward, the priority box to
// focus (-1 for none), the message and title text numbers with their
// placeholders, and for a template the transaction code.
struct CheckFailure {
    int Tab = -1;
    int PriorityBox = -1;
    qint32 Text = 0;
    QStringList Pairs;
    qint32 Title = 0;
    qint16 TemplateCode = 0;
};

// The checks of OK in their order; the first failure ends them. Names are
// compared with the system's users exactly; after them an e-mail subject
// holding a line break is refused, before the templates.
std::optional<CheckFailure> VerifyProjectConfigurationSettings(const FormValues& values);
// One template's check; nothing for a code outside 1 to 10.
std::optional<CheckFailure> VerifyTemplate(const FormValues& values, qint16 code);

// Text numbers of the checks.
inline constexpr qint32 TextPriorityGap = 3602;
inline constexpr qint32 TextNoPriority = 3603;
inline constexpr qint32 TextPriorityCharacters = 3626;
inline constexpr qint32 TitlePriorities = 3599;
inline constexpr qint32 TextNotAUser = 3604;
inline constexpr qint32 TitleInvalidEntry = 4520;
inline constexpr qint32 TextProtectedLines = 3619;
inline constexpr qint32 TitleProtectedLines = 3620;
// The caption of the e-mail subject box.
inline constexpr qint32 TextEmailSubjectCaption = 3567;

} // namespace ConfigureProject
