#pragma once

#include <QString>

#include <memory>

// The server's date of one cached shared file at its last download; one
// "filedate" line of the settings file.
class clsDbFileDate {
public:
    QString DbFilename; // relative to the cache folder, as written
    double FileDate = 0; // OLE date

    std::shared_ptr<clsDbFileDate> Copy() const { return std::make_shared<clsDbFileDate>(*this); }
};
