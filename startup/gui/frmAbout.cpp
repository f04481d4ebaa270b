/*
 * Builds the About dialog in code and fills it while it is constructed. The version line is set
 * first from the client alone, then again with the server's reply if the transport is free and the
 * server answers. ShowAbout runs the dialog modally, and its web button goes through the link's
 * OpenUrl hook.
 */
#include "startup/gui/frmAbout.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/UserPrompt.h"
#include "core/Version.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "model/LinkServices.h"
#include "startup/Interface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmAbout::frmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    lblVantrel = new QLabel;
    lblVantrel->setObjectName(QStringLiteral("lblVantrel"));
    lblVantrel->setAlignment(Qt::AlignCenter);
    QFont large = lblVantrel->font();
    large.setPointSizeF(large.pointSizeF() * 2);
    large.setBold(true);
    lblVantrel->setFont(large);
    lblVersion = new QLabel;
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setAlignment(Qt::AlignCenter);
    lblVersion->setTextFormat(Qt::PlainText);
    lblLegal = new QLabel(QStringLiteral("Copyright (C) the makers of Vantrel. All rights reserved."));
    lblLegal->setAlignment(Qt::AlignCenter);
    lblWarning = new QLabel;
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    lblWarning->setWordWrap(true);
    cmdWWW = new QPushButton(QStringLiteral("www.vantrel.example"));
    cmdWWW->setObjectName(QStringLiteral("cmdWWW"));
    cmdEscape = new QPushButton(Local::ResolveLocString(714));
    cmdEscape->setObjectName(QStringLiteral("cmdEscape"));
    cmdEscape->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdWWW);
    buttons->addStretch();
    buttons->addWidget(cmdEscape);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblVantrel);
    layout->addWidget(lblVersion);
    layout->addWidget(lblLegal);
    layout->addSpacing(12);
    layout->addWidget(lblWarning);
    layout->addLayout(buttons);
    // The dialog follows its layout's size, so the texts that Form_Load sets later still fit and
    // the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // A word-wrapped label has no natural width of its own; this gives the warning text a width to
    // wrap at.
    lblWarning->setMinimumWidth(360);

    connect(cmdWWW, &QPushButton::clicked, this, &frmAbout::cmdWWW_Click);
    connect(cmdEscape, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it writes into the labels made above.
    Form_Load();
}

QString frmAbout::VersionLine(const QString& serverReply)
{
    QString line = Local::ResolveLocString(3005, {QStringLiteral("$VerNum"), App::VersionText()});
    // A reply can be an error text instead of a version. "5.2" appends "  (VANTHOST 5.2)", while
    // an empty reply or "Error 12" leaves the client's version alone; the case of the word does
    // not matter.
    if (!serverReply.isEmpty() && !serverReply.contains(QLatin1String("error"), Qt::CaseInsensitive))
        line += QStringLiteral("  (VANTHOST ") + serverReply + u')';
    return line;
}

void frmAbout::Form_Load()
{
    UserPrompt& prompt = UserPrompt::current();
    ErrorLog::EndOfChain("frmAbout:Form_Load ", [&] {
        FONTS::SetFonts(this);
        prompt.waitPointer(true);
        lblVantrel->setText(Local::ResolveLocString(3013));
        // Set before the server is asked, so the line is already complete if the request is
        // skipped or fails.
        lblVersion->setText(VersionLine(QString()));
        // Nobody waits for the transport: while it is busy the line stays without the server part.
        if (RunState().gstrConnectionState != u"Offline") {
            InetComm::Reservation inet;
            // The request is sent only while this reservation is held; otherwise the dialog opens
            // without asking.
            if (inet.held()) {
                QString reply;
                try {
                    reply = Interface::MakeVantrelObjectInterface()->VanthostVersion();
                } catch (const VanError&) {
                    // A server that does not answer leaves the line as it is.
                }
                inet.release();
                // After a failed request the reply is still empty, which gives the same line as
                // before.
                lblVersion->setText(VersionLine(reply));
            }
        }
        setWindowTitle(Local::ResolveLocString(3000));
        lblWarning->setText(Local::ResolveLocString(3004));
    });
    // Outside the error chain, so the wait pointer is also taken back when loading ended early
    // with an error.
    prompt.waitPointer(false);
}

void frmAbout::cmdWWW_Click()
{
    // The hook is filled by ProgramWindows::Install; its result is not looked at, so a browser
    // that does not open gives no message here.
    Link().OpenUrl(QString::fromLatin1(WebSite));
}

void frmAbout::ShowAbout(QWidget* over)
{
    frmAbout about(over);
    // Sized by its layout first, so it is centred as it will show.
    about.adjustSize();
    UTIL::CenterFormOnForm(&about, over);
    about.exec();
}
