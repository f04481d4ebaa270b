/*
 * Holds one project's settings and custom fields in memory and answers questions about them.
 * CustomFields is the full list and ActiveCustomFields a second view of the same field objects, so
 * whoever adds, removes or deactivates a field must rebuild the view before the label lookups are
 * right. SetPathname sets the folder and subdirectory from which the database and configuration
 * file names are then built. Lookups by name or label compare letter case and give an empty text
 * when nothing matches.
 */
#include "model/config/clsProjectConfiguration.h"

#include "core/Paths.h"
#include "core/UTIL.h"
#include "core/VanError.h"

std::shared_ptr<clsProjectConfiguration> clsProjectConfiguration::Copy() const
{
    auto c = std::make_shared<clsProjectConfiguration>();
    c->PriorityList = PriorityList;
    c->TemplateNew = TemplateNew;
    c->TemplateAssign = TemplateAssign;
    c->TemplatePostpone = TemplatePostpone;
    c->TemplateInvestigate = TemplateInvestigate;
    c->TemplateResolve = TemplateResolve;
    c->TemplateVerify = TemplateVerify;
    c->TemplateFail = TemplateFail;
    c->TemplateClose = TemplateClose;
    c->TemplateModify = TemplateModify;
    c->TemplateAppend = TemplateAppend;
    c->AllowWork = AllowWork;
    c->WhenToClose = WhenToClose;
    c->WhenToAssign = WhenToAssign;
    c->PromptBeforeClose = PromptBeforeClose;
    c->AllowStatusModification = AllowStatusModification;
    c->CustomFieldsVersion = CustomFieldsVersion;
    c->NotificationEnabled = NotificationEnabled;
    c->Assigner = Assigner;
    c->Closer = Closer;
    c->EmailSubject = EmailSubject;
    c->EmailMessage = EmailMessage;
    c->DatabaseVersion = DatabaseVersion;
    c->DatabaseProvider = DatabaseProvider;
    c->Name = Name;
    c->mstrPathname = mstrPathname;
    c->mstrDirPath = mstrDirPath;
    c->mstrSubDir = mstrSubDir;
    // Each field is copied as an object of its own, so editing a field of the copy does not reach
    // this configuration.
    for (const auto& field : CustomFields) {
        auto copy = field->Copy();
        c->CustomFields.Add(copy, copy->Name);
    }
    // Built from the copied fields; taking over this object's active list would leave the copy
    // pointing at the original's fields.
    c->RebuildActiveCustomFields();
    return c;
}

void clsProjectConfiguration::RebuildActiveCustomFields()
{
    ActiveCustomFields.Clear();
    for (const auto& field : CustomFields)
        if (field->Deactivated == 0)
            ActiveCustomFields.Add(field, field->Name);
}

void clsProjectConfiguration::NumberCheckboxes()
{
    qint16 index = 0;
    // With check boxes A, B and C, of which B is deactivated, A gets 0 and C gets 1; B keeps
    // whatever index it had.
    for (const auto& field : CustomFields)
        if (field->Deactivated == 0 && field->FieldType == FieldTypes::Checkbox)
            field->CheckboxIndex = index++;
}

void clsProjectConfiguration::SetPathname(const QString& pathname)
{
    mstrPathname = pathname;
    // The order matters: the subdirectory is the last part of the folder just found, so a file in
    // the folder "demo" belongs to the subdirectory "demo" whatever the file itself is called.
    mstrDirPath = UTIL::DirectoryFromPath(pathname);
    mstrSubDir = UTIL::FilenameFromPath(mstrDirPath);
}

QString clsProjectConfiguration::ProjectFilePath(const QString& extension) const
{
    const QString name = mstrSubDir + extension;
    // The folder's name may differ in letter case from the subdirectory the
    // project is listed under, and so may the files in it: a file of the
    // project is the one there under its name in any letter case, as the
    // other names of the cache find it.
    if (mstrDirPath.isEmpty() || !Paths::IsPlainFileName(name))
        return Paths::Join(mstrDirPath, name);
    return Paths::Resolve(mstrDirPath, name);
}

QString clsProjectConfiguration::MdbPathname() const
{
    return ProjectFilePath(QStringLiteral(".mdb"));
}

QString clsProjectConfiguration::DbPathname() const
{
    // Any provider other than SqlServer, an unknown one too, gets the .mdb path.
    if (DatabaseProvider == DatabaseProviders::SqlServer)
        return ProjectFilePath(QStringLiteral(".mdf"));
    return MdbPathname();
}

