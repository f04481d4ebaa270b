#pragma once

#include "core/Collection.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

class clsCustomFieldDefinition;
class clsProjectConfiguration;
class clsString;
class clsStringList;

// The rules of the custom-field dialog without its widgets: the types it
// offers, the layout slots a type may take, the transaction check boxes, the
// checks behind OK and the definition it writes.
namespace FieldDialog {

// The placeholders of boxes that do not apply, and of a field without a default.
QString NotApplicableText(); // language text 4228
QString NoDefaultText();     // language text 4234
inline const QString NoDefaultStored = QStringLiteral("(none)");
inline const QString NewChoiceCaption = QStringLiteral("New Choice");

inline constexpr int NameMaxLength = 25;
inline constexpr int TextMaxLength = 40;

// The eight types, English names, in the order of the type list.
const QStringList& AllTypes();
// The types Modify offers for a stored field, English names: a field never
// changes its data type, and a parent of another field stays a choice field.
QStringList TypesForModify(const clsProjectConfiguration& configuration, const clsCustomFieldDefinition& field);
// Whether some field, active or not, names this one as its parent (exactly).
bool IsParentField(const clsProjectConfiguration& configuration, const QString& name);

bool IsChoiceType(const QString& englishType);    // the two Text Choice types
bool IsSubchoiceType(const QString& englishType); // the two Subchoice types

// The width list: "2" to "22".
QStringList Widths();
inline const QString DefaultWidth = QStringLiteral("18");

// A check box takes a quarter of a row; any other field a whole row or the
// left or right half of one.
bool PositionSuitsType(const QString& position, bool checkbox);
// The free slots of a kind.
QStringList FreePositions(const clsProjectConfiguration& configuration, bool checkbox);

// The position list when the type box loses the focus: the free slots of the
// type's kind, and the one to select (a remembered one that suits, added
// when it is not free, or else the first).
struct PositionList {
    QStringList Entries;
    QString Selected;
};
PositionList PositionsForType(const clsProjectConfiguration& configuration, bool checkbox, const QString& remembered);

// The ten transaction check boxes, in the order of the mask they feed.
struct TransactionBox {
    const char* Name;
    qint32 Caption;
    qint16 Code;
    QChar Letter;
};
inline constexpr int TransactionCount = 10;
extern const std::array<TransactionBox, TransactionCount> TransactionBoxes;
using TransactionStates = std::array<bool, TransactionCount>;
// A new field can be edited when it is originated and modified.
TransactionStates NewFieldTransactions();
TransactionStates TransactionsOf(const clsCustomFieldDefinition& field);
// Each box's letter or ".", with the two blanks before Append.
QString TransactionsMask(const TransactionStates& states);

// Names refused in any letter case: the report's own columns.
const QStringList& ReservedNames();
// A reserved name, or the name of any column the project database has of its
// own: a custom field's column of that name would clash with it.
bool IsReservedName(const QString& name);
// Characters refused in a name: the six that a bracketed column name of the
// project database cannot hold and, as the database's identifiers refuse
// them, control characters.
inline const QString RefusedNameCharacters = QStringLiteral(".!`'[]");
// Refused too, since the name would not come back as written: the database
// driver drops double quotes from the column names of the rows it reads, ";"
// ends the name in a view file's field line (and every escape of the report
// line ends with it), ">" ends the start tag of the field's line in every
// saved report.
inline const QString UnreadableNameCharacters = QStringLiteral("\";>");
std::optional<QChar> FirstRefusedCharacter(const QString& name);
// How a refused character is named in the message: itself, or its code when
// it cannot be seen.
QString CharacterForMessage(QChar c);

// What OK checks: the boxes' texts as they stand.
struct Input {
    bool Add = true;
    QString Name;
    QString Label;
    QString Type; // the type box's text (a language text), empty when none is selected
    QString Width;
    QString Position;
    QString Default;
    QString ParentField;
    QStringList Choices; // the choice list's entries
    QString UsedFieldNames;
    // The names deleted since the configuration dialog opened, each followed
    // by ";": their data go only when that dialog's OK saves the deletion.
    QString DeletedFieldNames;
    qint16 FieldDeactivated = 0;
    qint16 ActiveCheckboxes = 0;
};

enum class Focus { None, Name, Label, Type, Width, Position, Default };

// A check that failed: its number (1 to 18), where the focus goes, the
// message (a language text with placeholders, or a fixed text), title and icon.
struct Failure {
    int Check = 0;
    Focus FocusOn = Focus::None;
    qint32 Text = 0;
    QStringList Pairs;
    QString FixedText;
    qint32 Title = 0;
    int Icon = 0;
};

// The checks in order, 1 to 15 with a name deleted unsaved (18) after 4, a
// line break in the label (16) after 5 and in the default (17) before 9; the first that fails ends them. On the way the
// name is trimmed, a Date default trimmed, a choice field's width raised to 4
// and a repeated choice of a Text Choice field dropped, in the input, also
// when a later check fails.
std::optional<Failure> Field_Is_Valid(Input& input);

// The choices without the later ones that repeat an earlier one, letter case
// ignored: the stored list holds each value once.
QStringList DistinctChoices(const QStringList& choices);

// Writes a checked input into the definition. Subchoice types take the
// parent choices and subchoice lists given; other types have none.
void WriteDefinition(const Input& input, bool entryRequired, bool indexForSorting, const TransactionStates& transactions,
                     const Collection<std::shared_ptr<clsString>>& parentChoices,
                     const Collection<std::shared_ptr<clsStringList>>& subchoices, clsCustomFieldDefinition& field);

// A Date default as stored: a whole number of days gets its "+" when it has
// no sign.
QString SignedDateDefault(const QString& text);

// Adding a choice or a subchoice: refused for nothing, blanks only or ";"
// alone (the caller takes the text without its end blanks), beyond
// 40 characters, with a ";" or a line break in it (the list is stored
// ";"-separated on one line), and for a subchoice while no parent choice is
// selected.
struct ChoiceRefusal {
    qint32 Text = 0;
    qint32 Title = 0;
    QStringList Pairs; // the message's placeholders
};
std::optional<ChoiceRefusal> CheckNewChoice(const QString& text, bool subchoice, bool parentChoiceSelected);

inline constexpr qint32 TextNoParentChoice = 4252;
// The captions of the label, default and new subchoice boxes.
inline constexpr qint32 TextLabelCaption = 4202;
inline constexpr qint32 TextDefaultCaption = 4206;
inline constexpr qint32 TextNewSubchoiceCaption = 4245;
inline constexpr qint32 TextSemicolonInChoice = 4253;
// A field added under the name of one deleted since the dialog opened.
inline constexpr qint32 TextDeletedUnsaved = 10810;

} // namespace FieldDialog
