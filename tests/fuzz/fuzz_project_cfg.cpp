// The project configuration file, loaded through the cache as a project is
// opened, then the lookups that read its values. A configuration that was
// read and could be written must read back, and write again the same bytes.
#include "FuzzSupport.h"

#include "core/Codec.h"
#include "core/UTIL.h"
#include "model/config/CONFIG.h"
#include "model/config/ChoiceValues.h"
#include "model/config/clsCustomFieldDefinition.h"
#include "model/report/QXFILE.h"
#include "model/report/clsProblemReport.h"
#include "model/system/KEY.h"

#include <QDir>

#include <optional>

namespace {

const QString kSubdir = QStringLiteral("proj");

// The reader waits and reads again when the file ends inside a field block
// (a file still arriving); such an input gets its closing line, so every run
// reads at once.
QByteArray withoutEarlyEnd(QByteArray bytes)
{
    bool inField = false;
    for (const QString& line : Codec::splitLines(Codec::fromCp1252(bytes))) {
        if (inField) {
            inField = line != u"endfield";
            continue;
        }
        QString key, value;
        UTIL::SplitKeyValue(line, key, value);
        inField = key == u"field";
    }
    if (inField) {
        // A lone LF ends no line.
        if (!bytes.isEmpty() && !bytes.endsWith('\r') && !bytes.endsWith("\r\n"))
            bytes += "\r\n";
        bytes += "endfield\r\n";
    }
    return bytes;
}

void useValues(clsProjectConfiguration& c)
{
    for (qint16 p = -1; p <= 10; ++p)
        c.PriorityString(p);
    for (const auto& f : c.CustomFields) {
        c.IsActiveField(f->Name);
        c.DataType(f->Name);
        c.LabelToName(f->Label);
        c.LabelToType(f->Label);
        c.LabelToChoices(f->Label);
        c.NameToLabel(f->Name);
        for (qint16 type : {AdoType::adSingle, AdoType::adDate, AdoType::adVarWChar, AdoType::adBoolean})
            c.FieldWithTypeExists(f->Name, type);
        c.IndexIsActive(f->Name);
    }
    c.AvailableCheckboxPositions();
    c.NextAvailableCheckboxPosition();
    c.AvailableFieldPositions();
    c.NextAvailableFieldPosition();
    c.NumberOfActiveCheckboxFields();
    c.Copy();
    c.SynchronizeSubchoiceFields();
}

// A choice as a report stores it: written on the report's line and read
// back (trimmed). Nothing when the line cannot carry it.
std::optional<QString> storedChoice(const QString& choice)
{
    clsCustomFieldSetting setting;
    setting.Name = QStringLiteral("F");
    setting.DataType = QStringLiteral("Text");
    setting.Value = choice;
    const QString line = QXFILE::CustomFieldXML(setting);
    if (Codec::splitLines(line).size() != 1 || line.contains(u'\n'))
        return std::nullopt;
    clsProblemReport report;
    if (!fuzz::Expected([&] { QXFILE::ImportXml(report, line); }) || !report.Fields.Exists(setting.Name))
        return std::nullopt;
    return report.Fields.Item(setting.Name)->Value;
}

// Every choice and subchoice a report can hold is still one when the report
// is saved again after its line was read back: a save never refuses a value
// picked from the field's own list.
void choicesReadBack(const clsProjectConfiguration& c)
{
    for (const auto& f : c.CustomFields) {
        if (f->Choices)
            for (const QString& choice : f->Choices->values())
                if (const auto back = storedChoice(choice); back && !ChoiceValues::IsChoice(*f->Choices, *back))
                    fuzz::Fail("a choice read back from a report is no choice of its field", choice + u'|' + *back);
        for (qint32 i = 1; i <= f->Subchoices.Count(); ++i) {
            const QString parent = f->Subchoices.KeyAt(i).value_or(QString());
            const auto parentBack = storedChoice(parent);
            if (!parentBack)
                continue;
            // Parent choices equal but for end blanks are one value on a report.
            qint32 alike = 0;
            for (qint32 k = 1; k <= f->Subchoices.Count(); ++k)
                alike += UTIL::TrimBlanks(f->Subchoices.KeyAt(k).value_or(QString()))
                             .compare(*parentBack, Qt::CaseInsensitive) == 0;
            if (alike != 1)
                continue;
            const auto list = ChoiceValues::SubchoicesOf(*f, *parentBack);
            if (!list)
                fuzz::Fail("a parent choice read back from a report finds no subchoices", parent);
            for (const QString& sub : f->Subchoices.Item(i)->values())
                if (const auto back = storedChoice(sub); back && !ChoiceValues::IsChoice(*list, *back))
                    fuzz::Fail("a subchoice read back from a report is no subchoice of its parent's value",
                               parent + u'|' + sub + u'|' + *back);
        }
    }
}

bool hasParentChoiceWithoutList(const clsProjectConfiguration& c)
{
    for (const auto& f : c.CustomFields)
        for (const auto& choice : f->ParentChoices)
            if (!f->Subchoices.Exists(choice->Value))
                return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0; // an empty file is waited for, read again and deleted
    fuzz::Reset();
    KEY::ResetState();
    KEY::State().gcolProjects = std::make_shared<ProjectList>();
    auto item = std::make_shared<clsProjectItem>();
    item->Name = QStringLiteral("Project");
    item->Subdir = kSubdir;
    KEY::State().gcolProjects->Add(item, item->Subdir);

    const QString folder = fuzz::CacheDir() + u'/' + kSubdir;
    QDir().mkpath(folder);
    fuzz::WriteFile(folder + u'/' + kSubdir + QStringLiteral(".cfg"),
                    withoutEarlyEnd(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))));

    std::shared_ptr<clsProjectConfiguration> loaded;
    VanError error(0, {});
    if (!fuzz::Expected([&] { loaded = CONFIG::GetProjectConfiguration(kSubdir); }, &error)) {
        // A file of an unknown or old database version reads whole; only the check refuses it.
        if (error.Number != 9002 && error.Number != 9003)
            return 0;
        loaded = std::make_shared<clsProjectConfiguration>();
        if (!fuzz::Expected([&] { loaded->GetProjectConfiguration(folder + u'/' + kSubdir + QStringLiteral(".cfg")); }))
            fuzz::Fail("a configuration refused for its version does not read");
    }
    fuzz::Expected([&] { useValues(*loaded); });
    choicesReadBack(*loaded);
    // A checkbox's flags read as 0 only after its "type" line; the writer puts
    // that line first, so a hand-ordered block settles on its first write.
    for (const auto& f : loaded->CustomFields)
        if (f->FieldType == FieldTypes::Checkbox)
            f->EntryRequired = f->IndexForSorting = 0;

    const QString first = fuzz::ProgramDir() + QStringLiteral("/first.cfg");
    if (!fuzz::Expected([&] { loaded->SaveProjectConfiguration(first); }))
        return 0;
    clsProjectConfiguration again;
    if (!fuzz::Expected([&] { again.GetProjectConfiguration(first); }, &error))
        fuzz::Fail("a configuration written from one read does not read back",
                   error.Description + QStringLiteral("\n") + QString::fromLatin1(fuzz::ReadFile(first)));
    // The project configuration dialog hands its saved configuration to the
    // list window with the active fields and check boxes derived as a read of
    // the written file derives them. A parent choice read without its
    // subchoice list makes the copy fail (error 5), and only that.
    std::shared_ptr<clsProjectConfiguration> handed;
    if (!fuzz::Expected([&] { handed = loaded->Copy(); }, &error)) {
        if (error.Number == VbErr::InvalidProcedureCall && error.Source.contains(QLatin1String("clsCustomFieldDefinition:Copy "))
            && hasParentChoiceWithoutList(*loaded))
            return 0;
        fuzz::Fail("a configuration that was read can't be copied", error.Source + u' ' + error.Description);
    }
    handed->RebuildActiveCustomFields();
    handed->NumberCheckboxes();
    const auto derived = [](const clsProjectConfiguration& c) {
        QStringList out;
        for (qint32 i = 1; i <= c.ActiveCustomFields.Count(); ++i)
            out << c.ActiveCustomFields.KeyAt(i).value_or(QString()) + u'#'
                       + QString::number(c.ActiveCustomFields.Item(i)->CheckboxIndex);
        return out;
    };
    if (derived(*handed) != derived(again))
        fuzz::Fail("a configuration as handed on differs from its file read back",
                   derived(*handed).join(u' ') + QStringLiteral("\n----\n") + derived(again).join(u' '));
    const QString second = fuzz::ProgramDir() + QStringLiteral("/second.cfg");
    if (!fuzz::Expected([&] { again.SaveProjectConfiguration(second); }, &error))
        fuzz::Fail("a configuration read back can't be written again", error.Description);
    if (fuzz::ReadFile(first) != fuzz::ReadFile(second))
        fuzz::Fail("writing and reading a configuration changes it",
                   QString::fromLatin1(fuzz::ReadFile(first)) + QStringLiteral("\n----\n") +
                       QString::fromLatin1(fuzz::ReadFile(second)));
    fuzz::ExpectOnlyFiles({QStringLiteral("program/VANTRELDB/proj/proj.cfg"), QStringLiteral("program/first.cfg"),
                           QStringLiteral("program/second.cfg")});
    return 0;
}
