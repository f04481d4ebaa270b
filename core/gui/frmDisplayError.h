#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// The error window: the error's number, description, the program's version and
// the error's source, with buttons to copy it and to reach the support window.
// A text longer than the box shows whole: the box and the window grow down,
// as far as the screen lets (then it scrolls), since its last lines (the
// version and the source) are what a report of the error needs.
class frmDisplayError : public QDialog {
    Q_OBJECT
public:
    explicit frmDisplayError(QWidget* parent = nullptr);

    QPlainTextEdit* txtErrorDescription;
    QPushButton* cmdCopyToClipboard;
    QPushButton* cmdHelp;
    QPushButton* cmdClose;

    // Fills a new error window and shows it modally until the user closes it.
    static void DisplayError(qint32 number, const QString& source, const QString& description, const QString& title);

    // The error text as the window holds it (CR LF line ends).
    QString ErrorText() const { return m_errorText; }
    void setErrorText(const QString& text);

private:
    void Form_Load();
    void fitToText();
    void cmdCopyToClipboard_Click();
    void cmdHelp_Click();

    QString m_errorText;
};
