#include "ui/list/rules/ListSearch.h"

#include "core/ListControl.h"
#include "core/VanError.h"
#include "core/Local.h"
#include "model/query/QueryCondition.h"
#include "model/query/clsQuery.h"
#include "model/query/clsQueryRule.h"

#include <QHash>
#include <QStringList>

namespace {

bool isKeyword(const QString& token)
{
    return QueryCondition::IsKeyword(QueryCondition::Classify(token));
}

std::shared_ptr<clsQueryRule> containsRule(const QString& field, const QString& text, const QString& letter)
{
    auto rule = std::make_shared<clsQueryRule>();
    rule->FieldName = field;
    rule->Relation = QueryRelations::Contains;
    rule->FieldValue = text;
    rule->Letter = letter;
    return rule;
}

std::shared_ptr<clsQueryRule> copyOf(const clsQueryRule& rule, const QString& letter)
{
    auto copy = std::make_shared<clsQueryRule>(rule);
    copy->Letter = letter;
    return copy;
}

// The first letter from `from` on that no rule has; keys ignore letter case,
// so "a" is taken by a rule "A".
QChar freeLetter(const Collection<std::shared_ptr<clsQueryRule>>& rules, QChar from)
{
    QChar c = from;
    while (rules.Exists(QString(c)))
        c = QChar(c.unicode() + 1);
    return c;
}

// Every rule of the current query under its own letter; false when a letter
// comes twice or one of the two new letters is taken.
bool copiedUnderTheirLetters(const clsQuery& current, QChar n1, QChar n2,
                             Collection<std::shared_ptr<clsQueryRule>>& rules)
{
    for (const auto& rule : current.Rules) {
        if (rules.Exists(rule->Letter))
            return false;
        rules.Add(copyOf(*rule, rule->Letter), rule->Letter);
    }
    return !rules.Exists(QString(n1)) && !rules.Exists(QString(n2));
}

// The condition with its rule letters given anew from A in the order they
// first appear, and the rules it names under their new letters; false when a
// word of the condition names no rule. next is the letter after the last one given.
bool renumbered(const clsQuery& current, QString& condition, Collection<std::shared_ptr<clsQueryRule>>& rules,
                QChar& next)
{
    QHash<QString, QString> letterOf; // by the old letter in upper case
    QString text;
    QString previous;
    next = ListSearch::FirstLetter;
    for (const QString& token : QueryCondition::Tokens(current.Condition)) {
        QString word = token;
        if (!isKeyword(token)) {
            if (!current.Rules.Exists(token))
                return false;
            const QString key = token.toUpper();
            if (!letterOf.contains(key)) {
                const QString letter(freeLetter(rules, next));
                next = QChar(letter.at(0).unicode() + 1);
                letterOf.insert(key, letter);
                rules.Add(copyOf(*current.Rules.Item(token), letter), letter);
            }
            word = letterOf.value(key);
        }
        if (!text.isEmpty() && previous != u"(" && word != u")")
            text += u' ';
        text += word;
        previous = word;
    }
    condition = text;
    return true;
}

QString narrowed(const QString& condition, QChar n1, QChar n2)
{
    return u'(' + condition + u')' + QStringLiteral(" and (") + n1 + QStringLiteral(" or ") + n2 + u')';
}

} // namespace

QString ListSearch::GetConditionLetter(const QString& condition)
{
    return withErrorTag("frmProblemList:GetConditionLetter ", [&] {
        if (condition.isEmpty())
            return QString();
        QString letter = QString(FirstLetter);
        for (const QString& token : QueryCondition::Tokens(condition))
            if (!isKeyword(token) && token.at(0).unicode() > letter.at(0).unicode())
                letter = token;
        return letter;
    });
}

std::shared_ptr<clsQuery> ListSearch::SearchQuery(const QString& text)
{
    auto query = std::make_shared<clsQuery>();
    query->Name = Local::ResolveLocString(5396);
    query->View = Local::ResolveLocString(4808);
    query->Condition = QStringLiteral("B or C");
    query->Rules.Add(containsRule(QStringLiteral("Title"), text, QStringLiteral("B")), QStringLiteral("B"));
    query->Rules.Add(containsRule(QStringLiteral("Details"), text, QStringLiteral("C")), QStringLiteral("C"));
    return query;
}

std::shared_ptr<clsQuery> ListSearch::NarrowedQuery(const clsQuery& current, const QString& text)
{
    return withErrorTag("frmProblemList:SearchTitles ", [&] {
        auto query = std::make_shared<clsQuery>();
        query->Name = Local::ResolveLocString(5419);
        query->View = Local::ResolveLocString(4808);

        const QString highest = GetConditionLetter(current.Condition);
        QChar n1(u'B');
        QChar n2(u'C');
        if (highest.isEmpty()) {
            // Nothing narrows the list yet: a plain search under this name.
            query->Condition = QStringLiteral("B or C");
        } else {
            // Two more letters each time, past H too: a search is never
            // written to a query file.
            n1 = QChar(highest.at(0).unicode() + 1);
            n2 = QChar(highest.at(0).unicode() + 2);
            Collection<std::shared_ptr<clsQueryRule>> copies;
            Collection<std::shared_ptr<clsQueryRule>> renamed;
            QString condition;
            QChar next;
            if (copiedUnderTheirLetters(current, n1, n2, copies)) {
                query->Condition = narrowed(current.Condition, n1, n2);
                query->Rules = copies;
            } else if (renumbered(current, condition, renamed, next)) {
                // A rule the condition does not name holds one of the letters:
                // the condition's letters anew from A, then the next free two.
                n1 = freeLetter(renamed, next);
                n2 = freeLetter(renamed, QChar(n1.unicode() + 1));
                query->Condition = narrowed(condition, n1, n2);
                query->Rules = renamed;
            } else {
                // A word of the condition names no rule: the copies as they
                // are, and the taken letter fails below as a repeated key.
                query->Condition = narrowed(current.Condition, n1, n2);
                for (const auto& rule : current.Rules)
                    query->Rules.Add(copyOf(*rule, rule->Letter), rule->Letter);
            }
        }
        query->Rules.Add(containsRule(QStringLiteral("Title"), text, QString(n1)), QString(n1));
        query->Rules.Add(containsRule(QStringLiteral("Details"), text, QString(n2)), QString(n2));
        return query;
    });
}

void ListSearch::UpdateSearchChoices(ListControl& box, const QString& text)
{
    withErrorTag("frmProblemList:UpdateSearchChoices ", [&] {
        box.AddItem(text, 0);
        for (qint32 i = 1; i < box.ListCount(); ++i) {
            if (box.List(i) == text) {
                box.RemoveItem(i);
                break;
            }
        }
    });
}
