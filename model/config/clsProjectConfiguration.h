#pragma once

#include "core/clsStringList.h"
#include "core/TextFile.h"
#include "model/config/clsCustomFieldDefinition.h"

#include <QString>

#include <memory>

// Column type codes of the database catalog that custom fields map to; the
// database layer reports its columns' types in these codes.
namespace AdoType {
constexpr qint16 adInteger = 3;
constexpr qint16 adDate = 7;
constexpr qint16 adSingle = 4;
constexpr qint16 adBoolean = 11;
constexpr qint16 adDBTimeStamp = 135;
constexpr qint16 adVarWChar = 202;
constexpr qint16 adLongVarWChar = 203;
} // namespace AdoType

// The format versions of a project database that a configuration file may name.
namespace DatabaseVersions {
inline const QString Access10 = QStringLiteral("Access 1.0");
inline const QString Access20 = QStringLiteral("Access 2.0");
inline const QString Access97 = QStringLiteral("Access 97");
inline const QString Access97Vantrel42 = QStringLiteral("Access 97, Vantrel 4.2");
inline const QString Access97Vantrel43 = QStringLiteral("Access 97, Vantrel 4.3");
inline const QString Access2000Vantrel50 = QStringLiteral("Access 2000, Vantrel 5.0");
inline const QString V510 = QStringLiteral("5.10");
inline const QString V520 = QStringLiteral("5.20");
} // namespace DatabaseVersions

namespace DatabaseProviders {
inline const QString Jet = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
// A server database; no engine for it exists here (see DbPathname).
inline const QString SqlServer = QStringLiteral("SQLOLEDB");
} // namespace DatabaseProviders

// The workflow option values: WhenToClose holds the transaction code after
// which a report closes, WhenToAssign how assignment is made.
namespace WorkflowCodes {
constexpr qint16 CloseWhenResolved = 4;
constexpr qint16 CloseWhenVerified = 6;
constexpr qint16 CloseSeparately = 8;
constexpr qint16 AssignSeparately = 1;
constexpr qint16 AssignRequiredAtOrigination = 2;
constexpr qint16 AssignAllowedAtOrigination = 3;
} // namespace WorkflowCodes

// One project's configuration as its configuration file gives it, with the
// paths that follow from where the file lies.
class clsProjectConfiguration {
public:
    // What a file without the key reads as.
    static inline const QString DefaultPriorityList = QStringLiteral("1 Blocking;2 Critical;3 High;4 Low;");
    static inline const QString DefaultEmailSubject = QStringLiteral("Problem Report $N needs your attention");
    static inline const QString DefaultEmailMessage = QStringLiteral("Project: $P\r\n$N $T\r\n");
    static inline const QString DefaultDatabaseVersion = QStringLiteral("Access 1.0");

    QString PriorityList = DefaultPriorityList;
    QString TemplateNew;
    QString TemplateAssign;
    QString TemplatePostpone;
    QString TemplateInvestigate;
    QString TemplateResolve;
    QString TemplateVerify;
    QString TemplateFail;
    QString TemplateClose;
    QString TemplateModify;
    QString TemplateAppend;
    qint16 AllowWork = 0;
    qint16 WhenToClose = 0;
    qint16 WhenToAssign = WorkflowCodes::AssignSeparately;
    qint16 PromptBeforeClose = 1;
    qint16 AllowStatusModification = 1;
    CustomFieldCollection CustomFields;
    // The active fields: the same objects as in CustomFields, in its order.
    CustomFieldCollection ActiveCustomFields;
    qint16 CustomFieldsVersion = 0;
    qint16 NotificationEnabled = 1;
    QString Assigner;
    QString Closer;
    QString EmailSubject = DefaultEmailSubject;
    QString EmailMessage = DefaultEmailMessage;
    QString DatabaseVersion = DefaultDatabaseVersion;
    QString DatabaseProvider = DatabaseProviders::Jet;
    QString Name;
    QString mstrPathname;
    QString mstrDirPath;
    QString mstrSubDir;

    std::shared_ptr<clsProjectConfiguration> Copy() const;

    // Records the path of the file read, with its folder and the project's subdirectory.
    void SetPathname(const QString& pathname);

    QString DirPath() const { return mstrDirPath; }
    QString Subdir() const { return mstrSubDir; }
    QString DbPathname() const;
    QString MdbPathname() const;
    // The project's file named by its subdirectory and the extension (with
    // its point) in the project's folder, in the letter case it has there.
    QString ProjectFilePath(const QString& extension) const;
    // Names relative to the cache folder, also the server's names: "\" stays.
    QString DbFilenameMdb() const;
    QString DbFilenameCfg() const;

    // How a read takes a file whose last line has no line end.
    enum class CutLastLine {
        ReadAsItStands, // a file edited by hand may end so
        Refuse,         // a cached copy cut short: deleted, its date forgotten, error 62
    };
    // The project configuration file. A read replaces this object's content
    // only when it succeeds; an empty path saves to the file it was read from.
    void GetProjectConfiguration(const QString& path, CutLastLine cut = CutLastLine::ReadAsItStands);
    static void Get_Field(TextFileReader& file, clsCustomFieldDefinition& definition);
    void SaveProjectConfiguration(const QString& path = {}) const;
    static void PrintList(TextFileWriter& file, const QString& key, const QString& list);
    static void PrintTemplate(TextFileWriter& file, const QString& key, const QString& text);
    void SaveFieldConfiguration(TextFileWriter& file) const;
    // Reads again the file last read.
    void Refresh();

    bool IsActiveField(const QString& fieldName) const;
    QString DataType(const QString& fieldName) const;
    QString LabelToName(const QString& label) const;
    QString LabelToType(const QString& label) const;
    QString LabelToChoices(const QString& label) const;
    QString NameToLabel(const QString& fieldName) const;
    QString PriorityString(qint16 priority) const;
    bool FieldWithTypeExists(const QString& fieldName, qint16 columnType) const;

    // Layout slots of the report window.
    std::shared_ptr<clsStringList> AvailableCheckboxPositions() const;
    QString NextAvailableCheckboxPosition() const;
    std::shared_ptr<clsStringList> AvailableFieldPositions() const;
    QString NextAvailableFieldPosition() const;
    void SynchronizeSubchoiceFields();
    void SynchronizeSubchoiceField(clsCustomFieldDefinition& field);
    bool IndexIsActive(const QString& indexName) const;
    qint16 NumberOfActiveCheckboxFields() const;
    bool IsField(const QString& fieldName, const QString& dataType) const;

    // Rebuilds ActiveCustomFields from CustomFields, keyed by Name.
    void RebuildActiveCustomFields();
    // Gives each active check box the place a read of the file gives it in
    // the report window: numbered from 0 in the order of CustomFields.
    void NumberCheckboxes();
};
