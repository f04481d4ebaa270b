#include "cache/ProjectDatabaseSchema.h"
#include "cache/clsProjectDB.h"

#include "cache/DbErr.h"
#include "cache/DbTransaction.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"

#include <QSqlError>
#include <QVariant>

#include <vector>

namespace Schema = ProjectDatabaseSchema;

namespace {

// The catalog names an index after "Idx" and its field.
QString fieldOfIndex(const QString& index)
{
    return index.mid(3);
}

QString indexOfField(const QString& field)
{
    return QStringLiteral("Idx") + field;
}

} // namespace

bool clsProjectDB::ColumnIsInTable(const JetCatalog& catalog, const QString& table, const QString& strColumnName)
{
    try {
        for (const auto& c : catalog.Columns(table))
            if (c.Name.compare(strColumnName, Qt::CaseInsensitive) == 0)
                return true;
    } catch (...) {
    }
    return false;
}

bool clsProjectDB::IndexIsInTable(const JetCatalog& catalog, const QString& table, const QString& strIndexName)
{
    try {
        for (const QString& index : catalog.Indexes(table))
            if (index.compare(strIndexName, Qt::CaseInsensitive) == 0)
                return true;
    } catch (...) {
    }
    return false;
}

void clsProjectDB::DeleteIndexes(JetCatalog& objCatalog, const clsProjectConfiguration& project)
{
    withErrorTag("ProjectDb:DeleteIndexes ", [&] {
        QStringList noted;
        for (const QString& index : objCatalog.Indexes(Schema::ProblemReports)) {
            if (IsStandardField(fieldOfIndex(index)) || project.IndexIsActive(index))
                continue;
            noted << index;
        }
        for (const QString& index : noted)
            objCatalog.DropIndex(Schema::ProblemReports, index);
    });
}

void clsProjectDB::DeleteColumns(JetCatalog& objCatalog, const clsProjectConfiguration& project)
{
    withErrorTag("ProjectDb:DeleteColumns ", [&] {
        QStringList noted;
        for (const auto& column : objCatalog.Columns(Schema::ProblemReports)) {
            // Only the table's own columns are kept for their names: a column
            // named like a standard field of another table ("Status
            // Abbreviation") came from a custom field and goes with it.
            if (Schema::IsFixedReportColumn(column.Name) || project.FieldWithTypeExists(column.Name, column.Type))
                continue;
            noted << column.Name;
        }
        for (const QString& column : noted) {
            // The engine refuses to drop an indexed column; an active field
            // whose type changed keeps its index until here. AddIndexes makes
            // it again on the new column.
            for (const QString& index : objCatalog.IndexesOnColumn(Schema::ProblemReports, column))
                objCatalog.DropIndex(Schema::ProblemReports, index);
            objCatalog.DropColumn(Schema::ProblemReports, column);
        }
    });
}

void clsProjectDB::AddColumns(JetCatalog& objCatalog, const clsProjectConfiguration& project)
{
    withErrorTag("ProjectDb:AddColumns ", [&] {
        for (const auto& field : project.CustomFields) {
            if (ColumnIsInTable(objCatalog, Schema::ProblemReports, field->Name))
                continue;
            if (const auto kind = Schema::CustomFieldColumn(field->DataType))
                objCatalog.AppendColumn(Schema::ProblemReports, {field->Name, *kind, Schema::CustomTextSize});
        }
    });
}

void clsProjectDB::AddIndexes(JetCatalog& objCatalog, const clsProjectConfiguration& project)
{
    withErrorTag("ProjectDb:AddIndexes ", [&] {
        for (const auto& field : project.CustomFields) {
            if (field->Deactivated != 0 || field->IndexForSorting != 1)
                continue;
            const QString index = indexOfField(field->Name);
            if (!IndexIsInTable(objCatalog, Schema::ProblemReports, index))
                objCatalog.CreateIndex(Schema::ProblemReports, index, field->Name);
        }
    });
}

void clsProjectDB::RecalculateChecksums(const clsProjectConfiguration& project)
{
    withErrorTag("ProjectDb:RecalculateChecksums ", [&] {
        std::vector<qint32> numbers;
        {
            QSqlQuery q = JetCatalog::Query(connection(), QStringLiteral("SELECT Number, Checksum FROM [Problem Reports];"));
            while (q.next())
                numbers.push_back(q.value(0).toInt());
        }
        // The pointer shows that work goes on: it stays as the caller set it
        // (the hourglass) for 100 reports, then turns to the I-beam for 10 and
        // back for 90, and so on.
        int counter = 100;
        bool hourglass = true;
        DbTransaction work(connection());
        try {
            const QSqlDatabase db = connection();
            for (qint32 number : numbers) {
                auto report = GetQxData(number, project, &db);
                execBound(QStringLiteral("UPDATE [Problem Reports] SET Checksum = ? WHERE Number = ?"),
                          {report->ComputeQxChecksum(project), number});
                if (--counter == 0) {
                    hourglass = !hourglass;
                    UserPrompt::current().waitPointer(hourglass);
                    counter = hourglass ? 90 : 10;
                }
            }
            work.commit();
        } catch (...) {
            if (!hourglass)
                UserPrompt::current().waitPointer(true);
            throw;
        }
        // Ends as it began, so the caller's own restore of the pointer matches.
        if (!hourglass)
            UserPrompt::current().waitPointer(true);
    });
}

void clsProjectDB::UpdateDatabaseDesign(const clsProjectConfiguration& project)
{
    withErrorTag("ProjectDb:UpdateDatabaseDesign ", [&] {
        setProvider(DatabaseProviders::Jet);
        const QString path = project.MdbPathname();
        {
            ProjectDbConnection design(path, dbReadWriteShared);
            JetCatalog catalog(design.db());
            DeleteIndexes(catalog, project);
            DeleteColumns(catalog, project);
            AddColumns(catalog, project);
            AddIndexes(catalog, project);
        }
        try {
            OpenDb(path, dbWriteExclusive);
            RecalculateChecksums(project);
            CloseDb();
            CompactDatabase(project.Subdir());
        } catch (...) {
            try {
                CloseDb();
            } catch (...) {
            }
            throw;
        }
    });
}
