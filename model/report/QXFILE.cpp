/*
 * Converts problem reports to and from a text form with one element per line, and derives the
 * names of upload and settings files. Writing goes through XmlLines, whose lines WriteQxFileXML
 * joins, encodes and commits to disk. Reading goes through importLine, which takes the in-place
 * reader's parts or falls back to ParseXMLLine, then has applyLine set the report's member;
 * ImportReportList drives it over a whole server reply. The ReadsBack checks send an item through
 * that same reading path, so they judge by what a reader would get.
 */
#include "model/report/QXFILE.h"

#include "core/Codec.h"
#include "core/DateTime.h"
#include "core/Globals.h"
#include "core/OneLineText.h"
#include "core/Paths.h"
#include "core/SaveFile.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "core/Version.h"
#include "model/GLOBAL.h"
#include "model/report/LineXmlReader.h"

#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const QString kZeroDateText = QStringLiteral("#1899-12-30 00:00:00#");

// Nothing is escaped here, so the caller must pass a value that already fits on one line.
QString element(const QString& tag, const QString& value)
{
    return u'<' + tag + u'>' + value + QStringLiteral("</") + tag + u'>';
}

QString hoursText(float hours)
{
    return UTIL::NumberText(double(hours), 7, u'.');
}

// An item text (transaction, attachment, hyperlink) as the line carries it:
// as it is, except what could not come back from the reader unchanged. A
// line break would end the element's line, and an "&" that begins one of the
// seven escape sequences would be read as the character it names; both are
// escaped. Any other character, "<", quotes and a lone "&" among them, is
// written as it stands.
QString itemText(const QString& text)
{
    // The lookahead matches the "&" alone, so only that character is replaced: "&lt;" becomes
    // "&amp;lt;", while "a & b" stays as it is.
    static const QRegularExpression sequenceStart(QStringLiteral("&(?=amp;|lt;|gt;|apos;|quot;|#13;|#10;)"));
    QString out = text;
    out.replace(sequenceStart, QStringLiteral("&amp;"));
    // Line breaks must follow the "&" step. Done first, their own "&#13;" would match the pattern
    // and be escaped again to "&amp;#13;".
    out.replace(u'\r', QStringLiteral("&#13;"));
    out.replace(u'\n', QStringLiteral("&#10;"));
    return out;
}

qint32 roundToInt32(double v)
{
    v = std::nearbyint(v);
    // The range is checked after rounding: 2147483647.4 passes as 2147483647, 2147483647.5
    // overflows. The negated form also sends NaN to the error, since comparisons with NaN are
    // false.
    if (!(v >= -2147483648.0 && v <= 2147483647.0))
        Raise(VbErr::Overflow);
    return qint32(v);
}

// The check has to precede the cast, because converting a double outside the range of float is
// undefined in C++.
float toSingle(double v)
{
    if (!UTIL::FitsSingle(v))
        Raise(VbErr::Overflow);
    return float(v);
}

} // namespace

// All three texts go into one arg call, which fills the places in a single pass, so a "%2" inside
// a field's name is not taken for a place.
QString QXFILE::CustomFieldXML(clsCustomFieldSetting& udtField)
{
    return withErrorTag("Qxfile:CustomFieldXML ", [&] {
        // Cleared before the Checkbox test, so a Checkbox holding the zero date ends up as "0"
        // too.
        if (udtField.Value == kZeroDateText)
            udtField.Value.clear();
        if (udtField.Value.isEmpty() && udtField.DataType == QLatin1String("Checkbox"))
            udtField.Value = QStringLiteral("0");
        // Name and type go as they are: the server stores the field under
        // the name it reads.
        return QStringLiteral("<CustomField name=\"%1\" type=\"%2\">%3</CustomField>")
            .arg(udtField.Name, udtField.DataType, UTIL::TextToXmlText(udtField.Value));
    });
}

