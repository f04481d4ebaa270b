/*
 * Turns owed work into the text record's lines and back, and decides which names, sizes, dates and
 * digests such a line may hold. Upload, Unlock and Awaiting build entries; Format writes them as
 * one line each plus extra lines for what else is known, and Parse joins those lines again by
 * owner and name. The checks in the unnamed namespace are shared by Parse and Recordable, so what
 * is accepted for recording is also what can be read back. Nothing here opens a file: the path
 * functions only work out where the record and the store lie under the cache folder.
 */
#include "startup/OwedWork.h"

#include "core/Codec.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Paths.h"
#include "core/VanError.h"
#include "model/system/KEY.h"
#include "startup/ClientSetupOptions.h"
#include "startup/OwedWorkDetail.h"
#include "startup/OwedWorkRuns.h"
#include "startup/ServerLocks.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace {

// The words below that start a line are the record's format: Format writes them and Parse compares
// them exactly, so a changed word leaves the lines of existing records unread.
const QString kFileName = QStringLiteral("OwedWork.txt");
const QString kStoreName = QStringLiteral("OwedWork.db");
const QString kDamaged = QStringLiteral(".damaged");
const QString kUpload = QStringLiteral("upload");
const QString kUnlock = QStringLiteral("unlock");
const QString kAwaiting = QStringLiteral("awaiting");
const QString kKept = QStringLiteral("kept");
const QString kOwner = QStringLiteral("owner");
const QString kUnanswered = QStringLiteral("unanswered");
const QString kSave = QStringLiteral("save");
const QString kAttachments = QStringLiteral("Attachments");
const QString kNew = QStringLiteral(".new");
// Hex digits of a work's id.
constexpr qsizetype WorkDigits = 16;
// Digits of the largest size a file of the cache can have.
constexpr qsizetype MaxSizeDigits = 18;
// Hex digits of a SHA-256.
constexpr qsizetype DigestDigits = 64;

using OwedWork::detail::SameName;

