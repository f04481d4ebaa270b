/*
 * Answers questions about fields, projects, users and views from tables loaded elsewhere; it
 * stores nothing itself. The four translations share one scan of the standard fields and turn to
 * the project's configuration when that scan yields an empty text. They and FieldExists need the
 * standard-field table built first, since StandardFields() raises without it, whereas the project
 * tests answer false when no project list is loaded. ViewIsValid builds on FieldExists.
 */
#include "model/SharedSubs.h"

#include "core/Local.h"
#include "core/UTIL.h"
#include "model/GLOBAL.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/clsView.h"
#include "model/system/KEY.h"

namespace {

// The wanted property of the last standard field whose key property equals the text.
template <class Key, class Wanted>
QString scanStandard(const QString& text, Key key, Wanted wanted)
{
    QString result;
    // No early exit: when two fields share the key text, the later one wins.
    for (const auto& field : StandardFields())
        if ((*field).*key == text)
            result = (*field).*wanted;
    return result;
}

} // namespace

QString SharedSubs::LabelToFieldName(const QString& label, const clsProjectConfiguration& project)
{
    // Without this, an empty label would match a standard field whose own label is blank.
    if (label.isEmpty())
        return {};
    const QString r = scanStandard(label, &clsStandardField::Label, &clsStandardField::Name);
    return r.isEmpty() ? project.LabelToName(label) : r;
}

QString SharedSubs::FieldNameToLabel(const QString& fieldName, const clsProjectConfiguration& project)
{
    const QString r = scanStandard(fieldName, &clsStandardField::Name, &clsStandardField::Label);
    return r.isEmpty() ? project.NameToLabel(fieldName) : r;
}

QString SharedSubs::LabelToDataType(const QString& label, const clsProjectConfiguration& project)
{
    const QString r = scanStandard(label, &clsStandardField::Label, &clsStandardField::DataType);
    return r.isEmpty() ? project.LabelToType(label) : r;
}

QString SharedSubs::FieldNameToDataType(const QString& fieldName, const clsProjectConfiguration& project)
{
    const QString r = scanStandard(fieldName, &clsStandardField::Name, &clsStandardField::DataType);
    return r.isEmpty() ? project.DataType(fieldName) : r;
}

bool SharedSubs::FieldExists(const QString& fieldName, const clsProjectConfiguration& project)
{
    // Goes by the collection's key, which ignores letter case, so a name may exist here and still
    // not match the exact comparison in scanStandard.
    if (StandardFields().Exists(fieldName))
        return true;
    return project.IsActiveField(fieldName);
}

namespace {

bool anyProject(const QString& wanted, QString clsProjectItem::*field)
{
    const auto& projects = KEY::State().gcolProjects;
    if (!projects)
        return false;
    const QString lower = wanted.toLower();
    for (const auto& p : *projects)
        if ((*p.*field).toLower() == lower)
            return true;
    return false;
}

} // namespace

bool SharedSubs::ProjectNameExists(const QString& name)
{
    return anyProject(name, &clsProjectItem::Name);
}

bool SharedSubs::ProjectSubdirExists(const QString& subdir)
{
    return anyProject(subdir, &clsProjectItem::Subdir);
}

bool SharedSubs::HasRefusedProjectNameCharacter(const QString& text)
{
    return UTIL::AnyCharacterIsInString(text, QString::fromLatin1(RefusedProjectNameCharacters));
}

bool SharedSubs::ProjectSubdirIsUsable(const QString& subdir)
{
    // Only a whole "." or ".." is refused: "a..b" passes, as it cannot climb a folder once the
    // separators are excluded.
    if (subdir.isEmpty() || subdir == u"." || subdir == u".." || HasRefusedProjectNameCharacter(subdir))
        return false;
    for (const QChar c : subdir)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

bool SharedSubs::UserNameExists(const QString& userName)
{
    return KEY::UserExists(userName);
}

// Leaves the message untouched when the view is valid, so callers should read it only after false.
bool SharedSubs::ViewIsValid(const clsView& view, const clsProjectConfiguration& project, QString& message)
{
    QString missing;
    for (const auto& column : view.ViewFields)
        if (!FieldExists(column->Name, project)) {
            missing = column->Name;
            break;
        }
    // Sort fields are tried only when no column failed, so a missing column is named first. An
    // empty sort field is an unused one and is skipped.
    if (missing.isNull())
        for (const QString* sort : {&view.SortField1, &view.SortField2, &view.SortField3})
            if (!sort->isEmpty() && !FieldExists(*sort, project)) {
                missing = *sort;
                break;
            }
    if (missing.isNull())
        return true;
    message = view.Name + QStringLiteral("\r\r") +
              Local::ResolveLocString(8404, {QStringLiteral("$CustomFieldName"), missing});
    return false;
}
