/*
 * Supplies the column list and the sort order for the problem list's SQL and keeps a view as
 * key=value lines in a text file. The order of ViewFields is the order of the selected columns, of
 * the "field=" lines and of the columns in a copy. SaveToFile and ReadFromFile have to agree on
 * the keys and on the semicolons in a column line, because a line with an unknown key is passed
 * over without an error.
 */
#include "model/query/clsView.h"

#include "core/TextFile.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/query/SavedFiles.h"
#include "model/query/SqlText.h"

#include <cmath>

namespace {

// The field text of a 32-bit integer conversion: rounds half to even; error 13
// for no number, 6 beyond 32 bits.
qint32 toLong(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        Raise(VbErr::TypeMismatch);
    // Rounding comes before the range test: 2.5 gives 2, 3.5 gives 4, and 2147483647.4 still fits,
    // while 2147483647.5 rounds up and overflows.
    const double r = std::nearbyint(v);
    if (r < -2147483648.0 || r > 2147483647.0)
        Raise(VbErr::Overflow);
    return qint32(r);
}

} // namespace

// Number and StatusId lead the list whatever columns the view has, so the clause is valid even for
// a view without columns. Number is then skipped among the view's own fields so that it is not
// selected twice.
QString clsView::SelectClause() const
{
    return withErrorTag("clsView:SelectClause ", [&] {
        QString s = QStringLiteral("[Number], [Problem Reports].StatusId");
        for (const auto& f : ViewFields)
            if (f->Name != u"Number")
                s += QStringLiteral(", ") + SqlText::Identifier(f->Name);
        return s;
    });
}

// The sort fields are taken in order 1, 2, 3, and without any the list is sorted by Number.
QString clsView::OrderByClause() const
{
    return withErrorTag("clsView:OrderByClause ", [&] {
        QString s;
        const QString* fields[] = {&SortField1, &SortField2, &SortField3};
        const QString* directions[] = {&SortDirection1, &SortDirection2, &SortDirection3};
        for (int i = 0; i < 3; ++i) {
            const QString& field = *fields[i];
            // An empty field may stand before a used one. With only SortField2 set, the clause
            // still starts without a comma, because the separator depends on the text so far and
            // not on the index.
            if (field.isEmpty())
                continue;
            // Status sorts by its number, not by its name.
            QString key = (field == u"Status" || field == u"Status Abbreviation")
                              ? QStringLiteral("[Problem Reports].[StatusId]")
                              : SqlText::Identifier(field);
            if (*directions[i] == SortDirections::Descending)
                key += QStringLiteral("DESC");
            if (!s.isEmpty())
                s += QStringLiteral(", ");
            s += key;
        }
        return s.isEmpty() ? QStringLiteral("Number") : s;
    });
}

// The columns are replaced by those of the file, while another setting whose key is not in the
// file keeps its present value. Pathname is set first and stays even if reading fails.
void clsView::ReadFromFile(const QString& path)
{
    withErrorTag("clsView:ReadFromFile ", [&] {
        Pathname = path;
        ViewFields = Collection<std::shared_ptr<clsViewField>>{};
        for (const QString& line : SavedFiles::ReadAllLines(path)) {
            QString key, value;
            UTIL::SplitKeyValue(line, key, value);
            if (key == u"name")
                Name = value;
            else if (key == u"width")
                Width = value;
            else if (key == u"sortfield1")
                SortField1 = value;
            else if (key == u"sortfield2")
                SortField2 = value;
            else if (key == u"sortfield3")
                SortField3 = value;
            else if (key == u"sortdirection1")
                SortDirection1 = value;
            else if (key == u"sortdirection2")
                SortDirection2 = value;
            else if (key == u"sortdirection3")
                SortDirection3 = value;
            else if (key == u"field") {
                // A line "field=Title;1200;" gives a column named Title, 1200 twips wide. A width
                // that is no number raises an error and ends the reading, with the columns of
                // earlier lines already listed.
                auto f = std::make_shared<clsViewField>();
                f->Name = UTIL::GetDelimitedField(value, 1);
                f->Width = toLong(UTIL::GetDelimitedField(value, 2));
                // The name is the key by which FieldIsInView finds the column.
                ViewFields.Add(f, f->Name);
            }
        }
    });
}

// Text that came from a file is returned untouched, so reading a view and saving it again does not
// reformat the width.
QString clsView::WidthText() const
{
    if (const auto* text = std::get_if<QString>(&Width))
        return *text;
    return UTIL::NumberText(std::get<double>(Width));
}

// Pathname is neither used nor changed here; the caller chooses the path and records it.
void clsView::SaveToFile(const QString& path) const
{
    withErrorTag("clsView:SaveToFile ", [&] {
        QStringList lines{
            QStringLiteral("name=") + Name,
            QStringLiteral("width=") + WidthText(),
            QStringLiteral("sortfield1=") + SortField1,
            QStringLiteral("sortfield2=") + SortField2,
            QStringLiteral("sortfield3=") + SortField3,
            QStringLiteral("sortdirection1=") + SortDirection1,
            QStringLiteral("sortdirection2=") + SortDirection2,
            QStringLiteral("sortdirection3=") + SortDirection3,
        };
        // The semicolon after the width closes the second field; ReadFromFile takes the name as
        // field 1 and the width as field 2.
        for (const auto& f : ViewFields)
            lines << QStringLiteral("field=") + f->Name + u';' + QString::number(f->Width) + u';';
        // The user's alone, whatever the umask and the folder's group.
        TextFileWriter file(path, true);
        for (const QString& line : lines)
            file.WriteLine(line);
        file.Commit();
    });
}

bool clsView::FieldIsInView(const QString& fieldName) const
{
    return ViewFields.Exists(fieldName);
}

// Adding or removing a column in the copy leaves this view alone, but a new Width set on a column
// object shows in both, since they share it.
std::shared_ptr<clsView> clsView::Copy() const
{
    return withErrorTag("clsView:Copy ", [&] {
        auto c = std::make_shared<clsView>();
        c->Name = Name;
        c->Width = Width;
        c->SortField1 = SortField1;
        c->SortField2 = SortField2;
        c->SortField3 = SortField3;
        c->SortDirection1 = SortDirection1;
        c->SortDirection2 = SortDirection2;
        c->SortDirection3 = SortDirection3;
        // Positions start at 1. Going by position gives each column's key along with the column,
        // so lookups by name work in the copy too.
        for (qint32 i = 1; i <= ViewFields.Count(); ++i)
            c->ViewFields.Add(ViewFields.Item(i), ViewFields.KeyAt(i));
        return c;
    });
}
