#pragma once

#include <QString>

#include <memory>

// One entry of the project list or of the deleted-projects list.
class clsProjectItem {
public:
    QString Name;   // display name
    QString Subdir; // folder in the cache and on the server; the entry's key
};

using ProjectItemPtr = std::shared_ptr<clsProjectItem>;
