#pragma once

#include "model/clsStandardField.h"

#include <QString>

#include <memory>

// Program-wide routines that belong to no other module; the error log's trim
// is in core/GLOBAL_Log.h.
namespace GLOBAL {
// The status number (1 to 8) of an English status name, compared exactly; 0 when none.
qint16 StatusToNumber(QString statusName);
} // namespace GLOBAL

// Program-wide state of the data model that start-up fills once.
struct GlobalState {
    // The standard-field table, built by ClientSubs::InitStandardFieldCollection;
    // null until start-up has built it.
    std::shared_ptr<StandardFieldCollection> gcolStandardFields;
};

GlobalState& GLB();
void ResetGlobalState();

// The standard-field table; error 91 while start-up has not built it.
const StandardFieldCollection& StandardFields();
