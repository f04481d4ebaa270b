/*
 * Fills a new or empty data folder with invented example data. create writes the system
 * configuration and the report definitions first, then for each project its folder, its
 * configuration, a privileges file in the second project, and the reports. The configuration
 * object of a project is handed on to writeReports and makeReport, which take custom field types,
 * role names and the checksum basis from it, so it has to be complete before the first report is
 * made. Report rows go into the project's database, while attachments are plain files beside it.
 * What a report says and when things happened is picked through pick, pickOf and chance.
 */
#include "server/DataGenerator.h"

#include "server/DataFolder.h"
#include "server/ProjectStore.h"
#include "server/ReportBlocks.h"

#include "core/Codec.h"
#include "core/DateTime.h"
#include "core/Paths.h"
#include "core/SaveFile.h"
#include "core/VanError.h"
#include "model/StatusCodes.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/clsProblemReport.h"
#include "model/system/KEY.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

namespace {

const QStringList kComponents = {
    QStringLiteral("Problem list"), QStringLiteral("Report window"), QStringLiteral("Printing"),
    QStringLiteral("Synchronisation"), QStringLiteral("Attachments"), QStringLiteral("Query builder"),
    QStringLiteral("Project setup"), QStringLiteral("Login"), QStringLiteral("E-mail notification"),
    QStringLiteral("Installer"), QStringLiteral("Help"), QStringLiteral("Server page")};

const QStringList kSymptoms = {
    QStringLiteral("crashes when a report is saved twice"), QStringLiteral("shows the wrong date after midnight"),
    QStringLiteral("is slow with more than 10,000 reports"), QStringLiteral("loses the last character of the title"),
    QStringLiteral("hangs while the server is unreachable"), QStringLiteral("prints the page header twice"),
    QStringLiteral("sorts numbers as text"), QStringLiteral("ignores the update interval"),
    QStringLiteral("does not refresh after a project is renamed"), QStringLiteral("rejects a valid e-mail address"),
    QStringLiteral("opens the wrong project at start-up"), QStringLiteral("grows in memory over a long session"),
    QStringLiteral("shows garbled accents (\u00e9, \u00fc, \u00e5)"), QStringLiteral("cuts attachments above 10 KB"),
    QStringLiteral("keeps a lock after the window is closed"), QStringLiteral("asks twice before closing"),
    QStringLiteral("shows an empty list after a search"), QStringLiteral("uses the wrong font in the grid"),
    QStringLiteral("forgets the column widths"), QStringLiteral("reports \"file not found\" for an existing file")};

// The empty entries give titles that end right after the symptom.
const QStringList kContexts = {
    QString(), QString(), QStringLiteral(" on Windows 2000"), QStringLiteral(" with a German keyboard"),
    QStringLiteral(" over a slow VPN"), QStringLiteral(" in the demo project"), QStringLiteral(" after the 5.30 upgrade")};

// paragraph draws again until a sentence differs from the one before, so this list needs at least
// two different entries; with a single one its inner loop would not end.
const QStringList kSentences = {
    QStringLiteral("The problem shows up on two of the three machines in the support office."),
    QStringLiteral("It started after the server was moved to the new building."),
    QStringLiteral("Restarting the program makes it go away for a while."),
    QStringLiteral("The error window names the synchronisation as the source."),
    QStringLiteral("A customer reported the same behaviour last week."),
    QStringLiteral("It does not happen when the program works offline."),
    QStringLiteral("The log file shows a time-out a few seconds before the failure."),
    QStringLiteral("With a fresh cache folder the list fills correctly."),
    QStringLiteral("Every user of the project sees it, not only administrators."),
    QStringLiteral("The same steps work in version 5.20."),
    QStringLiteral("Saving the report again fixes the row in the list."),
    QStringLiteral("It happens more often when several windows are open."),
    QStringLiteral("Screen readers announce the wrong field name as well."),
    QStringLiteral("The print preview looks right; only the printed page is wrong."),
    QStringLiteral("Changing the regional settings to English (US) hides the problem."),
    QStringLiteral("The attached file was taken right after the failure."),
    QStringLiteral("We checked the network: no packets are lost."),
    QStringLiteral("Please look at this before the next release; it blocks the rollout."),
    QStringLiteral("Workaround: close the list window and open the project again."),
    QStringLiteral("The report number in the title bar is off by one.")};

const QStringList kSteps = {
    QStringLiteral("Open the project"), QStringLiteral("Run the query \"Problems waiting for my attention\""),
    QStringLiteral("Select the first report"), QStringLiteral("Choose Resolve"), QStringLiteral("Add an attachment"),
    QStringLiteral("Save the report"), QStringLiteral("Sort the list by priority"), QStringLiteral("Print the list"),
    QStringLiteral("Disconnect the network cable"), QStringLiteral("Wait for the timed update")};

// Used both as the name shown in the report and as the file name on disk, so an entry has to be
// valid as a file name. A second attachment of the same report gets "extra-" in front, which keeps
// "server.log" and "extra-server.log" apart even when the same entry is picked twice.
const QStringList kAttachmentNames = {QStringLiteral("server.log"), QStringLiteral("steps.txt"),
                                      QStringLiteral("settings.csv"), QStringLiteral("trace.log"),
                                      QStringLiteral("screen notes.txt")};

// Writes through QSaveFile, which collects the bytes in a temporary file and puts it in place of
// the target on commit. A failed open, a short write or a failed commit therefore leaves no
// half-written file under the final name.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    QString reason;
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        reason = f.errorString();
    else if (SaveFile::TryCommit(f, &reason))
        return;
    // Reached only on failure, since a successful commit has returned above; reason then holds the
    // text from the file or from TryCommit.
    Raise(VbErr::PathFileAccessError, QStringLiteral("Can't write %1: %2").arg(path, reason));
}

