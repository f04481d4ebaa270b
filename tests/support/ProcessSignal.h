#pragma once

#include <QtGlobal>

// Sends a signal to the one process with this id; false when nothing was
// sent. kill(2) takes 0 for the caller's own process group and -1 for every
// process it may signal, and a QProcess's id is 0 once it has ended: an id
// of 0 or below, or one too large for a process id, is refused.
bool SignalProcess(qint64 pid, int signal);
