#pragma once

#include <QString>

class clsProjectConfiguration;

namespace ClientSubs {

// The project's template of a transaction, ready to add to a report's
// details: the first "$U", "$D" and "$T" filled with the user, today's date
// and the time, a final CR LF made sure of, the "!" of protected lines
// removed. lngProtectedLength receives the characters of the protected lines,
// line ends included. A code outside 1 to 10 has an empty template.
QString ExpandTemplate(qint16 intTransactionCode, const clsProjectConfiguration& udtProjectConfiguration,
                       qint32& lngProtectedLength);

// Removes the leading "!" of every line and counts the characters of those
// lines (after the "!", line end included).
void DetermineProtectedText(QString& strText, qint32& lngProtectedLength);

} // namespace ClientSubs
