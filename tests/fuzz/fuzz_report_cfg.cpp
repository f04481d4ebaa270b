// The custom report list "reports.cfg" in the cache folder, as the Reports
// menu and Manage Reports read it and write it back. The list is shared: what
// one read and write gives must read back to the same names and write
// unchanged, the lines that are not offered among them.
#include "FuzzSupport.h"

#include "core/Codec.h"
#include "output/CustomReport.h"

namespace {

// What every reader takes from the lines: empty ones are skipped, and each
// other line is a name and four characters of ending, whatever they are.
QStringList entriesOf(const QByteArray& bytes)
{
    QStringList entries;
    for (const QString& line : Codec::splitLines(Codec::fromCp1252(bytes)))
        if (!line.isEmpty())
            entries << line.left(line.size() - 4);
    return entries;
}

QStringList names()
{
    QStringList out;
    for (const QString& name : CustomReport::gcolReports())
        out << name;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Reset();
    CustomReport::gcolReports().Clear();
    const QString path = fuzz::CacheDir() + QStringLiteral("/") + QLatin1String(CustomReport::ReportListFile);
    fuzz::WriteFile(path, QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    const auto read = [&] {
        CustomReport::gcolReports().Clear();
        CustomReport::ReadReportCfg(path);
    };
    const auto save = [&] { CustomReport::SaveReportCfg(path); };

    if (!fuzz::Expected(read))
        return 0;
    const QStringList first = names();
    VanError error(0, {});
    if (!fuzz::Expected(save, &error))
        fuzz::Fail("a list that was read can't be written", error.Description);
    const QByteArray written = fuzz::ReadFile(path);
    // Nothing is lost, past the menu's 30 entries too: a name that is not
    // offered is another user's entry, written back as it was read.
    const QStringList input = entriesOf(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (entriesOf(written) != input)
        fuzz::Fail("writing the list drops or changes an entry",
                   input.join(u'|') + QStringLiteral("\n----\n") + entriesOf(written).join(u'|'));

    if (!fuzz::Expected(read, &error))
        fuzz::Fail("a list the program wrote does not read", error.Description);
    if (names() != first)
        fuzz::Fail("writing and reading the list changes its names",
                   first.join(u'|') + QStringLiteral("\n----\n") + names().join(u'|'));
    if (!fuzz::Expected(save, &error))
        fuzz::Fail("a list read from the program's own file can't be written", error.Description);
    if (fuzz::ReadFile(path) != written)
        fuzz::Fail("writing and reading the list changes it",
                   QString::fromLatin1(written) + QStringLiteral("\n----\n") + QString::fromLatin1(fuzz::ReadFile(path)));
    fuzz::ExpectOnlyFiles({QStringLiteral("program/VANTRELDB/reports.cfg"), QStringLiteral("program/VANTRELDB/VantrelErrors.Log")});
    return 0;
}
