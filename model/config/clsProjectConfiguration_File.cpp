// Reading and writing the project configuration file.
#include "model/config/clsProjectConfiguration.h"

#include "core/Paths.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/CachedCopies.h"
#include "model/ProgramErrorNumbers.h"

#include <QFile>

#include <cmath>
#include <limits>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The leading number of a value, rounded to a whole number (halves to even)
// and held in 16 bits; a number outside that range is an overflow.
qint16 readNumber(const QString& value)
{
    // Halves go to the even neighbour under the default rounding mode: "2.5" gives 2 and "3.5"
    // gives 4.
    const double rounded = std::nearbyint(UTIL::Val(value));
    // Checked before the cast, because converting a double outside the range of qint16 is
    // undefined in C++. "40000" ends here as an overflow.
    if (rounded < std::numeric_limits<qint16>::min() || rounded > std::numeric_limits<qint16>::max())
        Raise(VbErr::Overflow);
    return qint16(rounded);
}

// Entries of configuration files of old versions: read and dropped, but a
// repeated type, a repeated subtype of one type and a subtype before any type
// still mean a damaged file.
class LegacyEntries {
public:
    void type(const QString& value)
    {
        // Each type starts a new collection, so the same subtype may appear under two types but
        // not twice under one.
        m_current = std::make_shared<Collection<bool>>();
        m_types.Add(m_current, value);
    }
    void subtype(const QString& value)
    {
        if (!m_current)
            Raise(VbErr::ObjectNotSet);
        // Only the key matters; the stored true is a filler.
        m_current->Add(true, value);
    }

private:
    Collection<std::shared_ptr<Collection<bool>>> m_types;
    std::shared_ptr<Collection<bool>> m_current;
};

// The fields a read starts from; the others keep what they held.
void resetForRead(clsProjectConfiguration& c)
{
    // readLines appends to the templates, the priorities and the message, so text left from an
    // earlier read would be doubled. An empty text after the read also tells
    // GetProjectConfiguration to put in the default.
    for (QString* text : {&c.PriorityList, &c.TemplateNew, &c.TemplateAssign, &c.TemplatePostpone,
                          &c.TemplateInvestigate, &c.TemplateResolve, &c.TemplateVerify, &c.TemplateFail,
                          &c.TemplateClose, &c.TemplateModify, &c.TemplateAppend, &c.EmailSubject, &c.EmailMessage})
        text->clear();
    // AllowWork, WhenToClose, CustomFieldsVersion, Assigner and Closer are not reset: when a file
    // read again lacks their key, the value from before stays.
    c.NotificationEnabled = 1;
    c.WhenToAssign = 1;
    c.PromptBeforeClose = 1;
    c.AllowStatusModification = 1;
    c.DatabaseVersion = DatabaseVersions::Access10;
    c.DatabaseProvider = DatabaseProviders::Jet;
    // New collections, so that the fields of the file are not added to those of an earlier read.
    c.CustomFields = CustomFieldCollection{};
    c.ActiveCustomFields = CustomFieldCollection{};
}

// Gives the place in c that a template key fills, or null when the key is no template, which lets
// readLines go on to the other keys. The pointer is good only as long as c lives.
QString* templateOf(clsProjectConfiguration& c, const QString& key)
{
    if (key == u"tem_new")
        return &c.TemplateNew;
    if (key == u"tem_assign")
        return &c.TemplateAssign;
    if (key == u"tem_postpone")
        return &c.TemplatePostpone;
    if (key == u"tem_investigate")
        return &c.TemplateInvestigate;
    if (key == u"tem_resolve")
        return &c.TemplateResolve;
    if (key == u"tem_verify")
        return &c.TemplateVerify;
    if (key == u"tem_fail")
        return &c.TemplateFail;
    if (key == u"tem_close")
        return &c.TemplateClose;
    if (key == u"tem_append")
        return &c.TemplateAppend;
    if (key == u"tem_modify")
        return &c.TemplateModify;
    return nullptr;
}

