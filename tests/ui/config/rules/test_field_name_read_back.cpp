// Which characters a custom field's name can carry: the name goes into the
// line of every saved report, the project's configuration file, the cached
// database's column with its list statement, and the query and view files
// that name it. Each must give the name back as it was written; the field
// dialog refuses exactly the characters one of them cannot, beside the six it
// always refuses and control characters.
#include "cache/clsProjectDB.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/VanError.h"
#include "model/SharedSubs.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/ProblemListWindow.h"
#include "model/query/Query.h"
#include "model/query/clsQuery.h"
#include "model/query/clsView.h"
#include "model/report/QXFILE.h"
#include "tests/model/QueryFixtures.h"
#include "tests/support/PrintQt.h"
#include "ui/config/rules/FieldDialogRules.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kValue = QStringLiteral("v1");

bool holds(const std::function<bool()>& check)
{
    try {
        return check();
    } catch (const VanError&) {
        return false;
    }
}

// A project of one Text field of that name, indexed for sorting, read from
// its file in a cache folder of its own.
class NameCarriers {
public:
    explicit NameCarriers(const QString& name) : m_name(name)
    {
        Settings().gstrDatabaseHome = m_dir.path();
        QDir(m_dir.path()).mkpath(QStringLiteral("P"));
        m_project.SetPathname(m_dir.filePath(QStringLiteral("P/P.cfg")));
        auto f = fixtures::field(name, FieldTypes::Text, QStringLiteral("1"));
        f->Length = 10;
        f->IndexForSorting = 1;
        f->TransactionsEnabled = QStringLiteral("OAPIRVFC  AM");
        fixtures::add(m_project, f);
    }

    // Where the name does not come back as it was written.
    QStringList lostIn()
    {
        QStringList lost;
        const std::pair<const char*, bool (NameCarriers::*)()> carriers[] = {
            {"report line", &NameCarriers::reportLine},
            {"configuration file", &NameCarriers::configurationFile},
            {"view file", &NameCarriers::viewFile},
            {"query file", &NameCarriers::queryFile},
            {"cached database", &NameCarriers::cachedDatabase},
        };
        for (const auto& [where, carries] : carriers)
            if (!holds([&] { return (this->*carries)(); }))
                lost << QString::fromLatin1(where);
        return lost;
    }

private:
    clsProblemReport report() const
    {
        clsProblemReport r;
        r.Number = 1;
        r.Title = QStringLiteral("Title");
        r.Status = 1;
        auto s = std::make_shared<clsCustomFieldSetting>();
        s->Name = m_name;
        s->DataType = FieldDataTypes::Text;
        s->Value = kValue;
        r.Fields.Add(s, m_name);
        return r;
    }

    bool valueCameBack(const clsProblemReport& r) const
    {
        const auto* s = r.Fields.find(m_name);
        return r.Fields.Count() == 1 && s && (*s)->Name == m_name && (*s)->Value == kValue;
    }

    // Both readers of the line: the fast one of the lists and the rule.
    bool reportLine()
    {
        clsProblemReport r = report();
        const QStringList lines = QXFILE::XmlLines(r);
        const auto back = QXFILE::ImportReportList(lines.join(u'\r'));
        if (back.size() != 1 || !valueCameBack(*back.front()))
            return false;
        for (const QString& line : lines) {
            if (!line.startsWith(QLatin1String("<CustomField ")))
                continue;
            QString tag, value, name, type;
            QXFILE::ParseXMLLine(line, tag, value, name, type);
            return name == m_name && value == kValue;
        }
        return false;
    }

    bool configurationFile()
    {
        m_project.SaveProjectConfiguration();
        clsProjectConfiguration back;
        back.GetProjectConfiguration(m_project.mstrPathname);
        return back.CustomFields.Count() == 1 && back.CustomFields.Item(1)->Name == m_name;
    }

    clsView view() const
    {
        clsView v;
        v.Name = QStringLiteral("Named");
        for (const QString& name : {QStringLiteral("Number"), m_name}) {
            auto f = std::make_shared<clsViewField>();
            f->Name = name;
            f->Width = 1000;
            v.ViewFields.Add(f, name);
        }
        v.SortField1 = m_name;
        v.SortDirection1 = SortDirections::Ascending;
        return v;
    }

    clsQuery query() const
    {
        clsQuery q;
        q.Name = QStringLiteral("Named");
        q.Condition = QStringLiteral("A");
        q.View = Local::ResolveLocString(4808); // the current view
        fixtures::addRule(q, QStringLiteral("A"), m_name, QueryRelations::Equals, kValue);
        return q;
    }

