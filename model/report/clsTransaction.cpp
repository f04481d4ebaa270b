#include "model/report/clsTransaction.h"

#include "core/DateTime.h"
#include "core/UTIL.h"
#include "core/VanError.h"

#include <QLocale>

namespace {
// A day number written with a point, or with the regional decimal sign.
double dayNumber(const QString& field)
{
    const QString t = field.trimmed();
    bool ok = false;
    double v = t.toDouble(&ok);
    if (!ok)
        v = QLocale().toDouble(t, &ok);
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
        const QString date = UTIL::GetDelimitedField(text, 1);
        const double when = date.startsWith(u'#') ? ::DateTime::ConvertUniversalDate(date) : dayNumber(date);
        // A day number outside the calendar is no date either.
        ::DateTime::ToQDateTime(when);
        DateTime = when;
        QxNumber = UTIL::GetDelimitedField(text, 2);
        Transaction = UTIL::GetDelimitedField(text, 3);
        EndingStatus = UTIL::GetDelimitedField(text, 4);
        Modifier = UTIL::GetDelimitedField(text, 5);
    });
}
