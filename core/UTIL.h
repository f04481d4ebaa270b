#pragma once

#include "core/Collection.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <type_traits>

class ListControl;

// General text, list, file and path routines.
namespace UTIL {

// Texts are walked by 16-bit positions: a position beyond this is error 6.
constexpr qsizetype MaxTextPosition = 32767;

// Delimited lists: every item followed by ";".
QString GetDelimitedField(const QString& text, int n);
QString GetField(const QString& text, int n, QChar separator);
void SplitKeyValue(const QString& line, QString& key, QString& value);
bool IsInSemicolonList(const QString& list, const QString& item);
bool IsInSemicolonListNoCase(const QString& list, const QString& item);
Collection<QString> StringToLineCollection(const QString& text);
QString LineCollectionToString(const Collection<QString>& lines);
QString TrimCRLFs(QString& text);
// Leading and trailing spaces removed; tabs and line breaks stay.
QString TrimBlanks(const QString& text);

// Files and paths (local paths; "\" and "/" both separate folders).
bool FileExists(const QString& path, qint32& errorNumber);
bool FileExistsSimple(const QString& path);
bool DirectoryExists(const QString& path);
// Makes the folder and its missing parents, each its user's alone, passing
// over failures; raises only for a cache folder another user owns (70).
void MakeDirectoryPath(const QString& path);
QString FilenameFromPath(const QString& path);
QString DirectoryFromPath(const QString& path);
QString UnquoteText(const QString& text);

// Text tests.
bool IsInteger(const QString& text);
bool IsDecimalNumber(const QString& text);
bool IsNumber(const QString& text);
bool AnyCharacterIsInString(const QString& text, const QString& characters);
qint16 FindFirstOf(const QString& text, const QString& characterSet);

// Text transforms.
QString GetWord(const QString& text, int n);
QString ReplaceAll(const QString& text, const QString& search, const QString& replacement);
QString TextToXmlText(const QString& text);
QString XmlTextToText(const QString& text);
QString StatusName(qint16 status);
QString ByteArrayToString(const QByteArray& bytes);

// Machine, user and time.
QString GetLoginName();
QString GetLocalComputerName();
double Timer(); // seconds since midnight, with their fraction
void Pause(double seconds);
double ElapsedSeconds(double start);

// True when the collection holds an object under the key.
template <class T>
bool IsInCollection(const QString& key, const Collection<T>& collection)
{
    const T* item = collection.find(key);
    if (!item)
        return false;
    if constexpr (std::is_pointer_v<T>)
        return *item != nullptr;
    else if constexpr (requires { item->get(); })
        return item->get() != nullptr;
    else
        return false;
}

// List boxes and combo boxes. "Trimmed" removes leading and trailing blanks;
// every selection runs the control's click handler at once.
void ClearList(ListControl& lst);
qint32 ListIndexOf(const QString& text, const ListControl& lst);
bool IsInListControl(const ListControl& lst, const QString& text);
void SelectListItemExact(const QString& text, ListControl& lst);
void SelectListItemNoCase(ListControl& lst, const QString& text);
void RemoveListItemByText(ListControl& lst, const QString& text);
void SelectOrAddListItem(const QString& text, ListControl& lst);
void MoveListItem(const QString& text, ListControl& lst, qint16 position);
// Moves the selected item by `by` places and keeps it selected; nothing when
// none is selected or the move would leave the list.
void MoveSelectedListItem(ListControl& lst, qint32 by);
void ReplaceListItem(const QString& oldText, const QString& newText, ListControl& lst);
void ListToSemicolonString(ListControl& lst, QString& result);
void FillListFromSemicolonString(const QString& listText, ListControl& lst);

// A window's place and size in twips, and where the centring rules put it on a
// screen of the given size (twips).
struct FormGeometry {
    float Left = 0;
    float Top = 0;
    float Width = 0;
    float Height = 0;
};
// A little above the middle of the screen (its middle at 42.5% of the height).
FormGeometry CenterFormGeometry(FormGeometry form, float screenWidth, float screenHeight);
// Over the other window's centre, then moved back onto the screen; on the
// screen as above when there is no other window.
FormGeometry CenterFormOnFormGeometry(FormGeometry form, const FormGeometry* other, float screenWidth, float screenHeight);

// The number text forms of the stored files and the server: fixed notation
// for decimal exponents from -4 to significantDigits-1, else "1.5E+20"/"1E-05";
// at most significantDigits significant digits (15 for double, 7 for single
// precision).
QString NumberText(double value, int significantDigits = 15, QChar decimalSeparator = u'.');
// The leading number of a text (0 when none): blanks skipped, then sign,
// digits, one "." and an exponent; whatever follows is ignored;
// error 6 when it is too large to hold.
double Val(const QString& text);
// The same without raising: nothing when the number is too large to hold.
std::optional<double> TryVal(const QString& text);
// Whether a single-precision value holds the number: finite and at most the
// largest single in size. Beyond that a single is infinity.
bool FitsSingle(double value);

} // namespace UTIL