// Building the lines can change the report: CustomFieldXML normalises each field's value in place,
// hence the non-const reference. No line is made for the report's number.
QStringList QXFILE::XmlLines(clsProblemReport& udtQX)
{
    const auto esc = [](const QString& t) { return UTIL::TextToXmlText(t); };
    QStringList lines;
    // The minor version is padded to two digits: 4 and 5 give "4.05".
    lines << QStringLiteral("<!--Last updated by Vantrel %1.%2-->").arg(App::Major).arg(App::Minor, 2, 10, QLatin1Char('0'));
    lines << QStringLiteral("<ProblemReport>");
    lines << element(QStringLiteral("Title"), esc(udtQX.Title));
    lines << element(QStringLiteral("Priority"), QString::number(udtQX.Priority));
    lines << element(QStringLiteral("Status"), udtQX.StatusString());
    lines << element(QStringLiteral("Originator"), esc(udtQX.Originator));
    lines << element(QStringLiteral("Investigator"), esc(udtQX.Investigator));
    lines << element(QStringLiteral("Resolver"), esc(udtQX.Resolver));
    lines << element(QStringLiteral("Verifier"), esc(udtQX.Verifier));
    lines << element(QStringLiteral("OriginationDate"), DateTime::UniversalDateString(udtQX.OrigDate));
    lines << element(QStringLiteral("EstInvHours"), hoursText(udtQX.Est_IHours));
    lines << element(QStringLiteral("ActInvHours"), hoursText(udtQX.Act_IHours));
    lines << element(QStringLiteral("EstResHours"), hoursText(udtQX.Est_RHours));
    lines << element(QStringLiteral("ActResHours"), hoursText(udtQX.Act_RHours));
    lines << element(QStringLiteral("EstVerHours"), hoursText(udtQX.Est_VHours));
    lines << element(QStringLiteral("ActVerHours"), hoursText(udtQX.Act_VHours));
    lines << element(QStringLiteral("ModDate"), DateTime::UniversalDateString(udtQX.ModDate));
    for (const auto& field : udtQX.Fields)
        lines << CustomFieldXML(*field);
    lines << element(QStringLiteral("Details"), esc(udtQX.Details));
    // The three item collections count from 1, so the loops run up to and including Count().
    for (qint32 i = 1; i <= udtQX.Transactions.Count(); ++i)
        lines << element(QStringLiteral("Transaction"), itemText(udtQX.Transactions.Item(i)->Text()));
    for (qint32 i = 1; i <= udtQX.Attachments.Count(); ++i)
        lines << element(QStringLiteral("Attachment"), itemText(udtQX.Attachments.Item(i)->Text()));
    for (qint32 i = 1; i <= udtQX.Hyperlinks.Count(); ++i)
        lines << element(QStringLiteral("Hyperlink"), itemText(udtQX.Hyperlinks.Item(i)->Text()));
    lines << QStringLiteral("</ProblemReport>");
    return lines;
}

void QXFILE::WriteQxFileXML(const QString& strPathname, clsProblemReport& udtQX)
{
    withErrorTag("qxfile:WriteQxFileXML ", [&] {
        // A folder that can't be made shows as a failure to open the file;
        // one another user owns is refused here.
        UTIL::MakeDirectoryPath(UTIL::DirectoryFromPath(strPathname));
        // Built before the file is opened, so an error raised in making a line comes before the
        // target is touched.
        const QStringList lines = XmlLines(udtQX);
        const std::unique_ptr<QSaveFile> file = SaveFile::Make(strPathname);
        if (!file->open(QIODevice::WriteOnly))
            Raise(VbErr::PathFileAccessError,
                  QStringLiteral("Path/File access error: %1 (%2)").arg(strPathname, file->errorString()));
        // The last line gets its line end too. Encoding comes before the write, so the size
        // compared below counts bytes and not characters.
        const QByteArray bytes = Codec::toCp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        QString reason;
        // A short write skips the commit. Both kinds of failure fall through to the one Raise
        // below; the only normal way out is a successful commit.
        if (file->write(bytes) != bytes.size())
            reason = file->errorString();
        else if (SaveFile::TryCommit(*file, &reason))
            return;
        Raise(VbErr::DeviceIOError, QStringLiteral("Device I/O error: %1 (%2)").arg(strPathname, reason));
    });
}

