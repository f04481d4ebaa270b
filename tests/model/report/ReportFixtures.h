/*
 * Builds the projects, reports and expected upload text that report tests compare against. The
 * small add helpers each wrap one item in a shared pointer and append it to a project's or
 * report's collection, and the sample builders call them after setting the plain fields. A builder
 * returns a fresh object on every call, so a test can change its own without touching another's.
 * The custom settings of sampleReport pair by name with the definitions of sampleProject, and
 * specialCharacterReport pairs with the literal lines after it, so a change to one half needs the
 * matching change in the other.
 */
#pragma once

#include "core/DateTime.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/clsProblemReport.h"

#include <functional>
#include <memory>
#include <optional>

namespace reportfixtures {

// The time parts default to midnight; ole(2005, 1, 16, 13, 45) is the moment the expected lines
// write as #2005-01-16 13:45:00#.
inline double ole(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return DateTime::FromDateTime(QDate(y, m, d), QTime(h, mi, s));
}

// Returns a copy of the error, so a test can still inspect it once the handler has ended. An empty
// result means f finished normally; exceptions of other types pass through to the caller.
inline std::optional<VanError> errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const VanError& e) {
        return e;
    }
    return std::nullopt;
}

inline void addField(clsProjectConfiguration& project, const QString& name, const QString& dataType, bool deactivated = false)
{
    auto def = std::make_shared<clsCustomFieldDefinition>();
    def->Name = name;
    def->Label = name + QStringLiteral(" label");
    def->DataType = dataType;
    def->FieldType = dataType;
    def->Deactivated = deactivated ? 1 : 0;
    project.CustomFields.Add(def, name);
    // The active list is rebuilt last, after Deactivated is set and the definition is in the
    // collection, so the project is current after each call.
    project.RebuildActiveCustomFields();
}

// The setting carries its own data type, which is not checked against any project; callers keep it
// in step with the definition of the same name.
inline void addSetting(clsProblemReport& report, const QString& name, const QString& value, const QString& dataType = QStringLiteral("Text"))
{
    auto s = std::make_shared<clsCustomFieldSetting>();
    s->Name = name;
    s->Value = value;
    s->DataType = dataType;
    report.Fields.Add(s, name);
}

inline void addTransaction(clsProblemReport& report, const QString& text)
{
    auto t = std::make_shared<clsTransaction>();
    // Callers pass the entry without its closing ';'. The upload lines below show the entry
    // without it as well.
    t->setText(text + u';');
    report.Transactions.Add(t);
}

inline void addAttachment(clsProblemReport& report, const QString& text)
{
    auto a = std::make_shared<clsAttachment>();
    // Stored exactly as given, with no ';' appended as for a transaction.
    a->setText(text);
    report.Attachments.Add(a);
}

inline void addHyperlink(clsProblemReport& report, const QString& text)
{
    auto h = std::make_shared<clsHyperlink>();
    h->setText(text);
    report.Hyperlinks.Add(h);
}

// The project of the fuller checksum cases: one field of each data type.
inline clsProjectConfiguration sampleProject()
{
    clsProjectConfiguration p;
    addField(p, QStringLiteral("Sev"), QStringLiteral("Text"));
    addField(p, QStringLiteral("Due"), QStringLiteral("Date"));
    addField(p, QStringLiteral("Flag"), QStringLiteral("Checkbox"));
    addField(p, QStringLiteral("Empty"), QStringLiteral("Date"));
    p.Assigner = QStringLiteral("boss");
    p.Closer = QStringLiteral("closer");
    return p;
}

// A report with every kind of content.
inline std::shared_ptr<clsProblemReport> sampleReport()
{
    auto r = std::make_shared<clsProblemReport>();
    r->Number = 1234;
    r->Title = QStringLiteral("Crash on save");
    r->Priority = 2;
    r->Status = 4;
    r->Originator = QStringLiteral("ann");
    r->Investigator = QStringLiteral("bob");
    r->Resolver = QStringLiteral("carl");
    r->Verifier = QStringLiteral("dora");
    r->AssignedTo = QStringLiteral("dora");
    r->OrigDate = ole(2005, 1, 16, 13, 45);
    r->ModDate = ole(2005, 11, 14, 9, 30);
    r->Est_IHours = 1.5f;
    r->Act_IHours = 0.25f;
    r->Est_RHours = 8.0f;
    r->Act_RHours = 40.0f;
    // 0.1f has no exact binary form and 1e8f needs nine digits, so these two put the conversion of
    // hours to text under strain.
    r->Est_VHours = 0.1f;
    r->Act_VHours = 1e8f;
    // The text goes through UTF-8 because é and € are not ASCII; in code page 1252 they are the
    // single bytes 0xE9 and 0x80. The closing line breaks matter to the checksum, which trims
    // them.
    r->Details = QString::fromUtf8("Line one\r\nLine two café €\r\n\r\n");
    addSetting(*r, QStringLiteral("Sev"), QStringLiteral("High"));
    addSetting(*r, QStringLiteral("Due"), QStringLiteral("#2005-02-01 00:00:00#"), QStringLiteral("Date"));
    addSetting(*r, QStringLiteral("Flag"), QStringLiteral("1"), QStringLiteral("Checkbox"));
    // sampleProject has no definition named "Gone", so this setting has no project type to go by.
    addSetting(*r, QStringLiteral("Gone"), QStringLiteral("x"));
    // This date is the zero of the date numbers, the same text the upload lines show for a ModDate
    // that was never set.
    addSetting(*r, QStringLiteral("Empty"), QStringLiteral("#1899-12-30 00:00:00#"), QStringLiteral("Date"));
    addAttachment(*r, QStringLiteral("12;plan.doc"));
    addTransaction(*r, QStringLiteral("#2005-01-16 13:45:00#;1234;1;1;ann"));
    addTransaction(*r, QStringLiteral("#2005-11-14 09:30:00#;1234;4;4;carl"));
    // The address holds a ';' itself, so splitting at every ';' would cut it short.
    addHyperlink(*r, QStringLiteral("9;Line;http://host/a;b"));
    return r;
}

