#pragma once

#include <QString>

struct KeyState;

// What the e-mail notification settings dialog shows of the system
// configuration, without its widgets. The password itself never reaches the
// dialog: a placeholder says whether one is set.
namespace EmailNotification {

// The options of the e-mail system, top to bottom.
enum class EmailSystem { Mapi = 0, Smtp = 1, ExtendedSmtp = 2 };
// "" and "MAPI" are MAPI, "SMTP" is SMTP, anything else Extended SMTP.
EmailSystem EmailSystemOf(const QString& emailSystem);

inline const QString NotApplicable = QStringLiteral("(Not Applicable)");

// What the boxes show for a chosen system.
struct Boxes {
    QString Profile;
    bool ProfileEnabled = false;
    QString Host;
    QString FromAddress;
    QString Logon;
    QString Password;        // NotApplicable, a placeholder, or empty when none is set
    bool SmtpEnabled = false;
    bool ReadEmailEnabled = false;
};
Boxes BoxesFor(EmailSystem system, const KeyState& settings);

// Stands for a stored password, whatever its length.
inline const QString PasswordPlaceholder = QStringLiteral("********");

// The notifier note and the Install button's caption. The computer name is
// compared exactly, letter case included.
struct ComputerMessage {
    QString Note;
    QString InstallCaption;
};
ComputerMessage EmailComputerMessage(const QString& emailComputer, const QString& emailService,
                                     const QString& thisComputer);

} // namespace EmailNotification
