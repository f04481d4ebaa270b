/*
 * Moves the connection dialog's entries between plain fields and the program settings, and turns
 * transfer states into status texts. Connect and WorkOffline return a Refusal at the first bad
 * entry and otherwise set Tag, which is what the handshake waits for. Connect stores through
 * SaveConnectionSettings before it sets Tag, so an error while storing leaves the dialog
 * undecided. The state handlers are static and use none of the fields: they write to the status
 * line and raise flags in RunState that the connecting code reads.
 */
#include "startup/ConnectForm.h"

#include "core/Globals.h"
#include "core/Local.h"
#include "core/OneLineText.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "startup/ClientSubs_Status.h"
#include "startup/INIT.h"
#include "startup/InetTransfer.h"

#include <QCoreApplication>

#include <cmath>
#include <limits>

namespace {
const QString kActive = QStringLiteral("ActiveProject");
const QString kOpen = QStringLiteral("OpenProjects");
const QString kRefresh = QStringLiteral("OpenRefresh");
} // namespace

void ConnectForm::FillFromSettings()
{
    const ProgramSettings& g = Settings();
    txtVantrelAsp = g.gstrHttp + g.gstrServerAddress;
    // Anything but the exact text "yes", an empty setting included, ticks the box for no login.
    chkDontLogin = g.gstrLoginRequired != u"yes";
    if (g.gstrRememberPassword == u"yes") {
        chkRememberPassword = true;
        txtPassword = g.gstrPassword;
    } else {
        chkRememberPassword = false;
        txtPassword.clear();
    }
    txtLoginName = g.gstrLoginName;
    txtUserName = g.gstrUserName;
    txtUpdateInterval = QString::number(g.gintUpdateInterval);
    txtAttachmentAlertSize = QString::number(g.glngAttachmentAlertSize);
    // Any other value keeps what the dialog had.
    if (g.gstrUpdateOption == kActive || g.gstrUpdateOption == kOpen || g.gstrUpdateOption == kRefresh) {
        // All three are set from one value, so exactly one button ends up chosen.
        optUpdateActive = g.gstrUpdateOption == kActive;
        optUpdateOpen = g.gstrUpdateOption == kOpen;
        optUpdateRefresh = g.gstrUpdateOption == kRefresh;
    }
}

QString ConnectForm::UpdateOption() const
{
    if (optUpdateActive)
        return kActive;
    if (optUpdateOpen)
        return kOpen;
    return kRefresh;
}

qint32 ConnectForm::WholeNumber(const QString& text)
{
    // With the default rounding mode "2.5" gives 2 and "3.5" gives 4. The range is tested on the
    // double, because converting a value outside it to qint32 would be undefined.
    const double r = std::nearbyint(UTIL::Val(text));
    if (!std::isfinite(r) || r < std::numeric_limits<qint32>::min() || r > std::numeric_limits<qint32>::max())
        Raise(VbErr::Overflow);
    return qint32(r);
}

