// The server's report lists (line-XML blocks split at CR), as the cache
// synchronisation and the report window read them. A report that was read
// must also write and read back, and a second write must give the same lines,
// under a decimal-comma locale too.
#include "FuzzSupport.h"

#include "core/Codec.h"
#include "core/UTIL.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/QXFILE.h"
#include "ui/report/rules/ReportCollect.h"
#include "ui/report/rules/ReportForm.h"

#include <optional>

namespace {

// The project the checksum and the assigned-to rule are taken in.
clsProjectConfiguration& project()
{
    static clsProjectConfiguration p = [] {
        clsProjectConfiguration c;
        for (const auto& [name, type] : {std::pair{"Severity", FieldTypes::TextChoiceRestricted},
                                         std::pair{"Cost", FieldTypes::Number}, std::pair{"Due", FieldTypes::Date},
                                         std::pair{"Urgent", FieldTypes::Checkbox}}) {
            auto f = std::make_shared<clsCustomFieldDefinition>();
            f->Name = QString::fromLatin1(name);
            f->FieldType = type;
            f->DataType = FieldTypes::DataTypeOf(type);
            c.CustomFields.Add(f, f->Name);
            c.ActiveCustomFields.Add(f, f->Name);
        }
        return c;
    }();
    return p;
}

// The report shown in a window with blanks typed before and after its
// details, and saved: what the save writes reads back as it was written, and
// when the details as read are kept as they are, each item that stood on its
// text in the window stands on it in what was read; a hyperlink whose text
// the trim cut stands on what is left of it.
void collectedReadsBack(const clsProblemReport& report)
{
    constexpr qint32 typed = 3;
    ReportForm form;
    form.Details = report.Details;
    clsProblemReport asRead;
    if (!fuzz::Expected([&] { ReportCollect::CopyQxFromForm(form, project(), {}, asRead); }))
        return;
    const bool keptAsRead = asRead.Details == report.Details;
    form.Details = QString(typed, u' ') + report.Details + QString(typed, u' ');
    Collection<std::shared_ptr<clsAttachment>> attachments;
    Collection<std::shared_ptr<clsHyperlink>> hyperlinks;
    for (const auto& a : report.Attachments) {
        auto shown = std::make_shared<clsAttachment>(*a);
        shown->setStart(a->Start() + typed);
        attachments.Add(shown);
    }
    for (const auto& h : report.Hyperlinks) {
        auto shown = h->Copy();
        shown->setStart(h->Start() + typed);
        hyperlinks.Add(shown);
    }
    ReportCollect::Items items;
    items.Attachments = &attachments;
    items.Hyperlinks = &hyperlinks;
    clsProblemReport collected;
    if (!fuzz::Expected([&] { ReportCollect::CopyQxFromForm(form, project(), items, collected); }))
        return;
    QStringList lines;
    if (!fuzz::Expected([&] { lines = QXFILE::XmlLines(collected); }))
        return;
    std::vector<std::shared_ptr<clsProblemReport>> back;
    if (!fuzz::Expected([&] { back = QXFILE::ImportReportList(lines.join(u'\r')); }) || back.size() != 1)
        fuzz::Fail("a collected report does not read back", lines.join(u'\n'));
    const clsProblemReport& read = *back.front();
    if (QXFILE::XmlLines(*back.front()) != lines)
        fuzz::Fail("a collected report reads back changed", lines.join(u'\n'));
    const auto stands = [](const QString& text, qint32 start, const QString& item) {
        return start >= 0 && text.mid(start, item.size()) == item;
    };
    if (!keptAsRead)
        return;
    for (qint32 i = 1; i <= attachments.Count(); ++i) {
        const auto& shown = attachments.Item(i);
        if (stands(form.Details, shown->Start(), shown->DisplayName())
            && !stands(read.Details, read.Attachments.Item(i)->Start(), shown->DisplayName()))
            fuzz::Fail("a collected attachment moves off its name", lines.join(u'\n'));
    }
    // A hyperlink whose text runs into the blanks typed at the end keeps the
    // part the trim left (one of blanks alone may go whole).
    for (qint32 i = 1; i <= hyperlinks.Count(); ++i) {
        const auto& shown = hyperlinks.Item(i);
        const auto& back = read.Hyperlinks.Item(i);
        if (stands(form.Details, shown->Start(), shown->LinkText()) && !UTIL::TrimBlanks(shown->LinkText()).isEmpty()
            && (back->LinkText().isEmpty() || !shown->LinkText().contains(back->LinkText())
                || !stands(read.Details, back->Start(), back->LinkText())))
            fuzz::Fail("a collected hyperlink moves off its text", lines.join(u'\n'));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString reply = Codec::fromCp1252(QByteArrayView(data, qsizetype(size)));
    std::vector<std::shared_ptr<clsProblemReport>> reports;
    if (!fuzz::Expected([&] { reports = QXFILE::ImportReportList(reply); }))
        return 0;

    for (const auto& report : reports) {
        fuzz::Expected([&] { report->ComputeAssignedTo(project()); });
        QStringList first;
        VanError error(0, {});
        if (!fuzz::Expected([&] { first = QXFILE::XmlLines(*report); }, &error))
            fuzz::Fail("a report read from a list can't be written", error.Description);
        std::vector<std::shared_ptr<clsProblemReport>> again;
        if (!fuzz::Expected([&] { again = QXFILE::ImportReportList(first.join(u'\r')); }, &error))
            fuzz::Fail("a report written from a list does not read back",
                       error.Description + QStringLiteral("\n") + first.join(u'\n'));
        if (again.size() != 1)
            fuzz::Fail("a report written from a list reads back as another number of reports", first.join(u'\n'));
        const QStringList second = QXFILE::XmlLines(*again.front());
        if (second != first)
            fuzz::Fail("writing and reading a report changes it",
                       first.join(u'\n') + QStringLiteral("\n----\n") + second.join(u'\n'));
        // The upload and the checksum the server compares are the same under
        // a decimal-comma locale.
        QStringList underComma;
        fuzz::UnderDecimalComma([&] { fuzz::Expected([&] { underComma = QXFILE::XmlLines(*report); }); });
        if (underComma != first)
            fuzz::Fail("a report is written otherwise where the decimal sign is a comma",
                       first.join(u'\n') + QStringLiteral("\n----\n") + underComma.join(u'\n'));
        std::optional<qint16> sum, sumUnderComma;
        fuzz::Expected([&] { sum = report->ComputeQxChecksum(project()); });
        fuzz::UnderDecimalComma([&] { fuzz::Expected([&] { sumUnderComma = report->ComputeQxChecksum(project()); }); });
        if (sum != sumUnderComma)
            fuzz::Fail("a report's checksum differs where the decimal sign is a comma", first.join(u'\n'));
        collectedReadsBack(*report);
    }
    return 0;
}
