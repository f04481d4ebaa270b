#pragma once

#include "model/clsStandardField.h"

#include <QString>

#include <optional>

namespace ClientSubs {

// The display name of a transaction code; "" for anything but 1 to 10, an
// empty value included.
QString TransactionString(const std::optional<qint32>& transactionCode);

// A new table of the 20 standard fields, labels fetched now.
StandardFieldCollection InitStandardFieldCollection();

} // namespace ClientSubs
