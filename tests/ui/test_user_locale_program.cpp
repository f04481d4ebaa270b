// The program run as a process of its own under the locales of German,
// Turkish and Hebrew desktops against the stand-in server (which runs under
// C.UTF-8), driven at the keyboard: what it writes into the server's store,
// its requests and its saved files reads the same as under an English desktop.
#include "tests/support/ServerProcess.h"
#include "tests/support/Texts.h"
#include "tests/support/UserLocale.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QStringList lines;
    QString errors;

    QString said() const { return lines.join(u'\n'); }
    // The messages the program showed ("message: ..." of the driver).
    QStringList messages() const
    {
        QStringList out;
        for (const QString& line : lines)
            if (line.startsWith(u"message: "))
                out << line.mid(9);
        return out;
    }
};

class UserLocaleProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServerProcess::Options o;
        o.reports = 15;
        o.serveArgs = {QStringLiteral("--log"), home.filePath(QStringLiteral("requests.log"))};
        server = std::make_unique<ServerProcess>(o);
        server->start();
        ASSERT_TRUE(home.isValid());
        QFile ini(home.filePath(QStringLiteral("VANTERM.INI")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("user=admin\r\nproject=DEMO\r\nvantrel_asp=%1\r\nupdate_interval=10\r\n"
                                 "update_option=OpenRefresh\r\nlogin_required=no\r\nhttp=http://\r\n\r\n")
                      .arg(server->serverAddress())
                      .toLatin1());
    }

    // Runs the program under the locale settings given ("NAME=VALUE", or
    // "-NAME" to unset one the tests run under) taking the steps given.
    ProgramRun run(const QStringList& locale, const QString& steps)
    {
        ProgramRun r;
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("HOME"), home.path());
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("VT_DRIVER_STEPS"), steps);
        for (const QString& setting : locale) {
            if (setting.startsWith(u'-'))
                e.remove(setting.mid(1));
            else
                e.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        }
        p.setProcessEnvironment(e);
        p.setWorkingDirectory(home.path());
        p.start(QStringLiteral(VT_PROGRAM_DRIVER_EXE),
                {QStringLiteral("/i"), home.filePath(QStringLiteral("VANTERM.INI")), QStringLiteral("/u"),
                 QStringLiteral("admin"), QStringLiteral("/p"), QStringLiteral("DEMO")});
        if (!p.waitForStarted(10000)) {
            ADD_FAILURE() << "the program did not start";
            return r;
        }
        if (!p.waitForFinished(120000)) {
            ADD_FAILURE() << "the program did not end";
            p.kill();
            p.waitForFinished(10000);
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.errors = QString::fromLocal8Bit(p.readAllStandardError()).right(3000);
        r.lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        return r;
    }

    // The requests the server logged since the last call, by their names.
    QStringList requests()
    {
        QFile f(home.filePath(QStringLiteral("requests.log")));
        QStringList out;
        if (!f.open(QIODevice::ReadOnly))
            return out;
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (qsizetype i = m_seen; i < lines.size(); ++i)
            if (const qsizetype at = lines[i].indexOf("function="); at >= 0)
                out << QString::fromLatin1(lines[i].mid(at + 9).split('&').first().split(' ').first());
        m_seen = std::max<qsizetype>(lines.size() - 1, 0);
        return out;
    }

    // The server's stored text of a DEMO report.
    QString stored(qint32 number) const
    {
        return server
            ->get("GetProblemReportsXml", {{"ProjectSubdir", "DEMO"}, {"ProblemList", QString::number(number) + ";"}})
            .text();
    }

    // The program's last-used view file.
    QByteArray currentView() const
    {
        QDirIterator it(home.path(), {QStringLiteral("Current View.qxv")}, QDir::Files, QDirIterator::Subdirectories);
        if (!it.hasNext())
            return {};
        QFile f(it.next());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir home;
    std::unique_ptr<ServerProcess> server;
    qsizetype m_seen = 0;
};

struct CommaCase {
    const char* name;
    QStringList settings;
};

class DecimalComma : public UserLocaleProgram, public ::testing::WithParamInterface<CommaCase> {};

