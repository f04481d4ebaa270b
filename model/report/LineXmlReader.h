#pragma once

#include <QString>
#include <QStringView>

// Reads one line of the line-XML form in place, as QXFILE::ParseXMLLine reads
// it, without the copies that reader makes: a synchronisation reads some
// thirty lines for every report. Lines of an unusual shape, and every line the
// reader refuses, are left to ParseXMLLine, which stays the rule.
namespace LineXmlReader {

struct Parts {
    QStringView tag;        // the start tag's name; "CustomField" for a custom field
    QStringView value;      // the text between the tags with outer blanks cut, still escaped
    bool valueNull = false; // nothing between the tags: the value is no text at all
    QStringView name;       // a custom field's name and type, still escaped
    QStringView type;
    bool customField = false;
};

enum class Outcome {
    Read,    // parts hold the line
    Nothing, // a line that sets nothing: empty, a comment, a report's opening or closing line
    Declined // left to ParseXMLLine
};

Outcome Split(QStringView line, Parts& parts);

// The text of an escaped value, with the seven escapes replaced as
// UTIL::XmlTextToText replaces them; never a null string.
QString Unescape(QStringView text);

} // namespace LineXmlReader
