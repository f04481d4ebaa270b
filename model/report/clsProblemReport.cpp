#include "model/report/clsProblemReport.h"

#include "core/Codec.h"
#include "core/DateTime.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/StatusCodes.h"
#include "model/config/clsProjectConfiguration.h"

#include <array>
#include <cstring>

namespace {

constexpr qint32 kModulus = 32768;

// Signed 32-bit addition: a sum out of range is overflow (error 6), never a
// wrapped value.
qint32 add32(qint32 a, qint64 b)
{
    const qint64 sum = qint64(a) + b;
    if (sum < -2147483648LL || sum > 2147483647LL)
        Raise(VbErr::Overflow);
    return qint32(sum);
}

// The weighted sum of a text made of pieces, without making the text: the
// same as StringSum of the whole when the whole has no blank at either end.
class PieceSum {
public:
    void add(QStringView text)
    {
        for (const QChar c : text) {
            ++m_position;
            const char16_t u = c.unicode();
            m_sum += qint64(u < 0x80 ? u : Codec::cp1252Code(c)) * (m_position % 16);
        }
    }
    qint32 sum() const
    {
        return withErrorTag("ProblemReport:StringSum ", [&] { return add32(0, m_sum); });
    }

private:
    qint64 m_sum = 0;
    qint64 m_position = 0;
};

// StringSum of a history entry's text: it begins with the date's "#" and ends
// with the trimmed modifier or with ";", so trimming takes nothing off it.
qint32 transactionSum(const clsTransaction& t)
{
    PieceSum s;
    s.add(DateTime::UniversalDateString(t.DateTime));
    s.add(u";");
    s.add(t.QxNumber.text());
    s.add(u";");
    s.add(t.Transaction.text());
    s.add(u";");
    s.add(t.EndingStatus.text());
    s.add(u";");
    QStringView modifier(t.Modifier);
    while (!modifier.isEmpty() && modifier.front() == u' ')
        modifier = modifier.sliced(1);
    while (!modifier.isEmpty() && modifier.back() == u' ')
        modifier.chop(1);
    s.add(modifier);
    return s.sum();
}

// StringSum of an hours figure's text. The same few figures recur from report
// to report, so the sums of the last ones seen are kept.
qint32 hoursSum(float hours)
{
    struct Seen {
        quint32 bits = 0;
        qint32 sum = 0;
        bool used = false;
    };
    static thread_local std::array<Seen, 64> seen;
    quint32 bits = 0;
    std::memcpy(&bits, &hours, sizeof bits);
    Seen& entry = seen[(bits * 2654435761u) >> 26];
    if (entry.used && entry.bits == bits)
        return entry.sum;
    const qint32 sum = clsProblemReport::StringSum(clsProblemReport::HoursChecksumText(hours));
    entry = {bits, sum, true};
    return sum;
}

} // namespace

std::shared_ptr<clsProblemReport> clsProblemReport::Copy() const
{
    auto copy = std::make_shared<clsProblemReport>();
    copy->Number = Number;
    copy->Title = Title;
    copy->Priority = Priority;
    copy->Status = Status;
    copy->Originator = Originator;
    copy->Investigator = Investigator;
    copy->Resolver = Resolver;
    copy->Verifier = Verifier;
    copy->OrigDate = OrigDate;
    copy->ModDate = ModDate;
    copy->Est_IHours = Est_IHours;
    copy->Act_IHours = Act_IHours;
    copy->Est_RHours = Est_RHours;
    copy->Act_RHours = Act_RHours;
    copy->Est_VHours = Est_VHours;
    copy->Act_VHours = Act_VHours;
    copy->Details = Details;
    copy->Checksum = Checksum;
    for (const auto& f : Fields)
        copy->Fields.Add(f->Copy(), f->Name);
    for (const auto& t : Transactions)
        copy->Transactions.Add(t->Copy());
    for (const auto& a : Attachments)
        copy->Attachments.Add(a->Copy());
    for (const auto& h : Hyperlinks)
        copy->Hyperlinks.Add(h->Copy());
    return copy;
}

QString clsProblemReport::StatusString() const
{
    return UTIL::StatusName(Status);
}

