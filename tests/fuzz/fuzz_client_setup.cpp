// The client set-up options file "setup.txt" in the cache folder, read as the
// upgrade prompt reads it when the server runs a newer version. What the file
// says may only name a folder and a web address: the upgrade prompt opens
// nothing but an http or https address, and only when the user asks for it.
// Settings without a line break inside must write and read back the same.
#include "FuzzSupport.h"

#include "core/Globals.h"
#include "model/LinkServices.h"
#include "model/ProgramErrorNumbers.h"
#include "model/system/KEY.h"
#include "startup/ClientSetupOptions.h"

#include <QUrl>

namespace {

struct Opened {
    int count = 0;
    QString url;
};

Opened& opened()
{
    static Opened o;
    return o;
}

bool isWebAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Reset();
    ResetLinkServices();
    opened() = Opened{};
    Link().ReadClientSetupOptions = [] { ClientSetupOptions::ReadClientSetupOptions(); };
    Link().OpenUrl = [](const QString& url) {
        ++opened().count;
        opened().url = url;
        return true;
    };
    const QString path = fuzz::CacheDir() + QStringLiteral("/setup.txt");
    fuzz::WriteFile(path, QByteArrayView(data, qsizetype(size)));

    // A server newer than the client: the prompt reads the options, and the
    // user answers every question with its first button ("Yes").
    VanError error(0, {});
    fuzz::Expected([] { KEY::PromptClientUpgrade(QStringLiteral("9.99")); }, &error);
    if (opened().count > 1 || (opened().count == 1 && !isWebAddress(opened().url)))
        fuzz::Fail("the upgrade prompt opened what is no web address", opened().url);
    if (error.Number == 0 || error.Number == ProgramErrorNumbers::ProgramEnding) {
        const ProgramSettings& g = Settings();
        const QString network = g.gstrNetworkSetup, setup = g.gstrWebClientSetup, download = g.gstrWebClientDownloadLocation;
        const bool oneLineEach = !(network + setup + download).contains(u'\n');
        if (oneLineEach) {
            if (!fuzz::Expected([&] { ClientSetupOptions::WriteClientSetupFile(network, setup, download); }, &error))
                fuzz::Fail("set-up options that were read can't be written", error.Description);
            fuzz::ResetSettings();
            if (!fuzz::Expected([] { ClientSetupOptions::ReadClientSetupOptions(); }, &error))
                fuzz::Fail("set-up options the program wrote do not read", error.Description);
            if (g.gstrNetworkSetup != network || g.gstrWebClientSetup != setup || g.gstrWebClientDownloadLocation != download)
                fuzz::Fail("writing and reading the set-up options changes them");
        }
    }
    fuzz::ExpectOnlyFiles({QStringLiteral("program/VANTRELDB/setup.txt")});
    return 0;
}
