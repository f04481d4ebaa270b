// The condition of a query: the tokenizer and the SQL a condition over the
// rules A to H makes. A well-formed condition must make a statement that the
// database takes; any condition must leave the statement reading nothing but
// the rules' columns.
//
// The input is the condition text (Windows-1252); the rules are fixed, one
// of each kind of field and relation.
#include "FuzzSupport.h"
#include "QuerySql.h"

#include "core/Codec.h"
#include "model/query/ListSql.h"
#include "model/query/Query.h"
#include "model/query/QueryCondition.h"
#include "model/query/View.h"

namespace {

const clsQuery& rules()
{
    static const clsQuery q = [] {
        clsQuery r;
        const struct { const char* letter; const char* field; const char* relation; const char* value; } rows[] = {
            {"A", "Status Abbreviation", "like", "[NAR]"}, {"B", "Assigned To", "equals", "O'Brien"},
            {"C", "Title", "contains", "100% [x]*"},       {"D", "Cost", "greater than", "10,5"},
            {"E", "Due", "less or equal", "-3"},          {"F", "Urgent", "equals", "Checked"},
            {"G", "Area", "is null", ""},                 {"H", "It's odd", "not equal", "a]b"},
        };
        for (const auto& row : rows) {
            auto rule = std::make_shared<clsQueryRule>();
            rule->Letter = QString::fromLatin1(row.letter);
            rule->FieldName = QString::fromLatin1(row.field);
            rule->Relation = QString::fromLatin1(row.relation);
            rule->FieldValue = QString::fromLatin1(row.value);
            r.Rules.Add(rule, rule->Letter);
        }
        return r;
    }();
    return q;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Init(argc, argv);
    fuzz::ResetQueryModel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    clsQuery query;
    query.Rules = rules().Rules;
    query.Condition = Codec::fromCp1252(QByteArrayView(data, qsizetype(size)));

    // The tokens, as the condition grammar reads them.
    if (!fuzz::Expected([&] { QueryCondition::Tokens(query.Condition); }))
        return 0;

    QString where;
    if (!fuzz::Expected([&] { where = query.SqlWhereCondition(fuzz::QueryProject()); }))
        return 0;
    QSet<QString> columns{QStringLiteral("Number")};
    for (const auto& r : query.Rules)
        columns.insert(r->FieldName);
    const QString sql = ListSql::Statement(QStringLiteral("[Number], [Problem Reports].StatusId"), where,
                                           QStringLiteral("Number"));
    const fuzz::SqlRun run = fuzz::RunSelect(sql, columns);
    if (!run.ok && fuzz::ConditionIsWellFormed(query.Condition))
        fuzz::Fail("a well-formed condition makes broken SQL", run.error + QStringLiteral("\n") + sql);
    return 0;
}
