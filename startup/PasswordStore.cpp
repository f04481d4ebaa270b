/*
 * Keeps passwords in the desktop keychain by turning QtKeychain's asynchronous jobs into blocking
 * calls. Each operation builds a job with the account as its key, passes it to run() and schedules
 * its deletion afterwards. Callers reach the store through current(), where an installed pointer
 * takes precedence until it is cleared or the program state is reset.
 */
#include "startup/PasswordStore.h"

#include "core/ProgramState.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {
const QString Service = QStringLiteral("Vanterm");
// A store that does not answer must not hold up the program.
constexpr int StoreTimeoutMs = 10000;

PasswordStore* g_installed = nullptr;

// Runs a job to its end in a local event loop; false when it failed or
// did not finish in time.
bool run(QKeychain::Job& job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    // With loop as the context object, a job that finishes after the timeout no longer calls into
    // locals that are gone.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(StoreTimeoutMs, &loop, &QEventLoop::quit);
    job.start();
    // A job may finish inside start(). Its quit() then came before the loop ran and has no effect,
    // so exec() would wait out the full 10 seconds.
    if (!finished)
        loop.exec();
    return finished && job.error() == QKeychain::NoError;
}
} // namespace

PasswordStore& PasswordStore::current()
{
    static KeychainPasswordStore desktop;
    return g_installed ? *g_installed : desktop;
}

void PasswordStore::install(PasswordStore* p)
{
    g_installed = p;
}

std::optional<QString> KeychainPasswordStore::Read(const QString& account)
{
    auto* job = new QKeychain::ReadPasswordJob(Service);
    job->setKey(account);
    const bool ok = run(*job);
    std::optional<QString> result;
    if (ok)
        result = job->textData();
    job->deleteLater();
    return result;
}

bool KeychainPasswordStore::Write(const QString& account, const QString& password)
{
    auto* job = new QKeychain::WritePasswordJob(Service);
    job->setKey(account);
    job->setTextData(password);
    const bool ok = run(*job);
    job->deleteLater();
    return ok;
}

void KeychainPasswordStore::Remove(const QString& account)
{
    auto* job = new QKeychain::DeletePasswordJob(Service);
    job->setKey(account);
    run(*job);
    job->deleteLater();
}

namespace {
const bool registered = ProgramState::AddReset([] { g_installed = nullptr; });
} // namespace
