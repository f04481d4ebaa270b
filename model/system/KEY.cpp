/*
 * Reads and writes two kinds of key file, the system configuration and a privilege list, both made
 * of key=value lines closed by an "EOF" line. A configuration line passes through SplitKeyValue to
 * handleLine, which fills a KeyState. The normal load fills a separate copy and swaps it into the
 * one process-wide state only after the end marker is seen. The project and user lookups work on
 * that state and, apart from UserExists, raise ObjectNotSet while its list is null. A server
 * version above the client's stops the load in PromptClientUpgrade, which ends by raising an
 * error.
 */
#include "model/system/KEY.h"

#include "core/Globals.h"
#include "core/Paths.h"
#include "core/ProgramState.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/Version.h"
#include "model/CachedCopies.h"
#include "model/LinkServices.h"
#include "model/ProgramErrorNumbers.h"
#include "model/system/KeyFile.h"

#include <QFile>
#include <QUrl>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Built on first use, so code that runs during static initialisation can call it in any order.
KeyState& instance()
{
    static KeyState s;
    return s;
}

// Old fixed-column lines: characters 1-25 and 27 on, trimmed.
QString fixedName(const QString& value)
{
    return UTIL::TrimBlanks(value.left(25));
}
QString fixedRest(const QString& value)
{
    return UTIL::TrimBlanks(value.mid(26));
}

// Privileges of a short default text in the 14-place layout: the old
// "OAPIRVFCMSD" order becomes "OAPIRVFC  AMDS".
QString widenDefaultPrivileges(const QString& value)
{
    // Only texts of up to 11 characters are in the old order. The 14-place result is longer, so a
    // converted value that is saved and read again passes through unchanged.
    if (value.size() > 11)
        return value;
    // The padding makes places 9 to 11 exist even for an empty text. In "OAPIRVFCMSD" they hold M,
    // S and D and come out as M, D, S; the A at place 11 of the result is added whatever the old
    // text held.
    const QString p = value + QString(11, u' ');
    return p.left(8) + QStringLiteral("  A") + p[8] + p[10] + p[9];
}

// A semicolon marks the current form, "name;subdir;", and a line without one is read by fixed
// columns. Both lists are keyed by Subdir, so two projects may share a name but not a folder.
void addProject(ProjectList& list, const QString& value)
{
    auto item = std::make_shared<clsProjectItem>();
    if (value.contains(u';')) {
        item->Name = UTIL::GetDelimitedField(value, 1);
        item->Subdir = UTIL::GetDelimitedField(value, 2);
    } else {
        item->Name = fixedName(value);
        item->Subdir = fixedRest(value);
    }
    if (!list.Exists(item->Subdir)) // the first entry wins
        list.Add(item, item->Subdir);
}

// The lists must be new objects, not cleared ones: a copied KeyState shares its list pointers with
// the loaded state, and clearing them would empty that too. Fields not set here, such as the
// version and the mail host, keep the value they had in the state passed in when the file has no
// line for them.
void resetForRead(KeyState& s)
{
    s.gvntSystemRevision = QStringLiteral("0");
    s.gcolProjects = std::make_shared<ProjectList>();
    s.gcolDeletedProjects = std::make_shared<ProjectList>();
    s.gcolUsers = std::make_shared<UserList>();
    s.gstrDefaultUserPrivileges = QString::fromLatin1(PrivilegeString::AllPrivileges);
    s.gblnCheckLoginName = false;
    s.gstrEmailSystem = QStringLiteral("MAPI");
    s.gcolAdminInfo = std::make_shared<AdminInfoList>();
}

