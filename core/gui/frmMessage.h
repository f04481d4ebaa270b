#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

// The progress window of long loops: a message and a Stop button. One window
// serves every caller.
class frmMessage : public QDialog {
    Q_OBJECT
public:
    explicit frmMessage(QWidget* parent = nullptr);

    QLabel* lblMessage;
    QPushButton* cmdCancel; // the Stop button
    QString cmdCancelTag;   // "Cancel" once Stop was pressed

    // Shows or updates the window; "Cancel" when Stop was pressed since the
    // last call (the window is closed then); an empty message closes it.
    static QString ShowProgressMessage(const QString& message, const QString& title);
    // The open window, if any.
    static frmMessage* Instance();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void cmdCancel_Click();
    static QPointer<frmMessage>& instance();
};
