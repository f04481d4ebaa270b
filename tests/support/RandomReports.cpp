/*
 * Draws pseudo-random texts, dates, hours, markup lines and whole reports from one 64-bit state.
 * next() advances that state and below() and chance() reduce its output, so a draw added or
 * removed shifts what follows for the same seed. text(), date() and hours() supply raw values;
 * line() wraps them in tags, and report() fills a report and its collections with them. Project()
 * takes no draws: it builds the same definitions at each call, and report() looks up its custom
 * fields' data types there.
 */
#include "tests/support/RandomReports.h"

#include "core/DateTime.h"
#include "model/report/QXFILE.h"

namespace {

// Neighbouring pieces can join into something new: "&amp" and then ";" make a whole entity, and
// "&#1", "0", ";" make a line feed reference. The lone 0xD800 is half a surrogate pair, which has
// no valid UTF-8 form; U+07FF and U+0800 lie on either side of the step from two UTF-8 bytes to
// three.
const QStringList kPieces = {
    QStringLiteral("crash"), QStringLiteral("on save"), QStringLiteral(" "), QStringLiteral("  "),
    QStringLiteral("&"), QStringLiteral("&amp;"), QStringLiteral("&lt;"), QStringLiteral("&gt;"),
    QStringLiteral("&apos;"), QStringLiteral("&quot;"), QStringLiteral("&#13;"), QStringLiteral("&#10;"),
    QStringLiteral("&am"), QStringLiteral("&amp"), QStringLiteral("&#1"), QStringLiteral(";"),
    QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("</Title>"), QStringLiteral("\""),
    QStringLiteral("'"), QStringLiteral("\t"), QStringLiteral("\n"), QStringLiteral("\r\n"),
    QStringLiteral("\u00e9t\u00e9"), QStringLiteral("\u20ac"), QStringLiteral("\u0178"), QStringLiteral("\u4e2d"),
    QStringLiteral("type="), QStringLiteral("12"), QStringLiteral("-3.5"), QStringLiteral("#2005-01-16 13:45:00#"),
    QStringLiteral("\uFEFF"), QStringLiteral("\uFFFE"), QStringLiteral("\U0001F600"), QString(QChar(0xD800)),
    QStringLiteral("\u07FF\u0800\uFFFF"), QString(QChar(0)),
    QStringLiteral("x"), QStringLiteral("Ab"), QStringLiteral("0"), QStringLiteral("1")};

// The last entries are near misses: "title" differs from "Title" only in case, "Ti tle" has a
// blank inside, and the empty one turns into "<>" in line().
const QStringList kTags = {
    QStringLiteral("Number"),       QStringLiteral("Title"),       QStringLiteral("Priority"),
    QStringLiteral("Status"),       QStringLiteral("Originator"),  QStringLiteral("Investigator"),
    QStringLiteral("Resolver"),     QStringLiteral("Verifier"),    QStringLiteral("OriginationDate"),
    QStringLiteral("EstInvHours"),  QStringLiteral("ActInvHours"), QStringLiteral("EstResHours"),
    QStringLiteral("ActResHours"),  QStringLiteral("EstVerHours"), QStringLiteral("ActVerHours"),
    QStringLiteral("ModDate"),      QStringLiteral("Details"),     QStringLiteral("Transaction"),
    QStringLiteral("Attachment"),   QStringLiteral("Hyperlink"),   QStringLiteral("Unknown"),
    QStringLiteral("title"),        QStringLiteral(""),            QStringLiteral("Ti tle")};

const QStringList kNames = {QStringLiteral("admin"), QStringLiteral("ann"), QStringLiteral("bob smith"),
                            QStringLiteral(""), QStringLiteral("a-very-long-user-name-beyond-25-chars"),
                            QStringLiteral("  padded  ")};

} // namespace

// The state must not be zero, as the shifts and XORs would then keep it zero. The constructor sees
// to that: the seed fills only the low 32 bits, so the upper half of its constant survives the
// XOR.
quint32 RandomReports::next()
{
    // xorshift64*
    m_state ^= m_state >> 12;
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    // The product wraps modulo 2^64. Its upper half is returned because the low bits of a product
    // depend only on the low bits of the state.
    return quint32((m_state * 0x2545F4914F6CDD1DULL) >> 32);
}