// The same scheme for the whole-number workflow settings; readLines stores the number through the
// pointer.
qint16* workflowOptionOf(clsProjectConfiguration& c, const QString& key)
{
    if (key == u"wf_allow_work")
        return &c.AllowWork;
    if (key == u"wf_when_to_close")
        return &c.WhenToClose;
    if (key == u"wf_when_to_assign")
        return &c.WhenToAssign;
    if (key == u"wf_prompt_before_close")
        return &c.PromptBeforeClose;
    if (key == u"wf_allow_status_modification")
        return &c.AllowStatusModification;
    return nullptr;
}

// Reads the lines of the file into c; lastItem follows the last line read
// outside a field block, for the error description.
void readLines(clsProjectConfiguration& c, TextFileReader& file, QString& lastItem)
{
    LegacyEntries legacy;
    // The end is tested after the reading, so ReadLine is called at least once, for an empty file
    // too. A key that none of the branches knows is passed over without an error.
    do {
        const QString line = file.ReadLine();
        // Set before the line is taken apart, so an error in its value names this line. While a
        // field block is read it stays at the line that opened the block.
        lastItem = line;
        QString key, value;
        UTIL::SplitKeyValue(line, key, value);
        if (QString* text = templateOf(c, key)) {
            *text += value + kCrLf;
        } else if (qint16* option = workflowOptionOf(c, key)) {
            *option = readNumber(value);
        } else if (key == u"database") {
            c.DatabaseVersion = value;
        } else if (key == u"database_provider") {
            c.DatabaseProvider = value;
        } else if (key == u"priority") {
            // One line for each priority: "1 Blocking" and "2 Critical" become "1 Blocking;2
            // Critical;". The closing ";" is needed, since PriorityString and PrintList both
            // ignore an item without it.
            c.PriorityList += value + u';';
        } else if (key == u"field") {
            auto field = std::make_shared<clsCustomFieldDefinition>();
            // Get_Field reads on from the same reader up to "endfield", so the loop continues
            // behind the block. It must run before the field is added, because the name is the key
            // and Deactivated decides on the active list.
            clsProjectConfiguration::Get_Field(file, *field);
            c.CustomFields.Add(field, field->Name);
            if (field->Deactivated == 0)
                c.ActiveCustomFields.Add(field, field->Name);
        } else if (key == u"custom_fields_version") {
            c.CustomFieldsVersion = readNumber(value);
        } else if (key == u"email_notification_enabled") {
            c.NotificationEnabled = readNumber(value);
        } else if (key == u"assigner") {
            c.Assigner = value;
        } else if (key == u"closer") {
            c.Closer = value;
        } else if (key == u"email_subject") {
            c.EmailSubject = value;
        } else if (key == u"email_message") {
            c.EmailMessage += value + kCrLf;
        } else if (key == u"type") {
            legacy.type(value);
        } else if (key == u"subtype") {
            legacy.subtype(value);
        }
    } while (!file.AtEnd());
    // The index is not in the file; it follows from the order of the active check boxes, so it is
    // given once all fields are there.
    c.NumberCheckboxes();
}

QString cannotOpenDescription(const QString& path)
{
    return QStringList{QStringLiteral("Can't open project configuration file."),
                       path,
                       QString(),
                       QStringLiteral("This error can be caused by the following condiditions:"),
                       QStringLiteral("1) the computer hosting the Vantrel Database is down;"),
                       QStringLiteral("2) you don't have permission to read this file;"),
                       QStringLiteral("3) or the project you are trying to open has be deleted.")}
        .join(kCrLf);
}

} // namespace

