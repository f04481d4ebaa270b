// The scrambled key files: the system configuration "vantrel.key" (also
// written as "LASTGOOD.KEY") and a project's "UserPrivileges.key".
//
// The first byte chooses: bit 0 the file (system configuration or privilege
// file); bit 1 whether the rest is the file as stored, or plain lines that
// are scrambled here with the file's own writer, so the line readers are
// reached too. What was read must mean the same once written and read back.
#include "FuzzSupport.h"

#include "core/Codec.h"
#include "core/Globals.h"
#include "model/system/KEY.h"
#include "model/system/KeyFile.h"
#include "model/system/Privileges.h"

#include <QDir>

namespace {

const QString kSubdir = QStringLiteral("proj");

void writeScrambled(const QString& path, const QByteArray& plain)
{
    KeyFileWriter file(path);
    for (const QString& line : Codec::splitLines(Codec::fromCp1252(plain)))
        file.WriteKeyLine(line);
    file.Commit();
}

// What a loaded configuration means: its values as the program uses them.
// The default privileges of an old short form are widened when read, and the
// widened form's trailing blanks are trimmed by the next read, which may widen
// it again; the privileges it grants stay the same.
QString meaning(const KeyState& s)
{
    QStringList out{s.gstrSystemVersion, s.gvntSystemRevision};
    for (const auto* list : {s.gcolProjects.get(), s.gcolDeletedProjects.get()}) {
        out << QStringLiteral("--");
        for (const auto& p : *list)
            out << p->Name + u';' + p->Subdir;
    }
    out << QStringLiteral("--");
    for (const auto& u : *s.gcolUsers)
        out << u->Text();
    clsUser defaults;
    defaults.setPrivileges(s.gstrDefaultUserPrivileges);
    out << defaults.Privileges() << (s.gblnCheckLoginName ? QStringLiteral("yes") : QStringLiteral("no"));
    out << s.gstrEmailSystem << s.gstrEmailHost << s.gstrFromEmailAddress << s.gstrEmailLogonName
        << s.gstrEmailUsername << s.gstrEmailPassword << s.gstrEmailComputer << s.gstrEmailService << s.gstrReadEmail;
    if (s.gcolAdminInfo)
        for (const QString& line : *s.gcolAdminInfo)
            out << line;
    return out.join(u'\n');
}

void useSystemConfiguration()
{
    const KeyState& s = KEY::State();
    for (const auto& p : *s.gcolProjects) {
        KEY::GetProjectName(p->Subdir);
        KEY::ProjectExists(p->Subdir);
        Privileges::UserHasProjectAccess(Settings().gstrUserName, p->Subdir);
    }
    for (const auto& u : *s.gcolUsers)
        KEY::UserExists(u->Name);
    KEY::GetUserList();
    KEY::ServerVersionNumber();
}

void systemConfiguration(const QString& path)
{
    // One dry read first: a file that ends early is waited for and read
    // again, which is not for a fuzzer's every run.
    KeyState scratch;
    VanError error(0, {});
    if (!fuzz::Expected([&] { KEY::ReadSystemConfiguration(path, scratch); }, &error) &&
        error.Number == VbErr::InputPastEndOfFile)
        return;
    if (!fuzz::Expected([&] { KEY::Get_System_Configuration_32(path); }))
        return;
    fuzz::Expected(useSystemConfiguration);

    const QString lastGood = KEY::LastGoodKeyPath(path);
    if (!fuzz::Expected([&] { KEY::Save_System_Configuration32(lastGood); }, &error))
        fuzz::Fail("a system configuration read can't be written", error.Description);
    KeyState again;
    if (!fuzz::Expected([&] { KEY::ReadSystemConfiguration(lastGood, again); }, &error))
        fuzz::Fail("a system configuration written from one read does not read back", error.Description);
    if (meaning(again) != meaning(KEY::State()))
        fuzz::Fail("writing and reading a system configuration changes it",
                   meaning(KEY::State()) + QStringLiteral("\n----\n") + meaning(again));
}

void privilegeFile(const QString& path)
{
    // The system users the project's entries are checked against.
    KeyState& s = KEY::State();
    s.gcolProjects = std::make_shared<ProjectList>();
    s.gcolUsers = std::make_shared<UserList>();
    for (const char* name : {"fuzzer", "ann", "Bob"}) {
        auto u = std::make_shared<clsUser>();
        u->Name = QString::fromLatin1(name);
        u->setPrivileges(QStringLiteral("OAPIRVFC  AMDS"));
        s.gcolUsers->Add(u, u->Name);
    }
    UserPrivilegesList list;
    if (!fuzz::Expected([&] { list = Privileges::GetProjectUserPrivileges(kSubdir); }))
        return;
    fuzz::Expected([&] { Privileges::UserHasProjectAccess(Settings().gstrUserName, kSubdir); });
    for (const auto& entry : list)
        Privileges::UserInProjectList(entry->Name, list);

    const QString copy = fuzz::CacheDir() + u'/' + kSubdir + QStringLiteral("/copy.key");
    VanError error(0, {});
    if (!fuzz::Expected([&] { KEY::WritePrivilegeFile(copy, list); }, &error))
        fuzz::Fail("a privilege list read can't be written", error.Description);
    UserPrivilegesList again;
    if (!fuzz::Expected([&] { again = KEY::ReadPrivilegeFile(copy); }, &error))
        fuzz::Fail("a privilege file written from one read does not read back", error.Description);
    if (again.Count() != list.Count())
        fuzz::Fail("writing and reading a privilege file changes its entries");
    for (qint32 i = 1; i <= list.Count(); ++i)
        if (again.Item(i)->Text() != list.Item(i)->Text())
            fuzz::Fail("writing and reading a privilege file changes an entry",
                       list.Item(i)->Text() + QStringLiteral(" / ") + again.Item(i)->Text());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t mode = fuzz::TakeByte(data, size);
    const bool privileges = mode & 1;
    const bool plain = mode & 2;
    fuzz::Reset();
    KEY::ResetState();

    const QString folder = privileges ? fuzz::CacheDir() + u'/' + kSubdir : fuzz::CacheDir();
    QDir().mkpath(folder);
    const QString path = folder + (privileges ? QStringLiteral("/UserPrivileges.key") : QStringLiteral("/vantrel.key"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (plain) {
        if (!fuzz::Expected([&] { writeScrambled(path, bytes); }))
            return 0;
    } else {
        fuzz::WriteFile(path, bytes);
    }

    if (privileges)
        privilegeFile(path);
    else
        systemConfiguration(path);
    fuzz::ExpectOnlyFiles({QStringLiteral("program/VANTRELDB/vantrel.key"), QStringLiteral("program/VANTRELDB/LASTGOOD.KEY"),
                           QStringLiteral("program/VANTRELDB/proj/*.key")});
    return 0;
}
