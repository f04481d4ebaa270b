#include "core/ClientSubs_Messages.h"

#include "core/Globals.h"
#include "core/OwnFiles.h"
#include "core/Paths.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"

#include <QCoreApplication>
#include <QFileInfo>

QString ClientSubs::MessageBox(const QString& message, const QString& buttons, int icon, const QString& title,
                               const QString& helpTopic)
{
    return withErrorTag("SharedSubs:MessageBox ",
                        [&] { return UserPrompt::current().messageBox(message, buttons, icon, title, helpTopic); });
}

void ClientSubs::ShowHelp(const QString& topic)
{
    withErrorTag("SharedSub:ShowHelp ", [&] { UserPrompt::current().showHelp(topic); });
}

QString ClientSubs::HelpPagePath(const QString& topic)
{
    QStringList folders;
    if (!Settings().gstrProgramDirectory.isEmpty())
        folders << Paths::Join(Settings().gstrProgramDirectory, QStringLiteral("help"));
    if (QCoreApplication::instance())
        folders << Paths::Join(QCoreApplication::applicationDirPath(), QStringLiteral("help"));
    for (const QString& folder : folders) {
        const QString page = Paths::Resolve(folder, topic);
        // The page is opened as the user, by a browser that runs what it
        // holds: one another user could have put there is refused, and the
        // one shown is the one looked at.
        if (const QString checked = Paths::TrustedFile(page); !checked.isEmpty())
            return checked;
    }
    // Where it was looked for, so that the user can put it there.
    Raise(VbErr::FileNotFound, QStringLiteral("The help page \"%1\" was not found in %2.")
                                   .arg(topic, folders.join(QStringLiteral(" or "))));
}