// A name that can stand in a line and be sent: no line break or other control character.
bool plainName(const QString& name)
{
    // A name of blanks alone counts as empty. Control characters are refused because a line break
    // inside a name would split its line in two when the record is read.
    if (name.trimmed().isEmpty())
        return false;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

// Decimal digits as the program writes a number: no sign, no leading zero.
bool digitsOnly(const QString& text, qsizetype maxDigits)
{
    // Zero itself is refused too, as it starts with '0': "120" passes, "0", "007" and "+5" do not.
    // Callers that allow zero compare with "0" first. With at most 18 digits the value always fits
    // a qint64.
    if (text.isEmpty() || text.size() > maxDigits || text.front() == u'0')
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A report number as a folder or a record lock names it.
bool reportNumber(const QString& text)
{
    bool number = false;
    // Ten digits can exceed an int: "2147483648" passes digitsOnly, but toInt fails and gives 0,
    // so it is refused.
    return digitsOnly(text, 10) && text.toInt(&number) > 0 && number;
}

// One name in a folder of the server's, as a project's subdirectory or an
// attachment is: no folder part, nothing that leads out.
bool bareName(const QString& name)
{
    // The semicolon is refused because it separates the fields of a line.
    return plainName(name) && Paths::IsPlainFileName(name) && !name.contains(u';');
}

// What the server held, as the record writes it: empty, or "SIZE#date#".
bool heldText(const QString& held)
{
    if (held.isEmpty())
        return true;
    // "120#2024-01-05 10:00:00#" passes: the first '#' is at 3, "120" is the size, and something
    // stands before the closing '#'. "0##" fails, as its length 3 is not above 1 + 2. A size of
    // "0" is allowed here, unlike an entry's own size.
    const qsizetype hash = held.indexOf(u'#');
    return hash > 0 && (held.left(hash) == u"0" || digitsOnly(held.left(hash), MaxSizeDigits))
        && held.size() > hash + 2 && held.endsWith(u'#') && plainName(held) && !held.contains(u';');
}

bool digestText(const QByteArray& digest)
{
    // Empty stands for a digest that is not known. Otherwise only lower case hex passes, so two
    // digests can be compared as plain bytes.
    return digest.isEmpty()
        || (digest.size() == DigestDigits
            && std::all_of(digest.begin(), digest.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }));
}

// A date as the record writes it: "#yyyy-mm-dd hh:mm:ss#".
bool dateText(const QString& text)
{
    // A '0' in the shape stands for any digit, every other character for itself. Only the form is
    // checked, not whether the month or hour exists.
    static const QString shape = QStringLiteral("#0000-00-00 00:00:00#");
    if (text.size() != shape.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (shape[i] == u'0' ? !(text[i] >= u'0' && text[i] <= u'9') : text[i] != shape[i])
            return false;
    return true;
}

bool fitsALine(const QString& text)
{
    // The record is written in code page 1252. Text that does not come back the same from it would
    // be read as another name, so it is refused before it is written.
    return plainName(text) && !text.contains(u';') && Codec::fromCp1252(Codec::toCp1252(text)) == text;
}

// An awaiting upload's save, as a line can hold it and as it was read.
bool saveText(const OwedWork::SaveId& save)
{
    // The size of the report digest is tested apart because digestText also accepts an empty one,
    // and a save without its digest is not complete.
    constexpr qint16 LastAction = 10;
    return save.Count >= 0 && save.Mode >= 1 && save.Mode <= LastAction && dateText(save.Last)
        && save.Report.size() == DigestDigits && digestText(save.Report) && fitsALine(save.User);
}

// "save;COUNT;MODE;LAST;DIGEST;USER;NAME" read; none when it is no such line.
std::optional<std::pair<QString, OwedWork::SaveId>> readSave(const QString& line)
{
    // Seven fields exactly: a semicolon inside the user or the name would give an eighth, and the
    // line is then refused rather than read with its fields shifted.
    const QStringList fields = line.split(u';');
    if (fields.size() != 7)
        return std::nullopt;
    // Gives -1 for text that is no number or is above the limit. Ten digits fit a qint64, so
    // "9999999999" is read whole and then found too large for the count, instead of overflowing.
    const auto number = [](const QString& text, qint64 most) -> qint64 {
        if (text != u"0" && !digitsOnly(text, 10))
            return -1;
        const qint64 n = text.toLongLong();
        return n <= most ? n : -1;
    };
    const qint64 count = number(fields[1], std::numeric_limits<qint32>::max());
    const qint64 mode = number(fields[2], std::numeric_limits<qint16>::max());
    // The narrowing casts lose nothing: number has already held both values to the range of their
    // types, or to -1, which is refused below.
    OwedWork::SaveId save{qint32(count), qint16(mode), fields[3], fields[4].toLatin1(), fields[5]};
    if (count < 0 || mode < 0 || !saveText(save) || !OwedWork::IsAttachmentName(fields[6]))
        return std::nullopt;
    return std::pair{fields[6], save};
}

} // namespace

OwedWork::Entry OwedWork::Upload(const QString& name, qint64 size, const QByteArray& digest, const QString& held)
{
    // The values go by position, so they must follow the order of Entry's members. The owner is
    // left empty; Parse sets it afterwards.
    return {Entry::Kind::Upload, name, size, digest, held, 0, {}, {}, {}, {}, 0};
}

OwedWork::Entry OwedWork::Unlock(const QString& name, qint64 unanswered)
{
    return {Entry::Kind::Unlock, name, 0, {}, {}, unanswered, {}, {}, {}, {}, 0};
}

OwedWork::Entry OwedWork::Awaiting(const QString& name, qint64 size, const QByteArray& digest, const QString& held,
                                   const SaveId& save)
{
    return {Entry::Kind::Awaiting, name, size, digest, held, 0, {}, save, {}, {}, 0};
}

bool OwedWork::IsAttachmentName(const QString& name)
{
    // Four parts, such as "PROJ\Attachments\12\log.txt". The second is compared with its case, and
    // the number must be written without leading zeros.
    const QStringList parts = name.split(u'\\');
    return parts.size() == 4 && bareName(parts[0]) && parts[1] == kAttachments && reportNumber(parts[2])
        && bareName(parts[3]);
}

bool OwedWork::IsLockName(const QString& name)
{
    const QStringList parts = name.split(u'\\');
    // The name itself or the ".new" its save uploads.
    const auto fileOrNew = [](const QString& part, const QString& file) {
        return SameName(part, file) || SameName(part, file + kNew);
    };
    // A name without a folder part is a system-wide file. Of the client setup options only the
    // ".new" form is accepted, not the file itself.
    if (parts.size() == 1)
        return fileOrNew(parts[0], KEY::SystemConfigurationFileName()) || fileOrNew(parts[0], QStringLiteral("reports.cfg"))
            || SameName(parts[0], QString::fromLatin1(ClientSetupOptions::FileName) + kNew);
    if (parts.size() != 2 || !bareName(parts[0]) || !bareName(parts[1]))
        return false;
    const QString& subdir = parts[0];
    const QString& file = parts[1];
    // Drops the part before the first backslash from a lock name, so that only the file is
    // compared; the subdirectory was split off above.
    const auto inProject = [&](const QString& lockName) { return lockName.section(u'\\', 1); };
    return fileOrNew(file, inProject(ClientSubs::ProjectConfigurationLockName(subdir)))
        || fileOrNew(file, inProject(ClientSubs::UserPrivilegesLockName(subdir)))
        || SameName(file, QStringLiteral("CopyList.txt")) || reportNumber(file)
        || (file.size() > 4 && file.endsWith(QLatin1String(".qxx"), Qt::CaseInsensitive));
}

QString OwedWork::NewWork()
{
    // 64 random bits, padded with zeros so that the id always has the length IsWork asks for: 0xab
    // gives "00000000000000ab".
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), int(WorkDigits), 16, QLatin1Char('0'));
}

