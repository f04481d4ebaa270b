#pragma once

#include <QChar>

namespace UTIL {

// The decimal sign numbers are shown and written with for the user: the
// regional one where it is a comma (the code page holds it and a typed number
// is read with it), else the point; the Arabic decimal separator, say, is
// neither held nor read.
QChar DecimalSign();

} // namespace UTIL
