#pragma once

#include <QList>
#include <QString>

class ServerProcess;

// Reports in the stand-in server's report store changed as a peer or a hand
// edit on the server can leave them, with values the server's own saves
// would refuse.
namespace StoredReports {

// One line of a stored report: the line that begins with `starts` is
// replaced, or the line is added before the details when the report has
// none.
struct LineEdit {
    QString subdir;
    qint32 number = 0;
    QString starts;
    QString line;
};

// Makes the edits, each report under a checksum of its own so that clients
// see it changed. The server is stopped meanwhile and started again, on a
// new port: callers point their settings at server.serverAddress() again.
void Edit(ServerProcess& server, const QList<LineEdit>& edits);

} // namespace StoredReports
