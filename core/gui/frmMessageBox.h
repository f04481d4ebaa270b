#pragma once

#include <QDialog>
#include <QString>

#include <array>

class QLabel;
class QPushButton;
class QScrollArea;

// The client's own message box: a message sized to fit, one to three buttons
// with the caller's captions, an icon and an optional help topic.
class frmMessageBox : public QDialog {
    Q_OBJECT
public:
    explicit frmMessageBox(QWidget* parent = nullptr);

    QString strHelpSource; // the help topic of the Help button
    QString Tag;           // the caption pressed, without "&"

    QLabel* lblMessage;
    QLabel* picCritical;
    QLabel* picQuestion;
    QLabel* picExclamation;
    QLabel* picInformation;
    std::array<QPushButton*, 3> cmdButton{};

    // Lays the box out for the message, buttons, icon and title, shows it
    // modally and returns the caption pressed with every "&" removed.
    static QString MessageBox(const QString& message, const QString& buttons, int icon, const QString& title,
                              const QString& helpTopic);

    // Lays the box out without showing it (MessageBox's steps 1 to 9).
    void Prepare(const QString& message, const QString& buttons, int icon, const QString& title,
                 const QString& helpTopic);

    // The button that Esc presses, or none.
    QPushButton* escapeButton() const { return m_escape; }
    int visibleButtons() const { return m_buttonCount; }

public slots:
    void reject() override;

private:
    void cmdButton_Click(int index);

    QScrollArea* m_messageArea;
    QPushButton* m_escape = nullptr;
    int m_buttonCount = 1;
};
