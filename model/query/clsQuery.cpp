/*
 * Turns a query's lettered rules and condition into SQL WHERE text and keeps the query as
 * key=value lines in a text file. SaveToFile writes only what FileProblem accepts, and FileProblem
 * judges a rule by cutting its written form up again with Query::BracketField, just as
 * ParseRuleSetting does on reading. The helpers for the rule line and the rule key serve the check
 * as well as writing or reading, so a change to the rule format has to keep all of these in step.
 */
#include "model/query/clsQuery.h"

#include "core/Local.h"
#include "core/OneLineText.h"
#include "core/TextFile.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/query/Query.h"
#include "model/query/QueryCondition.h"
#include "model/query/SavedFiles.h"

namespace {

// Gives for example A=[Status] [equals] [Open]. The brackets stand in the order in which
// ParseRuleSetting asks for them by number: field 1, relation 2, value 3.
QString ruleLine(const clsQueryRule& r)
{
    return r.Letter + QStringLiteral("=[") + r.FieldName + QStringLiteral("] [") + r.Relation + QStringLiteral("] [") +
           r.FieldValue + u']';
}

// Exactly one capital letter: "a", "I" and "AA" are no rule keys.
bool isRuleKey(const QString& key)
{
    return key.size() == 1 && key.at(0) >= u'A' && key.at(0) <= u'H';
}

} // namespace

// Tokens are handled from left to right, so binds fills in the order of the text, and a "contains"
// rule named twice appends its pattern twice. A condition of A AND (B OR C) gives A's predicate, "
// AND ", "(", B's predicate, " OR ", C's predicate and ")". A rule that the condition does not
// name is not turned into SQL, so an error in it raises nothing here.
QString clsQuery::SqlWhereCondition(const clsProjectConfiguration& project, QVariantList* binds) const
{
    return withErrorTag("clsQuery:SqlWhereCondition ", [&] {
        QString where;
        if (Condition.isEmpty())
            return where;
        // The order of the tokens is the builder's to check; a query file's
        // condition is written out as it stands.
        for (const QString& token : QueryCondition::Tokens(Condition)) {
            switch (QueryCondition::Classify(token)) {
            case QueryCondition::TokenClass::Open:
            case QueryCondition::TokenClass::Close:
                where += token;
                break;
            // The blanks keep the word apart from its neighbours. AND followed by NOT gets two
            // blanks in a row, which SQL reads like one.
            case QueryCondition::TokenClass::Operator:
            case QueryCondition::TokenClass::Negation:
                where += u' ' + token + u' ';
                break;
            case QueryCondition::TokenClass::Letter:
            case QueryCondition::TokenClass::Invalid:
                // Any other word names a rule: a search within results goes on past H.
                where += Rules.Item(token)->SQL(project, binds);
                break;
            }
        }
        return where;
    });
}

QString clsQuery::FileProblem() const
{
    using P = QStringList;
    // Each of these takes a single line in the file; a line break inside would end the value there
    // and leave the rest as a line of its own.
    if (OneLineText::HasLineBreak(Name) || OneLineText::HasLineBreak(View) || OneLineText::HasLineBreak(Condition))
        return Local::ResolveLocString(8419, P{QStringLiteral("$QueryName"), Name});
    for (const auto& r : Rules) {
        // ReadFromFile skips such a key, so a rule lettered I, although SqlWhereCondition can use
        // it, would be lost on reading.
        if (!isRuleKey(r->Letter))
            return Local::ResolveLocString(8418, P{QStringLiteral("$Letter"), r->Letter, QStringLiteral("$QueryName"), Name});
        // Values are written as they are; one whose brackets do not pair up would read back cut short.
        const QString setting = ruleLine(*r).mid(r->Letter.size() + 1);
        if (OneLineText::HasLineBreak(setting) || Query::BracketField(setting, 1) != r->FieldName ||
            Query::BracketField(setting, 2) != r->Relation || Query::BracketField(setting, 3) != r->FieldValue)
            return Local::ResolveLocString(8415, P{QStringLiteral("$Value"), r->FieldValue, QStringLiteral("$Letter"),
                                                   r->Letter, QStringLiteral("$QueryName"), Name});
    }
    return {};
}

void clsQuery::SaveToFile(const QString& path) const
{
    withErrorTag("clsQuery:SaveToFile ", [&] {
        // Checked before the writer is opened, so a refused query leaves the file at the path as
        // it was.
        const QString problem = FileProblem();
        if (!problem.isEmpty())
            Raise(VbErr::InvalidProcedureCall, problem);
        QStringList lines{QStringLiteral("name=") + Name, QStringLiteral("view=") + View,
                          QStringLiteral("condition=") + Condition};
        for (const auto& r : Rules)
            lines << ruleLine(*r);
        // The user's alone, whatever the umask and the folder's group.
        TextFileWriter file(path, true);
        for (const QString& line : lines)
            file.WriteLine(line);
        file.Commit();
    });
}

void clsQuery::ReadFromFile(const QString& path)
{
    withErrorTag("clsQuery:ReadFromFile ", [&] {
        // Set before the file is read, so the new path stays even when reading fails.
        Pathname = path;
        // A fresh collection keeps the rules of an earlier read from mixing with those of this
        // file.
        Rules = Collection<std::shared_ptr<clsQueryRule>>{};
        for (const QString& line : SavedFiles::ReadAllLines(path)) {
            QString key, value;
            UTIL::SplitKeyValue(line, key, value);
            if (key == u"name") {
                Name = value;
            } else if (key == u"view") {
                View = value;
            } else if (key == u"condition") {
                Condition = value;
            } else if (isRuleKey(key)) {
                auto rule = std::make_shared<clsQueryRule>();
                ParseRuleSetting(value, *rule);
                // The setting holds only field, relation and value. The letter is the line's key,
                // under which the rule is also listed so that SqlWhereCondition can find it by its
                // token.
                rule->Letter = key;
                Rules.Add(rule, key);
            }
        }
    });
}

void clsQuery::ParseRuleSetting(const QString& setting, clsQueryRule& rule)
{
    withErrorTag("clsQuery:ParseRuleSetting ", [&] {
        rule.FieldName = Query::BracketField(setting, 1);
        rule.Relation = Query::BracketField(setting, 2);
        rule.FieldValue = Query::BracketField(setting, 3);
    });
}
