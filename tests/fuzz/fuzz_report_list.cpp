// The server's report lists (line-XML blocks split at CR), as the cache
// synchronisation and the report window read them. A report that was read
// must also write and read back, and a second write must give the same lines.
#include "FuzzSupport.h"

#include "core/Codec.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/QXFILE.h"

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
        fuzz::Expected([&] { report->ComputeQxChecksum(project()); });
    }
    return 0;
}
