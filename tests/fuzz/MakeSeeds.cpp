// Writes the seed inputs of the fuzz targets with the program's own writers:
//     vt_fuzz_seeds tests/fuzz/corpus
// Each target's folder gets files named "seed-..."; other inputs kept there
// (those of mended faults) are left alone.
#include "FuzzSupport.h"
#include "QuerySql.h"

#include "cache/clsProjectDB.h"

#include "core/Codec.h"
#include "core/DateTime.h"
#include "core/Globals.h"
#include "model/ClientSubs_Fields.h"
#include "model/GLOBAL.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/Query.h"
#include "model/query/View.h"
#include "model/report/QXFILE.h"
#include "model/system/KEY.h"
#include "model/system/KeyFile.h"
#include "startup/ClientSetupOptions.h"
#include "startup/INIT.h"
#include "startup/PasswordStore.h"

#include <QDate>
#include <QDir>
#include <QTime>

#include <array>

#include <cstdio>

namespace {

// Absolute path of the corpus folder. main sets it before the first call of seed, which builds
// every target's folder from it.
QString g_corpus;

// For example, target "report_list" and name "one" give "report_list/seed-one" below the corpus
// folder. An existing file of that name is overwritten, so a new run refreshes the seeds; one
// whose name is no longer used here stays behind.
void seed(const QString& target, const QString& name, const QByteArray& bytes)
{
    const QString folder = g_corpus + u'/' + target;
    QDir().mkpath(folder);
    fuzz::WriteFile(folder + QStringLiteral("/seed-") + name, bytes);
}

// Reads back what a writer has just written. ReadFile returns a null array when the file can't be
// opened, and stopping there keeps an empty seed from taking the place of the writer's output.
QByteArray fileBytes(const QString& path)
{
    const QByteArray bytes = fuzz::ReadFile(path);
    if (bytes.isNull())
        fuzz::Fail("a writer wrote nothing", path);
    return bytes;
}

// The program's number for a local date and time. The month counts from 1, and the time is
// midnight when left out.
double ole(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return DateTime::FromDateTime(QDate(y, m, d), QTime(h, mi, s));
}

// ---- reports --------------------------------------------------------------

std::shared_ptr<clsProblemReport> report(qint32 number, bool full)
{
    // Builds a report in memory. With full false it has only the plain members: no custom fields,
    // transactions, attachments or hyperlinks, and a modification date of 0.
    auto r = std::make_shared<clsProblemReport>();
    r->Number = number;
    // The full title holds the characters that have a meaning in XML, so the seed carries them in
    // the form the writer gives them.
    r->Title = full ? QStringLiteral("Crash <on> \"start\" & 'exit'") : QStringLiteral("Short");
    r->Priority = 2;
    r->Status = full ? 4 : 1;
    r->Originator = QStringLiteral("ann");
    r->Investigator = full ? QStringLiteral("bob") : QString();
    r->Resolver = full ? QStringLiteral("bob") : QString();
    r->OrigDate = ole(2005, 3, 7, 14, 5, 9);
    r->ModDate = full ? ole(2005, 11, 14, 9, 30, 0) : 0;
    // Both values are exact in binary, so no rounding digits get into the written text.
    r->Est_IHours = 1.5f;
    r->Act_IHours = 0.25f;
    r->Details = full ? QStringLiteral("First line\r\nSecond line with a link") : QString();
    if (!full)
        return r;
    // One field for each of four data types, with the value as text whatever the type.
    // synchronisationSeeds looks up "Due" by this name to replace its value, so a new name here
    // must be changed there as well.
    const struct { const char* name; const char* type; const char* value; } fields[] = {
        {"Severity", "Text", "High"}, {"Cost", "Number", "10.5"}, {"Due", "Date", "#2005-12-01 00:00:00#"},
        {"Urgent", "Checkbox", "1"},
    };
    for (const auto& f : fields) {
        auto s = std::make_shared<clsCustomFieldSetting>();
        s->Name = QString::fromLatin1(f.name);
        s->DataType = QString::fromLatin1(f.type);
        s->Value = QString::fromLatin1(f.value);
        r->Fields.Add(s, s->Name);
    }
    // The dates and names repeat OrigDate with its originator and ModDate with its resolver. The
    // texts are constant: a report made with another number, such as 7, still has 12 in its
    // transactions. The closing ";" is added in the loop.
    for (const char* text : {"#2005-03-07 14:05:09#;12;1;1;ann", "#2005-11-14 09:30:00#;12;4;4;bob"}) {
        auto t = std::make_shared<clsTransaction>();
        t->setText(QString::fromLatin1(text) + u';');
        r->Transactions.Add(t);
    }
    auto a = std::make_shared<clsAttachment>();
    a->setText(QStringLiteral("11;plan.doc"));
    r->Attachments.Add(a);
    auto h = std::make_shared<clsHyperlink>();
    h->setText(QStringLiteral("24;link;http://host/a?b=1;c"));
    r->Hyperlinks.Add(h);
    return r;
}

// A report block of a server list: the writer's lines with the number element.
QStringList listBlock(clsProblemReport& r)
{
    // The number goes directly after the opening tag, which must be a line by itself to be found.
    // If it were not, indexOf would give -1 and the number would land at position 0, before the
    // whole block.
    QStringList lines = QXFILE::XmlLines(r);
    lines.insert(lines.indexOf(QStringLiteral("<ProblemReport>")) + 1,
                 QStringLiteral("<Number>%1</Number>").arg(r.Number));
    return lines;
}

QByteArray reportList(const QList<std::shared_ptr<clsProblemReport>>& reports)
{
    // Blocks and their lines are parted by a single CR, and none follows the last line. A caller
    // that appends another block has to add the CR itself, as replySeeds does.
    QStringList lines;
    for (const auto& r : reports)
        lines << listBlock(*r);
    return Codec::toCp1252(lines.join(u'\r'));
}

void reportSeeds()
{
    // The first two seeds are server lists, with the number element put in by listBlock. The one
    // from the upload file bypasses listBlock and keeps the writer's bytes unchanged.
    seed(QStringLiteral("report_list"), QStringLiteral("one"), reportList({report(12, true)}));
    seed(QStringLiteral("report_list"), QStringLiteral("three"),
         reportList({report(12, true), report(13, false), report(20, false)}));
    // The upload file as the writer writes it, CR LF and all.
    const QString path = fuzz::ProgramDir() + QStringLiteral("/12.qxx");
    QXFILE::WriteQxFileXML(path, *report(12, true));
    seed(QStringLiteral("report_list"), QStringLiteral("upload-file"), fileBytes(path));
    // A link whose own text ends with blanks at the end of the details: the
    // save's trim of blanks typed there cuts the link with the details.
    auto blanks = report(30, false);
    // "LEAD rest " is 10 characters long, so the second link's 10 is where TRAIL starts. Its own
    // text, "TRAIL  ", is 7 characters, two more than the details have left from there.
    blanks->Details = QStringLiteral("LEAD rest TRAIL");
    for (const char* text : {"0;LEAD;http://host/lead", "10;TRAIL  ;http://host/trail"}) {
        auto h = std::make_shared<clsHyperlink>();
        h->setText(QString::fromLatin1(text));
        blanks->Hyperlinks.Add(h);
    }
    seed(QStringLiteral("report_list"), QStringLiteral("item-texts-with-blanks"), reportList({blanks}));
}

// ---- project configuration ------------------------------------------------

std::shared_ptr<clsCustomFieldDefinition> field(const QString& name, const QString& type, const QString& position)
{
    // Only name, type and position differ between the fields made here. The data type is derived
    // from the field type, so the two can't disagree. The position is text because values such as
    // "5A" occur.
    auto f = std::make_shared<clsCustomFieldDefinition>();
    f->Name = name;
    f->Label = name + QStringLiteral(" label");
    f->FieldType = type;
    f->DataType = FieldTypes::DataTypeOf(type);
    f->Position = position;
    f->Length = 40;
    f->TransactionsEnabled = QStringLiteral("111111111111");
    return f;
}

void configurationSeeds()
{
    // Makes one configuration with much filled in and one with little more than a version. Both
    // are saved to the same path, so the first file has to be read back before the second save
    // replaces it.
    clsProjectConfiguration c;
    c.DatabaseVersion = QStringLiteral("5.20");
    c.PriorityList = QStringLiteral("1 Blocking;2 Critical;3 High;4 Low;");
    // This text and the e-mail message contain line breaks, so the file has to carry values that
    // run over several lines.
    c.TemplateNew = QStringLiteral("Found by: $U\r\n\r\nSteps:\r\n");
    c.TemplateResolve = QStringLiteral("Resolved on $D");
    c.AllowWork = 1;
    c.WhenToClose = 6;
    c.WhenToAssign = 2;
    c.CustomFieldsVersion = 3;
    c.Assigner = QStringLiteral("ann");
    c.Closer = QStringLiteral("bob");
    c.EmailSubject = QStringLiteral("<nothing>");
    c.EmailMessage = QStringLiteral("Project: $P\r\n$N $T\r\n");

    // Made before the "Area" field, which takes its name as the parent and repeats its two
    // choices.
    auto severity = field(QStringLiteral("Severity"), FieldTypes::TextChoiceRestricted, QStringLiteral("1"));
    severity->Choices->setDelimitedList(QStringLiteral("Low;High;"));
    auto area = field(QStringLiteral("Area"), FieldTypes::SubchoiceRestricted, QStringLiteral("2"));
    area->ParentField = severity->Name;
    // Each choice of the parent gets an entry in ParentChoices and a list in Subchoices under the
    // same key. "Low" leads to the list "Low disk;Low net;". A choice added to the parent field
    // needs its turn in this loop too.
    for (const QString& choice : {QStringLiteral("Low"), QStringLiteral("High")}) {
        area->ParentChoices.Add(std::make_shared<clsString>(choice), choice);
        auto list = std::make_shared<clsStringList>();
        list->setDelimitedList(choice + QStringLiteral(" disk;") + choice + QStringLiteral(" net;"));
        area->Subchoices.Add(list, choice);
    }
    auto urgent = field(QStringLiteral("Urgent"), FieldTypes::Checkbox, QStringLiteral("5A"));
    auto old = field(QStringLiteral("Old"), FieldTypes::Text, QStringLiteral("6A"));
    // One field is deactivated, so the definitions are not all active ones. It is still added to
    // CustomFields with the others.
    old->Deactivated = 1;
    for (const auto& f : {severity, area, field(QStringLiteral("Cost"), FieldTypes::Number, QStringLiteral("3")),
                          field(QStringLiteral("Due"), FieldTypes::Date, QStringLiteral("5C")), urgent, old})
        c.CustomFields.Add(f, f->Name);
    // Has to come after the last Add: fields added later would not be taken into account by this
    // call.
    c.RebuildActiveCustomFields();

    const QString path = fuzz::ProgramDir() + QStringLiteral("/proj.cfg");
    c.SaveProjectConfiguration(path);
    seed(QStringLiteral("project_cfg"), QStringLiteral("full"), fileBytes(path));
    clsProjectConfiguration minimal;
    minimal.DatabaseVersion = QStringLiteral("5.20");
    minimal.SaveProjectConfiguration(path);
    seed(QStringLiteral("project_cfg"), QStringLiteral("minimal"), fileBytes(path));
}

// ---- key files ------------------------------------------------------------

// The plain lines of a key file, as its reader decodes them.
QByteArray plainLines(const QString& path)
{
    // The loop has no test for the end: it runs until the reader raises a VanError. Any such error
    // ends it, so a line that can't be decoded cuts the result short without a message. When even
    // the first read raises, the result is a single CR LF.
    KeyFileReader file(path);
    QStringList lines;
    for (;;) {
        try {
            lines << file.ReadKeyLine();
        } catch (const VanError&) {
            break;
        }
    }
    return Codec::toCp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void keySeeds()
{
    // The first byte of each seed tells the target what follows: 0 is a system file and 1 a
    // privilege file as written, 2 and 3 are the same two as plain lines. It is built with
    // QByteArray(1, c) because a literal "\0" would be taken as an empty C string.
    KeyState s;
    s.gstrSystemVersion = QStringLiteral("5.30");
    s.gvntSystemRevision = QStringLiteral("106");
    // The lists are held by pointer, and the Adds below go through these pointers, so they must be
    // made first.
    s.gcolProjects = std::make_shared<ProjectList>();
    s.gcolDeletedProjects = std::make_shared<ProjectList>();
    s.gcolUsers = std::make_shared<UserList>();
    s.gcolAdminInfo = std::make_shared<AdminInfoList>();
    for (const auto& [name, subdir] : {std::pair{"Main project", "proj"}, std::pair{"Other", "other"}}) {
        auto p = std::make_shared<clsProjectItem>();
        p->Name = QString::fromLatin1(name);
        p->Subdir = QString::fromLatin1(subdir);
        // Projects are keyed by their folder, users further down by their name.
        s.gcolProjects->Add(p, p->Subdir);
    }
    auto gone = std::make_shared<clsProjectItem>();
    gone->Name = QStringLiteral("Gone");
    gone->Subdir = QStringLiteral("gone");
    s.gcolDeletedProjects->Add(gone, gone->Subdir);
    // The privileges go by column: 14 characters with two blanks in the middle, and a "." where a
    // letter is left out. "ann" has a "." in the third column, where "fuzzer" has "P". The name
    // "fuzzer" is also the user that ResetSettings puts in the settings.
    for (const auto& [name, privileges] : {std::pair{"fuzzer", "OAPIRVFC  AMDS"}, std::pair{"ann", "OA.IR...  A..."}}) {
        auto u = std::make_shared<clsUser>();
        u->Name = QString::fromLatin1(name);
        u->setPrivileges(QString::fromLatin1(privileges));
        u->EmailAddress = u->Name + QStringLiteral("@example.com");
        u->LoginName = u->Name;
        s.gcolUsers->Add(u, u->Name);
    }
    s.gblnCheckLoginName = true;
    s.gstrDefaultUserPrivileges = QStringLiteral("OA.IRVFC  A...");
    s.gstrEmailSystem = QStringLiteral("SMTP");
    s.gstrEmailHost = QStringLiteral("mail.example.com");
    s.gcolAdminInfo->Add(QStringLiteral("Call Pat on 123"));

    // The same path that ResetSettings stores as gstrKeyFilePath. Nothing resets the sandbox
    // afterwards, so the file is still there when the later seeds are made.
    const QString key = fuzz::CacheDir() + QStringLiteral("/vantrel.key");
    KEY::WriteSystemConfiguration(key, s);
    seed(QStringLiteral("key_files"), QStringLiteral("system"), QByteArray(1, '\0') + fileBytes(key));
    seed(QStringLiteral("key_files"), QStringLiteral("system-plain"), QByteArray(1, '\2') + plainLines(key));

    UserPrivilegesList privileges;
    for (const auto& [name, text] : {std::pair{"fuzzer", "OAPIRVFC  AMDS"}, std::pair{"ann", "O...R...  A..."}}) {
        auto entry = std::make_shared<clsUserPrivileges>();
        // setText comes before Add because the entry's Name, used as the key, is taken from this
        // text.
        entry->setText(QString::fromLatin1(name) + u';' + QString::fromLatin1(text) + u';');
        privileges.Add(entry, entry->Name);
    }
    const QString file = fuzz::CacheDir() + QStringLiteral("/UserPrivileges.key");
    KEY::WritePrivilegeFile(file, privileges);
    seed(QStringLiteral("key_files"), QStringLiteral("privileges"), QByteArray(1, '\1') + fileBytes(file));
    seed(QStringLiteral("key_files"), QStringLiteral("privileges-plain"), QByteArray(1, '\3') + plainLines(file));
}

// ---- queries and views ----------------------------------------------------

std::shared_ptr<clsQuery> query(const QString& name, const QString& condition,
                                const QList<std::array<const char*, 4>>& rules)
{
    // Each rule is given as letter, field, relation and value, in that order, and is keyed by its
    // letter. The condition refers to the rules by these letters; nothing here checks that the two
    // agree.
    auto q = std::make_shared<clsQuery>();
    q->Name = name;
    q->View = QStringLiteral("Current View");
    q->Condition = condition;
    for (const auto& r : rules) {
        auto rule = std::make_shared<clsQueryRule>();
        rule->Letter = QString::fromLatin1(r[0]);
        rule->FieldName = QString::fromLatin1(r[1]);
        rule->Relation = QString::fromLatin1(r[2]);
        rule->FieldValue = QString::fromLatin1(r[3]);
        q->Rules.Add(rule, rule->Letter);
    }
    return q;
}

void querySeeds()
{
    // The long query mixes operators in small and capital letters, nested brackets, a decimal
    // comma, a relative date, an empty value and apostrophes in both a field name and a value. Its
    // condition uses each of its rules, A to H, once.
    const QList<std::shared_ptr<clsQuery>> queries{
        query(QStringLiteral("Mine"), QStringLiteral("A and B"),
              {{"A", "Status Abbreviation", "like", "[NAI]"}, {"B", "Assigned To", "equals", "fuzzer"}}),
        query(QStringLiteral("Every kind"), QStringLiteral("(A or not B) and C AND (D OR E) and F and G and H"),
              {{"A", "Title", "contains", "crash*"}, {"B", "Cost", "greater or equal", "10,5"},
               {"C", "Due", "less than", "-7"}, {"D", "Urgent", "equals", "Checked"}, {"E", "Area", "is not null", ""},
               {"F", "OrigDate", "equals", "3/7/2005"}, {"G", "Status", "not equal", "Closed"},
               {"H", "It's odd", "doesn't contain", "O'Brien"}}),
        query(QStringLiteral("No condition"), QString(), {}),
    };
    for (const auto& q : queries) {
        // The queries share one path, so each file is read back before the next is saved. The
        // seed's name comes from the query's: "Every kind" becomes "every-kind". The condition is
        // also stored alone, as input for the target that reads just conditions.
        const QString path = fuzz::ProgramDir() + QStringLiteral("/q.qxq");
        q->SaveToFile(path);
        seed(QStringLiteral("query_file"), q->Name.toLower().replace(u' ', u'-'), fileBytes(path));
        seed(QStringLiteral("query_condition"), q->Name.toLower().replace(u' ', u'-'), Codec::toCp1252(q->Condition));
    }
    // Only brackets part the words here, and the last rule letter is a small one.
    seed(QStringLiteral("query_condition"), QStringLiteral("no-blanks"), "(A)AND(NOT(B))OR(c)");

    // Must run before gobjDefaultView is used, which the lines below do without a test for null.
    View::MakeDefaultView();
    const QString path = fuzz::ProgramDir() + QStringLiteral("/v.qxv");
    VIEW().gobjDefaultView->SaveToFile(path);
    seed(QStringLiteral("view_file"), QStringLiteral("default"), fileBytes(path));
    auto v = VIEW().gobjDefaultView->Copy();
    v->Name = QStringLiteral("Sorted");
    for (const char* name : {"Severity", "Due", "Status Abbreviation"}) {
        auto f = std::make_shared<clsViewField>();
        f->Name = QString::fromLatin1(name);
        f->Width = 1200;
        v->ViewFields.Add(f, f->Name);
    }
    // The third sort field gets no direction here, so it keeps the one that came with the copied
    // view.
    v->SortField1 = QStringLiteral("Status");
    v->SortDirection1 = SortDirections::Descending;
    v->SortField2 = QStringLiteral("Due");
    v->SortDirection2 = SortDirections::Ascending;
    v->SortField3 = QStringLiteral("Title");
    v->SaveToFile(path);
    seed(QStringLiteral("view_file"), QStringLiteral("sorted"), fileBytes(path));
}

// ---- settings file --------------------------------------------------------

void settingsSeeds()
{
    // Takes the place of a real password store, so no password leaves the process: reading finds
    // nothing and writing reports success. It is static because install gets its address, and the
    // pointer stays in use until it is taken out at the end of the function.
    static class : public PasswordStore {
    public:
        std::optional<QString> Read(const QString&) override { return std::nullopt; }
        bool Write(const QString&, const QString&) override { return true; }
        void Remove(const QString&) override {}
    } store;
    PasswordStore::install(&store);
    // This is the program-wide object itself. No reset follows, so what is set here still holds
    // for the seeds made after this function.
    ProgramSettings& g = Settings();
    g.gstrProjectSubdir = QStringLiteral("proj");
    g.gstrServerAddress = QStringLiteral("server.example.com/vantrel.asp");
    g.gstrHttp = QStringLiteral("https://");
    g.gstrLoginName = QStringLiteral("login");
    g.gstrLoginRequired = QStringLiteral("yes");
    g.gstrRememberPassword = QStringLiteral("yes");
    g.gstrListViewDimensions = QStringLiteral("100;200;9600;7200;");
    g.glngProblemReportWidth = 9000;
    g.gstrUpdateOption = QStringLiteral("Active");
    auto date = std::make_shared<clsDbFileDate>();
    date->DbFilename = QStringLiteral("proj\\proj.cfg");
    date->FileDate = ole(2005, 3, 7, 14, 5, 9);
    // The key is the file name in small letters, while the entry keeps the name as given.
    g.gcolDbFileDates.Add(date, date->DbFilename.toLower());
    INIT::SetCustomFieldsVersion(QStringLiteral("proj\\proj.cfg"), 3);

    // The query and the view are put in their lists, and named as the start-up ones, before the
    // settings are prepared and written. Done later, they would be missing from this write.
    auto saved = query(QStringLiteral("Mine"), QStringLiteral("B"), {{"B", "Assigned To", "equals", "fuzzer"}});
    Query::AddToQueryList(saved);
    QRY().gstrStartupQueryName = saved->Name;
    View::MakeDefaultView();
    auto view = VIEW().gobjDefaultView->Copy();
    view->Name = QStringLiteral("Narrow");
    View::AddToViewList(view);
    VIEW().gstrStartupViewName = view->Name;
    Query::InitQuerySettings();
    View::InitViewSetting();

    INIT::WriteVanterm();
    // The seed names its saved files where a user's program folder is, not
    // in this run's folder.
    QByteArray written = fileBytes(INIT::VantermIniFilename());
    // The sandbox's folder has a random name, so leaving it in would also give a different seed on
    // each run. Each occurrence is replaced, and what follows it keeps its own separators.
    written.replace(fuzz::ProgramDir().toLocal8Bit(), "C:\\Vantrel");
    // The next four seeds begin with this same text and append their special lines, so the reader
    // meets them after a complete, ordinary file.
    seed(QStringLiteral("settings_ini"), QStringLiteral("written"), written);
    // Old query blocks, which no writer writes any more.
    seed(QStringLiteral("settings_ini"), QStringLiteral("old-blocks"),
         written + "query=Old one\r\nstatus=11000000\r\nassignedto=1;pat\r\ncontains=1;crash\r\nstartup\r\nendquery\r\n"
                   "query=Brackets\r\n[Severity] [equals] [High]\r\npriority=2\r\nproperty3=x\r\nfoo=bar\r\nendquery\r\n");
    // Two names that give one file name.
    seed(QStringLiteral("settings_ini"), QStringLiteral("old-blocks-one-file-name"),
         written + "query=a/b\r\npriority=2\r\nendquery\r\nquery=a_b\r\norigby=pat\r\nendquery\r\n");
    // A block whose query file cannot be written (a name too long for a file
    // name): its lines are written back as read, a block cut off by the end
    // of the file included.
    seed(QStringLiteral("settings_ini"), QStringLiteral("old-blocks-unwritable"),
         written + "query=" + QByteArray(300, 'q') + "\r\n [Type] [equals] [Crash] \r\npriority=2\r\nendquery\r\n"
                   "query=Kept\r\norigby=pat\r\nendquery\r\nquery=" + QByteArray(300, 'c') + "\r\nstartup=1\r\norigby=pat\r\n");
    // Query and view files that are not read: their lines are written back
    // (a folder not mounted, a link leading nowhere), unless the name is
    // gone from a folder that is there.
    seed(QStringLiteral("settings_ini"), QStringLiteral("unread-files"),
         written + "queryfile=/nonexistent/Queries/Away.qxq\r\nviewfile=/nonexistent/Views/Away.qxv\r\n"
                   "queryfile=/tmp/Gone.qxq\r\nqueryfile=\r\n");
    // Lines that end with LF alone, where the writer's have CR LF.
    seed(QStringLiteral("settings_ini"), QStringLiteral("bare-lf"), "user=ann\nproject=proj\nfont=Arial;10;\n");
    // The other lines end with CR LF, and a single LF stands inside the folder's name. A reader
    // that ends lines at any LF would cut the name in two.
    seed(QStringLiteral("settings_ini"), QStringLiteral("cache-folder-line-feed"),
         "user=ann\r\ndatabase_home=/tmp/cache\nfolder\r\nproject=DEMO\r\n");
    // Names of cached files, one a line, that a date line could not carry
    // back: a report named with ";", and two (in UTF-8) the code page writes
    // alike.
    seed(QStringLiteral("settings_ini"), QStringLiteral("cached-file-names"),
         "user=ann\r\nSemi;colon.rpt\r\nWeekly.rpt\r\nproj\\proj.cfg\r\n\xd0\x96.rpt\r\n\xd0\x97.rpt\r\n");
    // While a change of a shared file waits for the server's swap, its
    // cached copy has no date on record.
    auto cleared = std::make_shared<clsDbFileDate>();
    // The file date is left as the constructor sets it. The name is already in small letters, so
    // it serves as the key unchanged.
    cleared->DbFilename = QStringLiteral("vantrel.key");
    g.gcolDbFileDates.Add(cleared, cleared->DbFilename);
    // Writes all the settings from above again with the one new entry. The earlier bytes were read
    // into an array of their own, so the seeds made from them are not affected.
    INIT::WriteVanterm();
    QByteArray withCleared = fileBytes(INIT::VantermIniFilename());
    withCleared.replace(fuzz::ProgramDir().toLocal8Bit(), "C:\\Vantrel");
    seed(QStringLiteral("settings_ini"), QStringLiteral("cleared-date"), withCleared);
    // Takes out the local store, so that the functions run after this one don't use it.
    PasswordStore::install(nullptr);
}

// ---- typed dates ------------------------------------------------------------

void typedDateSeeds()
{
    const QString t = QStringLiteral("typed_dates");
    // The program's own way of showing the date. The texts that follow are typed by hand, many of
    // them for the same day, 16 January 2005, so that their readings can be compared.
    seed(t, QStringLiteral("shown"), Codec::toCp1252(DateTime::DateString(ole(2005, 1, 16, 0, 0, 0))));
    seed(t, QStringLiteral("two-digit-year"), "16-Jan-05");
    seed(t, QStringLiteral("one-digit-year"), "16-Jan-5");
    seed(t, QStringLiteral("one-digit-year-march"), "05-Mar-5");
    seed(t, QStringLiteral("three-digit-year"), "16-Jan-205");
    seed(t, QStringLiteral("three-digit-year-zero"), "16-Jan-005");
    // Reads as a date only with the month first, since there is no month 16. The day-first seed
    // below is its counterpart.
    seed(t, QStringLiteral("regional"), "1/16/2005");
    seed(t, QStringLiteral("with-time"), "16-Jan-05 10:30");
    // Read in the order of Arabic (day first) and Korean (year first) settings.
    seed(t, QStringLiteral("day-first"), "16/01/2005");
    seed(t, QStringLiteral("year-first-dots"), "2005. 1. 16. 13:45");
    seed(t, QStringLiteral("no-year"), "16/1");
    // What surrounds a date: a tab copied from a table with it.
    seed(t, QStringLiteral("tab-before"), "\t15-Jan-20");
    // A two-digit year the query reads in this century and the regional parser in the last.
    seed(t, QStringLiteral("year-fifty"), "16-Jan-50");
    // Long dates with the words of their format, and an am/pm word with a space.
    seed(t, QStringLiteral("long-spanish"), "martes, 16 de enero de 1996");
    // The conversion turns the accented letter into one byte, E7, which is the same in Latin-1 and
    // in code page 1252. The literal itself would give two.
    seed(t, QStringLiteral("long-portuguese"), QString::fromUtf8("ter\u00e7a-feira, 16 de janeiro de 2005").toLatin1());
    seed(t, QStringLiteral("long-catalan"), "16 de gener de 2005");
    seed(t, QStringLiteral("long-danish"), "tirsdag den 16. januar 1996");
    seed(t, QStringLiteral("spanish-pm"), "16/01/2005 9:05 p. m.");
}

// ---- server replies -------------------------------------------------------

void replySeeds()
{
    // The first byte chooses the reader, and the replies follow, parted by a zero byte. replies(9,
    // {"", "13", "success"}) gives the byte 9, a zero, "13", a zero and "success": an empty first
    // reply is simply nothing before the first zero. No reply may contain a zero byte itself, or
    // it would count as two.
    const auto replies = [](int reader, const QList<QByteArray>& pieces) {
        return QByteArray(1, char(reader)) + pieces.join('\0');
    };
    const QByteArray date = Codec::toCp1252(DateTime::UniversalDateString(ole(2005, 3, 7, 14, 5, 9)));
    const QString t = QStringLiteral("server_replies");
    seed(t, QStringLiteral("file-date"), replies(0, {date}));
    seed(t, QStringLiteral("file-date-moved"), replies(0, {"Error 9041 The server has moved\r\nserver=new.example.com/vantrel.asp"}));
    seed(t, QStringLiteral("file-date-html"), replies(0, {"<html><body><h2>Server error</h2><p>Try later</p></body></html>"}));
    seed(t, QStringLiteral("file-exists"), replies(1, {"1234"}));
    seed(t, QStringLiteral("file-missing"), replies(1, {"Error 53 File not found"}));
    seed(t, QStringLiteral("last-number"), replies(2, {"57"}));
    seed(t, QStringLiteral("access-list"), replies(3, {"proj;other;"}));
    seed(t, QStringLiteral("access-none"), replies(3, {";"}));
    seed(t, QStringLiteral("reports"), replies(4, {reportList({report(12, true), report(13, false)})}));
    seed(t, QStringLiteral("new-project"), replies(5, {"success"}));
    seed(t, QStringLiteral("format"), replies(6, {"Error 3010 Table 'Hyperlinks' already exists"}));
    // Three checksums of four hex digits each: 0A1B, 0000 and 7FFF. synchronisationSeeds counts in
    // the same groups of four.
    seed(t, QStringLiteral("checksums"), replies(7, {"0A1B00007FFF"}));
    seed(t, QStringLiteral("lock"), replies(8, {"success"}));
    seed(t, QStringLiteral("lock-held"), replies(8, {"Locked by ann since 14:05"}));
    seed(t, QStringLiteral("replace"), replies(9, {"", "13", "success"}));
    seed(t, QStringLiteral("download"), replies(10, {date, "20", "project file content!"}));
    seed(t, QStringLiteral("save"), replies(11, {"#2005-11-14 09:30:00#;12;4;4;bob"}));
    seed(t, QStringLiteral("save-error"), replies(11, {"Error 9012 The report is locked"}));
    seed(t, QStringLiteral("handshake"), replies(12, {"Connected", "5.30.0005", "5.30.0106", "5.30.0106"}));
    // The reports asked for, beside a block not asked for that cannot be read.
    const QByteArray notAsked = "<ProblemReport>\r<OriginationDate>#garbage#</OriginationDate>\r<Number>99</Number>\r"
                                "</ProblemReport>\r";
    // This list has no CR at its end, but the hand-written blocks have one. That is why a CR is
    // added when such a block comes after the list and none when it comes before.
    const QByteArray asked = reportList({report(12, true), report(13, false)});
    seed(t, QStringLiteral("asked-reports"), replies(0xF0, {notAsked + asked}));
    seed(t, QStringLiteral("asked-reports-set-apart"), replies(0xF1, {asked + "\r" + notAsked}));
    // Beside a block whose number does not read, one asked coming without a block.
    const QByteArray numberless = "<ProblemReport>\r<Number>abc</Number>\r<Title>Not asked</Title>\r</ProblemReport>\r";
    seed(t, QStringLiteral("asked-reports-numberless"), replies(0xF0, {reportList({report(12, true)}) + "\r" + numberless}));
    seed(t, QStringLiteral("asked-reports-numberless-set-apart"),
         replies(0xF1, {numberless + reportList({report(20, false)})}));
}

// ---- client set-up options ----------------------------------------------

void setupSeeds()
{
    // The writer is given no path. The file is looked for as "setup.txt" in the cache folder, and
    // fileBytes stops the run if it isn't there.
    ClientSetupOptions::WriteClientSetupFile(QStringLiteral("\\\\server\\vantrel\\setup"),
                                             QStringLiteral("\\\\server\\vantrel\\webclient"),
                                             QStringLiteral("https://example.com/vantrel/download"));
    seed(QStringLiteral("client_setup"), QStringLiteral("written"),
         fileBytes(fuzz::CacheDir() + QStringLiteral("/setup.txt")));
    seed(QStringLiteral("client_setup"), QStringLiteral("bare-lf"),
         "network_setup=n\nweb_client_setup=w\nweb_client_download_location=http://host/x\n");
}

// ---- synchronisation ------------------------------------------------------

void synchronisationSeeds()
{
    // The server's checksums are the program's own over the same reports.
    const QString path = fuzz::ProgramDir() + QStringLiteral("/sync.mdb");
    // A database of 30 reports. The numbers used below depend on this count: the calls for
    // checksums, the "30" of the unchanged reply, and 31 as the first number that is new.
    fuzz::MakeProjectDatabase(path, 30);
    clsProjectDB db;
    db.OpenDb(path, dbReadShared);
    // Here the 30 reports form one group with one checksum. The next call makes 30 groups of one,
    // so its text has four hex digits for each report, and report n starts at (n - 1) * 4.
    const QByteArray group = Codec::toCp1252(db.GetGroupChecksums(1, 30, 1));
    QByteArray reports = Codec::toCp1252(db.GetGroupChecksums(1, 1, 30));
    db.CloseDb();
    const auto replies = [](int choice, const QList<QByteArray>& pieces) {
        return QByteArray(1, char(choice)) + pieces.join('\0');
    };
    const QString t = QStringLiteral("synchronisation");
    // Both the last number and the group's checksum agree with the database, so the reply shows no
    // difference.
    seed(t, QStringLiteral("unchanged"), replies(0, {"30", group}));
    // Report 7 changed, report 8 deleted on the server, report 31 added.
    QByteArray changed = reports;
    // Report 7 starts at 6 * 4 = 24 and report 8 at 7 * 4 = 28. Replacing four characters by four
    // keeps the later positions right. The "0001" appended in the reply comes at 30 * 4 = 120, the
    // place of report 31.
    changed.replace(6 * 4, 4, "7FFF");
    changed.replace(7 * 4, 4, "0000");
    seed(t, QStringLiteral("changed"), replies(0, {"31", "FFFF", changed + "0001", reportList({report(7, true), report(31, false)})}));
    // Date custom-field values as stored files may hold them: a leading
    // number above 31 is a day number, so none of them fails the checksum.
    QByteArray dated = reports;
    // Replaces the checksums at 24, 32, 36 and 40. Report 31 needs no turn, as its checksum is
    // appended in the reply. The numbers must be the same as those in dues, which supplies the
    // blocks.
    for (int n : {7, 9, 10, 11})
        dated.replace((n - 1) * 4, 4, "7FFF");
    QList<std::shared_ptr<clsProblemReport>> datedReports;
    // An ordinary date, one with an impossible month and day, a bare number, a date with the
    // month's name, and an empty value.
    const struct { qint32 number; const char* due; } dues[] = {
        {7, "2005-01-16"}, {9, "2005-13-45"}, {10, "35080"}, {11, "16-Jan-2005"}, {31, ""},
    };
    for (const auto& d : dues) {
        auto r = report(d.number, true);
        // The report has to be a full one: a short one has no "Due" field to look up.
        r->Fields.Item(QStringLiteral("Due"))->Value = QString::fromLatin1(d.due);
        datedReports << r;
    }
    seed(t, QStringLiteral("date-values"), replies(0, {"31", "FFFF", dated + "0001", reportList(datedReports)}));
    // Blocks outside the batch asked for: report 7 answered under numbers
    // never asked (far above the last, 0, negative), report 31 twice.
    QList<std::shared_ptr<clsProblemReport>> outside;
    // The number is changed after the report is built, and listBlock then writes the new one. The
    // checksums still mark report 7 as changed, but no block comes under that number.
    for (const qint32 n : {2000000000, 0, -7}) {
        auto r = report(7, true);
        r->Number = n;
        outside << r;
    }
    // The two blocks for 31 differ: the first is a short report and the second a full one.
    outside << report(31, false) << report(31, true);
    seed(t, QStringLiteral("blocks-outside-the-batch"), replies(0, {"31", "FFFF", changed + "0001", reportList(outside)}));
    // A last number of 0, with no checksums or reports after it.
    seed(t, QStringLiteral("emptied"), replies(0, {"0"}));
    // From here the first byte is 1: the replies are about users, and each consists of one piece.
    seed(t, QStringLiteral("users"), replies(1, {"ann;bob;carl;"}));
    seed(t, QStringLiteral("users-current"), replies(1, {"OK"}));
    seed(t, QStringLiteral("users-error"), replies(1, {"Error 53 Project not found"}));
}

} // namespace

// The order counts. Init makes the folders the writers use, g_corpus must be set before the first
// seed, and the standard fields are in place before any report, query or view is made. Seeds
// written before a failure stay in the corpus.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    fuzz::Init(&argc, &argv);
    // Made absolute at once, so a relative argument refers to the folder the program was started
    // in.
    g_corpus = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    GLB().gcolStandardFields = std::make_shared<StandardFieldCollection>(ClientSubs::InitStandardFieldCollection());
    // The functions share the sandbox and the program-wide settings with no reset between them, so
    // moving one can change what the later ones write. Only a VanError is reported here; any other
    // exception ends the process.
    try {
        reportSeeds();
        configurationSeeds();
        keySeeds();
        querySeeds();
        settingsSeeds();
        replySeeds();
        setupSeeds();
        synchronisationSeeds();
        typedDateSeeds();
    } catch (const VanError& e) {
        fuzz::Fail("a writer failed", QStringLiteral("%1: %2 (%3)").arg(e.Number).arg(e.Description, e.Source));
    }
    std::printf("Seeds written to %s\n", qPrintable(g_corpus));
    return 0;
}
