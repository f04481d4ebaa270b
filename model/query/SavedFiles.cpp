#include "model/query/SavedFiles.h"

#include "core/Codec.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    return Paths::Resolve(G().gstrProgramDirectory, folder + u'\\' + BaseName(name) + extension);
}

void SavedFiles::WriteLines(const QString& path, const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        Raise(QFileInfo(QFileInfo(path).absolutePath()).isDir() ? VbErr::PermissionDenied : VbErr::PathNotFound,
              f.errorString());
    const QByteArray bytes = Codec::toCp1252(text);
    if (f.write(bytes) != bytes.size() || !f.commit())
        Raise(VbErr::DeviceIOError, f.errorString());
}

QStringList SavedFiles::ReadLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        Raise(QFileInfo::exists(path)                            ? VbErr::PermissionDenied
              : QFileInfo(QFileInfo(path).absolutePath()).isDir() ? VbErr::FileNotFound
                                                                   : VbErr::PathNotFound);
    const QStringList lines = Codec::splitLines(Codec::fromCp1252(f.readAll()));
    if (lines.isEmpty())
        Raise(VbErr::InputPastEndOfFile);
    return lines;
}

void SavedFiles::ShowFileError(const QString& path, const VanError& error, qint32 titleText)
{
    UserPrompt::current().msgBox(path + QStringLiteral("\r\r") + Local::ResolveLocString(7103) + u' ' +
                                     QString::number(error.Number) + QStringLiteral(": ") + error.Description +
                                     QStringLiteral("\r\r") + error.Source,
                                 Vb::vbExclamation, Local::ResolveLocString(titleText));
}
