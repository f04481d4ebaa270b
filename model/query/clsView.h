#pragma once

#include "core/Collection.h"
#include "model/query/clsViewField.h"

#include <QString>

#include <memory>
#include <variant>

// The sort directions a view stores; only "Descending" sorts downward.
namespace SortDirections {
inline const QString Ascending = QStringLiteral("Ascending");
inline const QString Descending = QStringLiteral("Descending");
} // namespace SortDirections

// How the problem list shows a query's reports: columns with widths, the list
// window's width and up to three sort fields.
class clsView {
public:
    QString Name;
    // Twips: a number when set by the program, the "width=" text when read from a file.
    std::variant<double, QString> Width = 0.0;
    Collection<std::shared_ptr<clsViewField>> ViewFields; // keyed by field name
    QString SortField1;
    QString SortField2;
    QString SortField3;
    QString SortDirection1;
    QString SortDirection2;
    QString SortDirection3;
    QString Pathname;
    // For a copy that writes the file of a saved view: that saved view. The
    // copy writes the file only while the saved view still has it.
    std::shared_ptr<const clsView> SavedFrom;

    QString SelectClause() const;
    QString OrderByClause() const;
    void ReadFromFile(const QString& path);
    void SaveToFile(const QString& path) const;
    bool FieldIsInView(const QString& fieldName) const;
    // A new view sharing this view's column objects; Pathname and SavedFrom
    // are not copied.
    std::shared_ptr<clsView> Copy() const;

    // Width as the file writes it.
    QString WidthText() const;
};
