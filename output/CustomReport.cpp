#include "output/CustomReport.h"

#include "core/ProgramState.h"
#include "core/TextFile.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/query/ProblemListWindow.h"

Collection<QString>& CustomReport::gcolReports()
{
    static Collection<QString> reports;
    return reports;
}

void CustomReport::ReadReportCfg(const QString& path)
{
    withErrorTag("CustomReport:ReadReportCfg ", [&] {
        if (!UTIL::FileExistsSimple(path))
            return;
        TextFileReader file(path);
        auto& reports = gcolReports();
        while (!file.AtEnd()) {
            const QString line = file.ReadLine();
            if (line.isEmpty() || reports.Count() >= MaxReports)
                continue;
            // The ".rpt" ending goes whatever its letters; lines are not trimmed.
            if (line.size() < 4)
                Raise(VbErr::InvalidProcedureCall);
            reports.Add(line.left(line.size() - 4));
        }
    });
}

void CustomReport::SetReportMenu()
{
    withErrorTag("CustomReport:SetReportMenu ", [] {
        const auto& reports = gcolReports();
        const qint32 shown = std::min<qint32>(reports.Count(), MaxReports);
        for (IProblemListWindow* w : ProblemListWindows()) {
            w->mnuReportSep().setVisible(shown > 0);
            for (qint32 i = 1; i <= shown; ++i) {
                w->mnuReportSaved(i).setCaption(reports.Item(i));
                w->mnuReportSaved(i).setVisible(true);
            }
            for (qint32 i = shown + 1; i <= MaxReports; ++i)
                w->mnuReportSaved(i).setVisible(false);
        }
    });
}

namespace {
const bool registered = ProgramState::AddReset([] { CustomReport::gcolReports().Clear(); });
} // namespace
