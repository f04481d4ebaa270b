#include "server/ServerPage.h"

#include "core/VanError.h"

#include <QLocale>

ServerPage::ServerPage(const QString& dataDir) : m_folder(dataDir)
{
    const std::pair<const char*, Handler> table[] = {
        {"", &ServerPage::probe},
        {"GetAspVersion", &ServerPage::getAspVersion},
        {"GetVersion", &ServerPage::getVersion},
        {"GetVantroVersion", &ServerPage::getVantroVersion},
        {"GetFileSize", &ServerPage::getFileSize},
        {"GetFileDate", &ServerPage::getFileDate},
        {"GetFileChunk", &ServerPage::getFileChunk},
        {"PutFile", &ServerPage::putFile},
        {"AppendToFile", &ServerPage::appendToFile},
        {"ReplaceFile", &ServerPage::replaceFile},
        {"DeleteFile", &ServerPage::deleteFile},
        {"LockDbFile", &ServerPage::lockDbFile},
        {"UnlockDbFile", &ServerPage::unlockDbFile},
    };
    for (const auto& [name, handler] : table)
        m_handlers.insert(QString::fromLatin1(name).toLower(), handler);
}

ServerReply ServerPage::handle(const ServerRequest& request)
{
    const auto it = m_handlers.constFind(request.function.toLower());
    if (it == m_handlers.constEnd())
        return ServerReply::error(VbErr::InvalidProcedureCall, QStringLiteral("Unknown function: %1").arg(request.function));
    std::lock_guard lock(m_mutex);
    try {
        return (this->*it.value())(request);
    } catch (const VanError& e) {
        return ServerReply::error(e.Number, e.Description);
    } catch (const std::exception& e) {
        return ServerReply::error(VbErr::InternalError, QString::fromLocal8Bit(e.what()));
    }
}

QByteArrayView ServerPage::uploadContent(const ServerRequest& request)
{
    if (request.body.isEmpty() || request.body.at(0) != 'A')
        Raise(VbErr::InvalidProcedureCall, QStringLiteral("An upload body begins with the letter A."));
    return QByteArrayView(request.body).sliced(1);
}

ServerReply ServerPage::probe(const ServerRequest&)
{
    return ServerReply::text(QStringLiteral("Connected"));
}

ServerReply ServerPage::getAspVersion(const ServerRequest&)
{
    return ServerReply::text(QString::fromLatin1(AspVersion));
}

ServerReply ServerPage::getVersion(const ServerRequest&)
{
    return ServerReply::text(QString::fromLatin1(HostVersion));
}

ServerReply ServerPage::getVantroVersion(const ServerRequest&)
{
    return ServerReply::text(QString::fromLatin1(VantroVersion));
}

ServerReply ServerPage::getFileSize(const ServerRequest& r)
{
    return ServerReply::text(QString::number(m_folder.fileSize(r.param("filename"))));
}

ServerReply ServerPage::getFileDate(const ServerRequest& r)
{
    const QString name = r.param("filename");
    QDateTime date;
    try {
        date = m_folder.fileDate(name);
    } catch (const VanError& e) {
        // The client reads 9024 as "the server can't reach this file" and
        // looks for the file's name in the text.
        if (e.Number == VbErr::FileNotFound || e.Number == VbErr::PathNotFound)
            return ServerReply::error(9024, QStringLiteral("Can't access Vantrel Database File %1 (%2)").arg(name, e.Description));
        throw;
    }
    return ServerReply::text(u'#' + QLocale::c().toString(date, QStringLiteral("yyyy-MM-dd hh:mm:ss")) + u'#');
}

ServerReply ServerPage::getFileChunk(const ServerRequest& r)
{
    return ServerReply::bytes(m_folder.chunk(r.param("filename"), r.numberParam("start"), r.numberParam("length")));
}

ServerReply ServerPage::putFile(const ServerRequest& r)
{
    m_folder.putFile(r.param("filename"), uploadContent(r));
    return ServerReply::text(QStringLiteral("success"));
}

ServerReply ServerPage::appendToFile(const ServerRequest& r)
{
    m_folder.appendToFile(r.param("filename"), uploadContent(r));
    return ServerReply::text(QStringLiteral("success"));
}

ServerReply ServerPage::replaceFile(const ServerRequest& r)
{
    m_folder.replaceFile(r.param("source"), r.param("destination"));
    return ServerReply::text(QStringLiteral("success"));
}

ServerReply ServerPage::deleteFile(const ServerRequest& r)
{
    m_folder.deleteFile(r.param("filename"));
    return ServerReply::text(QStringLiteral("success"));
}

ServerReply ServerPage::lockDbFile(const ServerRequest& r)
{
    return ServerReply::text(m_locks.lock(r.param("filename"), r.param("user")));
}

ServerReply ServerPage::unlockDbFile(const ServerRequest& r)
{
    m_locks.unlock(r.param("filename"));
    return ServerReply::text(QStringLiteral("success"));
}
