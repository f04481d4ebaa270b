#include "startup/Interface.h"

#include "core/DateTime.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/LinkServices.h"
#include "startup/INIT.h"
#include "startup/InetComm.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// The number of an "Error NNNN text" reply: the value of the text from character 7 on.
qint32 errorNumber(const QString& reply)
{
    const double v = UTIL::Val(reply.mid(6));
    return std::isfinite(v) && std::abs(v) < 2147483648.0 ? qint32(v) : 0;
}

QString trimmed(QString reply)
{
    return UTIL::TrimCRLFs(reply);
}

[[noreturn]] void serverMoved(const QString& reply)
{
    const QStringList lines = reply.split(QStringLiteral("\r\n"));
    if (lines.size() < 2 || !lines.at(1).contains(u'='))
        Raise(Interface::ErrServerMoved, trimmed(reply));
    const QString address = lines.at(1).split(u'=').value(1);
    UserPrompt::current().messageBox(QStringLiteral("The Vantrel server has changed to \"") + address
                                         + QStringLiteral("\". Please restart Vantrel and connect with the new server name."),
                                     QStringLiteral("OK"), Vb::vbExclamation, QStringLiteral("Vantrel Server Change"));
    INIT::WriteSettings();
    Link().EndProgram();
    // Nothing may go on with this reply while the program ends.
    Raise(Interface::ErrServerMoved, trimmed(reply));
}

} // namespace

std::shared_ptr<clsWebInterface> Interface::MakeVantrelObjectInterface()
{
    return withErrorTag("Interface:MakeVantrelObjectInterface() ", [] { return std::make_shared<clsWebInterface>(); });
}

double Interface::GetFileDateTime(const QString& strDbFilename, std::shared_ptr<clsWebInterface>& server)
{
    return withErrorTag("Interface:GetFileDateTime ", [&] {
        if (!server)
            server = MakeVantrelObjectInterface();
        const QString reply = server->GetFileDate(strDbFilename);
        if (reply.isEmpty())
            Raise(ErrNoReply, Local::ResolveLocString(7208));
        if (reply.startsWith(QLatin1String("Error"))) {
            switch (errorNumber(reply)) {
            case ErrNoFile:
                Raise(ErrNoFile);
            case ErrCantAccessFile:
                Raise(ErrCantAccessFile, trimmed(reply));
            case ErrServerMoved:
                serverMoved(reply);
            default:
                Raise(ErrFileDateError, trimmed(reply));
            }
        }
        if (reply.contains(QLatin1String("error"), Qt::CaseInsensitive))
            Raise(ErrFileDateError, InetComm::HtmlToText(reply));
        QCoreApplication::processEvents();
        return DateTime::ConvertUniversalDate(reply);
    });
}

bool Interface::DatabaseFileExists(const QString& strDbFilename)
{
    return withErrorTag("Interface:DatabaseFileExists ", [&] {
        const QString reply = MakeVantrelObjectInterface()->GetFileSize(strDbFilename);
        if (reply.contains(QLatin1String("Error 76")) || reply.contains(QLatin1String("Error 53")))
            return false;
        if (!reply.contains(QLatin1String("Error")))
            return true;
        Raise(ErrServerError, QStringLiteral("Error returned from server.\r\n\r\n") + InetComm::HtmlToText(reply));
    });
}

qint32 Interface::GetLastQxNumber(const QString& strSubdir, std::shared_ptr<clsWebInterface>& server)
{
    return withErrorTag("Interface:GetLastQxNumber ", [&] {
        if (!server)
            server = MakeVantrelObjectInterface();
        const QString reply = server->GetLastQxNumber(strSubdir);
        if (!UTIL::IsNumber(reply))
            Raise(ErrServerError, QStringLiteral("Error returned from server.\r\n\r\n") + InetComm::HtmlToText(reply));
        const double v = UTIL::Val(reply);
        if (v < -2147483648.0 || v > 2147483647.0)
            Raise(VbErr::Overflow);
        return qint32(std::nearbyint(v));
    });
}
