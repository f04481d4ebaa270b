#pragma once

#include <QString>

class clsProjectConfiguration;
class clsView;

// Field lookups over the standard fields first and the project's custom
// fields second. Comparisons are exact; "" when nothing matches.
namespace SharedSubs {

QString LabelToFieldName(const QString& label, const clsProjectConfiguration& project);
QString FieldNameToLabel(const QString& fieldName, const clsProjectConfiguration& project);
// A standard field's data type, or a custom field's field type ("Text Choice Restricted" ...).
QString LabelToDataType(const QString& label, const clsProjectConfiguration& project);
// Data types only: every choice and subchoice field is "Text".
QString FieldNameToDataType(const QString& fieldName, const clsProjectConfiguration& project);
// A standard field (any letter case) or an active custom field (exact name).
bool FieldExists(const QString& fieldName, const clsProjectConfiguration& project);

// Existence tests over the loaded system configuration, letter case ignored;
// any failure (nothing loaded yet) reads as false.
bool ProjectNameExists(const QString& name);
bool ProjectSubdirExists(const QString& subdir);
bool UserNameExists(const QString& userName);

// The characters a project's display name and subdirectory may not hold:
// they would break the ";"-lists of the system configuration or a file name.
inline constexpr const char* RefusedProjectNameCharacters = ";\\/:*?\"<>|&+#&=";
bool HasRefusedProjectNameCharacter(const QString& text);
// Whether a subdirectory can name a project's folder here and on the server:
// not empty, none of the refused characters (the separators among them), no
// control character, and not "." or "..". A subdirectory read from the
// server's files is checked before it becomes a path or a server name.
bool ProjectSubdirIsUsable(const QString& subdir);

// Whether every column and sort field of the view exists for the project;
// otherwise the message names the view and the first missing field.
bool ViewIsValid(const clsView& view, const clsProjectConfiguration& project, QString& message);

// A typed number in single precision, a comma or a point serving as the
// decimal sign (only the first of either), its digits those of any script
// (Arabic digits with the Arabic decimal separator read as typed); no number
// reads as 0. A negative number keeps its fraction (-1,5 and -1.5 give -1.5).
// Never raises.
float ParseDecimal(const QString& text);
// Whether ParseDecimal reads the text without meeting a figure beyond single
// precision, which it reads as 0: one that no single-precision column holds.
bool DecimalFitsSingle(const QString& text);

// Whether a typed text is a date: in a regional form, or as a two-character
// day, "-", the regional month abbreviation, "-" and a two- or four-digit
// year ("05-Mar-2005"). A text that is none tells the user (text 8400) and
// gives false. Never raises.
bool IsValidDate(const QString& text);

} // namespace SharedSubs
