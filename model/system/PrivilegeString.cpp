/*
 * Converts the twelve privilege flags to positional text and back through one table that gives
 * each flag its place and letter. Format and ParseCurrent use the whole table, ParseLegacy only
 * its first eight places, with the tail handled by hand. The place matters as much as the letter:
 * "A" is Assign at 2 and Append at 11.
 */
#include "model/system/PrivilegeString.h"

#include <array>

namespace {

struct Place {
    int place; // 1-based
    char letter;
    bool PrivilegeFields::*field;
};

// Places 1-8 and 11-14 of the current layout.
const std::array<Place, 12> kPlaces{{
    {1, 'O', &PrivilegeFields::OriginatePrivilege},
    {2, 'A', &PrivilegeFields::AssignPrivilege},
    {3, 'P', &PrivilegeFields::PostponePrivilege},
    {4, 'I', &PrivilegeFields::InvestigatePrivilege},
    {5, 'R', &PrivilegeFields::ResolvePrivilege},
    {6, 'V', &PrivilegeFields::VerifyPrivilege},
    {7, 'F', &PrivilegeFields::FailPrivilege},
    {8, 'C', &PrivilegeFields::ClosePrivilege},
    {11, 'A', &PrivilegeFields::AppendPrivilege},
    {12, 'M', &PrivilegeFields::ModifyPrivilege},
    {13, 'D', &PrivilegeFields::DeletePrivilege},
    {14, 'S', &PrivilegeFields::SetupPrivilege},
}};

bool holds(const QString& text, int place, char letter)
{
    return place <= text.size() && text[place - 1] == QLatin1Char(letter);
}

} // namespace

QString PrivilegeString::Format(const PrivilegeFields& p)
{
    // Places 9 and 10 have no table row and stay blank; Originate and Setup alone give "O.......
    // ...S".
    QString out(14, u' ');
    for (const Place& pl : kPlaces)
        out[pl.place - 1] = p.*pl.field ? QLatin1Char(pl.letter) : QLatin1Char('.');
    return out;
}

void PrivilegeString::ParseCurrent(const QString& text, PrivilegeFields& p)
{
    for (const Place& pl : kPlaces)
        p.*pl.field = holds(text, pl.place, pl.letter);
}

// "OA......MSD" has 11 characters and gives Originate, Assign, Modify, Setup, Delete and the
// implied Append; a twelfth character would drop Delete.
void PrivilegeString::ParseLegacy(const QString& text, PrivilegeFields& p)
{
    for (const Place& pl : kPlaces)
        if (pl.place <= 8)
            p.*pl.field = holds(text, pl.place, pl.letter);
    p.ModifyPrivilege = holds(text, 9, 'M');
    p.SetupPrivilege = holds(text, 10, 'S');
    p.DeletePrivilege = text.size() == 11 && holds(text, 11, 'D');
    p.AppendPrivilege = true;
}
