#pragma once

#include <QString>

// The client settings file ("VANTERM.INI" in the program folder, or the "/i"
// file): read once at start into the settings globals, written back whole in
// one fixed order whenever a setting changed. The HTTP password never goes
// into it: a remembered password is kept in the desktop's secret store.
namespace INIT {

// Own error numbers: none; run-time errors 6, 13, 457 and file errors pass.

// The "/i" file when one was given, else the program folder's "VANTERM.INI".
QString VantermIniFilename();

// Reads the whole file into the settings (defaults for what it lacks, nothing
// at all for a file that cannot be opened) and applies "/u" and "/p".
void ReadVantermIni();

// Rewrites the whole file from the settings, through a temporary file renamed
// over it, so a failed write leaves the old file whole.
void WriteVanterm();
void WriteSettings();

// Rewrites the file at path from a text whose lines end with bare LF, with
// CR LF line ends.
void RepairIniFile(const QString& path, const QString& text);

// The custom-fields version recorded for a project configuration file; 0
// without a record or a number.
qint16 GetCustomFieldsVersion(const QString& dbFilename);
// Replaces the record of the name (it need not exist); the file is written by
// the next WriteSettings. A name no line can hold gets no record.
void SetCustomFieldsVersion(const QString& dbFilename, qint16 version);

// Whether a "filedate" or "custom_fields_version" line reads the name back as
// written: a ";" would end its field early and a line break its line, and a
// character the code page lacks becomes "?". A cached file of any other name
// has no record, so it is fetched again at each use.
bool HoldsFileName(const QString& dbFilename);

// The settings file's name.
inline constexpr const char* IniFileName = "VANTERM.INI";

// Forgets what this run has read of the file (tests).
void ResetIniState();

} // namespace INIT
