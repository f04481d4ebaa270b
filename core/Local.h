#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The language texts: every user-visible text is fetched by number, with "$Name"
// placeholders filled from pairs of name and value.
namespace Local {

// The finished text of a number; never fails: a number without a text gives
// "Unexpected Error: ResolveLocString can't resolve resID N to a string.".
QString ResolveLocString(qint32 resourceNumber, const QStringList& pairs = {});

// Fills "$Name" placeholders from pairs of name and value, in pair order.
QString ReplacePlaceholders(QString text, const QStringList& pairs);

// The user's word for a status number 1 to 10; "" for any other number.
QString LocalStatusString(qint16 statusNumber);

// The fixed English words that queries and custom-field definitions store
// (relations, field types, checkbox values) and their language texts. A text
// that is no such word, exactly, passes unchanged. Neither raises.
QString EnglishToLocal(const QString& text);
QString LocalToEnglish(const QString& text);

} // namespace Local

// The text table that stands in for the language component: English texts by
// number, compiled in from core/texts/*.txt ("number<TAB>text" lines).
class clsLocal {
public:
    void Initialize();
    // The text of a number; raises error 5 when the table has none.
    QString Text(qint32 number) const;
    bool Has(qint32 number) const;
    QList<qint32> Numbers() const;

    // Tests can make the component unavailable, as on a machine without it.
    static void setAvailable(bool available);
    static bool available();

private:
    QHash<qint32, QString> m_texts;
};
