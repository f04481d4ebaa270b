/*
 * Supplies display texts for transaction codes and the table of standard problem fields, both with
 * wording taken from Local at the moment of the call.
 */
#include "model/ClientSubs_Fields.h"

#include "core/Local.h"
#include "core/VanError.h"
#include "model/StatusCodes.h"

#include <memory>

QString ClientSubs::TransactionString(const std::optional<qint32>& transactionCode)
{
    return withErrorTag("ClientSubs:TransactionString ", [&]() -> QString {
        // The range test also guards the array access below, since TextNumbers is indexed by the
        // code itself, not by the code less one.
        if (!transactionCode || *transactionCode < TransactionCodes::Originate
            || *transactionCode > TransactionCodes::Append)
            return {};
        return Local::ResolveLocString(TransactionCodes::TextNumbers[*transactionCode]);
    });
}

StandardFieldCollection ClientSubs::InitStandardFieldCollection()
{
    return withErrorTag("ClientSubs:InitStandardFieldCollection ", [] {
        // Label text 0 stands for the field's own name.
        struct Row { const char* name; qint32 label; const char* type; };
        static const Row rows[] = {
            {"Assigned To", 5513, "Text"},       {"Number", 4235, "Number"},
            {"Priority", 5560, "Number"},        {"StatusId", 0, "Number"},
            {"Status Abbreviation", 5561, "Text"}, {"Status", 5511, "Text"},
            {"Title", 5562, "Text"},             {"Details", 5563, "Text"},
            {"ModDate", 5564, "Date"},           {"OrigDate", 5565, "Date"},
            {"Originator", 5568, "Text"},        {"Investigator", 5569, "Text"},
            {"Resolver", 5570, "Text"},          {"Verifier", 5571, "Text"},
            {"EstInvHours", 5572, "Number"},     {"EstResHours", 5573, "Number"},
            {"EstVerHours", 5574, "Number"},     {"ActInvHours", 5575, "Number"},
            {"ActResHours", 5576, "Number"},     {"ActVerHours", 5577, "Number"},
        };
        StandardFieldCollection fields;
        for (const Row& r : rows) {
            // Each call makes new objects, so a change to a field of one table does not show in
            // another.
            auto f = std::make_shared<clsStandardField>();
            f->Name = QString::fromLatin1(r.name);
            // "StatusId" has label 0 and is shown as "StatusId", while "Title" gets whatever text
            // 5562 holds.
            f->Label = r.label ? Local::ResolveLocString(r.label) : f->Name;
            f->DataType = QString::fromLatin1(r.type);
            // The key is the fixed name and not the label, so a lookup works whatever language the
            // labels are in.
            fields.Add(f, f->Name);
        }
        return fields;
    });
}
