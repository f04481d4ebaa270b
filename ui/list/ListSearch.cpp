/*
 * Builds the queries behind a text search in the list and keeps the box of past search texts in
 * order. A search is a pair of contains rules, on Title and on Details, joined by or; it stands
 * alone or is added with and behind the current query's condition. Conditions name their rules by
 * letters, so narrowing has to find two letters that neither the condition nor the rules use yet.
 * When the next two do not fit, the condition is rewritten word by word with new letters. The
 * current query is read but not changed.
 */
#include "ui/list/ListSearch.h"

#include "core/ListControl.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "model/query/clsQuery.h"
#include "model/query/clsQueryRule.h"

#include <QHash>
#include <QStringList>

namespace {

bool isKeyword(const QString& token)
{
    // Compared in upper case, so the lower-case words that narrowed writes are recognised too.
    const QString upper = token.toUpper();
    return upper == u"(" || upper == u")" || upper == u"AND" || upper == u"OR" || upper == u"NOT";
}

QStringList tokensOf(const QString& condition)
{
    QStringList tokens;
    // GetWord counts from 1 and an empty word ends the loop, so a token has at least one character
    // and at(0) may be used on it.
    for (int i = 1;; ++i) {
        const QString token = UTIL::GetWord(condition, i);
        if (token.isEmpty())
            break;
        tokens << token;
    }
    return tokens;
}

std::shared_ptr<clsQueryRule> containsRule(const QString& field, const QString& text, const QString& letter)
{
    auto rule = std::make_shared<clsQueryRule>();
    rule->FieldName = field;
    rule->Relation = QueryRelations::Contains;
    rule->FieldValue = text;
    rule->Letter = letter;
    rule->Literal = true;
    return rule;
}

std::shared_ptr<clsQueryRule> copyOf(const clsQueryRule& rule, const QString& letter)
{
    // The letter is set on a copy, so the rule in the current query keeps its own.
    auto copy = std::make_shared<clsQueryRule>(rule);
    copy->Letter = letter;
    return copy;
}

bool isRuleLetter(QChar c)
{
    return c >= ListSearch::FirstLetter && c <= ListSearch::LastLetter;
}

// The condition with its rule letters given anew from A in the order they
// first appear, and the rules it names under their new letters; false when a
// word of the condition names no rule, or the letters run out.
bool renumbered(const clsQuery& current, qint32 spareLetters, QString& condition,
                Collection<std::shared_ptr<clsQueryRule>>& rules)
{
    QHash<QString, QString> letterOf; // by the old letter in upper case
    QString text;
    QString previous;
    for (const QString& token : tokensOf(current.Condition)) {
        QString word = token;
        if (!isKeyword(token)) {
            if (!current.Rules.Exists(token))
                return false;
            // Old letters are matched without regard to case: a and A share one new letter and one
            // rule.
            const QString key = token.toUpper();
            if (!letterOf.contains(key)) {
                const qint32 used = qint32(letterOf.size());
                if (used + spareLetters > ListSearch::LastLetter.unicode() - ListSearch::FirstLetter.unicode() + 1)
                    return false;
                const QString letter(QChar(ListSearch::FirstLetter.unicode() + used));
                letterOf.insert(key, letter);
                rules.Add(copyOf(*current.Rules.Item(token), letter), letter);
            }
            word = letterOf.value(key);
        }
        // No blank follows an opening or precedes a closing parenthesis: with A, H and B as the
        // old letters, "A and (H or B)" becomes "A and (B or C)".
        if (!text.isEmpty() && previous != u"(" && word != u")")
            text += u' ';
        text += word;
        previous = word;
    }
    // Set on success only; after a false the caller's rules may already hold some copies.
    condition = text;
    return true;
}

// The parentheses keep an or of the old condition together: "A or B" with C and D gives "(A or B)
// and (C or D)".
QString narrowed(const QString& condition, QChar n1, QChar n2)
{
    return u'(' + condition + u')' + QStringLiteral(" and (") + n1 + QStringLiteral(" or ") + n2 + u')';
}

} // namespace

// Finds the highest rule letter by character code: "A and (C or B)" gives C. An empty condition
// gives an empty string, which NarrowedQuery takes as no narrowing yet. Lower case ranks above
// upper case, so "a or H" gives a; the next letter, b, is then no rule letter and NarrowedQuery
// renumbers.
QString ListSearch::GetConditionLetter(const QString& condition)
{
    return withErrorTag("frmProblemList:GetConditionLetter ", [&] {
        if (condition.isEmpty())
            return QString();
        QString letter = QString(FirstLetter);
        for (const QString& token : tokensOf(condition))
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
    // The return type is spelled out because the lambda returns both nullptr and a shared_ptr,
    // from which none could be deduced.
    return withErrorTag("frmProblemList:SearchTitles ", [&]() -> std::shared_ptr<clsQuery> {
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
            n1 = QChar(highest.at(0).unicode() + 1);
            n2 = QChar(highest.at(0).unicode() + 2);
            query->Condition = narrowed(current.Condition, n1, n2);
            // Of several rules with the same letter the first is kept; the count compared below
            // then differs and forces a renumbering.
            for (const auto& rule : current.Rules)
                if (!query->Rules.Exists(rule->Letter))
                    query->Rules.Add(copyOf(*rule, rule->Letter), rule->Letter);
        }
        // A rule the condition does not name can still hold the next letter: with condition A and
        // rules A and B, B is taken, so the letters are given anew and the unnamed rule is
        // dropped.
        const bool fits = isRuleLetter(n1) && isRuleLetter(n2) && query->Rules.Count() == current.Rules.Count()
                          && !query->Rules.Exists(QString(n1)) && !query->Rules.Exists(QString(n2));
        if (!fits && !highest.isEmpty()) {
            // Past H, or onto a letter a rule has: the condition's letters anew from A.
            QString condition;
            Collection<std::shared_ptr<clsQueryRule>> rules;
            // Callers must expect null. From "B or C", two narrowings reach G; the third renumbers
            // to A to F and adds G and H; the fourth finds eight letters in use and ends here.
            if (!renumbered(current, 2, condition, rules))
                return nullptr;
            // The new letters have no gaps, so the count gives the next one: three rules hold A to
            // C, and the search gets D and E.
            n1 = QChar(FirstLetter.unicode() + rules.Count());
            n2 = QChar(n1.unicode() + 1);
            query->Condition = narrowed(condition, n1, n2);
            query->Rules = rules;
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
        // Starts at 1 because 0 is the entry just added. Removing shifts the later entries down,
        // so the loop stops after the first match. The comparison is exact: texts that differ in
        // case both stay.
        for (qint32 i = 1; i < box.ListCount(); ++i) {
            if (box.List(i) == text) {
                box.RemoveItem(i);
                break;
            }
        }
    });
}
