#pragma once

#include <QString>

// The values of gstrConnectionState: empty until the connection dialog has
// decided, then one of these.
namespace ConnectionStates {
inline const QString Connected = QStringLiteral("Connected");
inline const QString Offline = QStringLiteral("Offline");
inline const QString Disconnected = QStringLiteral("Disconnected");
} // namespace ConnectionStates

// The values of gstrInetRequest, the kind of the running request, which
// decides how the transport's state events are handled; empty otherwise.
namespace InetRequestKinds {
inline const QString Connect = QStringLiteral("Connect");
inline const QString GetFile = QStringLiteral("GetFile");
inline const QString UpdateDatabaseDesign = QStringLiteral("UpdateDatabaseDesign");
} // namespace InetRequestKinds
