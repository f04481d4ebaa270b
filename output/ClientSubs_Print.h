#pragma once

#include <QtGlobal>

class PrintControl;
class clsProjectConfiguration;

namespace ClientSubs {

// Prints one report for a window's Print Problem command, with the wait
// pointer and a progress message; number 0 (a report not saved yet) is
// refused with a message. A report the local database lacks is read from
// the server; one deleted there, or not to be read, is told of. Print
// errors become messages; others are raised.
void PrintProblemCommand(PrintControl& VSPrinter1, qint32 lngQxNumber, const clsProjectConfiguration& udtProject);

} // namespace ClientSubs