// Applies one line to the state. A key without a branch is passed over without error, which is how
// the writer's "user_count" line is read. onVersion runs as soon as the version line is met and
// may throw, so a file from a newer server is stopped before its later lines are interpreted.
void handleLine(KeyState& s, const QString& key, const QString& value,
                const std::function<void(const QString&)>& onVersion)
{
    if (key == u"version") {
        s.gstrSystemVersion = value;
        if (onVersion)
            onVersion(value);
    } else if (key == u"revision") {
        s.gvntSystemRevision = value;
    } else if (key == u"project") {
        addProject(*s.gcolProjects, value);
    } else if (key == u"!project") {
        addProject(*s.gcolDeletedProjects, value);
    } else if (key == u"user") {
        auto user = std::make_shared<clsUser>();
        user->Name = fixedName(value);
        // The writer stores the user as a ";"-list: a name holding ";" would
        // come back as another user with privileges taken from its other fields.
        if (user->Name.contains(u';'))
            Raise(VbErr::InvalidProcedureCall,
                  QStringLiteral("The old user line of \"%1\" can't be converted: the name holds \";\".").arg(user->Name));
        user->setPrivileges(KEY::ConvertOldPrivileges(fixedRest(value)));
        s.gcolUsers->Add(user, user->Name); // a repeated old user line is corruption
    } else if (key == u"user_properties") {
        auto user = std::make_shared<clsUser>();
        user->setText(value);
        // A repeated name keeps its first entry here, unlike the old "user" lines above.
        if (!s.gcolUsers->Exists(user->Name))
            s.gcolUsers->Add(user, user->Name);
    } else if (key == u"default_user_privileges") {
        s.gstrDefaultUserPrivileges = widenDefaultPrivileges(value);
    } else if (key == u"email_system") {
        s.gstrEmailSystem = value;
    } else if (key == u"email_host") {
        s.gstrEmailHost = value;
    } else if (key == u"from_email_address") {
        s.gstrFromEmailAddress = value;
    } else if (key == u"email_logon_name") {
        s.gstrEmailLogonName = value;
    } else if (key == u"email_username") {
        s.gstrEmailUsername = value;
    } else if (key == u"email_password") {
        s.gstrEmailPassword = value;
    } else if (key == u"email_computer") {
        s.gstrEmailComputer = value;
    } else if (key == u"email_service") {
        s.gstrEmailService = value;
    } else if (key == u"read_email") {
        s.gstrReadEmail = value;
    } else if (key == u"admin_info") {
        s.gcolAdminInfo->Add(value);
    } else if (key == u"check_login_name") {
        // Only the exact text "yes" turns the check on; other values turn it off.
        s.gblnCheckLoginName = value == u"yes";
    }
}

// Fills the state until the "EOF" line. The marker is tested only from the second line on, so the
// first line is handled as data whatever it holds. Errors from reading or from a line go straight
// to the caller and leave the state partly filled.
void parseSystemConfiguration(KeyFileReader& file, KeyState& s, const std::function<void(const QString&)>& onVersion)
{
    resetForRead(s);
    QString line = file.ReadKeyLine();
    for (;;) {
        QString key, value;
        UTIL::SplitKeyValue(line, key, value);
        handleLine(s, key, value, onVersion);
        line = file.ReadKeyLine();
        if (line == u"EOF")
            break;
    }
}

// Puts the caught error first, then the damaged file's path and the LASTGOOD.KEY beside it as its
// replacement.
QString corruptFileDescription(const QString& caught, const QString& path)
{
    return caught + kCrLf + kCrLf + QStringLiteral("This error probably occured because the key file is corrupt. ") +
           kCrLf + QStringLiteral("Corruption can occur if you attempt to edit the key file. To recover replace") +
           kCrLf + kCrLf + path + kCrLf + kCrLf + QStringLiteral("with") + kCrLf + kCrLf + KEY::LastGoodKeyPath(path);
}

