// Saving a report through the stand-in server on loopback: the whole save of
// a typical report (upload in chunks, size check, the save request, the local
// database write), the same with a file attached (its copy kept and the work
// it owes recorded before the request), and the upload of a 10 MB attachment
// in 10,240-byte chunks.
#include "bench/BenchSize.h"
#include "cache/clsProjectDB.h"
#include "core/Globals.h"
#include "core/Mutex.h"
#include "core/Paths.h"
#include "model/LinkServices.h"
#include "model/config/CONFIG.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/system/KEY.h"
#include "startup/InetComm.h"
#include "startup/Interface.h"
#include "startup/ManageCache.h"
#include "startup/OwedUploads.h"
#include "tests/support/CacheClient.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/ServerProcess.h"
#include "ui/report/rules/ReportSave.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

struct Setup {
    std::unique_ptr<ServerProcess> server;
    QTemporaryDir cache;
    QTemporaryDir program;
    std::shared_ptr<clsProjectConfiguration> project;
    ScriptedPrompt prompt;

    Setup()
    {
        ServerProcess::Options options;
        options.reports = 200;
        server = std::make_unique<ServerProcess>(options);
        server->start();
        ResetSettings();
        ResetRunState();
        Mutex::ResetHeldLocks();
        UseServerWithCache(*server, cache.path(), program.path());
        Link().UpdateDbFile = [](const QString& name) { ManageCache::UpdateDbFile(name); };
        KEY::ResetState();
        ManageCache::UpdateDbFile(KEY::SystemConfigurationFileName());
        KEY::Get_System_Configuration_32(cache.filePath(KEY::SystemConfigurationFileName()));
        project = CONFIG::GetProjectConfiguration(QStringLiteral("DEMO"));
        clsProjectDB().CreateDb(project->MdbPathname(), *project);
        auto record = std::make_shared<clsCustomFieldsVersion>();
        record->DbFilename = project->DbFilenameCfg().toLower();
        record->Version = QString::number(project->CustomFieldsVersion);
        Settings().gcolCustomFieldsVersions.Add(record, record->DbFilename);
        ManageCache::UpdateMdbFile(project->DbFilenameMdb(), *project);
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

[[noreturn]] void die(const QString& what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::abort();
}

// The server's copy of a DEMO report.
std::shared_ptr<clsProblemReport> serverCopy(clsWebInterface& web, qint32 number)
{
    Collection<qint32> numbers;
    numbers.Add(number);
    const auto loaded = ManageCache::GetProblemReports(web, QStringLiteral("DEMO"), numbers);
    if (loaded.Count() != 1)
        die(QStringLiteral("report %1 not found").arg(number));
    return loaded.Item(1);
}

// An Append to the report as it was loaded.
ReportSave::Edit appendTo(const clsProblemReport& loaded)
{
    ReportSave::Edit edit;
    edit.Mode = 10;
    edit.CurrentQxNumber = loaded.Number;
    edit.LoadedTransactions = loaded.Transactions.Count();
    edit.LoadedModDate = loaded.ModDate;
    edit.LoadedDetails = loaded.Details;
    return edit;
}

// An Append to an existing report, as the window collects it: its details of
// a few kilobytes, its history, fields, items.
void BM_SaveRoundTrip(benchmark::State& state)
{
    Setup& s = setup();
    std::shared_ptr<clsWebInterface> web = Interface::MakeVantrelObjectInterface();
    const auto original = serverCopy(*web, 42);
    qint64 bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto report = original->Copy();
        report->Details += QStringLiteral("\r\nOne more note.");
        bytes = report->Details.size();
        const ReportSave::Edit edit = appendTo(*original);
        ReportSave::Unanswered unanswered;
        ReportSave save(*s.project, edit, unanswered);
        state.ResumeTiming();
        const auto outcome = save.Save(report);
        if (outcome.Kind != ReportSave::Result::Saved)
            die(QStringLiteral("the save was not committed"));
    }
    state.counters["details_chars"] = double(bytes);
}

// The same Append with a file of 20 KB attached: its copy kept and
// recorded as awaiting the save before the request, owed after the commit,
// uploaded and taken off the record.
void BM_SaveWithAttachment(benchmark::State& state)
{
    Setup& s = setup();
    std::shared_ptr<clsWebInterface> web = Interface::MakeVantrelObjectInterface();
    const QString source = s.program.filePath(QStringLiteral("attached.bin"));
    {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly))
            die(source);
        QByteArray bytes(20 * 1024, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 13 + 5);
        f.write(bytes);
    }
    qint64 saves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The report as the server holds it now, its history grown by each save.
        const auto current = serverCopy(*web, 43);
        auto report = current->Copy();
        const QString name = QStringLiteral("attached-%1.bin").arg(++saves);
        report->Details += QStringLiteral("\r\n") + name;
        auto attachment = std::make_shared<clsAttachment>();
        attachment->setStart(qint32(report->Details.size() - name.size()));
        attachment->setDisplayName(name);
        attachment->setFilename(name);
        attachment->setFilePathname(source);
        report->Attachments.Add(attachment);
        ReportSave::Unanswered unanswered;
        ReportSave save(*s.project, appendTo(*current), unanswered);
        state.ResumeTiming();
        const auto outcome = save.Save(report);
        if (outcome.Kind != ReportSave::Result::Saved)
            die(QStringLiteral("the save was not committed"));
        state.PauseTiming();
        const QString stored = QStringLiteral("DEMO\\Attachments\\43\\") + name;
        if (s.server->get("GetFileSize", {{"filename", stored}}).text() != u"20480")
            die(QStringLiteral("the attachment was not stored: ") + stored);
        state.ResumeTiming();
    }
}

void BM_AttachmentUpload10MB(benchmark::State& state)
{
    Setup& s = setup();
    const QString name = QStringLiteral("DEMO\\Attachments\\42\\big.bin");
    const QString local = Paths::Resolve(Settings().gstrDatabaseHome, name);
    QDir().mkpath(QFileInfo(local).absolutePath());
    {
        QFile f(local);
        if (!f.open(QIODevice::WriteOnly))
            die(local);
        QByteArray block(1 << 20, '\0');
        for (int i = 0; i < block.size(); ++i)
            block[i] = char(i * 7 + 3);
        for (int i = 0; i < 10; ++i)
            f.write(block);
    }
    for (auto _ : state) {
        std::shared_ptr<clsWebInterface> web;
        const InetComm::Reservation inet;
        if (!inet.held())
            die(QStringLiteral("transport taken"));
        QElapsedTimer t;
        t.start();
        // As a save sends its attachment: swapped in only over what the name held.
        const QString held = OwedUploads::HeldOnServer(name, web);
        Interface::UploadDbFile(name, web, Interface::UploadTarget::WholeOfASavedChange,
                                [&] { return OwedUploads::HeldOnServer(name, web) != held; });
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    state.SetBytesProcessed(state.iterations() * 10 * (1 << 20));
    (void)s;
}

} // namespace

BENCHMARK(BM_SaveRoundTrip)->Unit(benchmark::kMillisecond)->MinTime(benchsize::Pick(2.0, 0.01));
BENCHMARK(BM_SaveWithAttachment)->Unit(benchmark::kMillisecond)->MinTime(benchsize::Pick(2.0, 0.01));
BENCHMARK(BM_AttachmentUpload10MB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchsize::Pick(3, 1));

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
