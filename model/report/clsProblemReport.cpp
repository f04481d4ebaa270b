#include "model/report/clsProblemReport.h"

#include "core/Codec.h"
#include "core/DateTime.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/StatusCodes.h"
#include "model/config/clsProjectConfiguration.h"

namespace {

constexpr qint32 kModulus = 32768;

// Signed 32-bit addition that fails as the platform's does.
qint32 add32(qint32 a, qint64 b)
{
    const qint64 sum = qint64(a) + b;
    if (sum < -2147483648LL || sum > 2147483647LL)
        Raise(VbErr::Overflow);
    return qint32(sum);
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
        // exactly when the whole does.
        qint64 sum = 0;
        for (qsizetype i = b; i < e; ++i) {
            const char16_t c = t[i].unicode();
            const qint64 code = c < 0x80 ? c : Codec::cp1252Code(t[i]);
            sum += code * ((i - b + 1) % 16);
        }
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
            s = add32(s, StringSum(HoursChecksumText(hours)));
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
            addMod(StringSum(t->Text()));
        return qint16(s == 0 ? 1 : s);
    });
}