QString clsProjectConfiguration::DbFilenameMdb() const
{
    return Paths::ProjectFileName(mstrSubDir, QStringLiteral(".mdb"));
}

QString clsProjectConfiguration::DbFilenameCfg() const
{
    return Paths::ProjectFileName(mstrSubDir, QStringLiteral(".cfg"));
}

bool clsProjectConfiguration::IsActiveField(const QString& fieldName) const
{
    for (const auto& field : ActiveCustomFields)
        if (field->Name == fieldName)
            return true;
    return false;
}

QString clsProjectConfiguration::DataType(const QString& fieldName) const
{
    // Searches all fields, so a deactivated field still has its data type here, unlike in the
    // lookups by label.
    for (const auto& field : CustomFields)
        if (field->Name == fieldName)
            return field->DataType;
    return {};
}

QString clsProjectConfiguration::LabelToName(const QString& label) const
{
    // Only active fields are searched, so a deactivated field with the same label does not hide
    // the active one. Of two active fields with one label, the first counts.
    for (const auto& field : ActiveCustomFields)
        if (field->Label == label)
            return field->Name;
    return {};
}

QString clsProjectConfiguration::LabelToType(const QString& label) const
{
    for (const auto& field : ActiveCustomFields)
        if (field->Label == label)
            return field->FieldType;
    return {};
}

QString clsProjectConfiguration::NameToLabel(const QString& fieldName) const
{
    for (const auto& field : ActiveCustomFields)
        if (field->Name == fieldName)
            return field->Label;
    return {};
}

QString clsProjectConfiguration::LabelToChoices(const QString& label) const
{
    return withErrorTag("clsProjectConfiguration:LabelToChoices ", [&]() -> QString {
        const QString name = LabelToName(label);
        if (name.isEmpty())
            return {};
        // The name came from an active field, and active fields are also in CustomFields under the
        // same key, provided that the active list is up to date.
        const auto& field = CustomFields.Item(name);
        if (field->FieldType == FieldTypes::TextChoiceRestricted || field->FieldType == FieldTypes::TextChoiceUnrestricted)
            return field->Choices->DelimitedList();
        // No parent value is known here, so the subchoices of every parent choice are offered
        // together.
        if (field->FieldType == FieldTypes::SubchoiceRestricted || field->FieldType == FieldTypes::SubchoiceUnrestricted)
            return field->CombinedSubchoices()->DelimitedList();
        return {};
    });
}

QString clsProjectConfiguration::PriorityString(qint16 priority) const
{
    // The item whose leading number is the priority: lists may skip numbers,
    // so the place in the list says nothing. Only items followed by ";" count.
    QStringList items = PriorityList.split(u';');
    // Splitting "1 High;2 Low;" leaves an empty piece after the last ";", and an unfinished item
    // would stand in the same place. Even an empty list splits into one piece, so there is one to
    // remove.
    items.removeLast();
    for (const QString& item : items) {
        const QString bare = item.trimmed();
        // The digit test keeps an item without a leading number from passing as priority 0. With
        // the default list, 3 gives "3 High" and 7, which no item has, gives "7".
        if (!bare.isEmpty() && bare.at(0).isDigit() && UTIL::Val(bare) == double(priority))
            return item;
    }
    return QString::number(priority);
}

bool clsProjectConfiguration::FieldWithTypeExists(const QString& fieldName, qint16 columnType) const
{
    return withErrorTag("clsProjectConfiguration:FieldWithTypeExists ", [&] {
        for (const auto& field : CustomFields) {
            // The first field of that name decides: the column must have the type its data type
            // maps to. A text field matches adVarWChar but not adLongVarWChar, and a data type not
            // listed below matches no column.
            if (field->Name != fieldName)
                continue;
            const QString& t = field->DataType;
            if (t == FieldDataTypes::Number)
                return columnType == AdoType::adSingle;
            if (t == FieldDataTypes::Date)
                return columnType == AdoType::adDBTimeStamp || columnType == AdoType::adDate;
            if (t == FieldDataTypes::Text)
                return columnType == AdoType::adVarWChar;
            if (t == FieldDataTypes::Checkbox)
                return columnType == AdoType::adBoolean;
            return false;
        }
        return false;
    });
}
