/*
 * Edits the three shared client setup options: two network paths and a download address. The
 * constructor builds the boxes and loads them, and remembers in m_unread and
 * m_serverCopyUnreadable how a failed read ended. OK relies on these two flags to decide whether
 * it may save, must ask first or has to refuse, because empty boxes after a failed read do not
 * mean empty options. The dialog closes by OK only after a save that succeeded.
 */
#include "startup/gui/frmClientSetupOptions.h"

#include "core/ClientSubs_Messages.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/OneLineText.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/gui/FormUtil.h"
#include "startup/ClientSetupOptions.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

frmClientSetupOptions::frmClientSetupOptions(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmClientSetupOptions"));
    setWindowTitle(QStringLiteral("ClientSetupOptions"));
    auto line = [](const char* name) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        e->setMinimumWidth(360);
        return e;
    };
    // The label's text is also used by cmdOk_Click to name the box in its line break message, so a
    // change of wording here shows up there too.
    auto label = [](const char* name, const char* text, QLineEdit* buddy) {
        auto* l = new QLabel(QString::fromLatin1(text));
        l->setObjectName(QString::fromLatin1(name));
        l->setBuddy(buddy);
        return l;
    };
    txtNetworkSetup = line("txtNetworkSetup");
    lblNetwork = label("lblNetwork", "Network path of Vantrel setup files", txtNetworkSetup);
    txtWebClientSetup = line("txtWebClientSetup");
    lblWebClientSetupFiles = label("lblWebClientSetupFiles", "Network path of Vantrel Web Client setup files", txtWebClientSetup);
    txtDownloadLocation = line("txtDownloadLocation");
    lblInternetAddress = label("lblInternetAddress", "Internet address where Vantrel Web Client may be downloaded",
                               txtDownloadLocation);
    cmdOk = new QPushButton(QStringLiteral("OK"));
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdHelp = new QPushButton(QStringLiteral("&Help"));
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblNetwork, 0, 0);
    grid->addWidget(txtNetworkSetup, 1, 0);
    grid->addWidget(lblWebClientSetupFiles, 2, 0);
    grid->addWidget(txtWebClientSetup, 3, 0);
    grid->addWidget(lblInternetAddress, 4, 0);
    grid->addWidget(txtDownloadLocation, 5, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);
    grid->addLayout(buttons, 6, 0);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOk, &QPushButton::clicked, this, &frmClientSetupOptions::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, &frmClientSetupOptions::cmdHelp_Click);
    // Needs the boxes to exist. It runs once per dialog, so the flags it sets hold until the
    // dialog is gone; reading again takes a new dialog.
    Form_Load();
}

void frmClientSetupOptions::Form_Load()
{
    // A failed load leaves the boxes empty. A file that is not there is no
    // failure: OK makes it.
    m_unread = !ErrorLog::EndOfChain("frmClientSetupOptions:Form_Load ", [&] {
        // Declared outside the try because the catch block needs it: the read reports through it
        // whether it had got to the server's copy when it threw.
        bool serverCopy = false;
        try {
            ClientSetupOptions::ReadClientSetupOptions(&serverCopy);
        } catch (const VanError& e) {
            // Set only when the server's copy itself ended too early. That error is thrown on
            // below, so m_unread becomes true as well and OK asks before it writes. The same error
            // with serverCopy false leaves this flag false, and OK then refuses.
            m_serverCopyUnreadable = serverCopy && e.Number == VbErr::InputPastEndOfFile;
            // A missing file or path is swallowed: the boxes are filled below, m_unread stays
            // false and OK may save. Another error leaves the lambda before the boxes are filled,
            // is reported by the chain and makes m_unread true.
            if (e.Number != VbErr::FileNotFound && e.Number != VbErr::PathNotFound)
                throw;
        }
        txtNetworkSetup->setText(Settings().gstrNetworkSetup);
        txtWebClientSetup->setText(Settings().gstrWebClientSetup);
        txtDownloadLocation->setText(Settings().gstrWebClientDownloadLocation);
    });
}

// Checks in order: line breaks first, then the state of the load, then the save. Each return
// leaves only the lambda, so the dialog stays open with the typed text. An error thrown on the way
// ends in the chain with the same effect.
void frmClientSetupOptions::cmdOk_Click()
{
    // A save that failed or was refused (it has said why, and the cached
    // copy stays the server's) leaves the dialog open with what was typed.
    ErrorLog::EndOfChain("frmClientSetupOptions:cmdOk ", [&] {
        // Each box is one line of the file every workstation reads.
        for (auto [label, box] : {std::pair{lblNetwork, txtNetworkSetup}, std::pair{lblWebClientSetupFiles, txtWebClientSetup},
                                  std::pair{lblInternetAddress, txtDownloadLocation}}) {
            // A break inside a value would add a line to the file and shift the values after it.
            // The boxes are checked from top to bottom and the first one at fault stops the save.
            if (OneLineText::HasLineBreak(box->text())) {
                UserPrompt::current().msgBox(OneLineText::LineBreakRefused(label->text()), Vb::vbExclamation,
                                             windowTitle());
                // Puts the user back in the box the message was about.
                box->setFocus();
                return;
            }
        }
        // The boxes are empty only for want of the file's text: writing them
        // would wipe the options every workstation shares.
        if (m_unread && m_serverCopyUnreadable) {
            // Nothing in it to lose: the user may write it anew.
            if (UserPrompt::current().msgBox(Local::ResolveLocString(9960, {QStringLiteral("$FileName"),
                                                                            QString::fromLatin1(ClientSetupOptions::FileName)}),
                                             Vb::vbYesNo | Vb::vbQuestion | Vb::vbDefaultButton2, windowTitle())
                != Vb::vbYes)
                return;
        } else if (m_unread) {
            // Reached when the read failed in some way other than a server copy that ended early.
            // The file may then hold good options, so there is no choice to overwrite it, even if
            // the user has typed into all three boxes.
            UserPrompt::current().msgBox(QStringLiteral("\"%1\" could not be read when this window opened, so nothing "
                                                        "was saved: the server's copy is left as it is. Close this "
                                                        "window and open it again.")
                                             .arg(QString::fromLatin1(ClientSetupOptions::FileName)),
                                         Vb::vbExclamation, windowTitle());
            return;
        }
        // The typed texts are passed as arguments, so this method does not change Settings()
        // itself. Only a true result closes the dialog; false keeps it open for another try.
        if (ClientSetupOptions::SaveClientSetupOptions(txtNetworkSetup->text(), txtWebClientSetup->text(),
                                                       txtDownloadLocation->text()))
            accept();
    });
}

void frmClientSetupOptions::cmdHelp_Click()
{
    // An error while opening the help ends here, so the dialog and its typed text stay.
    ErrorLog::EndOfChain("frmClientSetupOptions:cmdHelp_Click ", [] {
        ClientSubs::ShowHelp(QStringLiteral("ClientSetupOptions.html"));
    });
}

void frmClientSetupOptions::ShowClientSetupOptions(QWidget* over)
{
    frmClientSetupOptions dialog(over);
    UTIL::CenterFormOnForm(&dialog, over);
    // Blocks until the dialog is closed. The result is not needed, as cmdOk_Click has already
    // saved by then, and a cancel has nothing to undo.
    dialog.exec();
}
