// The stand-in server under load: group checksums over a project of 100,000
// reports, report lists, and a durable save, each over one keep-alive
// connection on the loopback interface.

#include "bench/BenchSize.h"
#include "tests/support/ServerProcess.h"

#include "core/Codec.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using Params = ServerProcess::Params;

// Both sizes are multiples of 100, which the group counts and the wrap-around in the checksum
// benchmarks rely on.
const int kReports = benchsize::Pick(100000, 1000);

// Shared by all the benchmarks here, so reports saved by one are what a later one reads.
std::unique_ptr<ServerProcess> g_server;

// Starts the server on the first call and returns the same one afterwards. The benchmarks call it
// before their loops, which keeps the start out of their times; it is printed to stderr, apart
// from the results.
ServerProcess& bigServer()
{
    if (!g_server) {
        ServerProcess::Options o;
        o.reports = kReports;
        g_server = std::make_unique<ServerProcess>(o);
        QElapsedTimer t;
        t.start();
        g_server->start();
        std::fprintf(stderr, "init and start with %d reports: %.1f s\n", kReports, double(t.elapsed()) / 1000.0);
    }
    return *g_server;
}

void BM_GetChecksumsAllGroups(benchmark::State& state)
{
    ServerProcess& s = bigServer();
    // One group more than the reports fill: 100,000 reports give 1,001 groups, the last beginning
    // at 100,001. Each group answers with 4 bytes, the empty one too, so 4,004 bytes are expected.
    const Params p{{QStringLiteral("project"), QStringLiteral("DEMO")},
                   {QStringLiteral("firstqx"), QStringLiteral("1")},
                   {QStringLiteral("groupsize"), QStringLiteral("100")},
                   {QStringLiteral("groups"), QString::number(kReports / 100 + 1)}};
    for (auto _ : state) {
        const auto r = s.get(QStringLiteral("GetChecksums"), p);
        if (r.body.size() != 4 * (kReports / 100 + 1))
            state.SkipWithError("unexpected reply");
    }
}
BENCHMARK(BM_GetChecksumsAllGroups)->Unit(benchmark::kMillisecond);

void BM_GetChecksumsPerReportOfOneGroup(benchmark::State& state)
{
    ServerProcess& s = bigServer();
    qint32 first = 1;
    for (auto _ : state) {
        const auto r = s.get(QStringLiteral("GetChecksums"), {{QStringLiteral("project"), QStringLiteral("DEMO")},
                                                              {QStringLiteral("firstqx"), QString::number(first)},
                                                              {QStringLiteral("groupsize"), QStringLiteral("1")},
                                                              {QStringLiteral("groups"), QStringLiteral("100")}});
        if (r.body.size() != 400)
            state.SkipWithError("unexpected reply");
        // Moves to the next hundred and wraps: 1, 101, up to 99,901, then 100,001 % 100,000 = 1.
        // It never reaches 0, and the hundred reports asked for stay within the project.
        first = (first + 100) % kReports;
    }
}
BENCHMARK(BM_GetChecksumsPerReportOfOneGroup)->Unit(benchmark::kMicrosecond);

void BM_GetProblemReportsXml10(benchmark::State& state)
{
    ServerProcess& s = bigServer();
    qint32 first = 1;
    qint64 bytes = 0;
    for (auto _ : state) {
        QString list;
        for (int i = 0; i < 10; ++i)
            list += QString::number((first - 1 + i * 997) % kReports + 1) + u';';
        const auto r = s.get(QStringLiteral("GetProblemReportsXml"),
                             {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")}, {QStringLiteral("ProblemList"), list}});
        bytes += r.body.size();
        if (r.body.count("<ProblemReport>") != 10)
            state.SkipWithError("not every report came back");
        // Jumps far ahead so that passes ask for different reports: 1, then 7,921, then 15,841.
        // The result stays between 1 and nine tenths of kReports.
        first = (first + 7919) % (kReports - kReports / 10) + 1;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_GetProblemReportsXml10)->Unit(benchmark::kMicrosecond);

// Fetch, upload and save one report: the save is on disk before it is answered.
void BM_SaveExistingReport(benchmark::State& state)
{
    ServerProcess& s = bigServer();
    qint32 n = 1;
    for (auto _ : state) {
        const QByteArray block = s.get(QStringLiteral("GetProblemReportsXml"),
                                       {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")},
                                        {QStringLiteral("ProblemList"), QString::number(n) + u';'}})
                                     .body;
        QByteArray upload = block;
        // Counts on the reply ending its lines with a bare CR; a CRLF would come out as CR LF LF.
        upload.replace('\r', "\r\n");
        const QString name = QStringLiteral("DEMO\\%1.qxx").arg(n);
        s.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), name}}, "A" + upload);
        // Names the file that PutFile has just uploaded, so the two requests must keep this order.
        // All three requests of a pass are timed together.
        const auto r = s.get(QStringLiteral("SaveProblemReport"), {{QStringLiteral("filename"), name},
                                                                   {QStringLiteral("user"), QStringLiteral("bench")},
                                                                   {QStringLiteral("transaction"), QStringLiteral("10")}});
        if (r.body.startsWith("Error"))
            state.SkipWithError(r.body.constData());
        // Steps through the reports from 1 to kReports and then starts again at 1; 0 is never
        // used.
        n = n % kReports + 1;
    }
}
BENCHMARK(BM_SaveExistingReport)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Ends the server process while the application object still exists, instead of at static
    // destruction after main.
    g_server.reset();
    return 0;
}
