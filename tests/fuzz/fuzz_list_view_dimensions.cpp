// The stored list window geometry (the setting list_view_dimensions), read
// as the list window reads it and written back as it writes it: what is
// written is plain numbers that read back as written, and writing what was
// read back gives the same text again.
#include "FuzzSupport.h"

#include "core/Codec.h"
#include "core/UTIL.h"
#include "ui/list/rules/ListViewDimensions.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString stored = Codec::fromCp1252(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    ListViewDimensions::Geometry g;
    if (!fuzz::Expected([&] { g = ListViewDimensions::Parse(stored); }))
        return 0;
    QString written;
    if (!fuzz::Expected([&] { written = ListViewDimensions::Format(g); }))
        fuzz::Fail("a geometry read does not write", stored);
    QString underComma;
    fuzz::UnderDecimalComma([&] { underComma = ListViewDimensions::Format(g); });
    if (underComma != written)
        fuzz::Fail("a geometry is written otherwise where the decimal sign is a comma", written + u'\n' + underComma);
    const QStringList fields = written.split(u';');
    if (fields.size() != 5 || !fields.last().isEmpty())
        fuzz::Fail("not four values each followed by \";\"", written);
    for (int i = 0; i < 4; ++i) {
        const QString& field = fields.at(i);
        // The whole field is the number its reader takes.
        bool number = false;
        const double value = field.toDouble(&number);
        if (!number || field.contains(u'E') || field.contains(u'e') || UTIL::Val(field) != value)
            fuzz::Fail("a value not written as a plain number", written);
    }
    const ListViewDimensions::Geometry back = ListViewDimensions::Parse(written);
    const float before[] = {g.Top, g.Left, g.Height, g.Width};
    const float after[] = {back.Top, back.Left, back.Height, back.Width};
    for (int i = 0; i < 4; ++i) {
        const float b = std::isfinite(before[i]) ? before[i] : 0.0f;
        if (!(std::fabs(after[i] - b) <= std::fabs(b) * 1e-6f + 1e-37f))
            fuzz::Fail("a value reads back as another", written);
    }
    if (ListViewDimensions::Format(back) != written)
        fuzz::Fail("the text written from what was read back differs", written);
    return 0;
}
