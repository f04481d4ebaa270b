/*
 * Turns a hyperlink into its one-line text and back, cutting only at the first two semicolons so
 * the URL keeps its own.
 */
#include "model/report/clsHyperlink.h"

#include "core/UTIL.h"
#include "core/VanError.h"

#include <cmath>

void clsHyperlink::setText(const QString& text)
{
    const qsizetype first = text.indexOf(u';');
    const qsizetype second = first < 0 ? -1 : text.indexOf(u';', first + 1);
    if (second < 0)
        Raise(VbErr::SubscriptOutOfRange);
    // A half rounds to the even number: "2.5;a;b" gives 2.
    const double start = std::nearbyint(UTIL::Val(text.left(first)));
    if (std::fabs(start) > 2147483647.0)
        Raise(VbErr::Overflow);
    mStart = qint32(start);
    mLinkText = text.mid(first + 1, second - first - 1);
    mUrl = text.mid(second + 1);
}

QString clsHyperlink::Text() const
{
    return QString::number(mStart) + u';' + mLinkText + u';' + mUrl;
}
