// The report checksum as the sums are written out: trimmed texts, weights 1 to
// 15 and 0 by position, the 32-bit limit, then the groups modulo 32768, over
// drawn reports of every kind.
#include "core/Codec.h"
#include "core/DateTime.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "tests/support/PrintQt.h"
#include "tests/support/RandomReports.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Adds in 64 bits so the true sum can be tested before narrowing: 2147483647 + 1 raises Overflow
// instead of wrapping.
qint32 add32(qint32 a, qint64 b)
{
    const qint64 sum = qint64(a) + b;
    if (sum < -2147483648LL || sum > 2147483647LL)
        Raise(VbErr::Overflow);
    return qint32(sum);
}

// Blanks are trimmed first because weights go by position. "AB" gives 65 * 1 + 66 * 2 = 197; the
// 16th character weighs 0 and the 17th 1 again.
qint32 sumOf(const QString& text)
{
    const QString t = UTIL::TrimBlanks(text);
    qint32 sum = 0;
    for (qsizetype i = 0; i < t.size(); ++i)
        sum = add32(sum, qint64(Codec::cp1252Code(t[i])) * ((i + 1) % 16));
    return sum;
}

// Plain fields are summed under the 32-bit limit alone; reduction starts only after Details.
// Hyperlinks take no part.
qint16 checksumOf(clsProblemReport& r, const clsProjectConfiguration& project)
{
    qint32 s = r.Number;
    s = add32(s, sumOf(r.Title));
    s = add32(s, r.Priority);
    s = add32(s, sumOf(r.StatusString()));
    for (const QString* name : {&r.Originator, &r.Investigator, &r.Resolver, &r.Verifier, &r.AssignedTo})
        s = add32(s, sumOf(*name));
    s = add32(s, sumOf(DateTime::UniversalDateString(r.OrigDate)));
    s = add32(s, sumOf(DateTime::UniversalDateString(r.ModDate)));
    for (float hours : {r.Est_IHours, r.Act_IHours, r.Est_RHours, r.Act_RHours, r.Est_VHours, r.Act_VHours})
        s = add32(s, sumOf(clsProblemReport::HoursChecksumText(hours)));
    s = add32(s, sumOf(UTIL::TrimCRLFs(r.Details)));
    s %= 32768;
    // The part is added in full before the remainder is taken, so a large part can still raise
    // Overflow here.
    const auto addMod = [&](qint32 part) { s = add32(s, part) % 32768; };
    for (const auto& setting : r.Fields) {
        // The type comes from the project, not from the setting's own DataType.
        const QString type = project.DataType(setting->Name);
        if (type == u"Date")
            addMod(sumOf(DateTime::UniversalDateString(DateTime::ConvertDate(setting->Value))));
        else if (type == u"Checkbox") {
            // A ticked checkbox counts its field's name, not its value; any other value adds
            // nothing.
            if (setting->Value == u"1")
                addMod(sumOf(setting->Name));
        } else
            addMod(sumOf(setting->Value));
    }
    for (const auto& a : r.Attachments)
        addMod(sumOf(a->Text()));
    for (const auto& t : r.Transactions)
        addMod(sumOf(t->Text()));
    // The remainder lies within 32767 either side of zero, so it fits 16 bits; a sum of 0 becomes
    // 1.
    return qint16(s == 0 ? 1 : s);
}

TEST(ChecksumSums, TextSumsAsWrittenOut)
{
    for (quint32 seed = 1; seed <= 20000; ++seed) {
        RandomReports draw(seed);
        const QString t = draw.text(80);
        ASSERT_EQ(clsProblemReport::StringSum(t), sumOf(t)) << t;
    }
    // Past the 32-bit limit: error 6 either way.
    const QString huge(2000000, QChar(0x00FF));
    // Sixteen characters of code 255 add 255 * 120 = 30600, and 125000 such runs make 3825000000,
    // past the limit.
    EXPECT_THROW(sumOf(huge), VanError);
    try {
        clsProblemReport::StringSum(huge);
        ADD_FAILURE() << "no overflow";
    } catch (const VanError& e) {
        EXPECT_EQ(e.Number, VbErr::Overflow);
    }
}

TEST(ChecksumSums, ReportChecksumsAsWrittenOut)
{
    const auto project = RandomReports::Project();
    for (quint32 seed = 1; seed <= 5000; ++seed) {
        RandomReports draw(seed);
        auto r = draw.report(qint32(seed));
        r->AssignedTo = r->ComputeAssignedTo(*project);
        auto copy = r->Copy();
        // Set by hand so both sides sum the same name, whatever Copy does with it.
        copy->AssignedTo = r->AssignedTo;
        std::optional<qint16> got, want;
        std::optional<qint32> gotError, wantError;
        try {
            got = r->ComputeQxChecksum(*project);
        } catch (const VanError& e) {
            gotError = e.Number;
        }
        try {
            want = checksumOf(*copy, *project);
        } catch (const VanError& e) {
            wantError = e.Number;
        }
        // When a side raises, its checksum stays empty, so the error numbers are compared as well.
        ASSERT_EQ(got, want) << "seed " << seed;
        ASSERT_EQ(gotError, wantError) << "seed " << seed;
        // Computing the checksum must leave the untrimmed Details in place.
        EXPECT_EQ(r->Details, copy->Details);
    }
}

} // namespace