bool OwedWork::IsWork(const QString& work)
{
    return work.size() == WorkDigits
        && std::all_of(work.begin(), work.end(), [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

QString OwedWork::AwaitingCopyName(const QString& name, const QString& work)
{
    // Empty for a name that is no attachment's, so a caller must test the result before making a
    // path of it.
    if (!IsAttachmentName(name))
        return {};
    const QStringList parts = name.split(u'\\');
    QString copy = parts[0] + u'\\' + QLatin1String(AwaitingFolder) + u'\\' + parts[2] + u'\\';
    // The work gives each save its own folder, so two saves awaiting a file of the same name in
    // one report do not overwrite each other's copy.
    if (!work.isEmpty())
        copy += work + u'\\';
    return copy + parts[3];
}

QString OwedWork::StorePathname()
{
    const QString home = Settings().gstrDatabaseHome;
    // Empty while no cache folder is set, rather than a bare file name that would be taken
    // relative to the current directory.
    return home.isEmpty() ? QString() : Paths::Join(home, kStoreName);
}

QString OwedWork::Pathname()
{
    const QString home = Settings().gstrDatabaseHome;
    return home.isEmpty() ? QString() : Paths::Join(home, kFileName);
}

QString OwedWork::DamagedPathname()
{
    const QString path = Pathname();
    return path.isEmpty() ? QString() : path + kDamaged;
}

QList<OwedWork::Entry> OwedWork::Parse(const QByteArray& bytes, QStringList* dropped)
{
    // One pass over the lines collects entries and, by key, their extra lines; these are joined to
    // the entries afterwards, since they may stand in any order. Where a line repeats an earlier
    // one's key, the first counts and the later goes to dropped.
    QList<Entry> entries;
    struct Kept {
        QByteArray Digest;
        QString Held;
        QString Line;
    };
    QHash<QString, Kept> kept; // by the owner and the name, case folded (ownedKey)
    QSet<QString> seen;        // the work of the entries read (sameWork), by owner
    struct Unanswered {
        qint64 Since = 0;
        QString Line;
    };
    QHash<QString, Unanswered> unanswered; // by the owner and the name, case folded
    struct Save {
        SaveId Id;
        QString Line;
    };
    QHash<QString, Save> saves; // by the owner and the name, case folded
    QString owner;              // of the entries that follow
    // The line break keeps owner and name apart: neither can contain one, so two different pairs
    // never give the same key.
    const auto ownedKey = [](const QString& by, const QString& name) { return by + u'\n' + name.toCaseFolded(); };
    QStringList left;
    for (const QString& line : Codec::splitLines(Codec::fromCp1252(bytes))) {
        if (line.isEmpty())
            continue;
        // Each line counts as unread until a branch accepts it and takes it off again. That
        // removeLast only works while this line is still the last in the list.
        left << line;
        const qsizetype kindEnd = line.indexOf(u';');
        if (kindEnd < 0)
            continue;
        const QStringView kind = QStringView(line).left(kindEnd);
        Entry entry;
        if (kind == kOwner) {
            // A tag no run has makes the entries after it no running run's.
            const QString tag = line.mid(kindEnd + 1);
            const bool valid = tag.isEmpty() || OwedWorkRuns::IsTag(tag);
            // A bad tag clears the owner instead of keeping the previous one, so that the entries
            // below are not credited to the wrong run. The line itself stays among the dropped.
            owner = valid ? tag : QString();
            if (valid)
                left.removeLast();
            continue;
        } else if (kind == kUnanswered) {
            const qsizetype sinceEnd = line.indexOf(u';', kindEnd + 1);
            if (sinceEnd < 0)
                continue;
            const QString digits = line.mid(kindEnd + 1, sinceEnd - kindEnd - 1);
            const QString name = line.mid(sinceEnd + 1);
            if (!digitsOnly(digits, MaxSizeDigits) || !IsLockName(name) || unanswered.contains(ownedKey(owner, name)))
                continue;
            unanswered.insert(ownedKey(owner, name), {digits.toLongLong(), line});
            left.removeLast();
            continue;
        } else if (kind == kUnlock) {
            entry = Unlock(line.mid(kindEnd + 1));
        } else if (kind == kUpload || kind == kAwaiting) {
            const qsizetype sizeEnd = line.indexOf(u';', kindEnd + 1);
            if (sizeEnd < 0)
                continue;
            const QString digits = line.mid(kindEnd + 1, sizeEnd - kindEnd - 1);
            if (!digitsOnly(digits, MaxSizeDigits))
                continue;
            const qint64 size = digits.toLongLong();
            // The name is all that follows the second semicolon. Should it hold another,
            // Recordable refuses the entry below.
            entry = kind == kUpload ? Upload(line.mid(sizeEnd + 1), size) : Awaiting(line.mid(sizeEnd + 1), size);
        } else if (kind == kKept) {
            const qsizetype digestEnd = line.indexOf(u';', kindEnd + 1);
            const qsizetype heldEnd = digestEnd < 0 ? -1 : line.indexOf(u';', digestEnd + 1);
            if (heldEnd < 0)
                continue;
            // The digest and held fields may both be empty, as in "kept;;;NAME"; only the
            // separators must be there.
            const QByteArray digest = line.mid(kindEnd + 1, digestEnd - kindEnd - 1).toLatin1();
            const QString held = line.mid(digestEnd + 1, heldEnd - digestEnd - 1);
            const QString name = line.mid(heldEnd + 1);
            if (!digestText(digest) || !heldText(held) || !IsAttachmentName(name) || kept.contains(ownedKey(owner, name)))
                continue;
            kept.insert(ownedKey(owner, name), {digest, held, line});
            left.removeLast();
            continue;
        } else if (kind == kSave) {
            const auto save = readSave(line);
            if (!save || saves.contains(ownedKey(owner, save->first)))
                continue;
            saves.insert(ownedKey(owner, save->first), {save->second, line});
            left.removeLast();
            continue;
        } else {
            continue;
        }
        // Set before the check, as Recordable tests the owner as well.
        entry.Owner = owner;
        if (!detail::Recordable(entry))
            continue;
        // Looked up, not searched: a record can hold thousands of entries.
        const QString key = ownedKey(owner, (entry.What == Entry::Kind::Unlock ? u'-' : u'+') + entry.Name);
        // Uploads and awaiting uploads share the '+' prefix, so one owner has a name either owed
        // or awaiting, whichever line comes first. An unlock has '-' and does not collide with
        // them.
        if (!seen.contains(key)) {
            seen.insert(key);
            entries << entry;
            left.removeLast();
        }
    }
    // Of an entry's lines, its kept or unanswered line may come first or after it.
    for (Entry& e : entries) {
        if (e.What == Entry::Kind::Unlock) {
            const auto it = unanswered.constFind(ownedKey(e.Owner, e.Name));
            if (it != unanswered.constEnd()) {
                e.Unanswered = it->Since;
                // Taken out once used, so that what remains after the loop are the lines without
                // an entry. No second entry can need it, as seen lets each key in once.
                unanswered.erase(it);
            }
            continue;
        }
        const auto it = kept.constFind(ownedKey(e.Owner, e.Name));
        if (it == kept.constEnd())
            continue;
        e.Digest = it->Digest;
        e.Held = it->Held;
        kept.erase(it);
    }
    // Extra lines whose entry was not found are reported too. They come in the hash's order, not
    // the record's.
    for (const Kept& k : std::as_const(kept))
        left << k.Line;
    for (const Unanswered& u : std::as_const(unanswered))
        left << u.Line;
    // An awaiting upload's save, wherever its line stands; no other kind has one.
    for (Entry& e : entries) {
        if (e.What != Entry::Kind::Awaiting)
            continue;
        const auto it = saves.constFind(ownedKey(e.Owner, e.Name));
        if (it == saves.constEnd())
            continue;
        e.Save = it->Id;
        saves.erase(it);
    }
    for (const Save& k : std::as_const(saves))
        left << k.Line;
    // Replaces what the list held before; it is not added to.
    if (dropped)
        *dropped = left;
    return entries;
}

QByteArray OwedWork::Format(const QList<Entry>& entries)
{
    QString text;
    QString owner; // of the entries written last
    for (const Entry& e : entries) {
        // An owner line holds until the next one. Entries without an owner at the start need none;
        // after another owner's entries they get "owner;" with an empty tag, which Parse reads as
        // no owner. Entries sorted by owner therefore give the fewest lines.
        if (e.Owner != owner) {
            owner = e.Owner;
            text += kOwner + u';' + owner + QStringLiteral("\r\n");
        }
        if (e.What != Entry::Kind::Unlock) {
            text += (e.What == Entry::Kind::Upload ? kUpload : kAwaiting) + u';' + QString::number(e.Size) + u';'
                + e.Name + QStringLiteral("\r\n");
            // Written when either value is known, with the other left empty.
            if (!e.Digest.isEmpty() || !e.Held.isEmpty())
                text += kKept + u';' + QString::fromLatin1(e.Digest) + u';' + e.Held + u';' + e.Name
                    + QStringLiteral("\r\n");
            if (e.What == Entry::Kind::Awaiting && e.Save.Known())
                text += kSave + u';' + QString::number(e.Save.Count) + u';' + QString::number(e.Save.Mode) + u';'
                    + e.Save.Last + u';' + QString::fromLatin1(e.Save.Report) + u';' + e.Save.User + u';' + e.Name
                    + QStringLiteral("\r\n");
        } else {
            text += kUnlock + u';' + e.Name + QStringLiteral("\r\n");
            // Zero means there is none, and is not written: Parse would refuse it as a number.
            if (e.Unanswered > 0)
                text += kUnanswered + u';' + QString::number(e.Unanswered) + u';' + e.Name + QStringLiteral("\r\n");
        }
    }
    return Codec::toCp1252(text);
}

bool OwedWork::detail::Recordable(const Entry& e)
{
    // The same tests hold for an entry read and one about to be recorded, so Format can write the
    // fields without checking them.
    if (Codec::fromCp1252(Codec::toCp1252(e.Name)) != e.Name || !(e.Owner.isEmpty() || OwedWorkRuns::IsTag(e.Owner)))
        return false;
    // Only an awaiting upload waits for a save.
    if (e.Save.Known() && (e.What != Entry::Kind::Awaiting || !saveText(e.Save)))
        return false;
    if (e.What == Entry::Kind::Unlock)
        return IsLockName(e.Name) && e.Unanswered >= 0;
    // A size of zero is refused, as digitsOnly could not read it back. An unanswered time belongs
    // to unlocks alone.
    return IsAttachmentName(e.Name) && e.Size > 0 && digestText(e.Digest) && heldText(e.Held)
        && e.Unanswered == 0;
}

QString OwedWork::detail::KindName(Entry::Kind kind)
{
    // The same words that start the record's lines.
    return kind == Entry::Kind::Upload ? kUpload : kind == Entry::Kind::Unlock ? kUnlock : kAwaiting;
}

bool OwedWork::detail::SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
