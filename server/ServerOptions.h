#pragma once

#include <QString>
#include <QStringList>

// The command line of vantrel-server (server/README.md):
//   vantrel-server init DIR [--projects N] [--reports M] [--seed S]
//   vantrel-server serve DIR [--port P] [--auth USER:PASSWORD | --auth-file FILE | --auth-env NAME]
//                  [--log FILE] [--fault RULE]... [--control] [--max-reply BYTES]
//                  [--max-locks N] [--max-user-locks N] [--max-body BYTES]
//                  [--max-memory BYTES] [--max-memory-wait SECONDS] [--max-connections N]
struct ServerOptions {
    enum class Command { Init, Serve };

    Command command = Command::Serve;
    QString dataDir;

    int projects = 1;
    int reports = 25;
    quint32 seed = 1;

    int port = 0;
    QString authUser;
    QString authPassword;
    QString logFile;
    QStringList faults;
    bool control = false;
    // Caps on what no client asks for.
    qint64 maxReplyBytes = 64 * 1024 * 1024;
    int maxLocks = 10000;
    int maxUserLocks = 1000;
    qint64 maxBodyBytes = 64 * 1024 * 1024;
    // Request bodies and replies held at once; enough for a few of the
    // largest at a time on a small machine.
    qint64 maxMemoryBytes = 256 * 1024 * 1024;
    // How long a request waits for that memory before its connection is
    // closed; far longer than a burst of the largest uploads takes.
    int maxMemoryWaitSeconds = 60;
    // Connections served at once; more wait for a thread.
    int maxConnections = 1024;

    // Raises error 5 with a message that names the problem.
    static ServerOptions parse(const QStringList& arguments);
    static QString usage();
};
