#pragma once

#include "model/report/clsProblemReport.h"
#include "startup/clsWebInterface.h"

#include <QString>

#include <memory>

// Between the server object and the rest of the program: the server object is
// made here, and the raw replies that many callers share become results and
// numbered errors.
namespace Interface {

// Own error numbers raised here.
constexpr qint32 ErrFileDateError = 9010;
constexpr qint32 ErrNoReply = 9018;
constexpr qint32 ErrNoFile = 9023;
constexpr qint32 ErrCantAccessFile = 9024;
constexpr qint32 ErrServerError = 9038;
constexpr qint32 ErrServerMoved = 9041;

// A new server object.
std::shared_ptr<clsWebInterface> MakeVantrelObjectInterface();

// The server's date of a cached file (relative name). An empty server
// variable gets a new object. 9018 for no reply, 9023, 9024, 9010 for an
// error reply; a server that has moved ends the program after telling the user.
double GetFileDateTime(const QString& strDbFilename, std::shared_ptr<clsWebInterface>& server);

// Whether the server has the file: false for "Error 76"/"Error 53", true for
// anything without "Error"; 9038 for another error reply.
bool DatabaseFileExists(const QString& strDbFilename);

// The project's highest report number on the server; 9038 when the reply is
// not a number.
qint32 GetLastQxNumber(const QString& strSubdir, std::shared_ptr<clsWebInterface>& server);

} // namespace Interface