    bool viewFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("Named.qxv"));
        view().SaveToFile(path);
        clsView back;
        back.ReadFromFile(path);
        return back.ViewFields.Count() == 2 && back.ViewFields.Item(2)->Name == m_name && back.SortField1 == m_name;
    }

    bool queryFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("Named.qxq"));
        query().SaveToFile(path);
        clsQuery back;
        back.ReadFromFile(path);
        return back.Rules.Count() == 1 && back.Rules.Item(1)->FieldName == m_name;
    }

    // The column made for the field, a report written to it and read back,
    // and the list statement of the query and the view run on it.
    bool cachedDatabase()
    {
        const QString mdb = m_project.MdbPathname();
        clsProjectDB().CreateDb(mdb, m_project);
        clsProjectDB db;
        db.OpenDb(mdb, dbReadWriteShared);
        clsProblemReport r = report();
        db.UpdateProblemReport(r, m_project);
        const auto back = db.GetQxData(1, m_project);
        if (!back || !valueCameBack(*back))
            return false;
        auto v = std::make_shared<clsView>(view());
        QString message;
        if (!SharedSubs::ViewIsValid(*v, m_project, message) || !Query::QueryIsValid(query(), m_project, message))
            return false;
        QVariantList binds;
        const auto sql = ProblemList::QueryViewStatement(query(), v, m_project, &binds);
        if (!sql)
            return false;
        QSqlQuery rows = db.DoQuery(*sql, binds);
        const bool found = rows.next() && rows.value(0).toInt() == 1 && rows.value(2).toString() == kValue;
        db.CloseDb();
        return found;
    }

    QTemporaryDir m_dir;
    QString m_name;
    clsProjectConfiguration m_project;
};

// The name a character is tried in: at its start, inside and at its end
// (a blank only inside: the dialog trims the name).
QString nameWith(QChar c)
{
    if (c == u' ')
        return QStringLiteral("a b");
    return QString(c) + u'a' + c + u'b' + c;
}

QString probes()
{
    QString chars;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        chars += QChar(c);
    // Letters and signs of the code page beyond ASCII.
    chars += QStringLiteral("\u00e9\u00df\u20ac\u00a0\u00bb");
    return chars;
}

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

} // namespace

// Characters the name cannot carry: a double quote, which the database
// driver drops from the names of a row's columns, so the cached report reads
// the field's value as empty; ";", which ends the name in a view file's
// field line; ">", which ends the start tag of the report line; and the
// brackets, which no column name holds. The dialog refuses a name exactly
// when one of its characters is lost, is one of the six it always refuses,
// or is a control character.
TEST(FieldNameReadBack, TheDialogRefusesExactlyWhatIsLost)
{
    fixtures::buildStandardFields();
    QString lostChars;
    for (const QChar c : probes() + QStringLiteral("\t\r\n\x7f")) {
        const QString name = nameWith(c);
        const QStringList lost = isControl(c) ? QStringList{} : NameCarriers(name).lostIn();
        SCOPED_TRACE(name.toStdString() + ": " + lost.join(", ").toStdString());
        if (!lost.isEmpty())
            lostChars += c;
        if (c == u'>') {
            EXPECT_EQ(lost, QStringList{"report line"});
        }
        if (c == u';') {
            EXPECT_EQ(lost, QStringList{"view file"});
        }
        if (c == u'"') {
            EXPECT_EQ(lost, QStringList{"cached database"});
        }
        const bool refusedBefore = QStringLiteral(".!`'[]").contains(c) || isControl(c);
        const auto refused = FieldDialog::FirstRefusedCharacter(name);
        EXPECT_EQ(refused.has_value(), refusedBefore || !lost.isEmpty());
        if (refused) {
            EXPECT_EQ(*refused, c);
        }
    }
    EXPECT_EQ(lostChars, QStringLiteral("\";>[]"));
    // An escape of the line in a name is read as the character it stands
    // for; every escape ends with ";".
    for (const QString& name : {QStringLiteral("a&gt;b"), QStringLiteral("a&amp;b"), QStringLiteral("a&#13;b")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(NameCarriers(name).lostIn().contains(QStringLiteral("report line")));
        EXPECT_EQ(FieldDialog::FirstRefusedCharacter(name), QChar(u';'));
    }
}
