// The record of what this workstation still owed the server, as an earlier
// version kept it ("OwedWork.txt" in the cache folder), carried over into the
// store of owed work at the first reading: damaged lines and names the
// program does not write are left out, every entry carried over is one the
// program could have written, the record is gone once carried, and what the
// store holds of it, the copy's digest, what the server held and the save an
// awaiting upload waits for included, is what the record's reader took,
// and reads back the same once written as such a record, with the run that
// recorded each and the time a lock request went unanswered. What a run may
// act on (Read) holds each piece of work once; recorded by this run, entry
// by entry, the store reads back the same entries with the work each
// belongs to and where its kept copy stands, and taken off, none. Every
// entry carried over is the work of the run that carried it (a second run
// started at the same moment leaves it to that one).
//
// The same bytes in the store's own place: what is no store of the
// program's is set aside whole under a name that says so, a new store is
// begun with what could be read of it (each entry one the program could
// have written), and that store takes the work that comes.
#include "FuzzSupport.h"

#include "core/Codec.h"
#include "startup/OwedWork.h"
#include "startup/OwedWorkRuns.h"

#include <QFile>
#include <QList>
#include <QSet>

namespace {

bool plain(const QString& name)
{
    if (name.trimmed().isEmpty())
        return false;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

// The same entries, each recorded by the same run.
bool sameWithOwners(const QList<OwedWork::Entry>& a, const QList<OwedWork::Entry>& b)
{
    if (a != b)
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].Owner != b[i].Owner)
            return false;
    return true;
}

// The same entries, of the same works, their copies in the same places.
bool sameWork(const QList<OwedWork::Entry>& a, const QList<OwedWork::Entry>& b)
{
    if (a != b)
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].Work != b[i].Work || a[i].Copy != b[i].Copy)
            return false;
    return true;
}

// The first entry of each kind and name of each run.
QList<OwedWork::Entry> onePerName(const QList<OwedWork::Entry>& entries)
{
    QList<OwedWork::Entry> first;
    QSet<QString> seen;
    for (const OwedWork::Entry& e : entries) {
        const QString key = e.Owner + u'\n' + (e.What == OwedWork::Entry::Kind::Unlock ? u'-' : u'+')
            + e.Name.toCaseFolded();
        if (!seen.contains(key)) {
            seen.insert(key);
            first << e;
        }
    }
    return first;
}

} // namespace

// Fails unless the entry is one the program could have written.
void checkEntry(const OwedWork::Entry& e)
{
    if (!plain(e.Name))
        fuzz::Fail("an entry without a plain name was read", e.Name);
    if (!e.Owner.isEmpty() && !OwedWorkRuns::IsTag(e.Owner))
        fuzz::Fail("an entry of no run's tag was read", e.Owner);
    if (e.Unanswered < 0)
        fuzz::Fail("an unanswered lock request before 1970 was read", e.Name);
    if (e.What == OwedWork::Entry::Kind::Unlock) {
        if (!OwedWork::IsLockName(e.Name))
            fuzz::Fail("an unlock of a name the program does not lock was read", e.Name);
        if (!e.Work.isEmpty() || !e.Copy.isEmpty())
            fuzz::Fail("an unlock of a save's work was read", e.Name);
        return;
    }
    if (e.Unanswered != 0)
        fuzz::Fail("an upload with an unanswered lock request was read", e.Name);
    if (!OwedWork::IsAttachmentName(e.Name))
        fuzz::Fail("an upload of a name that is no attachment was read", e.Name);
    if (e.Size <= 0)
        fuzz::Fail("an upload of no size was read", e.Name);
    if (!e.Digest.isEmpty() && e.Digest.size() != 64)
        fuzz::Fail("a digest that is no SHA-256 was read", e.Name);
    if (!OwedWork::IsWork(e.Work))
        fuzz::Fail("an upload of no save's work was read", e.Name);
    if (e.Copy != e.Name && e.Copy != OwedWork::AwaitingCopyName(e.Name)
        && e.Copy != OwedWork::AwaitingCopyName(e.Name, e.Work))
        fuzz::Fail("an upload's copy stands where the program does not keep it", e.Copy);
    if (e.Save.Known()) {
        if (e.What != OwedWork::Entry::Kind::Awaiting)
            fuzz::Fail("a save was read for an upload that does not wait for one", e.Name);
        if (e.Save.Report.size() != 64 || e.Save.Mode < 1 || e.Save.Mode > 10 || e.Save.Last.size() != 21
            || !plain(e.Save.User) || e.Save.User.contains(u';'))
            fuzz::Fail("a save the program does not record was read", e.Name);
    }
}

