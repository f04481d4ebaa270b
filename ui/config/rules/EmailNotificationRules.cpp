/*
 * Works out what the e-mail settings dialog shows from the stored settings. The stored system name
 * becomes one of three options, and that option decides which boxes carry values and which are
 * enabled. Separately, the name of the notifier computer selects a note and a button caption.
 */
#include "ui/config/rules/EmailNotificationRules.h"

#include "core/Local.h"
#include "model/system/KEY.h"

namespace EmailNotification {

EmailSystem EmailSystemOf(const QString& emailSystem)
{
    if (emailSystem.isEmpty() || emailSystem == u"MAPI")
        return EmailSystem::Mapi;
    // Letter case counts, so "smtp" ends up as Extended SMTP.
    if (emailSystem == u"SMTP")
        return EmailSystem::Smtp;
    return EmailSystem::ExtendedSmtp;
}

Boxes BoxesFor(EmailSystem system, const KeyState& s)
{
    Boxes b;
    if (system == EmailSystem::Mapi) {
        b.Profile = s.gstrEmailUsername;
        b.ProfileEnabled = true;
        b.Host = b.FromAddress = b.Logon = b.Password = NotApplicable;
        b.ReadEmailEnabled = true;
        return b;
    }
    // Both SMTP kinds share this path; the profile and read e-mail flags keep their default of
    // false.
    b.Profile = NotApplicable;
    b.Host = s.gstrEmailHost;
    b.FromAddress = s.gstrFromEmailAddress;
    b.Logon = s.gstrEmailLogonName;
    b.Password = s.gstrEmailPassword.isEmpty() ? QString() : PasswordPlaceholder;
    b.SmtpEnabled = true;
    return b;
}

ComputerMessage EmailComputerMessage(const QString& emailComputer, const QString& emailService,
                                     const QString& thisComputer)
{
    if (emailComputer.isEmpty())
        return {Local::ResolveLocString(4106), Local::ResolveLocString(4110)};
    const QStringList pairs{QStringLiteral("$EmailComputer"), emailComputer};
    // The note follows the service setting and the caption follows the computer, so the two vary
    // independently.
    const QString note = Local::ResolveLocString(emailService == u"yes" ? 4115 : 4114, pairs);
    return {note, Local::ResolveLocString(emailComputer == thisComputer ? 4109 : 4110)};
}

} // namespace EmailNotification
