/*
 * Sets and reads the text colour of an input control through its palette. An editable combo box is
 * handled by its inner line edit, the widget that shows its text.
 */
#include "ui/report/ReportFieldText.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

namespace {

QWidget* textPart(QWidget* control)
{
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit())
        return combo->lineEdit();
    return control;
}

} // namespace

void ReportFieldText::SetForeground(QWidget* control, const QColor& color)
{
    QWidget* part = textPart(control);
    QPalette palette = part->palette();
    // Taken from the application's palette, as the part's own may still hold a colour set here
    // earlier.
    const QColor wanted = color.isValid() ? color : QApplication::palette(part).color(QPalette::Text);
    // The disabled group is neither compared nor changed.
    if (palette.color(QPalette::Active, QPalette::Text) == wanted && palette.color(QPalette::Inactive, QPalette::Text) == wanted)
        return;
    palette.setColor(QPalette::Active, QPalette::Text, wanted);
    palette.setColor(QPalette::Inactive, QPalette::Text, wanted);
    part->setPalette(palette);
}

QColor ReportFieldText::Foreground(const QWidget* control)
{
    return textPart(const_cast<QWidget*>(control))->palette().color(QPalette::Active, QPalette::Text);
}
