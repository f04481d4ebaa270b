/*
 * Gives each database test a fresh temporary cache home and a project configuration in memory.
 * SetUp makes the folder and the configuration but no database: a test calls create() before sql()
 * or scalar() can work on its tables. Those two open a connection of their own per call, on the
 * same path create() used, so they see what the program's code has committed to the file.
 */
#pragma once

#include "cache/clsProjectDB.h"
#include "core/Codec.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Mutex.h"
#include "model/config/clsProjectConfiguration.h"
#include "tests/model/ConfigFixtures.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

namespace fixtures {

inline std::shared_ptr<clsCustomFieldDefinition> customField(const QString& name, const QString& dataType,
                                                              qint16 deactivated = 0, qint16 indexForSorting = 0)
{
    auto f = field(name, dataType, {}, deactivated);
    f->IndexForSorting = indexForSorting;
    return f;
}

// A cache folder of its own with one project "DEMO" whose configuration has
// a field of every data type (one of them deactivated).
class ProjectDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Settings().gstrDatabaseHome = dir.path();
        QDir(dir.path()).mkpath(QStringLiteral("DEMO"));
        project = std::make_shared<clsProjectConfiguration>();
        project->SetPathname(dir.filePath(QStringLiteral("DEMO/DEMO.cfg")));
        project->Assigner = QStringLiteral("assigner");
        project->Closer = QStringLiteral("closer");
        addField(customField(QStringLiteral("Severity"), QStringLiteral("Text")));
        addField(customField(QStringLiteral("Cost"), QStringLiteral("Number")));
        addField(customField(QStringLiteral("Due"), QStringLiteral("Date")));
        addField(customField(QStringLiteral("Urgent"), QStringLiteral("Checkbox")));
        addField(customField(QStringLiteral("Legacy"), QStringLiteral("Text"), 1));
    }

    void addField(std::shared_ptr<clsCustomFieldDefinition> f)
    {
        project->CustomFields.Add(f, f->Name);
        // Repeated after each add, so a field that a test adds later is also taken into account.
        project->RebuildActiveCustomFields();
    }

    QString mdb() const { return project->MdbPathname(); }

    void create() { clsProjectDB().CreateDb(mdb(), *project); }

    // Runs statements on a connection of the test's own.
    void sql(const QStringList& statements, const QVariantList& values = {})
    {
        // The values are bound afresh to each statement, so statements passed together must take
        // the same placeholders.
        ProjectDbConnection c(mdb(), dbReadWriteShared);
        for (const QString& s : statements) {
            QSqlQuery q(c.db());
            q.prepare(s);
            for (const QVariant& v : values)
                q.addBindValue(v);
            // A failed assertion leaves only this helper: the remaining statements are not run,
            // but the calling test goes on.
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString() << " in " << s.toStdString();
        }
    }

    QVariant scalar(const QString& statement)
    {
        ProjectDbConnection c(mdb(), dbReadShared);
        QSqlQuery q(c.db());
        // A failed query or an empty result comes back as text, so a comparison in the test shows
        // the reason. A row holding null gives a null value instead.
        if (!q.exec(statement) || !q.next())
            return QVariant(QStringLiteral("<no row: %1>").arg(q.lastError().text()));
        return q.value(0);
    }

    QString logText() const
    {
        // A log that cannot be opened, for example because nothing was written yet, reads as
        // empty.
        QFile f(ErrorLog::LogFilePath());
        return f.open(QIODevice::ReadOnly) ? Codec::fromCp1252(f.readAll()) : QString();
    }

    QStringList filesIn(const QString& sub) const
    {
        // Sorted by name, so a test can compare the whole list.
        return QDir(dir.filePath(sub)).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir dir;
    std::shared_ptr<clsProjectConfiguration> project;
};

} // namespace fixtures