// An empty line leaves all four outputs as they were, and a comment or a report's opening or
// closing line sets the tag alone. A caller that reuses its variables would therefore still see
// the values of an earlier line. The tag is set before the closing tag is sought, so importLine
// can name the field when that search fails.
void QXFILE::ParseXMLLine(const QString& strLine, QString& strTag, QString& strValue, QString& strName, QString& strType)
{
    withErrorTag("QXFILE:ParseXMLLine ", [&] {
        if (strLine == QLatin1String("<ProblemReport>")) {
            strTag = QStringLiteral("ProblemReport");
            return;
        }
        if (strLine == QLatin1String("</ProblemReport>")) {
            strTag = QStringLiteral("/ProblemReport");
            return;
        }
        if (strLine.startsWith(QLatin1String("<!"))) {
            strTag = QStringLiteral("!");
            return;
        }
        if (strLine.isEmpty())
            return;

        // The first character, the "<", is skipped unchecked.
        const qsizetype p = strLine.indexOf(u'>');
        if (p < 0)
            Raise(VbErr::InvalidProcedureCall);
        // For "<Title>Abc</Title>" p is 6, and the five characters from position 1 give "Title".
        const QString startTag = strLine.mid(1, p - 1);
        // The last "type=" is the attribute: a field name may hold the word itself.
        const qsizetype t = startTag.lastIndexOf(QLatin1String("type="));
        // The presence of "type=" alone makes the line a custom field. The fixed offsets below
        // rely on the exact layout CustomFieldXML writes, so the two must change together.
        if (t >= 0) {
            strTag = QStringLiteral("CustomField");
            // For a start tag CustomField name="Site" type="Text", t is 24, so the name is 4
            // characters from position 18, and the type begins at 30, its closing quote cut off.
            const qsizetype nameLength = t - 20; // from position 19 up to the quote before " type="
            // With an empty name the text before "type=" is already 20 characters long, so a
            // smaller t cannot be this layout.
            if (nameLength < 0)
                Raise(VbErr::InvalidProcedureCall);
            strName = UTIL::XmlTextToText(startTag.mid(18, nameLength));
            QString type = startTag.mid(t + 6);
            type.chop(1);
            strType = UTIL::XmlTextToText(type);
        } else {
            strTag = startTag;
            strName.clear();
            strType.clear();
        }

        // The tag is "CustomField" by now for a custom field, so its attributes play no part in
        // the search. The first match counts: a value that holds its own closing tag unescaped is
        // cut there.
        const qsizetype closing = strLine.indexOf(QStringLiteral("</") + strTag + u'>', 1);
        if (closing < 0 || closing <= p)
            Raise(VbErr::InvalidProcedureCall);
        // Leaves a null string for an element with nothing between its tags. The in-place reader
        // marks the same case with valueNull, and importLine keeps its value null then.
        if (closing == p + 1)
            strValue.clear();
        else
            strValue = UTIL::TrimBlanks(UTIL::XmlTextToText(strLine.mid(p + 1, closing - p - 1)));
    });
}

