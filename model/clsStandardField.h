#pragma once

#include "core/Collection.h"

#include <QString>

#include <memory>

// One standard problem-report field: column name, display label, data type
// ("Text", "Number" or "Date").
class clsStandardField {
public:
    QString Name;
    QString Label;
    QString DataType;
};

using StandardFieldCollection = Collection<std::shared_ptr<clsStandardField>>;