// Fills a copy of this object and moves it into place at the very end. A file that can't be opened
// fails at once; one that ends too early is read a second time after a pause; other errors in the
// content fail on the first attempt.
void clsProjectConfiguration::GetProjectConfiguration(const QString& path, CutLastLine cut)
{
    constexpr const char* tag = "clsProjectConfiguration:GetProjectConfiguration ";
    withErrorTag(tag, [&] {
        for (int attempt = 1;; ++attempt) {
            // Read into a copy so that a failed read leaves this configuration whole.
            clsProjectConfiguration next = *this;
            // The path goes into the copy too, so after a failed read this object still names the
            // file its content came from.
            next.SetPathname(path);
            resetForRead(next);
            std::unique_ptr<TextFileReader> file;
            try {
                file = std::make_unique<TextFileReader>(path);
            } catch (const VanError& e) {
                // Thrown outside the try block for the content, so a failed open is neither
                // repeated nor passed to ForgetUnreadable.
                throw VanError(ProgramErrorNumbers::ProjectConfigurationUnreadable, cannotOpenDescription(path), e.Source);
            }
            QString lastItem;
            try {
                readLines(next, *file, lastItem);
                // A copy cut inside its last line reads as a whole file with
                // fields, templates and settings missing; saved, it would
                // replace the server's with that.
                if (cut == CutLastLine::Refuse && !file->LastLineEnded()) {
                    // Closed before it is deleted, since Windows, for one, may refuse to delete an
                    // open file.
                    file.reset();
                    QFile::remove(Paths::ToNative(path));
                    // Caught just below. With the file gone, the test for its existence fails
                    // there, so a cut copy gets no pause and no second attempt.
                    Raise(VbErr::InputPastEndOfFile);
                }
            } catch (VanError& e) {
                // Closes the file for the errors that come from readLines; after the reset above
                // this does nothing.
                file.reset();
                if (e.Number == VbErr::InputPastEndOfFile && QFile::exists(Paths::ToNative(path))) {
                    // The file may still be arriving: wait once, then give it up.
                    if (attempt == 1) {
                        UTIL::Pause(3);
                        // The next attempt opens the file anew and starts from a new copy of this
                        // object, so nothing from the broken attempt is kept.
                        continue;
                    }
                    // Reached on the second attempt, under either CutLastLine setting: a file that
                    // still ends inside a field block is deleted even when a missing last line end
                    // would have been accepted.
                    QFile::remove(Paths::ToNative(path));
                }
                // The error is caught by reference and thrown on as the same object, so the caller
                // sees the added text as well.
                e.Description += kCrLf + QStringLiteral("strCfgItem=") + lastItem;
                CachedCopies::ForgetUnreadable(path, e, tag);
                throw;
            }
            // An empty text means that the key was missing or had no value. A bare
            // "email_subject=" therefore gives the default subject, but a bare "email_message="
            // has read as one line end and stays as it is.
            if (next.PriorityList.isEmpty())
                next.PriorityList = DefaultPriorityList;
            if (next.EmailSubject.isEmpty())
                next.EmailSubject = DefaultEmailSubject;
            if (next.EmailMessage.isEmpty())
                next.EmailMessage = DefaultEmailMessage;
            *this = std::move(next);
            return;
        }
    });
}

