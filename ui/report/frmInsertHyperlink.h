#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a web address and the text that shows it in the details. Its
// caller loads it, may fill it (Edit Hyperlink disables the link text and
// sets the caption "Edit Hyperlink"), shows it modally and reads Tag ("OK"
// after OK; Cancel leaves it as it was) and the two boxes.
class frmInsertHyperlink : public QDialog {
    Q_OBJECT
public:
    explicit frmInsertHyperlink(QWidget* parent = nullptr);

    QString Tag;

    QLabel* Label1 = nullptr;
    QLineEdit* txtURL = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtLinkText = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void Form_Load();
    void txtLinkText_GotFocus();
    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
};