// Line ends are written as the caller gives them: the file is not opened in text mode, so each
// text here carries its own "\r\n".
void writeText(const QString& path, const QString& text)
{
    writeBytes(path, Codec::toCp1252(text));
}

double wholeSeconds(double date)
{
    return std::round(date * 86400.0) / 86400.0;
}

// Builds one custom field definition. DataType is derived from fieldType here, so the two can't
// disagree; a caller sets extras such as choices or IndexForSorting on the result.
std::shared_ptr<clsCustomFieldDefinition> field(const QString& name, const QString& label, const QString& fieldType,
                                                const QString& position, qint16 length)
{
    auto f = std::make_shared<clsCustomFieldDefinition>();
    f->Name = name;
    f->Label = label;
    f->FieldType = fieldType;
    f->DataType = FieldTypes::DataTypeOf(fieldType);
    f->Position = position;
    f->Length = length;
    f->TransactionsEnabled = QStringLiteral("OAPIRVFC  AM");
    return f;
}

} // namespace

// The seed is XORed into the lower 32 bits of the constant. Different seeds thus give different
// start values, and since the upper half stays as it is, no seed makes the value zero.
DataGenerator::DataGenerator(quint32 seed) : m_state(0x853c49e6748fea9bULL ^ seed)
{
    // One step is taken ahead of the first pick and its result dropped.
    next();
}

// The list is built on the first call and shared by the system configuration and the privileges
// file. makeReport keeps its own list of the same four names, and writeProjectConfiguration names
// two of them as assigner and closer, so a user renamed or removed here must be changed there too.
const QList<DataGenerator::User>& DataGenerator::users()
{
    static const QList<User> list = {
        {"admin", "OAPIRVFC  AMDS", "admin@example.com"},
        {"alice", "OAPIRVFC  AM..", "alice@example.com"},
        {"bob", "O..IRV..  A...", "bob@example.com"},
        {"carol", "OA.IRVFC  AM..", "carol@example.com"},
    };
    return list;
}

// Gives "DEMO" for 1 and, for example, "PROJ3" for 3. The result is the folder name, the key in
// the project list and the base name of the project's .cfg and .mdb files, so these places must
// agree on it.
QString DataGenerator::projectSubdir(int n)
{
    return n == 1 ? QStringLiteral("DEMO") : QStringLiteral("PROJ%1").arg(n);
}

QString DataGenerator::projectName(int n)
{
    return n == 1 ? QStringLiteral("Demo") : QStringLiteral("Project %1").arg(n);
}

QString DataGenerator::sentence()
{
    return pickOf(kSentences);
}