// A report with "&", "<", ">", quotes and an apostrophe in every text it
// holds, and the upload file's lines for it, byte for byte: the values
// escaped, the item texts and the custom field's name and type as they are.
inline std::shared_ptr<clsProblemReport> specialCharacterReport()
{
    const QString odd = QStringLiteral(" & <b> \"q\" 'a'");
    auto r = std::make_shared<clsProblemReport>();
    r->Number = 7;
    r->Title = QStringLiteral("Title") + odd;
    r->Priority = 3;
    r->Status = 1;
    r->Originator = QStringLiteral("o") + odd;
    r->Investigator = QStringLiteral("i") + odd;
    r->Resolver = QStringLiteral("r") + odd;
    r->Verifier = QStringLiteral("v") + odd;
    r->OrigDate = ole(2005, 1, 16, 13, 45);
    r->Details = QStringLiteral("Details") + odd + QStringLiteral("\r\nnext & last");
    addSetting(*r, QStringLiteral("R&D"), QStringLiteral("Text") + odd);
    addSetting(*r, QStringLiteral("O'Neil's"), QStringLiteral("x<y"));
    addTransaction(*r, QStringLiteral("#2005-01-16 13:45:00#;7;1;1;o'neil & <co> \"x\""));
    addAttachment(*r, QStringLiteral("14;a&b <c> 'd' \"e\".txt"));
    addHyperlink(*r, QStringLiteral("20;see & <this> 'x' \"y\";http://h/?a=1&b=<2>&c='3'&d=\"4\""));
    return r;
}

// Must follow specialCharacterReport line by line, in the order its items are added. Status 1
// appears as "New", hours left unset as 0, and the line break inside Details as &#13;&#10;, which
// keeps that element on one line.
inline const QByteArray kSpecialCharacterLines =
    "<!--Last updated by Vantrel 5.30-->\r\n"
    "<ProblemReport>\r\n"
    "<Title>Title &amp; &lt;b&gt; &quot;q&quot; &apos;a&apos;</Title>\r\n"
    "<Priority>3</Priority>\r\n"
    "<Status>New</Status>\r\n"
    "<Originator>o &amp; &lt;b&gt; &quot;q&quot; &apos;a&apos;</Originator>\r\n"
    "<Investigator>i &amp; &lt;b&gt; &quot;q&quot; &apos;a&apos;</Investigator>\r\n"
    "<Resolver>r &amp; &lt;b&gt; &quot;q&quot; &apos;a&apos;</Resolver>\r\n"
    "<Verifier>v &amp; &lt;b&gt; &quot;q&quot; &apos;a&apos;</Verifier>\r\n"
    "<OriginationDate>#2005-01-16 13:45:00#</OriginationDate>\r\n"
    "<EstInvHours>0</EstInvHours>\r\n"
    "<ActInvHours>0</ActInvHours>\r\n"
    "<EstResHours>0</EstResHours>\r\n"
    "<ActResHours>0</ActResHours>\r\n"
    "<EstVerHours>0</EstVerHours>\r\n"
    "<ActVerHours>0</ActVerHours>\r\n"
    "<ModDate>#1899-12-30 00:00:00#</ModDate>\r\n"
    "<CustomField name=\"R&D\" type=\"Text\">Text &amp; &lt;b&gt; &quot;q&quot; &apos;a&apos;</CustomField>\r\n"
    "<CustomField name=\"O'Neil's\" type=\"Text\">x&lt;y</CustomField>\r\n"
    "<Details>Details &amp; &lt;b&gt; &quot;q&quot; &apos;a&apos;&#13;&#10;next &amp; last</Details>\r\n"
    "<Transaction>#2005-01-16 13:45:00#;7;1;1;o'neil & <co> \"x\"</Transaction>\r\n"
    "<Attachment>14;a&b <c> 'd' \"e\".txt</Attachment>\r\n"
    "<Hyperlink>20;see & <this> 'x' \"y\";http://h/?a=1&b=<2>&c='3'&d=\"4\"</Hyperlink>\r\n"
    "</ProblemReport>\r\n";

} // namespace reportfixtures
