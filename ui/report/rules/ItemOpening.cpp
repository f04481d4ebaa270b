#include "ui/report/rules/ItemOpening.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <iterator>

namespace {

// Types a desktop may run when asked to open them: launchers, Windows
// programs and scripts (run through an installed compatibility layer), and
// the self-running packages and scripts of this platform.
const char* const ProgramTypes[] = {
    "desktop", "exe", "com", "bat", "cmd", "msi", "msp", "scr", "pif", "lnk", "cpl", "hta", "vbs", "vbe", "wsf", "ps1",
    "jar",     "sh",  "bash", "csh", "ksh", "zsh", "run", "appimage",
};

// The headers of a message to write that a mail program takes from an
// address; any other ("attach", "file" ...) may have it do more.
const char* const MessageHeaders[] = {"subject", "body", "cc", "bcc", "to"};

} // namespace

QString ItemOpening::Extension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

bool ItemOpening::IsProgram(const QString& path)
{
    const QFileInfo info(path);
    if (info.isFile() && info.isExecutable())
        return true;
    // "setup.exe " and "setup.exe." are the same program on the systems that run them.
    QString name = info.fileName();
    while (name.endsWith(u' ') || name.endsWith(u'.'))
        name.chop(1);
    const QString type = Extension(name);
    for (const char* program : ProgramTypes)
        if (type == QLatin1String(program))
            return true;
    return false;
}

bool ItemOpening::OpensWithoutAsking(const QString& url)
{
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    if (!address.isValid())
        return false;
    const QString scheme = address.scheme().toLower();
    if (scheme == u"mailto")
        return !address.path().isEmpty() && !MailAsksForMore(url);
    return (scheme == u"http" || scheme == u"https") && !address.host().isEmpty();
}

bool ItemOpening::MailAsksForMore(const QString& url)
{
    const QString text = url.trimmed();
    if (!text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return false;
    // Mail programs differ in what separates the headers: every "?" and "&"
    // counts, and a name counts as the program decodes it.
    const QStringList parts = text.mid(7).split(QRegularExpression(QStringLiteral("[?&]")));
    const auto decoded = [](const QString& part) {
        return QUrl::fromPercentEncoding(part.toUtf8()).trimmed().toLower();
    };
    // An encoded "?" or "&" in the address is one to a program that decodes first.
    if (decoded(parts.first()).contains(QRegularExpression(QStringLiteral("[?&]"))))
        return true;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (parts[i].isEmpty())
            continue;
        const QString name = decoded(parts[i].section(u'=', 0, 0));
        if (std::none_of(std::begin(MessageHeaders), std::end(MessageHeaders),
                         [&](const char* header) { return name == QLatin1String(header); }))
            return true;
    }
    return false;
}

QString ItemOpening::AddressToOpen(const QString& url)
{
    const QString trimmed = url.trimmed();
    QUrl address(trimmed, QUrl::TolerantMode);
    if (address.scheme().isEmpty())
        address = QUrl::fromUserInput(trimmed);
    return address.toString(QUrl::FullyEncoded);
}

QString ItemOpening::FileAddress(const QString& path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}
