#pragma once

#include "server/FaultInjector.h"
#include "server/ServerOptions.h"

#include <memory>

class ServerPage;

// The HTTP side of the server: 127.0.0.1 only, keep-alive, TCP_NODELAY, basic
// authentication when asked for, a log line per request, the injected faults,
// and the control requests that add and clear faults.
class HttpFrontEnd {
public:
    HttpFrontEnd(ServerPage& page, const ServerOptions& options);
    ~HttpFrontEnd();

    // Binds the port (0: a free one); returns it, or -1 when binding failed.
    int bind();
    // Serves until stop(); false when the server could not run.
    bool listen();
    void stop();

    FaultInjector& faults();

    // A line of the server's own in its log (standard error without one).
    void note(const QString& text);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
