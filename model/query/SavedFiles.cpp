#include "model/query/SavedFiles.h"

#include "core/Globals.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/TextFile.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"


QString SavedFiles::BaseName(const QString& name)
{
    QString base = name;
    for (QChar& c : base)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u'/' || c == u'\\' || c == u':')
            c = u'_';
    return base;
}

QString SavedFiles::PathOf(const QString& folder, const QString& name, const QString& extension)
{
    return Paths::Resolve(Settings().gstrProgramDirectory, folder + u'\\' + BaseName(name) + extension);
}

QStringList SavedFiles::ReadAllLines(const QString& path)
{
    TextFileReader file(path);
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