void clsProjectConfiguration::Get_Field(TextFileReader& file, clsCustomFieldDefinition& d)
{
    withErrorTag("clsProjectConfiguration:Get_Field ", [&] {
        // Remembers the last parent choice within this block only, so a subchoices line can't
        // attach itself to a choice of the field before.
        std::optional<QString> parentChoice;
        for (;;) {
            // There is no test for the end of the file: a block without "endfield" runs into the
            // reader's error, which GetProjectConfiguration takes as a file still arriving.
            const QString line = file.ReadLine();
            // The whole line is compared before it is split, so "endfield" must stand without
            // blanks around it, unlike the indented keys of the block.
            if (line == u"endfield")
                return;
            QString key, value;
            UTIL::SplitKeyValue(line, key, value);
            if (key == u"name") {
                d.Name = value;
            } else if (key == u"label") {
                d.Label = value;
            } else if (key == u"type") {
                d.FieldType = value;
                // The data type is not stored in the file; it is derived here, so a block without
                // a type line leaves it empty.
                d.DataType = FieldTypes::DataTypeOf(value);
            } else if (key == u"default_value") {
                d.DefaultValue = value;
            } else if (key == u"choices") {
                d.Choices->setDelimitedList(value);
            } else if (key == u"transactions_enabled") {
                d.TransactionsEnabled = value;
            } else if (key == u"length") {
                d.Length = readNumber(value);
            } else if (key == u"position") {
                d.Position = value;
            } else if (key == u"entry_required") {
                // Depends on the type line having come first, the order in which
                // SaveFieldConfiguration writes. For a check box the value is not even read as a
                // number, so a bad one raises no error.
                d.EntryRequired = d.FieldType == FieldTypes::Checkbox ? 0 : readNumber(value);
            } else if (key == u"index_for_sorting") {
                d.IndexForSorting = d.FieldType == FieldTypes::Checkbox ? 0 : readNumber(value);
            } else if (key == u"deactivated") {
                d.Deactivated = readNumber(value);
            } else if (key == u"parent_field") {
                d.ParentField = value;
            } else if (key == u"parent_choice") {
                d.ParentChoices.Add(std::make_shared<clsString>(value), value);
                parentChoice = value;
            } else if (key == u"subchoices") {
                if (!parentChoice) // subchoices belong to the parent choice above them
                    Raise(VbErr::InvalidProcedureCall);
                auto list = std::make_shared<clsStringList>();
                list->setDelimitedList(value);
                // Filed under the parent choice's text, the key by which Copy and
                // SaveFieldConfiguration look the list up again.
                d.Subchoices.Add(list, *parentChoice);
            }
        }
    });
}

void clsProjectConfiguration::PrintList(TextFileWriter& file, const QString& key, const QString& list)
{
    // Writes one line for each item ended by ";": "1 High;2 Low;" gives two lines, an empty list
    // none. Text after the last ";" is not written. The view only points into list, so nothing is
    // copied until a line is made.
    QStringView rest(list);
    for (qsizetype at = rest.indexOf(u';'); at >= 0; at = rest.indexOf(u';')) {
        file.WriteLine(key + u'=' + rest.left(at).toString());
        rest = rest.mid(at + 1);
    }
}

void clsProjectConfiguration::PrintTemplate(TextFileWriter& file, const QString& key, const QString& text)
{
    // The counterpart of the appending in readLines: "a", line end, "b" gives two lines with the
    // same key. Since a read ends every line with a line end, text saved without a final one comes
    // back with it. An empty text writes no line at all.
    QStringView rest(text);
    while (!rest.isEmpty()) {
        const qsizetype at = rest.indexOf(kCrLf);
        if (at < 0) {
            file.WriteLine(key + u'=' + rest.toString());
            return;
        }
        file.WriteLine(key + u'=' + rest.left(at).toString());
        rest = rest.mid(at + 2);
    }
}

void clsProjectConfiguration::SaveFieldConfiguration(TextFileWriter& file) const
{
    // The order of CustomFields is kept, because a read numbers the check boxes by it. DataType
    // and CheckboxIndex are left out, as a read works both out again.
    for (const auto& f : CustomFields) {
        file.WriteLine(QStringLiteral("field"));
        file.WriteLine(QStringLiteral("  name=") + f->Name);
        file.WriteLine(QStringLiteral("  label=") + f->Label);
        file.WriteLine(QStringLiteral("  type=") + f->FieldType);
        file.WriteLine(QStringLiteral("  default_value=") + f->DefaultValue);
        file.WriteLine(QStringLiteral("  choices=") + f->Choices->DelimitedList());
        file.WriteLine(QStringLiteral("  transactions_enabled=") + f->TransactionsEnabled);
        file.WriteLine(QStringLiteral("  length=") + QString::number(f->Length));
        file.WriteLine(QStringLiteral("  position=") + f->Position);
        file.WriteLine(QStringLiteral("  entry_required=") + QString::number(f->EntryRequired));
        file.WriteLine(QStringLiteral("  index_for_sorting=") + QString::number(f->IndexForSorting));
        file.WriteLine(QStringLiteral("  deactivated=") + QString::number(f->Deactivated));
        // Without a parent field, parent choices and subchoices still held in memory are not
        // written.
        if (!f->ParentField.isEmpty()) {
            file.WriteLine(QStringLiteral("  parent_field=") + f->ParentField);
            for (const auto& choice : f->ParentChoices) {
                file.WriteLine(QStringLiteral("  parent_choice=") + choice->Value);
                // Must directly follow its parent choice, as Get_Field gives the list to the
                // choice last read. Every parent choice needs a list under its value here.
                file.WriteLine(QStringLiteral("  subchoices=") + f->Subchoices.Item(choice->Value)->DelimitedList());
            }
        }
        file.WriteLine(QStringLiteral("endfield"));
    }
}

