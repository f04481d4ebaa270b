#include "ui/list/rules/HtmlReportGenerator.h"

#include "core/Globals.h"
#include "core/OwnFiles.h"
#include "core/Paths.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "startup/INIT.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

QString HtmlReportGenerator::ProgramPath()
{
    const QString folder = UTIL::TrimBlanks(Settings().gstrProgramDirectory);
    const QString setting = UTIL::TrimBlanks(Settings().gstrHtmlReportGenerator);
    if (setting.isEmpty())
        return Paths::Join(folder, QString::fromLatin1(DefaultProgram));
    const QString native = Paths::ToNative(setting);
    return QDir::isAbsolutePath(native) ? native : Paths::Join(folder, native);
}

QStringList HtmlReportGenerator::Arguments()
{
    return {QStringLiteral("/i"), UTIL::TrimBlanks(INIT::VantermIniFilename())};
}

QString HtmlReportGenerator::QuotedProgram()
{
    return u'"' + ProgramPath() + u'"';
}

bool HtmlReportGenerator::Installed()
{
    return QFileInfo(ProgramPath()).isFile();
}

bool HtmlReportGenerator::Start()
{
    return withErrorTag("HtmlReportGenerator:Start ", [] {
        INIT::WriteSettings();
        // Run as the user, from wherever the settings name it: only one no
        // other user could have put there or changed, looked at after the
        // settings are written and started at once by the path it leads to.
        const QString checked = Paths::KeepOwnProgram(ProgramPath());
        if (checked.isEmpty())
            return false;
        QProcess process;
        process.setProgram(checked);
        process.setArguments(Arguments());
        process.setWorkingDirectory(UTIL::TrimBlanks(Settings().gstrProgramDirectory));
        if (!process.startDetached())
            Raise(VbErr::PermissionDenied,
                  QStringLiteral("The program %1 could not be started: %2").arg(QuotedProgram(), process.errorString()));
        return true;
    });
}
