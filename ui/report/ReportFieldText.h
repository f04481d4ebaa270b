#pragma once

#include <QColor>

class QWidget;

// The text colour of a text box or an editable combo box, as the report
// window shows a default value in blue and a typed one in the window-text
// colour.
namespace ReportFieldText {

// An invalid colour is the window-text colour of the style.
void SetForeground(QWidget* control, const QColor& color);
QColor Foreground(const QWidget* control);

} // namespace ReportFieldText
