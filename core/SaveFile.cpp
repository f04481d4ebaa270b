#include "core/SaveFile.h"

#include "core/Paths.h"
#include "core/VanError.h"

#include <QFileInfo>

std::unique_ptr<QSaveFile> SaveFile::Open(const QString& path, bool ownerOnly)
{
    const QString local = Paths::ToNative(path);
    const QFileInfo info(local);
    if (local.isEmpty())
        Raise(VbErr::BadFileNameOrNumber);
    if (!QFileInfo(info.absolutePath()).isDir())
        Raise(VbErr::PathNotFound);
    if (info.isDir())
        Raise(VbErr::PathFileAccessError);
    auto file = std::make_unique<QSaveFile>(local);
    if (!file->open(QIODevice::WriteOnly)) {
        const bool denied = file->error() == QFileDevice::PermissionsError || (info.exists() && !info.isWritable()) ||
                            !QFileInfo(info.absolutePath()).isWritable();
        Raise(denied ? VbErr::PermissionDenied : VbErr::PathFileAccessError);
    }
    if (ownerOnly && !file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        Raise(VbErr::PermissionDenied);
    return file;
}

void SaveFile::Write(QSaveFile& file, const QByteArray& bytes)
{
    if (file.write(bytes) != bytes.size())
        Raise(VbErr::DeviceIOError);
}

void SaveFile::Commit(QSaveFile& file)
{
    if (!file.commit())
        Raise(VbErr::DeviceIOError);
}
