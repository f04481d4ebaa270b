#pragma once

#include "core/DateTime.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/clsProblemReport.h"

#include <functional>
#include <memory>
#include <optional>

namespace reportfixtures {

inline double ole(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return DateTime::FromDateTime(QDate(y, m, d), QTime(h, mi, s));
}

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
    project.RebuildActiveCustomFields();
}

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
    t->setText(text + u';');
    report.Transactions.Add(t);
}

inline void addAttachment(clsProblemReport& report, const QString& text)
{
    auto a = std::make_shared<clsAttachment>();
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
    r->Est_VHours = 0.1f;
    r->Act_VHours = 1e8f;
    r->Details = QString::fromUtf8("Line one\r\nLine two café €\r\n\r\n");
    addSetting(*r, QStringLiteral("Sev"), QStringLiteral("High"));
    addSetting(*r, QStringLiteral("Due"), QStringLiteral("#2005-02-01 00:00:00#"), QStringLiteral("Date"));
    addSetting(*r, QStringLiteral("Flag"), QStringLiteral("1"), QStringLiteral("Checkbox"));
    addSetting(*r, QStringLiteral("Gone"), QStringLiteral("x"));
    addSetting(*r, QStringLiteral("Empty"), QStringLiteral("#1899-12-30 00:00:00#"), QStringLiteral("Date"));
    addAttachment(*r, QStringLiteral("12;plan.doc"));
    addTransaction(*r, QStringLiteral("#2005-01-16 13:45:00#;1234;1;1;ann"));
    addTransaction(*r, QStringLiteral("#2005-11-14 09:30:00#;1234;4;4;carl"));
    addHyperlink(*r, QStringLiteral("9;Line;http://host/a;b"));
    return r;
}

} // namespace reportfixtures
