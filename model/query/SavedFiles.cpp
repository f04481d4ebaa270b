/*
 * Turns the name of a query or view into a file path, finds a path nobody else uses, and reads and
 * reports on such files. FreePath builds its candidates with PathOf, which cleans the name through
 * BaseName, and leaves it to the caller's callback to say what is taken. Callers usually answer
 * that with SameFile, so one file reached by two spellings counts once.
 */
#include "model/query/SavedFiles.h"

#include "core/Globals.h"
#include "core/Local.h"
#include "core/OneLineText.h"
#include "core/Paths.h"
#include "core/TextFile.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"

#include <QDir>
#include <QFileInfo>

QString SavedFiles::BaseName(const QString& name)
{
    QString base = name;
    // Characters are replaced one for one, so different names can end up alike; FreePath sorts out
    // such clashes.
    for (QChar& c : base)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u'/' || c == u'\\' || c == u':')
            c = u'_';
    return base;
}

QString SavedFiles::PathOf(const QString& folder, const QString& name, const QString& extension)
{
    return Paths::Resolve(Settings().gstrProgramDirectory, folder + u'\\' + BaseName(name) + extension);
}

bool SavedFiles::SameFile(const QString& a, const QString& b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    // A canonical path exists only for a file on disk, so both have to be there before links and
    // spellings can be resolved this way.
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    const auto absolute = [](const QFileInfo& f) { return QDir::cleanPath(f.absoluteFilePath()); };
    return absolute(first).compare(absolute(second), Qt::CaseInsensitive) == 0;
}

QString SavedFiles::FreePath(const QString& folder, const QString& name, const QString& extension,
                             const std::function<bool(const QString&)>& taken)
{
    QString path = PathOf(folder, name, extension);
    // With "Mine" and "Mine(2)" taken the result is the file of "Mine(3)". The loop has no limit
    // of its own, so the callback must answer false at some point.
    for (int counter = 2; taken(path); ++counter)
        path = PathOf(folder, name + u'(' + QString::number(counter) + u')', extension);
    return path;
}

void SavedFiles::CheckListedPath(const QString& path)
{
    if (OneLineText::HasLineBreak(path))
        Raise(VbErr::BadFileNameOrNumber,
              Local::ResolveLocString(10420, {QStringLiteral("$Folder"),
                                              QDir::toNativeSeparators(Settings().gstrProgramDirectory)}));
}

QStringList SavedFiles::ReadAllLines(const QString& path)
{
    // What another user could have written would be run as the user's own
    // query: refused, wherever the file is.
    TextFileReader file(path, TextFileReader::Owner::User);
    // The first line is read before any test for the end, so an empty file raises an error instead
    // of giving an empty list.
    QStringList lines{file.ReadLine()};
    while (!file.AtEnd())
        lines << file.ReadLine();
    return lines;
}

void SavedFiles::ShowFileError(const QString& path, const VanError& error, qint32 titleText)
{
    UserPrompt::current().msgBox(path + QStringLiteral("\r\r") + Local::ResolveLocString(7103) + u' ' +
                                     QString::number(error.Number) + QStringLiteral(": ") + error.Description +
                                     QStringLiteral("\r\r") + error.Source,
                                 Vb::vbExclamation, Local::ResolveLocString(titleText));
}
