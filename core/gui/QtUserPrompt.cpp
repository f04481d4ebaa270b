/*
 * Puts messages, questions and file choices to the user in modal windows over the active form and
 * hands the answer back as a plain value. The windows built here live on the heap behind a
 * QPointer, because exec() runs its own event loop and the parent may be destroyed in it; each
 * method looks at the pointer again before it reads the result and deletes the window. The wait
 * pointer is shared state of the application, kept at one entry at most by this class.
 * installForProgram must run before callers of UserPrompt can reach this instance.
 */
#include "core/gui/QtUserPrompt.h"

#include "core/ClientSubs_Messages.h"
#include "core/Globals.h"
#include "core/VanError.h"
#include "core/gui/ActiveForm.h"
#include "core/gui/frmDisplayError.h"
#include "core/gui/frmMessage.h"
#include "core/gui/frmMessageBox.h"
#include "core/gui/frmPath.h"
#include "core/UTIL.h"
#include "core/gui/FormUtil.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

QString QtUserPrompt::messageBox(const QString& message, const QString& buttons, int icon, const QString& title,
                                 const QString& helpTopic)
{
    return frmMessageBox::MessageBox(message, buttons, icon, title, helpTopic);
}

// The style number packs several choices: the low three bits pick the button set and the 0x70 bits
// the icon. For example 36 is 4 + 32, so 36 & 7 gives row 4, Yes and No, and 36 & 0x70 gives 32,
// the question mark.
int QtUserPrompt::msgBox(const QString& prompt, int style, const QString& title)
{
    // On the heap, as the error window: its parent may go while it is up.
    QPointer<QMessageBox> owned = new QMessageBox(gfrmActiveForm());
    QMessageBox& box = *owned;
    // Left to itself the box guesses the format, and a message holding something like a tag would
    // be shown as rich text.
    box.setTextFormat(Qt::PlainText);
    // Messages break lines with CR, CR LF or LF; a label breaks only at LF.
    box.setText(QString(prompt).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n'));
    box.setWindowTitle(title);
    switch (style & 0x70) {
    case Vb::vbCritical: box.setIcon(QMessageBox::Critical); break;
    case Vb::vbQuestion: box.setIcon(QMessageBox::Question); break;
    case Vb::vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case Vb::vbInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct Choice {
        QMessageBox::StandardButton button;
        int answer;
    };
    // Indexed by style & 7, so the order of the rows matters; within a row the buttons are added
    // from first to last.
    static const std::vector<Choice> kinds[6] = {
        {{QMessageBox::Ok, Vb::vbOK}},
        {{QMessageBox::Ok, Vb::vbOK}, {QMessageBox::Cancel, Vb::vbCancel}},
        {{QMessageBox::Abort, Vb::vbAbort}, {QMessageBox::Retry, Vb::vbRetry}, {QMessageBox::Ignore, Vb::vbIgnore}},
        {{QMessageBox::Yes, Vb::vbYes}, {QMessageBox::No, Vb::vbNo}, {QMessageBox::Cancel, Vb::vbCancel}},
        {{QMessageBox::Yes, Vb::vbYes}, {QMessageBox::No, Vb::vbNo}},
        {{QMessageBox::Retry, Vb::vbRetry}, {QMessageBox::Cancel, Vb::vbCancel}},
    };
    // The three bits can also hold 6 and 7, which have no row; both fall back to row 0, OK alone.
    const int kind = (style & 7) <= 5 ? (style & 7) : 0;
    const auto& choices = kinds[kind];
    const int defaultAnswer = Vb::DefaultAnswer(style);
    // Abort, Retry and Ignore read from left to right in this order whatever
    // the platform's button layout: buttons of one role keep the order they
    // were added in. Esc still aborts.
    const bool inOrder = (style & 7) == Vb::vbAbortRetryIgnore;
    // Runs parallel to choices: buttons[i] gives the answer choices[i].answer.
    std::vector<QPushButton*> buttons;
    for (const Choice& c : choices) {
        QPushButton* b = box.addButton(c.button);
        if (inOrder) {
            // The standard button is made just for its text as the platform words it, then
            // replaced by one with the action role. removeButton leaves the button to the caller,
            // hence the delete. The new button is no standard one, so the Esc button has to be
            // named by hand.
            const QString text = b->text();
            box.removeButton(b);
            delete b;
            b = box.addButton(text, QMessageBox::ActionRole);
            if (c.answer == Vb::vbAbort)
                box.setEscapeButton(b);
        }
        if (c.answer == defaultAnswer)
            box.setDefaultButton(b);
        buttons.push_back(b);
    }
    box.exec();
    // A box gone with its parent was closed without a button.
    const QAbstractButton* pressed = owned ? box.clickedButton() : nullptr;
    // Zero means no button was pressed, as no answer in the table is zero.
    int answer = 0;
    // Compares addresses while the box still exists; when it went with its parent, pressed is null
    // and the stored pointers are left alone.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (pressed && buttons[i] == pressed)
            answer = choices[i].answer;
    // The QPointer is null if the box has already gone, and deleting null does nothing.
    delete owned.data();
    if (answer)
        return answer;
    // Closed without a button: what Esc gives.
    for (const Choice& c : choices)
        if (c.answer == Vb::vbCancel)
            return c.answer;
    // Sets without Cancel end here: OK alone answers OK, the others give the default button's
    // answer.
    return choices.size() == 1 ? choices.front().answer : defaultAnswer;
}

// Cancelling gives nullopt, which callers can tell from an empty text that was accepted.
std::optional<QString> QtUserPrompt::inputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    QPointer<QInputDialog> dialog = new QInputDialog(gfrmActiveForm());
    dialog->setWindowTitle(title);
    dialog->setLabelText(prompt);
    dialog->setTextValue(defaultText);
    // QInputDialog has no setting for the label's format, so its labels are looked up, after
    // setLabelText has made sure there is one.
    for (QLabel* label : dialog->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    // The pointer is tested after exec() has returned, since the dialog may go while its loop
    // runs.
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    const std::optional<QString> answer = accepted ? std::optional<QString>(dialog->textValue()) : std::nullopt;
    delete dialog.data();
    return answer;
}

// Takes name and pattern pairs split by bars. "Text (*.txt)|*.txt|Logs|*.log;*.out" has four parts
// and becomes "Text (*.txt);;Logs (*.log *.out)".
QString QtUserPrompt::QtFilter(const QString& filter)
{
    // Without a bar the text, empty or already in Qt's form, passes unchanged.
    if (!filter.contains(u'|'))
        return filter;
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Stops before a last name that has no pattern after it, so that one is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ');
        // Qt reads the patterns from the brackets; a name that already has a bracket keeps its
        // own, and the pair's second part is not used.
        if (!name.contains(u'('))
            name += QStringLiteral(" (") + patterns + u')';
        out << name;
    }
    return out.join(QStringLiteral(";;"));
}

// Returns an empty string when the user cancels.
QString QtUserPrompt::openFileName(const QString& title, const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileName(gfrmActiveForm(), title, dir, QtFilter(filter));
}

QString QtUserPrompt::saveFileName(const QString& title, const QString& dir, const QString& filter)
{
    return QFileDialog::getSaveFileName(gfrmActiveForm(), title, dir, QtFilter(filter));
}

// The path travels through RunState().gstrSelectedPath: dir is put there before the chooser is
// made, and the field is read back when the chooser's Tag says OK. Any other end returns an empty
// string.
QString QtUserPrompt::folderName(const QString&, const QString& dir)
{
    RunState().gstrSelectedPath = dir;
    // The chooser keeps its own caption: the caller's text names the
    // button that opened it, not the window.
    QPointer<frmPath> chooser = new frmPath(gfrmActiveForm());
    UTIL::CenterFormOnForm(chooser, gfrmActiveForm());
    chooser->exec();
    const bool chosen = chooser && chooser->Tag == QLatin1String("OK");
    delete chooser.data();
    return chosen ? RunState().gstrSelectedPath : QString();
}

void QtUserPrompt::statusText(const QString& text)
{
    ActiveForm::ShowStatusText(text);
}

void QtUserPrompt::waitPointer(bool busy)
{
    // One wait pointer, not a stack: the default arrow comes back at once.
    if (!busy) {
        ResetScreenPointer();
        return;
    }
    // Pushes a cursor only when none is set, so repeated calls with true still leave a single
    // entry.
    if (!QApplication::overrideCursor())
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtUserPrompt::ResetScreenPointer()
{
    // Qt keeps override cursors as a stack and each restore takes off one, so this repeats until
    // none is left.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void QtUserPrompt::displayError(qint32 number, const QString& source, const QString& description,
                                const QString& title)
{
    frmDisplayError::DisplayError(number, source, description, title);
}

QString QtUserPrompt::progressMessage(const QString& message, const QString& title)
{
    return frmMessage::ShowProgressMessage(message, title);
}

void QtUserPrompt::showHelp(const QString& topic)
{
    const QString page = ClientSubs::HelpPagePath(topic);
    // A false result means that the desktop could not hand the page over; it becomes an error the
    // caller must expect.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        Raise(VbErr::FileNotFound, QStringLiteral("No program could be started to show the help page %1.").arg(page));
}

void QtUserPrompt::installForProgram()
{
    // Static because install is given its address, which must stay valid after this call.
    static QtUserPrompt prompt;
    UserPrompt::install(&prompt);
}
