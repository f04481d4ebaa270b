#pragma once

#include "core/VanError.h"
#include "model/report/clsProblemReport.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The problem report's line-XML form: one element per line in a fixed order,
// values escaped so that every element stays on its line. The client writes
// it as the upload file of a save; the server's report lists use the same lines.
namespace QXFILE {

// Writes the report (without its number) to the file, creating missing
// folders and replacing the file. Normalises the custom-field values as
// CustomFieldXML does.
void WriteQxFileXML(const QString& strPathname, clsProblemReport& udtQX);
// The lines the writer writes, without line ends; the server's report lists
// are made of the same lines.
QStringList XmlLines(clsProblemReport& udtQX);

// The line of one custom field. A zero-date value becomes "" and an empty
// Checkbox value "0", in the setting itself.
QString CustomFieldXML(clsCustomFieldSetting& udtField);

// Splits one line into its tag, value and, for a custom field, name and type;
// only what the line form sets is assigned. Error 5 for a line without ">" or
// without its closing tag.
void ParseXMLLine(const QString& strLine, QString& strTag, QString& strValue, QString& strName, QString& strType);

// Applies one line to the report; tags it does not know change nothing.
void ImportXml(clsProblemReport& udtQX, const QString& strLine);

// True when the item's line, as the writer writes it (unescaped, in the code
// page), reads back as the same item: no line break, no escape, no closing
// tag of its element, no blank that reading trims. An item that does not
// would reach the server or come back from it changed.
bool HyperlinkReadsBack(const clsHyperlink& udtHyperlink);
bool AttachmentReadsBack(const clsAttachment& udtAttachment);

// A report of a server list that could not be read: its number (0 when its
// block has no number line that reads) and the error of its first line that
// failed.
struct UnreadReport {
    qint32 Number = 0;
    VanError Error;
};

// The reports of a server list: lines separated by CR, each report between a
// "<ProblemReport>" and a "</ProblemReport>" line; a report whose closing line
// is missing is left out. Lines outside a report are read but change nothing.
// A line that cannot be read raises its error; with `unread` given, a report
// holding such a line is left out instead and added to `unread`, so that one
// report cannot cost the others.
std::vector<std::shared_ptr<clsProblemReport>> ImportReportList(const QString& strReply,
                                                                std::vector<UnreadReport>* unread = nullptr);

// The name of a save's upload file: the report number and ".qxx", or for a
// new report (number 0) the user name and ".qxx". A user name that can't be
// one file name is error 52.
QString QxxFilename(qint32 lngQxNumber, const QString& strUserName);
// Whether a user name can name a new report's upload file (QxxFilename).
bool UserNameIsFileName(const QString& strUserName);
// The upload file's local path in the project's cache folder.
QString QxxPathname(const QString& strProjectFolder, qint32 lngQxNumber, const QString& strUserName);

// The settings file in use: the "/i" file of the command line, else
// "VANTERM.INI" in the program folder.
QString GetIniFilename();

} // namespace QXFILE
