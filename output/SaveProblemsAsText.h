#pragma once

#include "output/REPORTS.h"

#include <QString>

#include <functional>

class clsProblemReport;
class clsProjectConfiguration;

// Saving reports as text files: one report into a file, and every report of
// a list into a folder, one file each, named "qx", the number and ".txt".
namespace SaveProblemsAsText {

// The file name of a report's text in a folder.
QString ReportFileName(qint32 number);

// The folder the dialog offers when none was used yet: the TEMP folder when
// it is a folder of the user's own that no other user can change, else the
// documents folder when it is, else the home folder; never the session's
// runtime folder, which is emptied at logout.
QString DefaultFolder();

// Writes the report's text into the file at path, readable and writable by
// its owner alone; a link found in its place is written through only when
// it is the user's own in a folder of the user's own, leading by a way no
// other user can change to a file of the user's, which keeps its mode
// (Paths::WriteThroughTarget); any other link is replaced. A read-only file,
// and another user's, are refused (error 70); so is a file on a read-only
// filesystem, the text saying so. With syncToDisk the file is written aside and put in
// place, so a failure leaves the old file whole; without it the file is
// emptied and written in place without waiting for the disk, as a run over
// thousands of files needs (a failure leaves that one file incomplete).
void WriteReportFile(const QString& path, const clsProblemReport& report, const clsProjectConfiguration& project,
                     bool syncToDisk = true);

// What OK of the folder dialog comes to.
enum class Outcome {
    Beep,     // no folder given: the dialog stays open
    StayOpen, // the user was told or asked, and the dialog stays open
    Done,     // saved, stopped or failed (the user was told): the dialog closes
};

// Whether the settings file can keep the folder as the text folder: it holds
// only the letters of its code page, and no line break.
bool FolderCanBeKept(const QString& folder);

// OK of the folder dialog: checks the folder (a file of that name is
// refused, a missing one is created after a question, with the folders
// above it that are missing, each the user's alone), hides the dialog,
// remembers the folder as the text folder when the settings file can keep it
// (FolderCanBeKept) and writes the reports of the list's rows with a
// progress message whose Stop ends the run, as the program's end does. Each
// report is read under the project database's lock; when a read finds it
// taken the user is warned once and the run ends. A report listed that the
// local database lacks is read from the server (MissingReports); one the
// server deleted, or that could not be read from it, gets no file and is
// named in a message at the end, which says where the folder still holds a
// file of it from an earlier save (that file is left as it is). An error is
// shown as a message and ends the run; so is a list whose window closed
// meanwhile, with the count of the files written.
Outcome Save(const QString& folderText, const REPORTS::ListRows& rows, const clsProjectConfiguration& project,
             const std::function<void()>& hideDialog);

} // namespace SaveProblemsAsText
