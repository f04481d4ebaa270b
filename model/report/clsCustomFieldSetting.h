#pragma once

#include <QString>

#include <memory>

// One custom-field value of one report. Value by DataType: Checkbox "1"/"0"
// (or empty), Date a universal date text (empty or the zero date for none),
// Number with a point as decimal sign, Text as typed.
class clsCustomFieldSetting {
public:
    QString Name;
    QString Value;
    QString DataType;

    std::shared_ptr<clsCustomFieldSetting> Copy() const { return std::make_shared<clsCustomFieldSetting>(*this); }
};