bool ConnectForm::UsesHttps(const QString& address)
{
    return address.left(5).compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

std::optional<ConnectForm::Refusal> ConnectForm::Connect()
{
    // Builds the refusal shared by the three entries that must stay on one line; the box's caption
    // fills the $BoxName placeholder of the message.
    const auto lineBreak = [](const char* control, qint32 caption) {
        return Refusal{OneLineText::LineBreakText, QString::fromLatin1(control),
                       {QStringLiteral("$BoxName"), OneLineText::BoxName(Local::ResolveLocString(caption))}};
    };
    // Without a login both boxes go unchecked, since SaveConnectionSettings empties them in that
    // case.
    if (!chkDontLogin) {
        if (UTIL::TrimBlanks(txtLoginName).isEmpty())
            return Refusal{9807, QStringLiteral("txtLoginName"), {}};
        if (OneLineText::HasLineBreak(txtLoginName))
            return lineBreak("txtLoginName", LoginNameCaption);
        // Only emptiness matters here: the password gets no line in the settings file, so a line
        // break in it cannot split one.
        if (UTIL::TrimBlanks(txtPassword).isEmpty())
            return Refusal{9808, QStringLiteral("txtPassword"), {}};
    }
    // A number too large to hold is out of range as well.
    const std::optional<double> interval = UTIL::TryVal(txtUpdateInterval);
    // The limits apply before rounding: 60.4 is refused although it would round to 60, while 1.5
    // passes and is stored as 2.
    if (!interval || *interval < 1 || *interval > 60)
        return Refusal{9809, QStringLiteral("txtUpdateInterval"), {}};
    if (!txtVantrelAsp.endsWith(QLatin1String("vantrel.asp"), Qt::CaseInsensitive))
        return Refusal{9810, QStringLiteral("txtVantrelAsp"), {}};
    if (OneLineText::HasLineBreak(txtVantrelAsp))
        return lineBreak("txtVantrelAsp", AddressCaption);
    if (UTIL::TrimBlanks(txtUserName).isEmpty())
        return Refusal{9811, QStringLiteral("txtUserName"), {}};
    if (OneLineText::HasLineBreak(txtUserName))
        return lineBreak("txtUserName", UserNameCaption);
    SaveConnectionSettings();
    // With "OpenRefresh" the timer stays off, just as the interval box is disabled.
    TimerEnabled = optUpdateActive || optUpdateOpen;
    Tag = QStringLiteral("Connect");
    return std::nullopt;
}

std::optional<ConnectForm::Refusal> ConnectForm::WorkOffline()
{
    if (UTIL::TrimBlanks(txtUserName).isEmpty())
        return Refusal{9811, QStringLiteral("txtUserName"), {}};
    TimerEnabled = false;
    Tag = QStringLiteral("Work Offline");
    // Set here already, so the handshake has only to unload the window when it finds this Tag.
    RunState().gstrConnectionState = QStringLiteral("Offline");
    return std::nullopt;
}

void ConnectForm::SaveConnectionSettings()
{
    withErrorTag("frmConnect:SaveConnectionSettings ", [&] {
        // Checked before anything changes, so a refused number leaves the settings as they were.
        const qint32 interval = WholeNumber(txtUpdateInterval);
        // The setting holds 16 bits. Connect has limited the entry to 1 to 60 by now, but a direct
        // call of this method has not.
        if (interval < std::numeric_limits<qint16>::min() || interval > std::numeric_limits<qint16>::max())
            Raise(VbErr::Overflow);
        // Connect does not check this entry, so a number such as 3000000000 is stopped here with
        // an overflow error.
        const qint32 alertSize = WholeNumber(txtAttachmentAlertSize);

        ProgramSettings& g = Settings();
        // A login typed into the address is never kept: the transport does
        // not send it, and the address goes into the settings file.
        const QString address = InetTransfer::WithoutUserInfo(txtVantrelAsp);
        if (address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
            g.gstrServerAddress = address.mid(7);
            g.gstrHttp = QStringLiteral("http://");
        } else if (address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
            g.gstrServerAddress = address.mid(8);
            g.gstrHttp = QStringLiteral("https://");
        } else {
            g.gstrHttp = QStringLiteral("http://");
            g.gstrServerAddress = address;
        }
        if (chkDontLogin) {
            g.gstrLoginRequired = QStringLiteral("no");
            // Cleared before the fields are copied below, so an empty login name and password
            // replace the ones in the settings.
            txtLoginName.clear();
            txtPassword.clear();
        } else {
            g.gstrLoginRequired = QStringLiteral("yes");
        }
        g.gstrRememberPassword = chkRememberPassword ? QStringLiteral("yes") : QStringLiteral("no");
        g.gstrLoginName = UTIL::TrimBlanks(txtLoginName);
        g.gstrPassword = UTIL::TrimBlanks(txtPassword);
        g.gstrUserName = UTIL::TrimBlanks(txtUserName);
        g.gstrUpdateOption = UpdateOption();
        g.gintUpdateInterval = qint16(interval);
        g.glngAttachmentAlertSize = alertSize;
        // Comes last because it writes what the settings hold at this moment. It also passes the
        // password to the password store, and turns gstrRememberPassword back to "no" when the
        // store does not take it.
        INIT::WriteVanterm();
    });
}

QString ConnectForm::InetConnectText(qint16 state, const QString& url)
{
    switch (state) {
    case InetTransfer::icHostResolvingHost:
        return Local::ResolveLocString(9812);
    case InetTransfer::icHostResolved:
        return Local::ResolveLocString(9813);
    case InetTransfer::icConnecting:
        return Local::ResolveLocString(9814);
    case InetTransfer::icConnected:
        return Local::ResolveLocString(9815);
    case InetTransfer::icRequesting:
        return Local::ResolveLocString(9816);
    case InetTransfer::icRequestSent:
        // Shown without any user information.
        return Local::ResolveLocString(9817) + u' ' + InetTransfer::DisplayUrl(url);
    case InetTransfer::icReceivingResponse:
        return Local::ResolveLocString(9818);
    case InetTransfer::icResponseReceived:
        return Local::ResolveLocString(9819);
    case InetTransfer::icDisconnected:
        return Local::ResolveLocString(9820);
    case InetTransfer::icError:
        return Local::ResolveLocString(7103);
    case InetTransfer::icResponseCompleted:
        return Local::ResolveLocString(9821);
    default:
        return Local::ResolveLocString(9822);
    }
}

QString ConnectForm::CheckInetStateText(qint16 state)
{
    // States without a case give the empty text, so the line keeps what it showed before.
    switch (state) {
    case InetTransfer::icHostResolvingHost:
        return Local::ResolveLocString(9812);
    case InetTransfer::icHostResolved:
        return Local::ResolveLocString(9813);
    case InetTransfer::icError:
        return Local::ResolveLocString(7103);
    default:
        return QString();
    }
}

void ConnectForm::InetConnect(qint16 state, const QString& url)
{
    ClientSubs::StatusBarMessage(InetConnectText(state, url));
    // Lets ConnectToInternet tell a timeout after the server began to answer from one without any
    // response.
    if (state == InetTransfer::icResponseReceived)
        RunState().gblnConnectResponseReceived = true;
}

void ConnectForm::CheckInetState(qint16 state)
{
    const QString text = CheckInetStateText(state);
    // Passing the empty text on would clear the status line.
    if (!text.isEmpty())
        ClientSubs::StatusBarMessage(text);
    if (state == InetTransfer::icResponseCompleted)
        RunState().gblnInetResponseComplete = true;
    // Keeps the windows responsive during a transfer. Pending events are handled inside this call,
    // so their handlers can run before it returns.
    QCoreApplication::processEvents();
}