void clsProjectConfiguration::SaveProjectConfiguration(const QString& path) const
{
    withErrorTag("clsProjectConfiguration.SaveProjectConfiguration ", [&] {
        TextFileWriter file(path.isEmpty() ? ProjectFilePath(QStringLiteral(".cfg")) : path);
        // Always the current format: the project opener upgrades an older
        // database before its configuration is written back.
        file.WriteLine(QStringLiteral("database=") + DatabaseVersions::V520);
        file.WriteLine(QStringLiteral("database_provider=") + DatabaseProvider);
        PrintList(file, QStringLiteral("priority"), PriorityList);
        PrintTemplate(file, QStringLiteral("tem_new"), TemplateNew);
        PrintTemplate(file, QStringLiteral("tem_assign"), TemplateAssign);
        PrintTemplate(file, QStringLiteral("tem_postpone"), TemplatePostpone);
        PrintTemplate(file, QStringLiteral("tem_investigate"), TemplateInvestigate);
        PrintTemplate(file, QStringLiteral("tem_resolve"), TemplateResolve);
        PrintTemplate(file, QStringLiteral("tem_verify"), TemplateVerify);
        PrintTemplate(file, QStringLiteral("tem_fail"), TemplateFail);
        PrintTemplate(file, QStringLiteral("tem_close"), TemplateClose);
        PrintTemplate(file, QStringLiteral("tem_append"), TemplateAppend);
        PrintTemplate(file, QStringLiteral("tem_modify"), TemplateModify);
        file.WriteLine(QStringLiteral("wf_allow_work=") + QString::number(AllowWork));
        file.WriteLine(QStringLiteral("wf_when_to_close=") + QString::number(WhenToClose));
        file.WriteLine(QStringLiteral("wf_when_to_assign=") + QString::number(WhenToAssign));
        file.WriteLine(QStringLiteral("wf_prompt_before_close=") + QString::number(PromptBeforeClose));
        file.WriteLine(QStringLiteral("wf_allow_status_modification=") + QString::number(AllowStatusModification));
        SaveFieldConfiguration(file);
        file.WriteLine(QStringLiteral("custom_fields_version=") + QString::number(CustomFieldsVersion));
        file.WriteLine(QStringLiteral("email_notification_enabled=") + QString::number(NotificationEnabled));
        file.WriteLine(QStringLiteral("assigner=") + Assigner);
        file.WriteLine(QStringLiteral("closer=") + Closer);
        file.WriteLine(QStringLiteral("email_subject=") + EmailSubject);
        // The message has several lines like a template and is read back the same way, so it is
        // written line by line under a repeated key.
        PrintTemplate(file, QStringLiteral("email_message"), EmailMessage);
        // Comes last, so an error thrown while any line is written leaves the function before the
        // commit.
        file.Commit();
    });
}

void clsProjectConfiguration::Refresh()
{
    // The argument refers to this object's own mstrPathname. That works because the read changes
    // only its copy until the final move, after which the path is no longer used. A file without a
    // last line end is accepted here, as that is the default.
    GetProjectConfiguration(mstrPathname);
}