// minLength is a lower bound: whole sentences are added until it is reached, so the text usually
// runs over. For 80, a first sentence of 52 characters is too short; a blank and one of 36 more
// make 89, and the loop stops. A minLength of zero or less gives an empty text.
QString DataGenerator::paragraph(int minLength)
{
    QString p;
    QString last;
    while (p.size() < minLength) {
        QString s = sentence();
        // Keeps the same sentence from standing twice in a row; it may come back later in the
        // paragraph.
        while (s == last)
            s = sentence();
        p += (p.isEmpty() ? QString() : QStringLiteral(" ")) + s;
        last = s;
    }
    return p;
}

// Needs a folder that is missing or empty, and refuses any other before writing to it. With
// projects at zero only the files in the root are made. A step that raises ends the run, and what
// was written up to then stays in the folder.
void DataGenerator::create(const QString& dir, int projects, int reportsPerProject)
{
    QDir root(dir);
    if (root.exists() && !root.isEmpty())
        Raise(VbErr::FileAlreadyExists, QStringLiteral("The folder %1 is not empty.").arg(dir));
    // mkpath also succeeds when the folder is already there, so an existing empty folder passes.
    if (!QDir().mkpath(dir))
        Raise(VbErr::PathNotFound, QStringLiteral("Can't create the folder %1.").arg(dir));
    // An empty folder given for it too is made its user's alone, as all in it.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    writeSystemConfiguration(root.absolutePath(), projects);
    // Each title serves as file name, as title inside the file and, with ".rpt" added, as one line
    // of reports.cfg. That list is written after the files it names.
    const QStringList reports = {QStringLiteral("Open problems by priority"), QStringLiteral("Workload by person")};
    QString list;
    for (const QString& r : reports) {
        list += r + QStringLiteral(".rpt\r\n");
        writeText(root.filePath(r + QStringLiteral(".rpt")), QStringLiteral("[report]\r\ntitle=%1\r\n").arg(r));
    }
    writeText(root.filePath(QStringLiteral("reports.cfg")), list);
    writeText(root.filePath(QStringLiteral("setup.txt")),
              QStringLiteral("network_setup=\\\\fileserver\\vantrel\\setup\r\n"
                             "web_client_setup=\\\\fileserver\\vantrel\\webclient\r\n"
                             "web_client_download_location=https://vantrel.example.com/download\r\n"
                             "EOF\r\n"));

    for (int p = 1; p <= projects; ++p) {
        const QString subdir = projectSubdir(p);
        const QString folder = root.filePath(subdir);
        // Makes the project folder and its Attachments folder in one call. This has to come before
        // the steps below: the configuration and the database are written into the first, and
        // makeReport uses mkdir, which makes a single level, inside the second.
        root.mkpath(subdir + QStringLiteral("/Attachments"));
        const auto configuration = writeProjectConfiguration(folder, subdir);
        // Only the second project gets a privileges file, so a run with one project has none.
        if (p == 2)
            writePrivileges(folder);
        writeReports(folder, *configuration, reportsPerProject);
    }
}

// Collects the settings in a local KeyState and writes them with one call at the end. The lists in
// it are held by pointer and have to be created before anything is added to them. Projects are
// keyed by their subfolder, users by their name.
void DataGenerator::writeSystemConfiguration(const QString& dir, int projects)
{
    KeyState state;
    state.gstrSystemVersion = QStringLiteral("5.30");
    state.gvntSystemRevision = QStringLiteral("5");
    state.gcolProjects = std::make_shared<ProjectList>();
    for (int p = 1; p <= projects; ++p) {
        auto item = std::make_shared<clsProjectItem>();
        item->Name = projectName(p);
        item->Subdir = projectSubdir(p);
        state.gcolProjects->Add(item, item->Subdir);
    }
    state.gcolDeletedProjects = std::make_shared<ProjectList>();
    state.gcolUsers = std::make_shared<UserList>();
    for (const User& u : users()) {
        auto user = std::make_shared<clsUser>();
        user->Name = QString::fromLatin1(u.name);
        user->setPrivileges(QString::fromLatin1(u.privileges));
        user->EmailAddress = QString::fromLatin1(u.email);
        state.gcolUsers->Add(user, user->Name);
    }
    state.gstrDefaultUserPrivileges = QStringLiteral("OA.IRVFC  AM..");
    state.gblnCheckLoginName = false;
    state.gstrEmailSystem = QStringLiteral("SMTP");
    state.gstrEmailHost = QStringLiteral("mail.example.com");
    state.gstrFromEmailAddress = QStringLiteral("vantrel@example.com");
    state.gstrEmailService = QStringLiteral("no");
    state.gstrReadEmail = QStringLiteral("no");
    state.gcolAdminInfo = std::make_shared<AdminInfoList>();
    state.gcolAdminInfo->Add(QStringLiteral("Vantrel administrator: Ada Admin"));
    state.gcolAdminInfo->Add(QStringLiteral("Phone: +1 555 0100"));
    state.gcolAdminInfo->Add(QStringLiteral("E-mail: admin@example.com"));
    KEY::WriteSystemConfiguration(Paths::Join(dir, KEY::SystemConfigurationFileName()), state);
}

