#pragma once

#include <QString>

#include <memory>

// The custom-fields version last applied to a cached project database; one
// "custom_fields_version" line of the settings file.
class clsCustomFieldsVersion {
public:
    QString DbFilename; // the project's configuration file name, relative to the cache folder
    QString Version;    // as read from the file, or the number given by the setter

    std::shared_ptr<clsCustomFieldsVersion> Copy() const { return std::make_shared<clsCustomFieldsVersion>(*this); }
};