// The program starts; hours typed with the user's decimal comma are stored
// with a point; the next refresh finds the cache as the server has it and
// fetches no report; the view it keeps at its end holds plain numbers.
TEST_P(DecimalComma, StartsSavesAndSynchronisesAsUnderEnglish)
{
    ASSERT_TRUE(LocaleInstalled(QStringLiteral("de_DE.UTF-8")));
    const ProgramRun first = run(GetParam().settings, QStringLiteral("select:1|item:mnuModify|wait:2000|focus:txtHours3|"
                                                                     "key:Ctrl+A|type:2,5|click:cmdSave|wait:4000|"
                                                                     "item:mnuExit"));
    ASSERT_TRUE(first.lines.contains(u"list shown")) << qPrintable(first.said()) << qPrintable(first.errors);
    EXPECT_EQ(first.messages(), QStringList()) << qPrintable(first.said());
    EXPECT_EQ(first.exitCode, 0) << qPrintable(first.said()) << qPrintable(first.errors);
    EXPECT_TRUE(stored(1).contains(u"<ActInvHours>2.5</ActInvHours>")) << qPrintable(stored(1));

    const QString view = QString::fromLatin1(currentView());
    const QRegularExpression width(QStringLiteral("^width=\\d+(\\.\\d+)?\\r?$"),
                                   QRegularExpression::MultilineOption);
    EXPECT_TRUE(width.match(view).hasMatch()) << qPrintable(view);

    requests();
    const ProgramRun second = run(GetParam().settings, QStringLiteral("wait:1000|item:mnuQueryRefresh|wait:3000|item:mnuExit"));
    EXPECT_EQ(second.exitCode, 0) << qPrintable(second.said()) << qPrintable(second.errors);
    const QStringList seen = requests();
    EXPECT_TRUE(seen.contains(u"GetChecksums")) << qPrintable(seen.join(u' '));
    EXPECT_FALSE(seen.contains(u"GetProblemReportsXml")) << qPrintable(seen.join(u' '));
}

INSTANTIATE_TEST_SUITE_P(
    German, DecimalComma,
    ::testing::Values(CommaCase{"AllSettings", {QStringLiteral("LC_ALL=de_DE.UTF-8")}},
                      CommaCase{"NumberFormatAlone",
                                {QStringLiteral("-LC_ALL"), QStringLiteral("LANG=C.UTF-8"),
                                 QStringLiteral("LC_NUMERIC=de_DE.UTF-8")}}),
    [](const ::testing::TestParamInfo<CommaCase>& info) { return std::string(info.param.name); });

// Under Turkish case rules a custom field named as one the project has but
// for I/i is refused with the dialog's own message, not a raw error.
TEST_F(UserLocaleProgram, TurkishDuplicateFieldNameRefused)
{
    ASSERT_TRUE(LocaleInstalled(QStringLiteral("tr_TR.UTF-8")));
    const ProgramRun r = run({QStringLiteral("-LC_ALL"), QStringLiteral("LANG=tr_TR.UTF-8"),
                              QStringLiteral("LC_NUMERIC=C.UTF-8")},
                             QStringLiteral("item:mnuConfigureCurrentProject|wait:2000|tab:0|click:cmdAddField|"
                                            "wait:1500|focus:txtFieldName|type:REGRESSION|focus:txtFieldLabel|"
                                            "type:Dup|focus:cmbFieldType|type:Number|click:cmdOK|wait:1500|click:cmdCancel|wait:1000|click:cmdCancel|"
                                            "wait:1000|item:mnuExit"));
    ASSERT_TRUE(r.lines.contains(u"list shown")) << qPrintable(r.said()) << qPrintable(r.errors);
    EXPECT_EQ(r.messages(), QStringList{text(4226, {QStringLiteral("$FieldName"), QStringLiteral("REGRESSION")})})
        << qPrintable(r.said());
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.said()) << qPrintable(r.errors);
}

// Under Hebrew settings the header of an appended note is stored with a
// month the code page holds, and reads as a date.
TEST_F(UserLocaleProgram, HebrewNoteHeaderStoredAsADate)
{
    ASSERT_TRUE(LocaleInstalled(QStringLiteral("he_IL.UTF-8")));
    const ProgramRun r = run({QStringLiteral("-LC_ALL"), QStringLiteral("LANG=he_IL.UTF-8"),
                              QStringLiteral("LC_NUMERIC=C.UTF-8")},
                             QStringLiteral("select:2|item:mnuAppend|wait:2000|type:Appended under Hebrew settings|"
                                            "click:cmdSave|wait:4000|item:mnuExit"));
    ASSERT_TRUE(r.lines.contains(u"list shown")) << qPrintable(r.said()) << qPrintable(r.errors);
    EXPECT_EQ(r.messages(), QStringList()) << qPrintable(r.said());
    const QString report = stored(2);
    ASSERT_TRUE(report.contains(u"Appended under Hebrew settings")) << qPrintable(report);
    const QRegularExpression header(QStringLiteral("Note from admin, (\\d{2})-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|"
                                                   "Nov|Dec)-(\\d{4}) \\d{1,2}:\\d{2}:"));
    EXPECT_TRUE(header.match(report).hasMatch()) << qPrintable(report);
}

} // namespace