// Saves the configuration as <subdir>.cfg in the project's folder and returns the same object for
// writing the reports. The folder must exist already.
std::shared_ptr<clsProjectConfiguration> DataGenerator::writeProjectConfiguration(const QString& folder,
                                                                                 const QString& subdir)
{
    auto c = std::make_shared<clsProjectConfiguration>();
    c->DatabaseVersion = QStringLiteral("5.20");
    // The templates are stored with their $ marks as they stand. makeReport doesn't read them: it
    // has note texts of its own with name and date filled in, so a change here doesn't show in the
    // generated reports.
    c->TemplateNew = QStringLiteral("Problem description:\r\n");
    c->TemplateAssign = QStringLiteral("!Assigned by $U on $D at $T\r\n");
    c->TemplateInvestigate = QStringLiteral("!Investigated by $U on $D\r\nFindings:\r\n");
    c->TemplateResolve = QStringLiteral("!Resolved by $U on $D\r\nChange:\r\n");
    c->TemplateVerify = QStringLiteral("!Verified by $U on $D\r\n");
    c->TemplateFail = QStringLiteral("!Verification failed ($U, $D)\r\nReason:\r\n");
    c->TemplateClose = QStringLiteral("!Closed by $U on $D\r\n");
    c->TemplatePostpone = QStringLiteral("!Postponed by $U on $D\r\nUntil:\r\n");
    c->TemplateAppend = QStringLiteral("!Note from $U, $D $T:\r\n");
    c->TemplateModify = QStringLiteral("!Modified by $U on $D\r\n");
    c->WhenToClose = 8;
    // makeReport enters these two as the people who assign, postpone and close reports, so both
    // must be names from users().
    c->Assigner = QStringLiteral("admin");
    c->Closer = QStringLiteral("alice");
    c->CustomFieldsVersion = 1;

    auto component = field(QStringLiteral("Component"), QStringLiteral("Component"),
                           FieldTypes::TextChoiceRestricted, QStringLiteral("1"), 16);
    // makeReport picks the field's value from the same list, so what it sets is one of the choices
    // of this restricted field.
    for (const QString& name : kComponents)
        component->Choices->Add(name, name);
    component->IndexForSorting = 1;
    // The names are the link to makeReport, whose setField looks up the data type by name: a field
    // added, renamed or dropped here needs the same change there.
    const std::shared_ptr<clsCustomFieldDefinition> fields[] = {
        component,
        field(QStringLiteral("FoundIn"), QStringLiteral("Found in version"), FieldTypes::Text, QStringLiteral("2"), 10),
        field(QStringLiteral("DueDate"), QStringLiteral("Due date"), FieldTypes::Date, QStringLiteral("5A"), 10),
        field(QStringLiteral("Effort"), QStringLiteral("Effort (days)"), FieldTypes::Number, QStringLiteral("5C"), 6),
        field(QStringLiteral("Regression"), QStringLiteral("Regression"), FieldTypes::Checkbox, QStringLiteral("6A"), 0),
    };
    for (const auto& f : fields)
        c->CustomFields.Add(f, f->Name);
    // Runs once the fields are all in CustomFields and before the configuration is saved.
    c->RebuildActiveCustomFields();
    const QString path = Paths::Join(folder, subdir + QStringLiteral(".cfg"));
    c->SaveProjectConfiguration(path);
    // The path and Name are set after the save, for the callers that go on using this object.
    c->SetPathname(path);
    c->Name = subdir;
    return c;
}

