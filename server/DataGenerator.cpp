#include "server/DataGenerator.h"

#include "core/Codec.h"
#include "core/VanError.h"

#include <QDir>
#include <QSaveFile>

DataGenerator::DataGenerator(quint32 seed) : m_random(seed) {}

QString DataGenerator::projectSubdir(int n)
{
    return n == 1 ? QStringLiteral("DEMO") : QStringLiteral("PROJ%1").arg(n);
}

QString DataGenerator::projectName(int n)
{
    return n == 1 ? QStringLiteral("Demo") : QStringLiteral("Project %1").arg(n);
}

void DataGenerator::writeText(const QString& path, const QString& text)
{
    QSaveFile f(path);
    const QByteArray bytes = Codec::toCp1252(text);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        Raise(VbErr::PathFileAccessError, QStringLiteral("Can't write %1: %2").arg(path, f.errorString()));
}

void DataGenerator::create(const QString& dir, int projects, int reportsPerProject)
{
    QDir root(dir);
    if (root.exists() && !root.isEmpty())
        Raise(VbErr::FileAlreadyExists, QStringLiteral("The folder %1 is not empty.").arg(dir));
    if (!QDir().mkpath(dir))
        Raise(VbErr::PathNotFound, QStringLiteral("Can't create the folder %1.").arg(dir));

    writeText(root.filePath(QStringLiteral("reports.cfg")),
              QStringLiteral("Open problems by priority.rpt\r\nWorkload by person.rpt\r\n"));
    writeText(root.filePath(QStringLiteral("setup.txt")),
              QStringLiteral("network_setup=\\\\fileserver\\vantrel\\setup\r\n"
                             "web_client_setup=\\\\fileserver\\vantrel\\webclient\r\n"
                             "web_client_download_location=https://vantrel.example/download\r\n"
                             "EOF\r\n"));
    for (int p = 1; p <= projects; ++p) {
        const QString subdir = projectSubdir(p);
        root.mkpath(subdir + QStringLiteral("/Attachments"));
    }
    (void)reportsPerProject;
}
