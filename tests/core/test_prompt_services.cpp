/*
 * Checks the calls that reach the user through the installed prompt (message box, progress text,
 * help page) and the search that turns a help topic into a file path. A ScriptedPrompt takes over
 * just by existing: it is never passed to the calls, it hands out prepared answers and records
 * what it was asked. Tests that declare none see the built-in answers. The help page tests point
 * the global program directory at a temporary folder, or at the source tree to check the real
 * pages.
 */
#include "core/ClientSubs_Messages.h"
#include "core/Globals.h"
#include "core/MSG.h"
#include "core/VanError.h"

#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(PromptServices, MessageBoxAndProgressGoThroughThePrompt)
{
    ScriptedPrompt prompt;
    prompt.messageBoxAnswers.push_back(QStringLiteral("No"));
    EXPECT_EQ(ClientSubs::MessageBox(QStringLiteral("Sure?"), QStringLiteral("&Yes;&No"), 32, QStringLiteral("T")),
              QStringLiteral("No"));
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].buttons, QStringLiteral("&Yes;&No"));

    // Answers are used up in order: the first call gets the empty one, the second gets Cancel, and
    // the third, with none left, gets an empty string. The text of each call is recorded, even an
    // empty one.
    prompt.progressAnswers = {QString(), QStringLiteral("Cancel")};
    EXPECT_EQ(MSG::ShowProgressMessage(QStringLiteral("qx1.txt"), QStringLiteral("Save")), QString());
    EXPECT_EQ(MSG::ShowProgressMessage(QStringLiteral("qx2.txt"), QStringLiteral("Save")), QStringLiteral("Cancel"));
    EXPECT_EQ(MSG::ShowProgressMessage(QString(), QString()), QString());
    EXPECT_EQ(prompt.progressTexts, QStringList({"qx1.txt", "qx2.txt", ""}));

    ClientSubs::ShowHelp(QStringLiteral("ErrorLockingDbFile.html"));
    EXPECT_EQ(prompt.helpTopics, QStringList({"ErrorLockingDbFile.html"}));
}

TEST(PromptServices, WithoutAPromptTheMessageBoxAnswersItsFirstButton)
{
    // The answer is the button's caption without the ampersand that marks its shortcut key, so
    // callers compare with "Retry" and not "&Retry".
    EXPECT_EQ(ClientSubs::MessageBox(QStringLiteral("x"), QStringLiteral("&Retry;Cancel"), 48, QString()),
              QStringLiteral("Retry"));
    EXPECT_EQ(MSG::ShowProgressMessage(QStringLiteral("x"), QString()), QString());
}

class HelpPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkdir(QStringLiteral("help"));
        // An empty page is enough, since the tests look for its path and never read it. The file
        // is closed when this local object goes out of scope.
        QFile page(dir.filePath(QStringLiteral("help/ErrorLockingDbFile.html")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        Settings().gstrProgramDirectory = dir.path();
    }
    QTemporaryDir dir;
};

TEST_F(HelpPages, ATopicIsAPageInTheHelpFolder)
{
    const QString want = dir.filePath(QStringLiteral("help/ErrorLockingDbFile.html"));
    EXPECT_EQ(ClientSubs::HelpPagePath(QStringLiteral("ErrorLockingDbFile.html")), want);
    // Letter case in the topic is ignored, but the path returned has the spelling found on disk,
    // which matters on a file system that tells case apart.
    EXPECT_EQ(ClientSubs::HelpPagePath(QStringLiteral("errorlockingdbfile.HTML")), want);
}

TEST_F(HelpPages, MissingOrEscapingTopicsAreRefused)
{
    // A plain name without a page gives "file not found", while a parent step, an absolute path or
    // an empty topic is refused as a bad name, whether or not such a file exists.
    struct Case { const char* topic; qint32 error; } cases[] = {
        {"NoSuchPage.html", VbErr::FileNotFound},
        {"../secret.html", VbErr::BadFileNameOrNumber},
        {"/etc/passwd", VbErr::BadFileNameOrNumber},
        {"", VbErr::BadFileNameOrNumber},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { ClientSubs::HelpPagePath(QString::fromLatin1(c.topic)); }), c.error) << c.topic;
}

// A missing page is told with the folders it was looked for in.
TEST_F(HelpPages, AMissingPageNamesWhereItWasLookedFor)
{
    try {
        ClientSubs::HelpPagePath(QStringLiteral("NoSuchPage.html"));
        FAIL() << "no error";
    } catch (const VanError& e) {
        EXPECT_EQ(e.Number, VbErr::FileNotFound);
        EXPECT_TRUE(e.Description.contains(QStringLiteral("\"NoSuchPage.html\"")));
        EXPECT_TRUE(e.Description.contains(dir.filePath(QStringLiteral("help")))) << e.Description.toStdString();
    }
}

TEST_F(HelpPages, EveryTopicTheProgramUsesIsShipped)
{
    // Replaces the temporary folder chosen in SetUp, so the topics are looked up among the pages
    // in the source tree. A page renamed or removed there fails here.
    Settings().gstrProgramDirectory = QStringLiteral(VT_SOURCE_DIR);
    for (const char* topic : {"ErrorLockingDbFile.html", "IESecuritySettings.html", "TBD.html", "ClientSetupOptions.html",
                              "EmailNotification.htm", "addreport.htm", "index.html"})
        EXPECT_NO_THROW(ClientSubs::HelpPagePath(QString::fromLatin1(topic))) << topic;
}

TEST(PromptServices, ShowHelpFailuresCarryItsTag)
{
    // The error number must come through ShowHelp unchanged, with its tag put in the source text.
    // The space that ends the tag separates it from a tag that may follow.
    struct Failing : ScriptedPrompt {
        void showHelp(const QString&) override { Raise(VbErr::FileNotFound); }
    } prompt;
    QString source;
    EXPECT_EQ(errorOf([] { ClientSubs::ShowHelp(QStringLiteral("x.html")); }, &source), VbErr::FileNotFound);
    EXPECT_EQ(source, QStringLiteral("SharedSub:ShowHelp "));
}

} // namespace
