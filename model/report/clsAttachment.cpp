/*
 * Converts an attachment to and from a text such as "12;plan.doc", and copies it without its
 * pending local file.
 */
#include "model/report/clsAttachment.h"

#include "core/UTIL.h"
#include "core/VanError.h"

#include <cmath>

QString clsAttachment::Text() const
{
    return QString::number(mStart) + u';' + mDisplayName;
}

void clsAttachment::setText(const QString& text)
{
    bool ok = false;
    const double start = UTIL::GetField(text, 1, u';').trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(start))
        Raise(VbErr::TypeMismatch);
    // Limits both signs before rounding, so the cast fits. Nothing has been assigned yet, so a
    // refused text leaves the attachment unchanged.
    if (std::fabs(start) > 2147483647.0)
        Raise(VbErr::Overflow);
    mStart = qint32(std::nearbyint(start));
    mDisplayName = UTIL::GetField(text, 2, u';');
    mFilename = mDisplayName;
    mFilePathname.clear();
    mFileIdentity.reset();
}

std::shared_ptr<clsAttachment> clsAttachment::Copy() const
{
    auto copy = std::make_shared<clsAttachment>();
    copy->mStart = mStart;
    copy->mDisplayName = mDisplayName;
    copy->mFilename = mFilename;
    return copy;
}