namespace {

// Lets applyLine switch on a tag instead of comparing texts. A new element needs a value here, a
// row in the table of tagOf and a case in applyLine; without the row it is read as Other and
// ignored.
enum class LineTag {
    Other,
    Number,
    Title,
    Priority,
    Status,
    Originator,
    Investigator,
    Resolver,
    Verifier,
    OriginationDate,
    EstInvHours,
    ActInvHours,
    EstResHours,
    ActResHours,
    EstVerHours,
    ActVerHours,
    ModDate,
    CustomField,
    Transaction,
    Attachment,
    Hyperlink,
    Details,
};

LineTag tagOf(QStringView tag)
{
    static const struct {
        QStringView name;
        LineTag tag;
    } tags[] = {
        {u"Number", LineTag::Number},
        {u"Title", LineTag::Title},
        {u"Priority", LineTag::Priority},
        {u"Status", LineTag::Status},
        {u"Originator", LineTag::Originator},
        {u"Investigator", LineTag::Investigator},
        {u"Resolver", LineTag::Resolver},
        {u"Verifier", LineTag::Verifier},
        {u"OriginationDate", LineTag::OriginationDate},
        {u"EstInvHours", LineTag::EstInvHours},
        {u"ActInvHours", LineTag::ActInvHours},
        {u"EstResHours", LineTag::EstResHours},
        {u"ActResHours", LineTag::ActResHours},
        {u"EstVerHours", LineTag::EstVerHours},
        {u"ActVerHours", LineTag::ActVerHours},
        {u"ModDate", LineTag::ModDate},
        {u"CustomField", LineTag::CustomField},
        {u"Transaction", LineTag::Transaction},
        {u"Attachment", LineTag::Attachment},
        {u"Hyperlink", LineTag::Hyperlink},
        {u"Details", LineTag::Details},
    };
    // An empty view has no first character, so it must leave before front() is called below.
    if (tag.isEmpty())
        return LineTag::Other;
    // Length and first letter are compared before the whole text: "Title" and "Status" already
    // part at the length. The match is case-sensitive, so "title" gives Other.
    for (const auto& t : tags)
        if (t.name.size() == tag.size() && t.name.front() == tag.front() && t.name == tag)
            return t.tag;
    return LineTag::Other;
}

// Whether a custom field's name and type come back as they are from the
// line the writer makes of them. Name and type are written unescaped, so a
// line break, a ">", an escape sequence or a second "type=" in them would
// break the line or read back as another field: such a field is refused
// where it is read, since its report could not be saved again.
bool customFieldReadsBack(const QString& name, const QString& type)
{
    // A quick test that spares ordinary fields the round trip. A text without these five
    // characters can form no escape sequence, tag end or second "type=". Failing it is no refusal
    // yet: "a=b" just goes on to the full check.
    const auto plain = [](const QString& text) {
        return std::none_of(text.begin(), text.end(), [](QChar c) {
            return c == u'&' || c == u'>' || c == u'=' || c == u'\r' || c == u'\n';
        });
    };
    if (plain(name) && plain(type))
        return true;
    // Must be tested by itself: ParseXMLLine gets the line as one string and would return a line
    // break intact, while a server list is split at each CR.
    if (OneLineText::HasLineBreak(name) || OneLineText::HasLineBreak(type))
        return false;
    clsCustomFieldSetting setting;
    setting.Name = name;
    setting.DataType = type;
    QString tag, value, backName, backType;
    try {
        // "R&D" comes back as it is and passes. "a&lt;b" comes back as "a<b" and is refused, and
        // "a>b" ends the start tag early, so that no closing tag is found and an error is raised.
        QXFILE::ParseXMLLine(QXFILE::CustomFieldXML(setting), tag, value, backName, backType);
    } catch (const VanError&) {
        return false;
    }
    return tag == u"CustomField" && backName == name && backType == type;
}

// Sets what one line carries; tags it does not know change nothing.
void applyLine(clsProblemReport& udtQX, LineTag tag, const QString& value, const QString& name, const QString& type)
{
    switch (tag) {
    case LineTag::Other:
        break;
    case LineTag::Number:
        udtQX.Number = roundToInt32(UTIL::Val(value));
        break;
    case LineTag::Title:
        udtQX.Title = value;
        break;
    case LineTag::Priority:
        // Only the first character counts, so "12" is read as "1".
        udtQX.Priority = qint16(UTIL::Val(value.left(1)));
        break;
    case LineTag::Status:
        udtQX.Status = GLOBAL::StatusToNumber(value);
        break;
    case LineTag::Originator:
        udtQX.Originator = value;
        break;
    case LineTag::Investigator:
        udtQX.Investigator = value;
        break;
    case LineTag::Resolver:
        udtQX.Resolver = value;
        break;
    case LineTag::Verifier:
        udtQX.Verifier = value;
        break;
    case LineTag::OriginationDate:
        udtQX.OrigDate = DateTime::ConvertDate(value);
        break;
    case LineTag::EstInvHours:
        udtQX.Est_IHours = toSingle(UTIL::Val(value));
        break;
    case LineTag::ActInvHours:
        udtQX.Act_IHours = toSingle(UTIL::Val(value));
        break;
    case LineTag::EstResHours:
        udtQX.Est_RHours = toSingle(UTIL::Val(value));
        break;
    case LineTag::ActResHours:
        udtQX.Act_RHours = toSingle(UTIL::Val(value));
        break;
    case LineTag::EstVerHours:
        udtQX.Est_VHours = toSingle(UTIL::Val(value));
        break;
    case LineTag::ActVerHours:
        udtQX.Act_VHours = toSingle(UTIL::Val(value));
        break;
    case LineTag::ModDate:
        udtQX.ModDate = DateTime::ConvertDate(value);
        break;
    case LineTag::CustomField: {
        // Tested before the setting is made, so a refused field never reaches Fields.
        if (!customFieldReadsBack(name, type))
            Raise(VbErr::InvalidProcedureCall);
        auto setting = std::make_shared<clsCustomFieldSetting>();
        setting->Name = name;
        setting->DataType = type;
        setting->Value = value;
        udtQX.Fields.Add(setting, setting->Name);
        break;
    }
    case LineTag::Transaction: {
        auto t = std::make_shared<clsTransaction>();
        t->setText(value + u';');
        udtQX.Transactions.Add(t);
        break;
    }
    case LineTag::Attachment: {
        auto a = std::make_shared<clsAttachment>();
        // Raises an error when the start is no usable number; Add comes after it, so the report
        // gets no half-read attachment.
        a->setText(value);
        udtQX.Attachments.Add(a);
        break;
    }
    case LineTag::Hyperlink: {
        auto h = std::make_shared<clsHyperlink>();
        h->setText(value);
        udtQX.Hyperlinks.Add(h);
        break;
    }
    case LineTag::Details:
        udtQX.Details = value;
        break;
    }
}

// One line applied to a report. The line is read in place when it has the
// usual shape, else by ParseXMLLine; either way the same values are set and
// the same errors raised.
void importLine(clsProblemReport& udtQX, QStringView line)
{
    // Fresh for each line, since ParseXMLLine leaves untouched what a line does not give; nothing
    // can carry over from the line before.
    QString tag, value, name, type;
    // Holds views and not copies, so the caller's text must live until this function ends, the
    // catch block included.
    LineXmlReader::Parts parts;
    bool inPlace = false;
    try {
        withErrorTag("QXFILE:ImportXml ", [&] {
            switch (LineXmlReader::Split(line, parts)) {
            case LineXmlReader::Outcome::Nothing:
                return;
            case LineXmlReader::Outcome::Read: {
                inPlace = true;
                const LineTag which = tagOf(parts.tag);
                // Leaves before the value is unescaped, so an unknown tag costs no string copy.
                if (which == LineTag::Other)
                    return;
                // Unescape never gives a null string, so it is passed over to keep an element
                // without text null, as ParseXMLLine does.
                if (!parts.valueNull)
                    value = LineXmlReader::Unescape(parts.value);
                if (parts.customField) {
                    name = LineXmlReader::Unescape(parts.name);
                    type = LineXmlReader::Unescape(parts.type);
                }
                applyLine(udtQX, which, value, name, type);
                return;
            }
            case LineXmlReader::Outcome::Declined:
                // Tags such as "!" or "/ProblemReport" can come back from here too; tagOf has no
                // row for them, so they change nothing.
                QXFILE::ParseXMLLine(line.toString(), tag, value, name, type);
                applyLine(udtQX, tagOf(tag), value, name, type);
                return;
            }
        });
    } catch (VanError& e) {
        // Whichever reader took the line supplies the tag; it is empty when ParseXMLLine failed
        // before finding a ">". The error is caught by reference, so the bare throw passes on the
        // longer description.
        e.Description += QStringLiteral("\r\nFieldname=") + (inPlace ? parts.tag.toString() : tag);
        throw;
    }
}

} // namespace

