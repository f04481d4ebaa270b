#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

class clsProjectConfiguration;

// Rows of a project database's report table written straight into the file,
// for tests and benchmarks of what reads them.
namespace ReportRows {

struct Row {
    qint32 Number = 0;
    QString Title;
    qint16 StatusId = 1;
    qint16 Priority = 3;
    std::optional<double> OrigDate;
    std::optional<double> ModDate;
    QString Originator;
    QString Investigator;
    QString Resolver;
    QString Verifier;
    QString AssignedTo;
    std::optional<double> EstInvHours;
    QString Details; // empty: NULL
    QHash<QString, QVariant> Custom; // custom columns by name; a null value stays NULL
};

// Inserts the rows in one transaction.
void Insert(const QString& mdbPath, const QList<Row>& rows);

// Inserts reports 1..count with varied titles, statuses, people, dates and a
// value for every custom field of the project; the same count gives the same
// rows. With details, each has details of a few hundred to a few thousand
// characters, now and then with a character beyond ASCII.
void InsertGenerated(const QString& mdbPath, const clsProjectConfiguration& project, qint32 count,
                     bool withDetails = false);

} // namespace ReportRows