QString clsProblemReport::ComputeAssignedTo(const clsProjectConfiguration& udtProjectConfiguration) const
{
    switch (Status) {
    case StatusCodes::New:
    case StatusCodes::Assigned:
        if (!Investigator.isEmpty())
            return Investigator;
        if (!Resolver.isEmpty())
            return Resolver;
        return udtProjectConfiguration.Assigner;
    case StatusCodes::Investigated:
    case StatusCodes::Failed:
        if (!Resolver.isEmpty())
            return Resolver;
        return udtProjectConfiguration.Assigner;
    case StatusCodes::Resolved:
        if (!Verifier.isEmpty())
            return Verifier;
        return udtProjectConfiguration.Assigner;
    case StatusCodes::Verified:
        return udtProjectConfiguration.Closer;
    default:
        return {};
    }
}

QString clsProblemReport::HoursChecksumText(float hours)
{
    QString text = UTIL::NumberText(double(hours), 7, u'.');
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return text;
}

qint32 clsProblemReport::StringSum(const QString& text)
{
    return withErrorTag("ProblemReport:StringSum ", [&] {
        qsizetype b = 0, e = text.size();
        const QChar* t = text.constData();
        while (b < e && t[b] == u' ')
            ++b;
        while (e > b && t[e - 1] == u' ')
            --e;
        // Every term is positive, so the running sum passes the 32-bit limit
        // exactly when the whole does. The weights run 1 to 15 and 0, so the
        // text is taken sixteen characters at a time.
        const auto* p = reinterpret_cast<const char16_t*>(t + b);
        const qsizetype n = e - b;
        const auto code = [](char16_t c) -> qint64 { return c < 0x80 ? c : Codec::cp1252Code(QChar(c)); };
        qint64 sum = 0;
        qsizetype i = 0;
        for (; i + 16 <= n; i += 16) {
            char16_t high = 0;
            for (int k = 0; k < 16; ++k)
                high |= p[i + k];
            if (high < 0x80) {
                // At most 127 × 120 here: 32 bits hold it.
                qint32 part = 0;
                for (int k = 0; k < 15; ++k)
                    part += qint32(p[i + k]) * (k + 1);
                sum += part;
            } else {
                for (int k = 0; k < 15; ++k)
                    sum += code(p[i + k]) * (k + 1);
            }
        }
        for (; i < n; ++i)
            sum += code(p[i]) * ((i + 1) % 16);
        return add32(0, sum);
    });
}

qint16 clsProblemReport::ComputeQxChecksum(const clsProjectConfiguration& udtProjectConfiguration)
{
    return withErrorTag("ProblemReport:ComputeQxChecksum ", [&] {
        qint32 s = Number;
        s = add32(s, StringSum(Title));
        s = add32(s, Priority);
        s = add32(s, StringSum(StatusString()));
        for (const QString* name : {&Originator, &Investigator, &Resolver, &Verifier, &AssignedTo})
            s = add32(s, StringSum(*name));
        s = add32(s, StringSum(DateTime::UniversalDateString(OrigDate)));
        s = add32(s, StringSum(DateTime::UniversalDateString(ModDate)));
        for (float hours : {Est_IHours, Act_IHours, Est_RHours, Act_RHours, Est_VHours, Act_VHours})
            s = add32(s, hoursSum(hours));
        s = add32(s, StringSum(UTIL::TrimCRLFs(Details)));
        s %= kModulus;

        const auto addMod = [&](qint32 part) { s = add32(s, part) % kModulus; };
        for (const auto& setting : Fields) {
            // The project's type decides, not the setting's own.
            const QString type = udtProjectConfiguration.DataType(setting->Name);
            if (type == QLatin1String("Date"))
                addMod(StringSum(DateTime::UniversalDateString(DateTime::ConvertDate(setting->Value))));
            else if (type == QLatin1String("Checkbox")) {
                if (setting->Value == QLatin1String("1"))
                    addMod(StringSum(setting->Name));
            } else
                addMod(StringSum(setting->Value));
        }
        for (const auto& a : Attachments)
            addMod(StringSum(a->Text()));
        for (const auto& t : Transactions)
            addMod(transactionSum(*t));
        return qint16(s == 0 ? 1 : s);
    });
}