void QXFILE::ImportXml(clsProblemReport& udtQX, const QString& strLine)
{
    importLine(udtQX, strLine);
}

namespace {

// The item's line read back as a list is read; nothing when it is not read.
std::optional<clsProblemReport> readItemLine(const QString& tag, const QString& value)
{
    // Both tests are needed because the round trip runs in memory, where a line break or a
    // character the code page lacks would come back intact.
    if (OneLineText::HasLineBreak(value) || !Codec::Holds(value))
        return std::nullopt;
    clsProblemReport read;
    try {
        // The value goes in without the escaping of itemText, so a text holding an escape sequence
        // comes back changed and fails the caller's comparison.
        importLine(read, QString(u'<' + tag + u'>' + value + QStringLiteral("</") + tag + u'>'));
    } catch (const VanError&) {
        // Turned into "not read", so the two checks answer false and do not pass the error on.
        return std::nullopt;
    }
    return read;
}

} // namespace

bool QXFILE::HyperlinkReadsBack(const clsHyperlink& udtHyperlink)
{
    const auto read = readItemLine(QStringLiteral("Hyperlink"), udtHyperlink.Text());
    if (!read || read->Hyperlinks.Count() != 1)
        return false;
    const auto& back = read->Hyperlinks.Item(1);
    return back->LinkText() == udtHyperlink.LinkText() && back->Url() == udtHyperlink.Url();
}

bool QXFILE::AttachmentReadsBack(const clsAttachment& udtAttachment)
{
    const auto read = readItemLine(QStringLiteral("Attachment"), udtAttachment.Text());
    if (!read || read->Attachments.Count() != 1)
        return false;
    // setText fills both names from field 2, so the check holds only when they are equal and free
    // of ";": a display name "a;b.doc" comes back as "a". Start is not compared.
    const auto& back = read->Attachments.Item(1);
    return back->DisplayName() == udtAttachment.DisplayName() && back->Filename() == udtAttachment.Filename();
}