// Accepts only a full http or https address with a host. An empty text, a bare host name without a
// scheme and a "file:" address all give false.
bool isWebAddress(const QString& location)
{
    const QUrl url(location, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

} // namespace

KeyState& KEY::State()
{
    return instance();
}

// Assigns over the existing object, so references obtained from State() stay valid, while its list
// pointers are replaced.
void KEY::ResetState()
{
    instance() = KeyState{};
}

// A single pass without retry, version prompt of its own or change to State(). If it throws, the
// target may be half filled, so pass one that can be discarded.
void KEY::ReadSystemConfiguration(const QString& path, KeyState& into,
                                  const std::function<void(const QString&)>& onVersion)
{
    KeyFileReader file(path);
    parseSystemConfiguration(file, into, onVersion);
}

// Loads the file into State(). A failed open is reported at once as KeyFileUnreadable. A file that
// ends too early may still be arriving, so it gets four attempts with three pauses between them;
// other read errors count as corruption and are not retried.
void KEY::Get_System_Configuration_32(const QString& path)
{
    constexpr const char* tag = "Key:Get_System_Configuration_32 ";
    withErrorTag(tag, [&] {
        constexpr int kAttempts = 4;
        for (int attempt = 1;; ++attempt) {
            // Read into a copy so that a failed read leaves the loaded state whole.
            KeyState next = State();
            std::unique_ptr<KeyFileReader> file;
            try {
                file = std::make_unique<KeyFileReader>(path);
            } catch (const VanError& e) {
                throw VanError(ProgramErrorNumbers::KeyFileUnreadable,
                               QStringLiteral("Can't open file ") + path + kCrLf + QStringLiteral("Error ") +
                                   QString::number(e.Number) + QStringLiteral(": ") + e.Description,
                               e.Source);
            }
            // Set before the prompt opens, so that whatever the prompt raises, including its
            // closing ProgramEnding error, leaves unchanged and is not taken for a short or
            // corrupt file.
            bool upgrading = false;
            try {
                parseSystemConfiguration(*file, next, [&](const QString& version) {
                    if (ClientVersionNumber() < VersionNumber(version)) {
                        upgrading = true;
                        PromptClientUpgrade(version);
                    }
                });
            } catch (const VanError& e) {
                if (upgrading)
                    throw;
                if (e.Number == VbErr::InputPastEndOfFile) {
                    // The reader goes first so that the file is not held open during the pause or
                    // when it is removed below.
                    file.reset();
                    if (attempt < kAttempts) {
                        UTIL::Pause(1);
                        continue;
                    }
                    // The last attempt also ended early: the file is removed, so the next load
                    // can't meet the same truncated copy.
                    QFile::remove(Paths::ToNative(path));
                    CachedCopies::ForgetUnreadable(path, e, tag);
                    throw;
                }
                const VanError corrupt(ProgramErrorNumbers::KeyFileCorrupt,
                                       corruptFileDescription(e.Description, path), e.Source);
                CachedCopies::ForgetUnreadable(path, corrupt, tag);
                throw corrupt;
            }
            next.gstrSystemConfigurationPath = path;
            // The only place where a load changes the shared state; each earlier exit leaves the
            // previous configuration in force.
            State() = std::move(next);
            return;
        }
    });
}

// Writes the state in the form handleLine reads. The version goes first so that a reader can
// compare it before it meets other lines.
void KEY::WriteSystemConfiguration(const QString& path, const KeyState& s)
{
    // Checked before the writer is created, so a state without its lists can't replace a good
    // file. The admin lines are optional and may be null.
    if (!s.gcolProjects || !s.gcolDeletedProjects || !s.gcolUsers)
        Raise(VbErr::ObjectNotSet);
    KeyFileWriter file(path);
    file.WriteKeyLine(QStringLiteral("version=") + s.gstrSystemVersion);
    file.WriteKeyLine(QStringLiteral("revision=") + s.gvntSystemRevision);
    // The closing semicolon ends the Subdir field, and the semicolons tell addProject that this is
    // not a fixed-column line.
    for (const auto& p : *s.gcolProjects)
        file.WriteKeyLine(QStringLiteral("project=") + p->Name + u';' + p->Subdir + u';');
    for (const auto& p : *s.gcolDeletedProjects)
        file.WriteKeyLine(QStringLiteral("!project=") + p->Name + u';' + p->Subdir + u';');
    file.WriteKeyLine(QStringLiteral("user_count=") + QString::number(s.gcolUsers->Count()));
    for (const auto& u : *s.gcolUsers)
        file.WriteKeyLine(QStringLiteral("user_properties=") + u->Text());
    file.WriteKeyLine(s.gblnCheckLoginName ? QStringLiteral("check_login_name=yes") : QStringLiteral("check_login_name=no"));
    file.WriteKeyLine(QStringLiteral("default_user_privileges=") + s.gstrDefaultUserPrivileges);
    file.WriteKeyLine(QStringLiteral("email_system=") + s.gstrEmailSystem);
    file.WriteKeyLine(QStringLiteral("email_host=") + s.gstrEmailHost);
    file.WriteKeyLine(QStringLiteral("from_email_address=") + s.gstrFromEmailAddress);
    file.WriteKeyLine(QStringLiteral("email_logon_name=") + s.gstrEmailLogonName);
    file.WriteKeyLine(QStringLiteral("email_username=") + s.gstrEmailUsername);
    file.WriteKeyLine(QStringLiteral("email_password=") + s.gstrEmailPassword);
    file.WriteKeyLine(QStringLiteral("email_computer=") + s.gstrEmailComputer);
    file.WriteKeyLine(QStringLiteral("email_service=") + s.gstrEmailService);
    file.WriteKeyLine(QStringLiteral("read_email=") + s.gstrReadEmail);
    if (s.gcolAdminInfo)
        for (const QString& line : *s.gcolAdminInfo)
            file.WriteKeyLine(QStringLiteral("admin_info=") + line);
    // Readers take this line as proof that the file is complete, so it must stay last, with Commit
    // after it.
    file.WriteKeyLine(QStringLiteral("EOF"));
    file.Commit();
}

void KEY::Save_System_Configuration32(const QString& path)
{
    withErrorTag("Key:Save_System_Configuration32 ", [&] { WriteSystemConfiguration(path, State()); });
}

// Compares without regard to case and searches the current projects only, not the deleted ones. No
// match gives an empty text.
QString KEY::GetProjectName(const QString& subdir)
{
    return withErrorTag("Key:GetProjectName ", [&] {
        if (!State().gcolProjects)
            Raise(VbErr::ObjectNotSet);
        const QString wanted = subdir.toLower();
        for (const auto& p : *State().gcolProjects)
            if (p->Subdir.toLower() == wanted)
                return p->Name;
        return QString();
    });
}

bool KEY::ProjectExists(const QString& subdir)
{
    return withErrorTag("Key:ProjectExists ", [&] {
        if (!State().gcolProjects)
            Raise(VbErr::ObjectNotSet);
        const QString wanted = subdir.toLower();
        for (const auto& p : *State().gcolProjects)
            if (p->Subdir.toLower() == wanted)
                return true;
        return false;
    });
}

// Each name is followed by a semicolon, the last one too: users ann and bob give "ann;bob;", and
// no users give an empty text.
QString KEY::GetUserList()
{
    if (!State().gcolUsers)
        Raise(VbErr::ObjectNotSet);
    QString out;
    for (const auto& u : *State().gcolUsers)
        out += u->Name + u';';
    return out;
}

// Answers false, without an error, while no user list is loaded.
bool KEY::UserExists(const QString& userName)
{
    return State().gcolUsers && State().gcolUsers->Exists(userName);
}

QString KEY::SystemConfigurationFileName()
{
    return QStringLiteral("vantrel.key");
}

QString KEY::LastGoodFileName()
{
    return QStringLiteral("LASTGOOD.KEY");
}

QString KEY::LastGoodKeyPath(const QString& keyFilePath)
{
    return Paths::Join(UTIL::DirectoryFromPath(keyFilePath), LastGoodFileName());
}

float KEY::VersionNumber(const QString& versionText)
{
    return float(UTIL::Val(versionText));
}

// The minor number counts hundredths: 4 and 5 make 4.05, 4 and 50 make 4.5. Narrowing to float, as
// VersionNumber does, drops the tiny double differences between a computed and a parsed number,
// which could otherwise make equal versions compare as unequal.
float KEY::ClientVersionNumber()
{
    return float(App::Major + App::Minor / 100.0);
}

float KEY::ServerVersionNumber()
{
    return VersionNumber(State().gstrSystemVersion);
}

// Tells the user to upgrade, by the setup program if it is found, else by download, else through
// the administrator. All three ways then end the program.
void KEY::PromptClientUpgrade(const QString& versionText)
{
    // The setup file must be fetched and read before the Settings values below are used.
    Link().UpdateDbFile(QStringLiteral("setup.txt"));
    Link().ReadClientSetupOptions();

    const QString opening = QStringLiteral("A new version (") + versionText +
                            QStringLiteral(") of Vantrel has been installed on the Vantrel server. ");
    const QString mustUpgrade = QStringLiteral(
        "You must upgrade Vantrel Web Client on your computer to match the version of Vantrel on the server. ");
    UserPrompt& prompt = UserPrompt::current();
    const QString setupFolder = Settings().gstrWebClientSetup;
    const QString setupProgram = setupFolder + QStringLiteral("\\setup.exe");
    const QString download = Settings().gstrWebClientDownloadLocation;

    // The setup folder and the download address come from the server: the
    // setup program is named, never started, and only a web address is opened,
    // and only when the user asks for it.
    if (!setupFolder.isEmpty() && UTIL::FileExistsSimple(Paths::ToNative(setupProgram))) {
        prompt.messageBox(opening + mustUpgrade + QStringLiteral("Please close Vantrel Web Client and run the setup program \"") +
                              setupProgram + QStringLiteral("\" to upgrade."),
                          QStringLiteral("OK"), Vb::vbExclamation, QStringLiteral("Upgrade Vantrel Web Client"));
    } else if (isWebAddress(download)) {
        const QString answer = prompt.messageBox(
            opening + mustUpgrade + QStringLiteral("You can download ") +
                QStringLiteral("the lastest version of Vantrel Web Client from ") + download + u'.' + kCrLf + kCrLf +
                QStringLiteral("Do you want to start the download now?"),
            QStringLiteral("&Yes;&No"), Vb::vbQuestion, QStringLiteral("Download Vantrel Web Client Upgrade"));
        if (answer == u"Yes")
            Link().OpenUrl(download); // a failure to open it is passed over
    } else {
        prompt.messageBox(opening + mustUpgrade + QStringLiteral("Please ") +
                              QStringLiteral("contact your Vantrel administrator for upgrade instructions."),
                          QStringLiteral("OK"), Vb::vbExclamation, QStringLiteral("Upgrade Vantrel Web Client"));
        Link().ShowSupportWindow();
    }

    Link().EndProgram();
    // Raised in case EndProgram returns: the error unwinds the load, so the newer configuration
    // never reaches State().
    Raise(ProgramErrorNumbers::ProgramEnding,
          QStringLiteral("Vantrel Web Client must be upgraded to match version ") + versionText +
              QStringLiteral(" on the server; the program is ending."));
}

// Starts from the full ten-place text and dots out what the four old places (O, A, C, S) don't
// grant. "O" alone becomes "O..IRVF.M.", ".ACS" becomes ".A....FC.S", and an empty text leaves
// only the F, which no rule clears.
QString KEY::ConvertOldPrivileges(const QString& oldText)
{
    QString p = QStringLiteral("OAPIRVFCMS");
    auto clear = [&](std::initializer_list<int> places) {
        for (int place : places)
            p[place - 1] = u'.';
    };
    // A place past the end gives a null character, which matches no letter, so a short text counts
    // as lacking those rights.
    auto at = [&](int place) { return place <= oldText.size() ? oldText[place - 1] : QChar(); };
    if (at(1) != u'O')
        clear({1, 3, 4, 5, 6, 9});
    if (at(2) != u'A')
        clear({2, 3});
    if (at(3) != u'C')
        clear({8});
    if (at(4) != u'S')
        clear({10});
    return p;
}

// Returns the entries keyed by name; a file that does not exist gives an empty list.
UserPrivilegesList KEY::ReadPrivilegeFile(const QString& path)
{
    constexpr const char* tag = "Key:ReadPrivilegeFile ";
    return withErrorTag(tag, [&] {
        UserPrivilegesList list;
        if (!UTIL::FileExistsSimple(Paths::ToNative(path)))
            return list;
        KeyFileReader file(path);
        // Declared outside the try because the handler needs the last line that was read; a read
        // that throws leaves it as it was.
        QString line;
        // An entry read from a line the file holds with its line end.
        bool wholeEntry = false;
        try {
            line = file.ReadKeyLine();
            for (;;) {
                QString key, value;
                UTIL::SplitKeyValue(line, key, value);
                if (key == u"user_privileges") {
                    auto entry = std::make_shared<clsUserPrivileges>();
                    entry->setText(value);
                    if (!list.Exists(entry->Name)) // the first entry wins
                        list.Add(entry, entry->Name);
                    // Once true it stays true, so a cut in a later line does not discard the whole
                    // entries before it.
                    wholeEntry = wholeEntry || !file.AtCutLine();
                }
                line = file.ReadKeyLine();
                if (line == u"EOF")
                    break;
            }
        } catch (const VanError& e) {
            // A file that ends before its "EOF" gives the entries read so
            // far. One cut inside a line before any whole entry does not
            // decode: read as no entry, it would open the project to every
            // user. An end marker without its line end is whole.
            const bool cutBeforeAnEntry = file.AtCutLine() && !wholeEntry && line != u"EOF";
            if (e.Number != VbErr::InputPastEndOfFile || cutBeforeAnEntry) {
                CachedCopies::ForgetUnreadable(path, e, tag);
                throw;
            }
        }
        return list;
    });
}

// An empty list writes the marker alone, which ReadPrivilegeFile reads back as no entries.
void KEY::WritePrivilegeFile(const QString& path, const UserPrivilegesList& privileges)
{
    withErrorTag("Key:WritePrivilegeFile ", [&] {
        KeyFileWriter file(path);
        for (const auto& entry : privileges)
            file.WriteKeyLine(QStringLiteral("user_privileges=") + entry->Text());
        file.WriteKeyLine(QStringLiteral("EOF"));
        file.Commit();
    });
}

namespace {
// The variable exists only to make the call at program start, so that a program reset also clears
// this state.
const bool registered = ProgramState::AddReset(&KEY::ResetState);
} // namespace