// Lists admin and alice with the privileges they have in the system configuration and leaves out
// bob and carol, which gives a project with fewer users than the system knows.
void DataGenerator::writePrivileges(const QString& folder)
{
    UserPrivilegesList list;
    for (const User& u : users()) {
        const QString name = QString::fromLatin1(u.name);
        if (name != QLatin1String("admin") && name != QLatin1String("alice"))
            continue;
        auto entry = std::make_shared<clsUserPrivileges>();
        entry->Name = name;
        entry->setPrivileges(QString::fromLatin1(u.privileges));
        list.Add(entry, name);
    }
    KEY::WritePrivilegeFile(Paths::Join(folder, QStringLiteral("UserPrivileges.key")), list);
}

// Writes reports 1 to count, then the users met in them, in one transaction. With a count of zero
// the database still gets its checksum basis. The attachment files that makeReport writes on the
// way are ordinary files and not part of the transaction.
void DataGenerator::writeReports(const QString& folder, const clsProjectConfiguration& configuration, int count)
{
    // The database takes the name of the last folder in the path, as in DEMO/DEMO.mdb. The path
    // must not end in a slash, or fileName would return an empty name.
    const QString subdir = QFileInfo(folder).fileName();
    ProjectStore store(Paths::Join(folder, subdir + QStringLiteral(".mdb")));

    const QString attachments = Paths::Join(folder, QStringLiteral("Attachments"));
    QStringList users; // the project's users table, in the order met
    store.transaction([&] {
        store.setChecksumBasis(ReportBlocks::ChecksumBasis(configuration));
        for (qint32 n = 1; n <= count; ++n) {
            const auto report = makeReport(n, count, configuration, attachments);
            // The block is built once and used both as the stored row and as the input of its
            // checksum, so the two belong to the same bytes.
            const QByteArray block = ReportBlocks::ListBlock(*report);
            store.putReport(n, block, ReportBlocks::StoredChecksum(block, configuration));
            // Investigator, resolver and verifier are blank until a report has been assigned,
            // hence the test for empty names.
            for (const QString& person : {report->Originator, report->Investigator, report->Resolver, report->Verifier})
                if (!person.isEmpty() && !users.contains(person))
                    users << person;
            // The assigner, the closer and the writer of a note may hold no role in the report, so
            // they are found only here. A report from bob that admin postponed adds bob above and
            // admin here.
            for (const auto& t : report->Transactions)
                if (!users.contains(t->Modifier))
                    users << t->Modifier;
        }
        for (const QString& user : users)
            store.addUser(user);
    });
}

