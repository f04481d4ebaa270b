#pragma once

#include "core/Globals.h"
#include "core/Paths.h"
#include "core/gui/CodePageGuard.h"
#include "model/query/ProblemListWindow.h"
#include "model/query/Query.h"
#include "model/query/View.h"
#include "model/system/KEY.h"
#include "startup/KELD.h"
#include "startup/ManageCache.h"
#include "tests/model/ConfigFixtures.h"
#include "tests/support/CacheClient.h"
#include "tests/support/ServerProcess.h"
#include "ui/list/frmProblemList.h"

#include <QCoreApplication>
#include <QTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <functional>

// The client started as a program starts on a running stand-in server, for
// widget tests of the list and report windows.
namespace serverlist {

// Carries out the deletes that closed windows left waiting.
inline void deleteClosed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Connects to the server with the given cache and program folders, installs
// the link services and the list window, fetches the key file into the cache
// and sets up the default view and query settings. The end of the program is
// not carried out. By address: a server another process started (a child
// process of the test).
inline void startClient(const QString& serverAddress, const QString& cacheFolder, const QString& programFolder)
{
    UseServerWithCache(serverAddress, cacheFolder, programFolder);
    Settings().gstrKeyFilePath = Paths::Join(cacheFolder, "vantrel.key");
    KELD::InstallLinkServices();
    frmProblemList::InstallFactory();
    CodePageGuard::Install();
    FORMS().QuitProgram = [] {};
    fixtures::buildStandardFields();
    ManageCache::UpdateDbFile("vantrel.key");
    KEY::Get_System_Configuration_32(Settings().gstrKeyFilePath);
    View::MakeDefaultView();
    Query::InitQuerySettings();
    VIEW().gobjLastUsedView = VIEW().gobjDefaultView;
}

inline void startClient(const ServerProcess& server, const QString& cacheFolder, const QString& programFolder)
{
    startClient(server.serverAddress(), cacheFolder, programFolder);
}

// Opens project "DEMO"; its list window is the first open window.
inline void openDemo()
{
    KELD::OpenProject(KEY::GetProjectName("DEMO"), "DEMO");
}

inline frmProblemList* firstListWindow()
{
    return FORMS().gcolForms.Count() ? dynamic_cast<frmProblemList*>(FORMS().gcolForms.Item(1)) : nullptr;
}

// Deletes every open window and what closing them left waiting.
inline void deleteAllWindows()
{
    QList<QWidget*> windows;
    for (IMainWindow* f : FORMS().gcolForms)
        windows << dynamic_cast<QWidget*>(f);
    qDeleteAll(windows);
    deleteClosed();
}

// The server's request log (its --log file) as it stands.
inline QString logText(const QString& logPath)
{
    QFile f(logPath);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// The server logs a request after answering it: a marker request, waited
// for in the log, orders what came before it.
inline QString mark(const ServerProcess& server, const QString& logPath)
{
    static int marks = 0;
    const QString marker = QStringLiteral("marker%1").arg(++marks);
    server.get("GetAspVersion", {{"mark", marker}});
    QElapsedTimer t;
    t.start();
    while (!logText(logPath).contains(marker) && t.elapsed() < 10000)
        QTest::qWait(20);
    return marker;
}

// Requests whose logged line holds the text, after the marker up to a new one.
inline int requestsSince(const ServerProcess& server, const QString& logPath, const QString& marker,
                         const QString& what)
{
    mark(server, logPath);
    const QString log = logText(logPath);
    const qsizetype at = log.indexOf(marker);
    return at < 0 ? -1 : int(log.mid(at).count(what, Qt::CaseInsensitive));
}

// Runs what is given once, from the event loop of a command that waits on
// the server, as soon as the server has answered a request after this call
// whose logged line holds every text given ("function=GetFileChunk&" ...).
// The timer is the owner's.
inline void onceAnswered(const ServerProcess& server, const QString& logPath, QObject* owner, const QStringList& what,
                         bool& ran, std::function<void()> act)
{
    const QString marker = mark(server, logPath);
    auto* poll = new QTimer(owner);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, owner, [logPath, poll, marker, what, &ran, act] {
        if (ran)
            return;
        const QString log = logText(logPath);
        const QStringList lines = log.mid(log.indexOf(marker)).split(u'\n');
        const bool answered = std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            return std::all_of(what.begin(), what.end(), [&](const QString& part) { return line.contains(part); });
        });
        if (!answered)
            return;
        ran = true;
        poll->stop();
        act();
    });
    poll->start();
}

} // namespace serverlist
