#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class clsProblemReport;
class clsProjectConfiguration;
class ProjectStore;

// Makes a fresh data folder: the system configuration with its users, the
// shared files, and projects whose reports look real (varied titles, details
// of a few hundred to a few thousand characters, histories through the
// workflow, some attachments and hyperlinks). The same seed gives the same
// folder.
class DataGenerator {
public:
    explicit DataGenerator(quint32 seed);

    // Refuses (error 58) a folder that exists and is not empty.
    void create(const QString& dir, int projects, int reportsPerProject);

    // The subdirectory and display name of project n (1-based): "DEMO" and
    // "Demo", then "PROJ2" and "Project 2" ...
    static QString projectSubdir(int n);
    static QString projectName(int n);

    struct User {
        const char* name;
        const char* privileges;
        const char* email;
    };
    // "admin" holds every privilege; the others are ordinary users.
    static const QList<User>& users();

private:
    quint32 next() { return quint32(m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL) >> 1; }
    int pick(int n) { return n <= 1 ? 0 : int(next() % quint32(n)); }
    bool chance(int percent) { return pick(100) < percent; }
    QString pickOf(const QStringList& list) { return list[pick(int(list.size()))]; }

    void writeSystemConfiguration(const QString& dir, int projects);
    std::shared_ptr<clsProjectConfiguration> writeProjectConfiguration(const QString& folder, const QString& subdir);
    void writePrivileges(const QString& folder);
    void writeReports(const QString& folder, const clsProjectConfiguration& configuration, int count);
    std::shared_ptr<clsProblemReport> makeReport(qint32 number, int count, const clsProjectConfiguration& configuration,
                                                 const QString& attachmentsFolder);
    QString sentence();
    QString paragraph(int minLength);

    quint64 m_state;
};