// The input in the store's place.
void inTheStoresPlace(const QByteArray& input)
{
    fuzz::Reset();
    const QString store = OwedWork::StorePathname();
    fuzz::WriteFile(store, input);
    QList<OwedWork::Entry> read;
    VanError raised(0, {});
    if (!fuzz::Expected([&] { read = OwedWork::ReadAll(); }, &raised))
        fuzz::Fail("a file in the store's place was neither read nor set aside", raised.Description);
    // A store of the program's layout is read as it is; another is set
    // aside as it was, and what is carried over from it is this run's work.
    const QString aside = OwedWork::AsideName(QStringLiteral("damaged"));
    const bool setAside = QFile::exists(aside);
    if (setAside && fuzz::ReadFile(aside) != input)
        fuzz::Fail("the store set aside is not the file that stood there");
    for (const OwedWork::Entry& e : read) {
        checkEntry(e);
        if (setAside && e.Owner != OwedWorkRuns::OwnTag())
            fuzz::Fail("an entry carried over is not the work of the run that carried it", e.Name);
    }
    // What stands there now takes the work that comes.
    const OwedWork::Entry next = OwedWork::Unlock(QStringLiteral("DEMO\\7.qxx"));
    if (!OwedWork::Add(next))
        fuzz::Fail("the store begun in its place does not take an entry");
    if (!OwedWork::ReadAll().contains(next))
        fuzz::Fail("the entry recorded is not read back");
    // Beside them, the error log that tells of the store set aside.
    fuzz::ExpectOnlyFiles({QStringLiteral("program/VANTRELDB/OwedWork.*.running"),
                           QStringLiteral("program/VANTRELDB/VantrelErrors.Log"),
                           QStringLiteral("program/VANTRELDB/OwedWork.db.damaged"),
                           QStringLiteral("program/VANTRELDB/OwedWork.db.damaged-*")});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Reset();
    const QString path = OwedWork::Pathname();
    if (path.isEmpty())
        fuzz::Fail("no record in the cache folder");
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzz::WriteFile(path, input);

    QList<OwedWork::Entry> all;
    if (!fuzz::Expected([&] { all = OwedWork::ReadAll(); }))
        fuzz::Fail("reading the store raised");
    if (QFile::exists(path))
        fuzz::Fail("the record is still there once carried over");
    for (const OwedWork::Entry& e : all) {
        checkEntry(e);
        if (e.Copy != e.Name && e.Copy != OwedWork::AwaitingCopyName(e.Name))
            fuzz::Fail("an upload's copy stands where the record did not keep it", e.Copy);
    }
    // Each save read is the one its line says, written back the same.
    for (const OwedWork::Entry& e : all)
        if (e.Save.Known()
            && !OwedWork::Format({e}).contains(Codec::toCp1252(
                QStringLiteral("save;") + QString::number(e.Save.Count) + u';' + QString::number(e.Save.Mode) + u';'
                + e.Save.Last + u';' + QString::fromLatin1(e.Save.Report) + u';' + e.Save.User + u';' + e.Name)))
            fuzz::Fail("a save is not written as it was read", e.Name);
    // The store holds what the record's reader takes, and nothing it left
    // out, each of it the work of this run, which carried it (no run of the
    // input runs); a record larger than any written is set aside unread.
    QStringList dropped;
    QList<OwedWork::Entry> parsed =
        input.size() > OwedWork::MaxRecordBytes ? QList<OwedWork::Entry>() : OwedWork::Parse(input, &dropped);
    for (OwedWork::Entry& e : parsed)
        e.Owner = OwedWorkRuns::OwnTag();
    if (!sameWithOwners(parsed, all))
        fuzz::Fail("the store does not hold what the record's reader took", dropped.join(u'|'));
    // A record holds one entry of a kind and name per run: carried over by
    // this run, the work of several runs that ended is one run's, which such
    // a record cannot hold. What it can, it reads back the same.
    if (const QList<OwedWork::Entry> one = onePerName(all); !sameWithOwners(OwedWork::Parse(OwedWork::Format(one)), one))
        fuzz::Fail("the entries read do not read back the same once written as a record");

    // No run of the input runs: all of it is this run's to act on, each
    // piece of work once.
    QList<OwedWork::Entry> read;
    if (!fuzz::Expected([&] { read = OwedWork::Read(); }))
        fuzz::Fail("reading the store raised");
    QSet<QString> works;
    for (const OwedWork::Entry& e : read) {
        const QString key = e.What == OwedWork::Entry::Kind::Unlock ? u'-' + e.Name.toCaseFolded()
                                                                    : e.Work + u'+' + e.Name.toCaseFolded();
        if (works.contains(key))
            fuzz::Fail("one piece of work was read twice", e.Name);
        works.insert(key);
    }
    if (all.isEmpty() != read.isEmpty())
        fuzz::Fail("the work of runs that ended was not read");

    // Recorded again entry by entry, then taken off one by one.
    fuzz::Reset();
    for (const OwedWork::Entry& e : read)
        if (!OwedWork::Add(e))
            fuzz::Fail("an entry read can't be recorded", e.Name);
    const QList<OwedWork::Entry> recorded = OwedWork::Read();
    if (!sameWork(recorded, read))
        fuzz::Fail("the entries recorded do not read back the same");
    for (const OwedWork::Entry& e : recorded)
        if (e.Owner != OwedWorkRuns::OwnTag())
            fuzz::Fail("an entry recorded is not this run's", e.Name);
    for (const OwedWork::Entry& e : read)
        OwedWork::Remove(e);
    if (!OwedWork::ReadAll().isEmpty())
        fuzz::Fail("entries taken off the store are still read");
    // Beside the store, this run's mark.
    fuzz::ExpectOnlyFiles({QStringLiteral("program/VANTRELDB/OwedWork.*.running")});

    inTheStoresPlace(input);
    return 0;
}
