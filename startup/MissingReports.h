#pragma once

#include <QString>

#include <memory>

class clsProblemReport;
class clsProjectConfiguration;

// Reports a list shows that the project's local database lacks: one the
// server committed while the local write failed, or one the next
// synchronisation has yet to bring. A command that reads a listed report
// takes such a report from the server; the report counts as deleted only
// when the server holds none of its number.
class MissingReports {
public:
    enum class Found {
        Fetched,    // the server's copy is in Report
        Deleted,    // the server holds no report of the number
        NotFetched, // the server was not asked or did not answer: Why says which
    };
    struct Reading {
        Found What = Found::NotFetched;
        std::shared_ptr<clsProblemReport> Report;
        QString Why;
    };

    // The project outlives the object.
    explicit MissingReports(const clsProjectConfiguration& project);

    // The report from the server, under the transport's reservation; the
    // wait lets window events run. Not asked while working offline or while
    // another task holds the transport, nor again through this object once
    // the server did not answer.
    Reading Fetch(qint32 number);

    // For a command on one report: the report from the local database, read
    // under its lock (a lock held elsewhere is warned of under the title),
    // else from the server. Nothing when the lock was held, and when the
    // server deleted the report or could not be asked: the user is told so
    // under the title.
    static std::shared_ptr<clsProblemReport> ReadListed(qint32 number, const clsProjectConfiguration& project,
                                                        const QString& title);
    // Its two steps: the local database's copy (nothing when the lock was
    // held, or with missing set when the database lacks it), and the
    // server's copy of one the database lacks, for a caller that holds its
    // window's close over the server's wait.
    static std::shared_ptr<clsProblemReport> ReadCached(qint32 number, const clsProjectConfiguration& project,
                                                        const QString& title, bool& missing);
    static std::shared_ptr<clsProblemReport> FetchListed(qint32 number, const clsProjectConfiguration& project,
                                                         const QString& title);

    // Tells the user of a report not fetched: deleted on the server, or not
    // in the local copy with what to do, under the title.
    static void Tell(const Reading& reading, qint32 number, const QString& title);

    // What the user is told of a reading not fetched: the text and, below
    // it, why the server was not asked or did not answer.
    static QString WithWhy(const QString& text, const QString& why);

private:
    const clsProjectConfiguration& m_project;
    // Why the server did not answer, once it did not.
    QString m_lost;
};
