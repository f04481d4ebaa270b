/*
 * Passes visibility, enabling and captions on to the Qt object behind a menu item.
 */
#include "core/gui/MenuItems.h"

#include <QAbstractButton>
#include <QLabel>

void ActionMenuItem::setCaption(const QString& caption)
{
    // A name is shown as it stands: "&" would otherwise become a mnemonic.
    QString text = caption;
    // "A & B" becomes "A && B", which Qt draws with a single ampersand.
    text.replace(u'&', QStringLiteral("&&"));
    m_action->setText(text);
}

void WidgetMenuItem::setVisible(bool visible)
{
    m_widget->setVisible(visible);
}

void WidgetMenuItem::setEnabled(bool enabled)
{
    m_widget->setEnabled(enabled);
}

void WidgetMenuItem::setCaption(const QString& caption)
{
    // The caption is passed unchanged here, so a single "&" in a button's text still marks a
    // mnemonic.
    if (auto* button = qobject_cast<QAbstractButton*>(m_widget))
        button->setText(caption);
    else if (auto* label = qobject_cast<QLabel*>(m_widget))
        label->setText(caption);
    else
        m_widget->setWindowTitle(caption);
}