// Joins 0 to 7 pieces and cuts the result to maxLength UTF-16 units, which may split an entity or
// a surrogate pair. The longest piece has 21 characters, so 7 of them reach 147 at most: a limit
// of 130 can cut, one of 400 cannot.
QString RandomReports::text(int maxLength)
{
    QString t;
    const int pieces = below(8);
    for (int i = 0; i < pieces && t.size() < maxLength; ++i)
        t += kPieces.at(below(int(kPieces.size())));
    return t.left(maxLength);
}

double RandomReports::date()
{
    switch (below(9)) {
    case 0:
        return 0.0;
    case 1:
        return double(below(3000000)) - 1000000.0; // beyond the calendar now and then
    case 2:
        return 38000.0 + below(5000) + 0.99999999; // rounds to the next day
    case 3:
        // Day and time are both subtracted, so the fraction points away from zero: 5 days and
        // 21600 seconds give -5.25.
        return -double(below(700000)) - double(below(86400)) / 86400.0;
    case 4:
        return 2958465.0 + below(3) + 0.5; // about 31-Dec-9999
    // A draw of 0 gives noon on the last day of the year 9999; 1 and 2 give days past it.
    case 5:
        return -657434.0 - below(3); // about 1-Jan-100
    default:
        return 30000.0 + below(20000) + double(below(86400)) / 86400.0;
    }
}

float RandomReports::hours()
{
    switch (below(6)) {
    case 0:
        return 0.0f;
    case 1:
        // Quarters are exact in binary, while the sevenths and thirds below must be rounded to fit
        // a float.
        return float(below(100)) / 4.0f;
    case 2:
        return float(below(1000000)) / 7.0f;
    case 3:
        // A draw of 0 gives negative zero here, which equals 0.0f but carries a sign bit.
        return -float(below(50)) / 3.0f;
    case 4:
        return 1e8f * float(below(10) + 1);
    default:
        return 0.001f * float(below(1000));
    }
}

// Picks one of 16 shapes; 12 to 15 fall to the default, so the plain well-formed shape comes up in
// a quarter of the draws. The value goes in unescaped, so even that shape can hold a stray
// "</Title>" or a line feed.
QString RandomReports::line()
{
    const QString tag = kTags.at(below(int(kTags.size())));
    QString value = text(40);
    if (chance(15))
        value = QString::fromLatin1("%1").arg(below(100000));
    // Comes after the number and replaces it when both chances hit.
    if (chance(10))
        value = DateTime::UniversalDateString(DateTime::ConvertDate(QStringLiteral("#2005-01-16 13:45:00#")) + below(3000));
    switch (below(16)) {
    case 0:
        return QString();
    case 1:
        return QStringLiteral("<!--Last updated-->");
    case 2:
        return QStringLiteral("<ProblemReport>");
    case 3:
        return u'<' + tag + u'>' + value; // no closing tag
    case 4:
        return tag + u'>' + value + QStringLiteral("</") + tag + u'>'; // no opening "<"
    case 5:
        return u'<' + tag + u'>' + value + QStringLiteral("</") + tag + QStringLiteral(">tail") + text(6);
    case 6:
        return QStringLiteral(">") + value + QStringLiteral("</>");
    case 7: {
        // Separate declarators fix the order of the draws: the name takes its numbers before the
        // type does.
        const QString name = text(12), type = text(10);
        return QStringLiteral("<CustomField name=\"%1\" type=\"%2\">%3</CustomField>").arg(name, type, value);
    }
    case 8: // a custom-field line cut or misspelled
        // Keeps 1 to 60 characters. A draw of 11 keeps 12 and leaves just "<CustomField"; with
        // empty texts the full line has 41, so a draw of 40 or more leaves it whole.
        return QStringLiteral("<CustomField name=\"%1\" type=%2>%3</CustomField>").arg(text(4), text(3), value).left(below(60) + 1);
    case 9:
        return u'<' + text(10) + QStringLiteral("type=") + text(4) + u'>' + value + QStringLiteral("</CustomField>");
    case 10:
        return u'<' + tag + QStringLiteral("></") + tag + u'>';
    case 11:
        return text(50);
    default:
        return u'<' + tag + u'>' + value + QStringLiteral("</") + tag + u'>';
    }
}

