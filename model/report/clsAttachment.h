#pragma once

#include "core/Paths.h"

#include <QString>

#include <memory>
#include <optional>

// A file attached to a report, shown in its details at Start (0-based).
// Text form: "12;plan.doc".
class clsAttachment {
public:
    QString Text() const;
    // Start from field 1 (error 13 when it is no number); field 2 becomes the
    // display name and the file name; a name with ";" keeps its part before it.
    void setText(const QString& text);

    void setDisplayName(const QString& value) { mDisplayName = value; }
    QString DisplayName() const { return mDisplayName; }
    // The local file attached while the report window is open, still to be
    // copied and uploaded; empty for stored attachments.
    void setFilePathname(const QString& value) { mFilePathname = value; }
    QString FilePathname() const { return mFilePathname; }
    // The file FilePathname led to when it was attached, kept in memory
    // only: what the save sends must be that file, not another one put
    // under its name since (a link to a file of the user's among them).
    void setFileIdentity(const std::optional<Paths::FileIdentity>& value) { mFileIdentity = value; }
    std::optional<Paths::FileIdentity> FileIdentity() const { return mFileIdentity; }
    void setFilename(const QString& value) { mFilename = value; }
    QString Filename() const { return mFilename; }
    void setStart(qint32 value) { mStart = value; }
    qint32 Start() const { return mStart; }
    qint32 Length() const { return qint32(mDisplayName.size()); }

    // Start, display name and file name; the pending local path is not copied.
    std::shared_ptr<clsAttachment> Copy() const;

private:
    qint32 mStart = 0;
    QString mDisplayName;
    QString mFilename;
    QString mFilePathname;
    std::optional<Paths::FileIdentity> mFileIdentity;
};