// Makes one report by playing its history forward. "when" holds the time of the latest event and
// "details" the text so far, and both only grow: text is appended and never inserted, because
// attachments and links store positions in it. Also writes the attachment files to disk, in a
// folder named after the report number, so attachmentsFolder must exist.
std::shared_ptr<clsProblemReport> DataGenerator::makeReport(qint32 number, int count,
                                                            const clsProjectConfiguration& configuration,
                                                            const QString& attachmentsFolder)
{
    static const QStringList people = {QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol"),
                                       QStringLiteral("admin")};
    auto r = std::make_shared<clsProblemReport>();
    r->Number = number;
    r->Title = pickOf(kComponents) + QStringLiteral(": ") + pickOf(kSymptoms) + pickOf(kContexts);
    r->Priority = qint16(1 + pick(4));
    r->Originator = pickOf(people);

    // Spread the reports over about two years, in number order.
    const double first = DateTime::FromDateTime(QDate(2024, 1, 8), QTime(9, 0));
    // The number sets the day and pick(480) adds up to 479 minutes to 9:00. With 200 reports the
    // gap is 3.5 days, so number 101 falls 350 days after the first day, on 23 December 2024,
    // between 9:00 and 16:59. max keeps a count of zero from dividing by zero.
    double when = wholeSeconds(first + 700.0 * (number - 1) / std::max(count, 1) + pick(480) / 1440.0);
    r->OrigDate = when;

    QString details = QStringLiteral("Problem description:\r\n") + paragraph(150 + pick(900)) + QStringLiteral("\r\n\r\nSteps to reproduce:\r\n");
    const int steps = 2 + pick(4);
    for (int s = 1; s <= steps; ++s)
        details += QStringLiteral("%1. %2\r\n").arg(s).arg(pickOf(kSteps));
    details += QStringLiteral("Expected: the command completes.\r\nActual: ") + sentence() + QStringLiteral("\r\n");

    if (chance(15)) {
        const int files = 1 + pick(2);
        for (int i = 0; i < files; ++i) {
            QString name = pickOf(kAttachmentNames);
            if (i > 0)
                name = QStringLiteral("extra-") + name;
            details += QStringLiteral("See the attached file ");
            auto a = std::make_shared<clsAttachment>();
            // The start is taken after the lead-in and before the name is appended, so it is the
            // zero-based position of the name's first character. If the text had 400 characters
            // before the 22 of the lead-in, the start is 422.
            a->setStart(qint32(details.size()));
            a->setDisplayName(name);
            a->setFilename(name);
            details += name + QStringLiteral(".\r\n");
            r->Attachments.Add(a);
            const QString dir = Paths::Join(attachmentsFolder, QString::number(number));
            // The result is not checked: for a second file the folder exists already, and if it
            // could not be made, opening the file below fails and raises.
            QDir().mkdir(dir);
            // Plain writes: a folder being made needs no flush per file.
            QFile file(Paths::Join(dir, name));
            if (!file.open(QIODevice::WriteOnly))
                Raise(VbErr::PathFileAccessError, QStringLiteral("Can't write %1: %2").arg(file.fileName(), file.errorString()));
            const QByteArray bytes =
                Codec::toCp1252(QStringLiteral("Attachment of problem report %1\r\n%2\r\n").arg(number).arg(paragraph(80)));
            // flush hands the buffered bytes to the system here, so that a full disk is noticed
            // and raised; the destructor would close the file without reporting it.
            if (file.write(bytes) != bytes.size() || !file.flush())
                Raise(VbErr::PathFileAccessError, QStringLiteral("Can't write %1: %2").arg(file.fileName(), file.errorString()));
        }
    }
    if (chance(15)) {
        // Gives a four-digit number from 1000 to 9999, the same in the link text and in the
        // address.
        const int kb = 1000 + pick(9000);
        details += QStringLiteral("Related: ");
        auto h = std::make_shared<clsHyperlink>();
        // As with attachments, the position is noted before the link text is appended.
        h->setStart(qint32(details.size()));
        h->setLinkText(QStringLiteral("knowledge base article %1").arg(kb));
        h->setUrl(QStringLiteral("https://support.example.com/kb?id=%1&lang=en").arg(kb));
        details += h->LinkText() + QStringLiteral("\r\n");
        r->Hyperlinks.Add(h);
    }

    // The name must be one of the fields defined in writeProjectConfiguration, since the data type
    // comes from there. A field left blank is still added, with an empty value, so a report
    // carries all five settings.
    auto setField = [&](const QString& name, const QString& value) {
        auto s = std::make_shared<clsCustomFieldSetting>();
        s->Name = name;
        s->Value = value;
        s->DataType = configuration.DataType(name);
        r->Fields.Add(s, name);
    };
    // Picked separately from the component in the title, so the two can differ.
    setField(QStringLiteral("Component"), pickOf(kComponents));
    // The middle part is 10, 20 or 30, and the last is padded with zeros to four digits: picks of
    // 1 and 7 give "5.20.0007". That makes 9 characters, within the field's length of 10.
    setField(QStringLiteral("FoundIn"), QStringLiteral("5.%1.%2").arg(10 * (1 + pick(3))).arg(pick(120), 4, 10, QLatin1Char('0')));
    // "when" is still the date of origin here, as no step has run yet. floor drops the time of
    // day, so the due date lies 14 to 73 days after the day the report was made.
    setField(QStringLiteral("DueDate"), chance(40) ? DateTime::UniversalDateString(std::floor(when) + 14 + pick(60)) : QString());
    setField(QStringLiteral("Effort"), chance(60) ? QString::number(0.5 * (1 + pick(20))) : QString());
    setField(QStringLiteral("Regression"), chance(20) ? QStringLiteral("1") : QStringLiteral("0"));

    static const float estimates[] = {0.0f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 1.25f};
    // The 7 is the number of entries in estimates and must change along with them.
    r->Est_IHours = estimates[pick(7)];
    r->Est_RHours = estimates[pick(7)];
    r->Est_VHours = estimates[pick(7)];

    namespace Transaction = TransactionCodes;
    namespace Status = StatusCodes;
    qint16 status = Status::New;
    // Adds a transaction at the current time without moving it, and keeps status equal to the
    // ending status of the latest transaction.
    auto record = [&](qint16 code, const QString& who, qint16 ending) {
        status = ending;
        auto t = std::make_shared<clsTransaction>();
        t->DateTime = when;
        t->QxNumber = NumberOrText(number);
        t->Transaction = NumberOrText(qint32(code));
        t->EndingStatus = NumberOrText(qint32(ending));
        t->Modifier = who;
        r->Transactions.Add(t);
    };
    // Each later step happens a while after the one before; its note in the
    // details is dated then.
    auto step = [&](qint16 code, const QString& who, qint16 ending, const QString& noteFormat, const QString& more = {}) {
        // Moves on by 1 to 72 hours and 0 to 59 minutes, so each step is at least an hour later
        // than the one before. Picks of 23 and 30 give one day and half an hour.
        when = wholeSeconds(when + (1 + pick(72)) / 24.0 + pick(60) / 1440.0);
        record(code, who, ending);
        // The three texts go in together, so a note format must contain %1, %2 and %3. Formats of
        // steps without further text end in %3, which the empty default of "more" fills with
        // nothing.
        details += noteFormat.arg(who, DateTime::StorableDateString(when), more);
    };
    // Uses the date of origin, as record leaves the time alone. It adds no note, since the details
    // already open with the problem description.
    record(Transaction::Originate, r->Originator, Status::New);

    // How far along the workflow this report has come.
    const int stage = pick(100);
    // stage runs from 0 to 99, and each threshold passed adds its steps to the earlier ones. From
    // 10 the report is assigned, from 25 investigated, from 40 resolved, from 55 verified and from
    // 70 closed; 4 to 7 are postponed, and 0 to 3, 8 and 9 stay new. A stage of 60 is assigned,
    // investigated, resolved and verified, and not closed.
    if (stage >= 10) {
        r->Investigator = pickOf(people);
        r->Resolver = chance(70) ? r->Investigator : pickOf(people);
        r->Verifier = pickOf(people);
        step(Transaction::Assign, configuration.Assigner, Status::Assigned, QStringLiteral("Assigned by %1 on %2\r\n%3"));
    }
    if (stage >= 25) {
        r->Act_IHours = float(0.5 * (1 + pick(12)));
        step(Transaction::Investigate, r->Investigator, Status::Investigated, QStringLiteral("Investigated by %1 on %2\r\nFindings:\r\n%3\r\n"),
             paragraph(60 + pick(300)));
    }
    if (stage >= 40) {
        r->Act_RHours = float(0.25 * (1 + pick(24)));
        step(Transaction::Resolve, r->Resolver, Status::Resolved, QStringLiteral("Resolved by %1 on %2\r\nChange:\r\n%3\r\n"), sentence());
        // A failed verification is followed at once by a second resolve, so the report leaves this
        // block as resolved in either case and the verify step below can follow.
        if (chance(20)) {
            step(Transaction::Fail, r->Verifier, Status::Failed, QStringLiteral("Verification failed (%1, %2)\r\nReason:\r\n%3\r\n"), sentence());
            step(Transaction::Resolve, r->Resolver, Status::Resolved, QStringLiteral("Resolved by %1 on %2\r\nChange:\r\n%3\r\n"), sentence());
        }
    }
    if (stage >= 55) {
        r->Act_VHours = float(0.5 * (1 + pick(4)));
        step(Transaction::Verify, r->Verifier, Status::Verified, QStringLiteral("Verified by %1 on %2\r\n%3"));
    }
    if (stage >= 70)
        step(Transaction::Close, configuration.Closer, Status::Closed, QStringLiteral("Closed by %1 on %2\r\n%3"));
    else if (stage >= 4 && stage < 8)
        step(Transaction::Postpone, configuration.Assigner, Status::Postponed, QStringLiteral("Postponed by %1 on %2\r\nUntil: the next release\r\n%3"));
    // A note can follow any stage, even a closed report. It passes the current status as its
    // ending status and so leaves it unchanged.
    if (chance(25))
        step(Transaction::Append, pickOf(people), status, QStringLiteral("Note from %1, %2:\r\n%3\r\n"), paragraph(40 + pick(200)));

    // Set after the last step, when these values are final. ModDate is the time of the last
    // transaction, which for a report without later steps equals OrigDate.
    r->Status = status;
    r->Details = details;
    r->ModDate = when;
    return r;
}