std::shared_ptr<clsProjectConfiguration> RandomReports::Project()
{
    auto project = std::make_shared<clsProjectConfiguration>();
    const std::pair<const char*, QString> fields[] = {
        {"Severity", FieldTypes::Text}, {"Cost", FieldTypes::Number},   {"Due", FieldTypes::Date},
        {"Urgent", FieldTypes::Checkbox}, {"Old Note", FieldTypes::Text},
    };
    for (const auto& [name, type] : fields) {
        auto f = std::make_shared<clsCustomFieldDefinition>();
        f->Name = QString::fromLatin1(name);
        f->Label = f->Name;
        f->FieldType = type;
        f->DataType = FieldTypes::DataTypeOf(type);
        f->Deactivated = f->Name == u"Old Note" ? 1 : 0;
        project->CustomFields.Add(f, f->Name);
    }
    // Runs after the loop, when the five definitions are in the collection and their Deactivated
    // marks are set.
    project->RebuildActiveCustomFields();
    project->Assigner = QStringLiteral("assigner");
    project->Closer = QStringLiteral("closer");
    return project;
}

std::shared_ptr<clsProblemReport> RandomReports::report(qint32 number)
{
    auto r = std::make_shared<clsProblemReport>();
    r->Number = number;
    r->Title = text(chance(5) ? 130 : 60);
    r->Priority = qint16(below(10));
    r->Status = qint16(1 + below(8));
    r->Originator = kNames.at(below(int(kNames.size())));
    // A person left out is a null string, while a drawn name may itself be empty, so both forms
    // occur.
    r->Investigator = chance(50) ? kNames.at(below(int(kNames.size()))) : QString();
    r->Resolver = chance(50) ? kNames.at(below(int(kNames.size()))) : QString();
    r->Verifier = chance(30) ? text(30) : QString();
    // Dates the stored text can carry.
    const auto storable = [this] {
        const double d = date();
        return d > -657000.0 && d < 2958000.0 ? d : 38000.5;
    };
    r->OrigDate = storable();
    r->ModDate = storable();
    r->Est_IHours = hours();
    r->Act_IHours = hours();
    r->Est_RHours = hours();
    r->Act_RHours = hours();
    r->Est_VHours = hours();
    r->Act_VHours = hours();
    r->Details = text(400) + (chance(30) ? QStringLiteral("\r\n\r\n") : QString());
    static const char* const names[] = {"Severity", "Cost", "Due", "Urgent", "Old Note", "Unknown"};
    for (const char* name : names) {
        if (!chance(70))
            continue;
        auto s = std::make_shared<clsCustomFieldSetting>();
        s->Name = QString::fromLatin1(name);
        s->DataType = Project()->DataType(s->Name);
        // The kind of value is drawn without regard to DataType, so a Number field may receive a
        // date or free text. Draws 5 and 6 both give free text.
        switch (below(7)) {
        case 0:
            s->Value = QString();
            break;
        case 1:
            s->Value = QStringLiteral("#1899-12-30 00:00:00#");
            break;
        case 2:
            s->Value = DateTime::UniversalDateString(storable());
            break;
        case 3:
            s->Value = QString::number(below(3)); // "0", "1", "2"
            break;
        case 4:
            // The second number is not padded: 12 and 5 give "12.5", 12 and 50 give "12.50".
            s->Value = QStringLiteral("%1.%2").arg(below(1000)).arg(below(100));
            break;
        default:
            s->Value = text(30);
        }
        r->Fields.Add(s, s->Name);
    }
    // The count is drawn once, before the loop, and gives 0 to 5 transactions.
    for (int i = below(6); i > 0; --i) {
        auto t = std::make_shared<clsTransaction>();
        t->setText(DateTime::UniversalDateString(storable()) + u';' + QString::number(number) + u';' +
                   QString::number(1 + below(10)) + u';' + QString::number(1 + below(8)) + u';' +
                   kNames.at(below(int(kNames.size()))) + u';');
        r->Transactions.Add(t);
    }
    for (int i = below(3); i > 0; --i) {
        auto a = std::make_shared<clsAttachment>();
        // The text may itself contain semicolons, so the result can split into more than two
        // parts.
        a->setText(QString::number(below(400)) + u';' + text(20));
        r->Attachments.Add(a);
    }
    for (int i = below(3); i > 0; --i) {
        auto h = std::make_shared<clsHyperlink>();
        h->setText(QString::number(below(400)) + u';' + text(15) + u';' + QStringLiteral("http://example.com/") + text(10));
        r->Hyperlinks.Add(h);
    }
    return r;
}
