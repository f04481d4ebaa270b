#include "startup/OwedWork.h"

#include "core/Codec.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Paths.h"
#include "core/SaveFile.h"
#include "core/VanError.h"

#include <QFile>

#include <algorithm>

namespace {

const QString kFileName = QStringLiteral("OwedWork.txt");
const QString kUpload = QStringLiteral("upload");
const QString kUnlock = QStringLiteral("unlock");
const QString kAwaiting = QStringLiteral("awaiting");
// Digits of the largest size a file of the cache can have.
constexpr qsizetype MaxSizeDigits = 18;

bool sameWork(const OwedWork::Entry& a, const OwedWork::Entry& b)
{
    // An upload and one awaiting its save are one file's.
    const auto unlock = [](const OwedWork::Entry& e) { return e.What == OwedWork::Entry::Kind::Unlock; };
    return unlock(a) == unlock(b) && a.Name.compare(b.Name, Qt::CaseInsensitive) == 0;
}

// A name that can stand in a line and be sent: no line break or other control character.
bool plainName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return false;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

bool write(const QList<OwedWork::Entry>& entries)
{
    const QString path = OwedWork::Pathname();
    if (path.isEmpty())
        return true;
    try {
        if (entries.isEmpty()) {
            if (QFile::exists(path) && !QFile::remove(path))
                Raise(VbErr::PermissionDenied, QStringLiteral("Can't remove ") + path);
            return true;
        }
        const auto file = SaveFile::Open(path, true);
        SaveFile::Write(*file, OwedWork::Format(entries));
        SaveFile::Commit(*file);
        return true;
    } catch (const VanError& e) {
        ErrorLog::LogError(e.Number, QStringLiteral("OwedWork:write ") + e.Source, e.Description);
        return false;
    }
}

} // namespace

OwedWork::Entry OwedWork::Upload(const QString& name, qint64 size)
{
    return {Entry::Kind::Upload, name, size};
}

OwedWork::Entry OwedWork::Unlock(const QString& name)
{
    return {Entry::Kind::Unlock, name, 0};
}

OwedWork::Entry OwedWork::Awaiting(const QString& name, qint64 size)
{
    return {Entry::Kind::Awaiting, name, size};
}

QString OwedWork::Pathname()
{
    const QString home = Settings().gstrDatabaseHome;
    return home.isEmpty() ? QString() : Paths::Join(home, kFileName);
}

QList<OwedWork::Entry> OwedWork::Parse(const QByteArray& bytes)
{
    QList<Entry> entries;
    for (const QString& line : Codec::splitLines(Codec::fromCp1252(bytes))) {
        const qsizetype kindEnd = line.indexOf(u';');
        if (kindEnd < 0)
            continue;
        const QStringView kind = QStringView(line).left(kindEnd);
        Entry entry;
        if (kind == kUnlock) {
            entry = Unlock(line.mid(kindEnd + 1));
        } else if (kind == kUpload || kind == kAwaiting) {
            const qsizetype sizeEnd = line.indexOf(u';', kindEnd + 1);
            if (sizeEnd < 0)
                continue;
            const QString digits = line.mid(kindEnd + 1, sizeEnd - kindEnd - 1);
            bool number = !digits.isEmpty() && digits.size() <= MaxSizeDigits;
            for (QChar c : digits)
                number = number && c >= u'0' && c <= u'9';
            const qint64 size = number ? digits.toLongLong(&number) : 0;
            if (!number || size <= 0)
                continue;
            entry = kind == kUpload ? Upload(line.mid(sizeEnd + 1), size) : Awaiting(line.mid(sizeEnd + 1), size);
        } else {
            continue;
        }
        if (!plainName(entry.Name))
            continue;
        if (std::none_of(entries.begin(), entries.end(), [&](const Entry& e) { return sameWork(e, entry); }))
            entries << entry;
    }
    return entries;
}

QByteArray OwedWork::Format(const QList<Entry>& entries)
{
    QString text;
    for (const Entry& e : entries) {
        if (e.What != Entry::Kind::Unlock)
            text += (e.What == Entry::Kind::Upload ? kUpload : kAwaiting) + u';' + QString::number(e.Size) + u';'
                + e.Name;
        else
            text += kUnlock + u';' + e.Name;
        text += QStringLiteral("\r\n");
    }
    return Codec::toCp1252(text);
}

QList<OwedWork::Entry> OwedWork::Read()
{
    const QString path = Pathname();
    if (path.isEmpty())
        return {};
    // A named pipe in the record's place would wait for a writer.
    QFile file;
    if (qint32 error = 0; !Paths::OpenRegularFile(file, path, QIODevice::ReadOnly, error))
        return {};
    return Parse(file.readAll());
}

bool OwedWork::Add(const Entry& entry)
{
    // A name no line can hold cannot be recorded; its work is then not
    // finished later, as before there was a record.
    if (!plainName(entry.Name) || (entry.What != Entry::Kind::Unlock && entry.Size <= 0)
        || Codec::fromCp1252(Codec::toCp1252(entry.Name)) != entry.Name)
        return false;
    QList<Entry> entries = Read();
    for (Entry& e : entries)
        if (sameWork(e, entry)) {
            if (e == entry)
                return true;
            e = entry;
            return write(entries);
        }
    entries << entry;
    return write(entries);
}

bool OwedWork::Remove(const Entry& entry)
{
    QList<Entry> entries = Read();
    const qsizetype before = entries.size();
    entries.removeIf([&](const Entry& e) { return sameWork(e, entry); });
    return entries.size() == before || write(entries);
}
