/*
 * Builds configuration objects in memory, so that tests of fields and queries need no file. A
 * field is made first and then added to a project; the standard fields are kept apart in global
 * state, which a test has to fill before it uses them.
 */
#pragma once

#include "model/ClientSubs_Fields.h"
#include "model/GLOBAL.h"
#include "model/config/clsProjectConfiguration.h"

#include <QStringList>

#include <memory>

namespace fixtures {

// A custom field as the configuration reader makes it.
inline std::shared_ptr<clsCustomFieldDefinition> field(const QString& name, const QString& fieldType,
                                                        const QString& position = {}, qint16 deactivated = 0,
                                                        const QString& label = {})
{
    auto f = std::make_shared<clsCustomFieldDefinition>();
    f->Name = name;
    f->Label = label.isEmpty() ? name + QStringLiteral(" label") : label;
    f->FieldType = fieldType;
    f->DataType = FieldTypes::DataTypeOf(fieldType);
    f->Position = position;
    f->Deactivated = deactivated;
    return f;
}

inline void add(clsProjectConfiguration& cfg, std::shared_ptr<clsCustomFieldDefinition> f)
{
    // Both collections share the one object, so a later change to the field shows in both. A
    // deactivated field stays out of the active list.
    cfg.CustomFields.Add(f, f->Name);
    if (f->Deactivated == 0)
        cfg.ActiveCustomFields.Add(f, f->Name);
}

inline void buildStandardFields()
{
    // Replaces the whole collection, so nothing from an earlier test stays in it.
    GLB().gcolStandardFields = std::make_shared<StandardFieldCollection>(ClientSubs::InitStandardFieldCollection());
}

inline std::shared_ptr<clsStringList> list(const QStringList& values)
{
    auto l = std::make_shared<clsStringList>();
    for (const QString& v : values)
        l->Add(v, v);
    return l;
}

} // namespace fixtures
