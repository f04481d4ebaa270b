#include "model/report/clsTransaction.h"

#include "core/DateTime.h"
#include "core/UTIL.h"
#include "core/VanError.h"

namespace {
// A day number written with a point, or with a comma in its place: read the
// same in every locale, so every reader keeps the one date (and checksum).
double dayNumber(const QString& field)
{
    QString t = field.trimmed();
    if (t.count(u',') == 1 && !t.contains(u'.'))
        t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        Raise(VbErr::TypeMismatch);
    return v;
}
} // namespace

QString clsTransaction::Text() const
{
    return ::DateTime::UniversalDateString(DateTime) + u';' + QxNumber.text() + u';' + Transaction.text() + u';' +
           EndingStatus.text() + u';' + UTIL::TrimBlanks(Modifier);
}

void clsTransaction::setText(const QString& text)
{
    withErrorTag("clsTransaction:LetText ", [&] {
        // The five fields in one walk, each as UTIL::GetDelimitedField gives
        // it; from a field past the longest position on, that reader takes
        // over, so its error comes where it came before.
        QString fields[5];
        int tooFar = 5;
        QStringView rest(text);
        for (int k = 0; k < 5; ++k) {
            const qsizetype at = rest.indexOf(u';');
            if (at < 0)
                break;
            if (at + 1 > UTIL::MaxTextPosition) {
                tooFar = k;
                break;
            }
            fields[k] = rest.left(at).toString();
            rest = rest.sliced(at + 1);
        }
        const auto field = [&](int k) -> const QString& {
            if (k >= tooFar)
                fields[k] = UTIL::GetDelimitedField(text, k + 1);
            return fields[k];
        };
        const QString& date = field(0);
        const double when = date.startsWith(u'#') ? ::DateTime::ConvertUniversalDate(date) : dayNumber(date);
        // A day number outside the calendar is no date either.
        ::DateTime::CheckCalendarDate(when);
        DateTime = when;
        QxNumber = field(1);
        Transaction = field(2);
        EndingStatus = field(3);
        Modifier = field(4);
    });
}
