#pragma once

#include <QString>
#include <QStringList>

#include <random>

// Makes a fresh data folder: the shared files, the users, and projects with
// reports that look real. The same seed gives the same folder.
class DataGenerator {
public:
    explicit DataGenerator(quint32 seed);

    // Refuses (error 58) a folder that exists and is not empty.
    void create(const QString& dir, int projects, int reportsPerProject);

    // The subdirectory of project n (1-based): "DEMO", then "PROJ2", "PROJ3" ...
    static QString projectSubdir(int n);
    static QString projectName(int n);

private:
    void writeText(const QString& path, const QString& text);

    std::mt19937 m_random;
};