std::vector<std::shared_ptr<clsProblemReport>> QXFILE::ImportReportList(const QString& strReply,
                                                                        std::vector<UnreadReport>* unread)
{
    std::vector<std::shared_ptr<clsProblemReport>> reports;
    std::shared_ptr<clsProblemReport> current;
    bool currentUnread = false; // the rest of its lines are passed over but its number
    clsProblemReport outside; // takes lines that stand outside any report
    // The number of a report left out is known only once its number line
    // has been read, which may come after the line that failed.
    const auto numberRead = [&] {
        // The last entry belongs to this report: currentUnread is set only right after the entry
        // is added, and cleared when the next report starts. It is never set while unread is null,
        // so the pointer needs no test here.
        if (current && currentUnread)
            unread->back().Number = current->Number;
    };
    // The pieces are views into strReply, so splitting copies nothing. Two CRs in a row give an
    // empty piece, which sets nothing.
    for (const QStringView piece : QStringView(strReply).tokenize(u'\r')) {
        if (piece == u"<ProblemReport>") {
            // Must run before current is replaced. If the previous report was never closed, this
            // is the last chance to note its number; the report itself is dropped, as it was not
            // added to the list.
            numberRead();
            current = std::make_shared<clsProblemReport>();
            currentUnread = false;
        } else if (piece == u"</ProblemReport>") {
            numberRead();
            if (current && !currentUnread)
                reports.push_back(current);
            // From here to the next opening line, pieces go to the report that stands for the
            // outside.
            current.reset();
        } else if (!current) {
            // No catch here: an error in a line outside a report reaches the caller even when
            // unread is given, as there is no report to leave out.
            importLine(outside, piece);
        } else if (!currentUnread) {
            try {
                importLine(*current, piece);
            } catch (const VanError& e) {
                if (!unread)
                    throw;
                // The number may not have been read yet; numberRead fills it in later. Only the
                // first failing line adds an entry, since later lines no longer come this way.
                unread->push_back({current->Number, e});
                currentUnread = true;
            }
        } else if (piece.startsWith(u"<Number>")) {
            // An error here is dropped, so the entry keeps the one that first made the report
            // unreadable.
            try {
                importLine(*current, piece);
            } catch (const VanError&) {
                // Its number stays unknown.
            }
        }
    }
    // Covers a last report without a closing line: it is not returned, but if one of its lines
    // failed, its entry still gets the number.
    numberRead();
    return reports;
}

QString QXFILE::QxxFilename(qint32 lngQxNumber, const QString& strUserName)
{
    // A number makes the user name irrelevant, and it is not checked: 42 gives "42.qxx" for any
    // user.
    if (lngQxNumber != 0)
        return QString::number(lngQxNumber) + QStringLiteral(".qxx");
    const QString name = strUserName + QStringLiteral(".qxx");
    // Raised before the name is returned, so QxxPathname never joins a refused name to the project
    // folder.
    if (!UserNameIsFileName(strUserName))
        Raise(VbErr::BadFileNameOrNumber,
              QStringLiteral("The user name \"%1\" can't be used as a file name.").arg(strUserName), QStringLiteral("QXFILE:QxxFilename "));
    return name;
}

// The empty name is tested by itself, because with the ending added it would be ".qxx" and no
// longer empty.
bool QXFILE::UserNameIsFileName(const QString& strUserName)
{
    // The user name becomes a file name in the project folder: one plain name only.
    return !strUserName.isEmpty() && Paths::IsPlainFileName(strUserName + QStringLiteral(".qxx"));
}

QString QXFILE::QxxPathname(const QString& strProjectFolder, qint32 lngQxNumber, const QString& strUserName)
{
    return Paths::Resolve(strProjectFolder, QxxFilename(lngQxNumber, strUserName));
}

QString QXFILE::GetIniFilename()
{
    const ProgramSettings& g = Settings();
    if (!g.gstrCmdIniFile.isEmpty())
        return g.gstrCmdIniFile;
    // Without a program folder the bare name is returned, a relative path that depends on the
    // working directory.
    if (g.gstrProgramDirectory.isEmpty())
        return QStringLiteral("VANTERM.INI");
    return Paths::Resolve(g.gstrProgramDirectory, QStringLiteral("VANTERM.INI"));
}
