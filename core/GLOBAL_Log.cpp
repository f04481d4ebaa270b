#include "core/GLOBAL_Log.h"

#include "core/Codec.h"
#include "core/Paths.h"
#include "core/SaveFile.h"
#include "core/VanError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

void GLOBAL::TrimLogFile(const QString& path)
{
    const QFileInfo info(path);
    const qint64 size = info.size();
    if (!info.exists())
        Raise(VbErr::FileNotFound);
    if (size <= LogLimitBytes)
        return;

    // A named pipe put in the log's place since its size was read would wait for a writer.
    QFile in;
    if (qint32 error = 0; !Paths::OpenRegularFile(in, path, QIODevice::ReadOnly, error))
        Raise(error == VbErr::PathFileAccessError ? error : VbErr::PermissionDenied);
    const QStringList lines = Codec::splitLines(Codec::fromCp1252(in.readAll()));
    in.close();

    // Drop whole lines from the start until their characters (line ends
    // not counted) exceed what must go.
    qint64 budget = size - LogKeepBytes;
    qsizetype first = 0;
    while (budget >= 0 && first < lines.size())
        budget -= lines[first++].size();

    QString kept;
    for (qsizetype i = first; i < lines.size(); ++i)
        kept += lines[i] + QStringLiteral("\r\n");

    const std::unique_ptr<QSaveFile> out = SaveFile::Make(path);
    if (!out->open(QIODevice::WriteOnly))
        Raise(VbErr::PermissionDenied, out->errorString());
    const QByteArray bytes =
        Codec::toCp1252(QString::fromLatin1(LogTrimmedMarker) + QStringLiteral("\r\n") + kept + QStringLiteral("\r\n"));
    if (out->write(bytes) != bytes.size())
        Raise(VbErr::DeviceIOError, out->errorString());
    if (QString reason; !SaveFile::TryCommit(*out, &reason))
        Raise(VbErr::DeviceIOError, reason);
}
