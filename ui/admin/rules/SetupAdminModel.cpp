/*
 * Turns the administrator contact lines in the shared key state into one text and back, restoring
 * the earlier lines when the save fails.
 */
#include "ui/admin/rules/SetupAdminModel.h"

#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/system/KEY.h"
#include "startup/SharedFileEdits.h"

QString SetupAdmin::ContactText()
{
    const auto& lines = KEY::State().gcolAdminInfo;
    return lines ? UTIL::LineCollectionToString(*lines) : QString();
}

bool SetupAdmin::SaveContactText(const QString& text)
{
    return withErrorTag("SetupAdmin:cmdOK_click ", [&] {
        QString crlf = text;
        // CR LF is folded to LF first; otherwise its CR and its LF would each become a line break.
        crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').replace(u'\n', QStringLiteral("\r\n"));
        UTIL::TrimCRLFs(crlf);
        KeyState& key = KEY::State();
        // The save takes no argument, so the new lines go into the shared state before it runs;
        // the old list is kept for putting back.
        const auto before = key.gcolAdminInfo;
        key.gcolAdminInfo = std::make_shared<AdminInfoList>(UTIL::StringToLineCollection(crlf));
        bool saved = false;
        try {
            saved = SharedFileEdits::SaveSystemConfiguration();
        } catch (const VanError&) {
            key.gcolAdminInfo = before;
            throw;
        }
        if (!saved)
            key.gcolAdminInfo = before;
        return saved;
    });
}
