/*
 * Turns an old query block into the rules and the condition of a query. ReadIniQuery reads line by
 * line, has ParseQueryLine split each into field, relation and value, and maps the old keys to
 * rules. Status rules get the letter "A", the others the letters from "B" on in the order of their
 * lines. Once "endquery" is reached, MakeCondition joins the letters in use, so the letters must
 * be handed out without gaps.
 */
#include "model/query/OldQueryBlocks.h"

#include "core/Local.h"
#include "core/TextFile.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/query/Query.h"
#include "model/query/clsQuery.h"

namespace {

void addRule(clsQuery& q, const QString& letter, const QString& field, const QString& relation, const QString& value)
{
    auto r = std::make_shared<clsQueryRule>();
    r->Letter = letter;
    r->FieldName = field;
    r->Relation = relation;
    r->FieldValue = value;
    // The letter is also the key in Rules, so a query can hold one rule for each letter.
    q.Rules.Add(r, letter);
}

} // namespace

void INIT::ParseQueryLine(const QString& line, QString& field, QString& relation, QString& value)
{
    withErrorTag("Init:ParseQueryLine ", [&] {
        const QString t = UTIL::TrimBlanks(line);
        if (t.startsWith(u'[')) {
            field = Query::BracketField(t, 1);
            relation = Query::BracketField(t, 2);
            value = Query::BracketField(t, 3);
        } else {
            UTIL::SplitKeyValue(t, field, value);
            relation = QStringLiteral("=");
        }
    });
}

QString INIT::MakeCondition(const QString& firstLetter, const QString& lastLetter, const QString& titleLetter,
                            const QString& detailsLetter)
{
    return withErrorTag("Init:MakeCondition ", [&] {
        QStringList pieces;
        // Without this test, at(0) below would read from an empty string.
        if (firstLetter.isEmpty() || lastLetter.isEmpty())
            return QString();
        // The details letter is skipped when its turn comes, as it already stands beside the title
        // letter. First "A", last "D", title "C" and details "D" give "A and B and (C or D)".
        for (QChar c = firstLetter.at(0); c <= lastLetter.at(0); c = QChar(c.unicode() + 1)) {
            const QString letter(c);
            if (letter == titleLetter)
                pieces << (detailsLetter.isEmpty() ? letter : u'(' + letter + QStringLiteral(" or ") + detailsLetter + u')');
            else if (letter != detailsLetter)
                pieces << letter;
        }
        return pieces.join(QStringLiteral(" and "));
    });
}

void INIT::ReadIniQuery(TextFileReader& file, clsQuery& query, const QString& name)
{
    query.Rules = Collection<std::shared_ptr<clsQueryRule>>{};
    query.Name = name;
    // With this view name, ProblemList::ViewOfQuery keeps the view the window is showing.
    query.View = Local::ResolveLocString(4808);
    // "A" is kept free for the status rule, which may come on any line of the block.
    QChar next = u'B';
    QString first, title, details;
    bool anyLine = false;
    QStringList refused;

    // The next rule letter; "" once "H" is used, as a query has no more.
    auto takeLetter = [&]() -> QString {
        if (next > u'H')
            return {};
        const QString letter(next);
        next = QChar(next.unicode() + 1);
        return letter;
    };
    auto addLettered = [&](const QString& line, const QString& field, const QString& relation, const QString& value) {
        const QString letter = takeLetter();
        if (letter.isEmpty())
            refused << line;
        else
            addRule(query, letter, field, relation, value);
        return letter;
    };

    static const struct { const char* key; const char* field; const char* relation; } simple[] = {
        {"origby", "Originator", "equals"},  {"priority", "Priority", "less or equal"},
        {"type", "Type", "equals"},          {"subtype", "Subtype", "equals"},
        {"method", "Method", "equals"},
    };

    for (;;) {
        const QString line = file.ReadLine();
        if (line == u"endquery")
            break;
        anyLine = true;
        QString field, relation, value;
        ParseQueryLine(line, field, relation, value);

        bool handled = false;
        if (field == u"status") {
            // The value is a row of eight flags, one for each status. "10100000" picks the first
            // letters of the names of statuses 1 and 3 and puts them in brackets as a character
            // set for the Like relation.
            QString letters;
            for (qint16 i = 1; i <= 8; ++i)
                if (value.mid(i - 1, 1) == u"1")
                    letters += UTIL::StatusName(i).left(1);
            addRule(query, QStringLiteral("A"), QStringLiteral("Status Abbreviation"), QueryRelations::Like,
                    u'[' + letters + u']');
            // Replaces a "B" that an earlier line may have set, so that the condition starts with
            // the status rule wherever its line stands.
            first = QStringLiteral("A");
            handled = true;
        } else if (field == u"assignedto") {
            addLettered(line, QStringLiteral("Assigned To"), QueryRelations::Equals, value.mid(2));
            handled = true;
        } else if (field == u"contains") {
            // The first character of the value tells whether the details are searched too, and the
            // text starts at the third. If the title takes "H", no letter is left for the details
            // and the condition names the title alone.
            title = addLettered(line, QStringLiteral("Title"), QueryRelations::Contains, value.mid(2));
            if (value.startsWith(u'1'))
                details = addLettered(line, QStringLiteral("Details"), QueryRelations::Contains, value.mid(2));
            handled = true;
        } else if (field.startsWith(u"property") && field.size() == 9 && field.at(8) >= u'1' && field.at(8) <= u'4') {
            addLettered(line, QStringLiteral("Property") + field.at(8), QueryRelations::Equals, CheckboxValues::Checked);
            handled = true;
        } else if (field == u"sortkey" || field == u"ascending") {
            // These keys are accepted but add no rule and use up no letter.
            handled = true;
        } else if (field == u"startup") {
            QRY().gstrStartupQueryName = name;
            handled = true;
        } else if (field == u"Status Abbreviation") {
            addRule(query, QStringLiteral("A"), field, relation, value);
            handled = true;
        }
        for (const auto& s : simple)
            if (!handled && field == QLatin1String(s.key)) {
                addLettered(line, QLatin1String(s.field), QLatin1String(s.relation), value);
                handled = true;
            }
        // Whatever matches no old key, such as a bracket line with a field's own name, becomes a
        // rule just as it was parsed.
        if (!handled)
            addLettered(line, field, relation, value);
        if (first.isEmpty())
            first = QStringLiteral("B");
    }

    if (!refused.isEmpty()) {
        // A "contains" line can be refused twice, once for the title and once for the details; the
        // message lists it once.
        refused.removeDuplicates();
        UserPrompt::current().msgBox(
            Local::ResolveLocString(8416, {QStringLiteral("$QueryName"), name, QStringLiteral("$Lines"),
                                           QStringLiteral("\r\n") + refused.join(QStringLiteral("\r\n"))}),
            Vb::vbExclamation, Local::ResolveLocString(4519));
    }
    // The letter before next is the last one handed out. After a status line and two further rules
    // next is "D", so "A" to "C" are joined. A block with nothing but sort keys gives first "B"
    // and last "A", and so an empty condition.
    if (anyLine)
        query.Condition = MakeCondition(first, QString(QChar(next.unicode() - 1)), title, details);
}
