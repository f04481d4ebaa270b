// Numbers in the stand-in server's requests (parameters, report lists, copy
// lists, upload names) are read one way, as the client writes them, and whole,
// in 64 bits: a value outside its range is refused and changes nothing,
// however far outside, and a span of groups past the last report is still
// answered.

#include "tests/support/ServerProcess.h"

#include "core/Codec.h"

#include <gtest/gtest.h>

namespace {

using Params = ServerProcess::Params;

class ServerNumbers : public ::testing::Test {
protected:
    void SetUp() override { server.start(); }
    QString text(const QString& function, const Params& params) { return server.get(function, params).text(); }
    QString deleteReport(const QString& number)
    {
        return text(QStringLiteral("DeleteProblemReport"),
                    {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")}, {QStringLiteral("QxNumber"), number}});
    }
    QString checksums(const QString& first, const QString& size, const QString& groups)
    {
        return text(QStringLiteral("GetChecksums"), {{QStringLiteral("project"), QStringLiteral("DEMO")},
                                                     {QStringLiteral("firstqx"), first},
                                                     {QStringLiteral("groupsize"), size},
                                                     {QStringLiteral("groups"), groups}});
    }
    QString list(const QString& numbers)
    {
        return text(QStringLiteral("GetProblemReportsXml"),
                    {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")}, {QStringLiteral("ProblemList"), numbers}});
    }
    QString chunk(const QString& start, const QString& length)
    {
        return text(QStringLiteral("GetFileChunk"), {{QStringLiteral("filename"), QStringLiteral("setup.txt")},
                                                     {QStringLiteral("start"), start},
                                                     {QStringLiteral("length"), length}});
    }
    QString lock(const QString& name, const QString& user)
    {
        return text(QStringLiteral("LockDbFile"), {{QStringLiteral("filename"), name}, {QStringLiteral("user"), user}});
    }
    bool hasReport(int number) { return list(QString::number(number) + u';').startsWith(QStringLiteral("<ProblemReport>")); }

    ServerProcess server; // DEMO with reports 1 to 25
};

constexpr const char* kRefused = "Error 5 ";

TEST_F(ServerNumbers, EveryNumberIsReadWholeAndKeptToItsRange)
{
    struct Case {
        const char* request;
        QString reply;
        QString expected; // the reply, or its start when it ends with a blank
    };
    const QString refused = QString::fromLatin1(kRefused);
    const Case cases[] = {
        // A report number runs from 1 to 2,147,483,647.
        {"delete 2^32 + 2", deleteReport(QStringLiteral("4294967298")), refused},
        {"delete -(2^32) + 3", deleteReport(QStringLiteral("-4294967293")), refused},
        {"delete 2^31", deleteReport(QStringLiteral("2147483648")), refused},
        {"delete 2^63", deleteReport(QStringLiteral("9223372036854775808")), refused},
        {"delete 0", deleteReport(QStringLiteral("0")), refused},
        {"delete -1", deleteReport(QStringLiteral("-1")), refused},
        {"delete 2^31 - 1, no such report", deleteReport(QStringLiteral("2147483647")), QStringLiteral("success")},
        {"first 2^63 - 1", checksums(QStringLiteral("9223372036854775807"), QStringLiteral("1"), QStringLiteral("3")), refused},
        {"first 2^32 + 1", checksums(QStringLiteral("4294967297"), QStringLiteral("1"), QStringLiteral("3")), refused},
        {"first 0", checksums(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("3")), refused},
        {"first -2^63", checksums(QStringLiteral("-9223372036854775808"), QStringLiteral("1"), QStringLiteral("3")), refused},
        {"list 2^32 + 2", list(QStringLiteral("4294967298;")), refused},
        {"list -(2^32) + 2", list(QStringLiteral("-4294967294;")), refused},
        {"list 0", list(QStringLiteral("0;")), refused},
        {"list -2", list(QStringLiteral("2;-2;")), refused},
        {"list 2^31 - 1, no such report", list(QStringLiteral("2147483647;")), QString()},
        // Groups: at least one, of at least one report, at most 1,000,000.
        {"groups 0", checksums(QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("0")), refused},
        {"groups -1", checksums(QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("-1")), refused},
        {"groups 2^32 + 1", checksums(QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("4294967297")), refused},
        {"groups 1,000,001", checksums(QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("1000001")), refused},
        {"group size 0", checksums(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("3")), refused},
        {"group size -(2^32) + 1", checksums(QStringLiteral("1"), QStringLiteral("-4294967295"), QStringLiteral("3")), refused},
        {"groups past the last report", checksums(QStringLiteral("2147483647"), QStringLiteral("9223372036854775807"),
                                                  QStringLiteral("3")),
         QStringLiteral("000000000000")},
        // A chunk starts at byte 1 or later and holds at most 16 MB.
        {"chunk from -2^63", chunk(QStringLiteral("-9223372036854775808"), QStringLiteral("10")), refused},
        {"chunk from 2^64 + 1", chunk(QStringLiteral("18446744073709551617"), QStringLiteral("10")), refused},
        {"chunk from 2^63 - 1", chunk(QStringLiteral("9223372036854775807"), QStringLiteral("10")), QString()},
        {"chunk of -1", chunk(QStringLiteral("1"), QStringLiteral("-1")), refused},
        {"chunk of 2^32 + 10", chunk(QStringLiteral("1"), QStringLiteral("4294967306")), refused},
        // A transaction code is 1 to 10, not the code it would be cut to.
        {"transaction 2^32 + 1",
         text(QStringLiteral("SaveProblemReport"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\3.qxx")},
                                                    {QStringLiteral("user"), QStringLiteral("alice")},
                                                    {QStringLiteral("transaction"), QStringLiteral("4294967297")}}),
         QStringLiteral("Error 9014 ")},
    };
    for (const Case& c : cases) {
        if (c.expected.endsWith(u' ')) {
            EXPECT_TRUE(c.reply.startsWith(c.expected)) << c.request << ": " << c.reply.left(100).toStdString();
        } else {
            EXPECT_EQ(c.reply, c.expected) << c.request;
        }
    }
    for (int n = 1; n <= 25; ++n)
        EXPECT_TRUE(hasReport(n)) << "report " << n << " went";
}

TEST_F(ServerNumbers, EveryReaderReadsANumberAsTheClientWritesIt)
{
    // Digits only, without sign, blank or leading zero, in a parameter, a
    // list item and a line of a copy list alike. (A digit of another script
    // is written as its ASCII digit before it is sent; superscript figures,
    // which the code page holds, are no digits.)
    const QString refused = QString::fromLatin1(kRefused);
    auto copy = [&](const QByteArray& line) {
        server.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\CopyList.txt")}},
                    "A" + line + "\r\n");
        return text(QStringLiteral("CopyProblems"), {{QStringLiteral("source"), QStringLiteral("DEMO")},
                                                     {QStringLiteral("destination"), QStringLiteral("DEMO")},
                                                     {QStringLiteral("CopyMessage"), QString()},
                                                     {QStringLiteral("User"), QStringLiteral("alice")}});
    };
    for (const char* written : {" 12", "+12", "0000000012", "12 ", "012", "1 2", "0x0C", "\xc2\xb9\xc2\xb2"}) {
        const QString number = QString::fromUtf8(written);
        SCOPED_TRACE(written);
        EXPECT_TRUE(deleteReport(number).startsWith(refused)) << deleteReport(number).toStdString();
        EXPECT_TRUE(list(number + u';').startsWith(refused));
        EXPECT_TRUE(checksums(number, QStringLiteral("1"), QStringLiteral("1")).startsWith(refused));
        EXPECT_TRUE(copy(Codec::toCp1252(number)).startsWith(refused));
    }
    EXPECT_TRUE(hasReport(12));
    EXPECT_EQ(text(QStringLiteral("GetLastQxNumber"), {{QStringLiteral("project"), QStringLiteral("DEMO")}}), QStringLiteral("25"));
    // As the client writes them, the same numbers are read.
    EXPECT_EQ(checksums(QStringLiteral("12"), QStringLiteral("1"), QStringLiteral("1")).size(), 4);
    EXPECT_EQ(copy("12"), QStringLiteral("success"));
    EXPECT_TRUE(hasReport(26));
    EXPECT_EQ(chunk(QStringLiteral("1"), QStringLiteral("0")), QString());
}

TEST_F(ServerNumbers, AnUploadNamedByNoReportNumberIsRefused)
{
    // A report's upload, as a client sends it.
    const QByteArray report = server.get(QStringLiteral("GetProblemReportsXml"),
                                         {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")}, {QStringLiteral("ProblemList"), QStringLiteral("12;")}})
                                  .body;
    ASSERT_TRUE(report.startsWith("<ProblemReport>"));
    auto saveAs = [&](const QString& name) {
        EXPECT_EQ(server.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), name}}, "A" + report).body, "success");
        return text(QStringLiteral("SaveProblemReport"), {{QStringLiteral("filename"), name},
                                                          {QStringLiteral("user"), QStringLiteral("alice")},
                                                          {QStringLiteral("transaction"), QStringLiteral("9")}});
    };
    for (const char* name : {"DEMO\\-1.qxx", "DEMO\\2147483648.qxx", "DEMO\\99999999999999999999.qxx", "DEMO\\0000000012.qxx",
                             "DEMO\\+12.qxx", "DEMO\\.qxx", "DEMO\\ 12.qxx", "DEMO\\0.qxx"}) {
        const QString reply = saveAs(QString::fromLatin1(name));
        EXPECT_TRUE(reply.startsWith(QString::fromLatin1(kRefused))) << name << ": " << reply.toStdString();
    }
    EXPECT_EQ(text(QStringLiteral("GetLastQxNumber"), {{QStringLiteral("project"), QStringLiteral("DEMO")}}), QStringLiteral("25"));
    EXPECT_EQ(server.get(QStringLiteral("GetProblemReportsXml"),
                         {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")}, {QStringLiteral("ProblemList"), QStringLiteral("12;")}})
                  .body,
              report);
    // A number as the client writes it, and a user's name for a new report.
    EXPECT_TRUE(saveAs(QStringLiteral("DEMO\\12.qxx")).contains(QStringLiteral(";12;9;")));
    EXPECT_TRUE(saveAs(QStringLiteral("DEMO\\alice.qxx")).contains(QStringLiteral(";26;9;")));
}

TEST_F(ServerNumbers, ARefusedDeletionUnlocksNothing)
{
    // 2^32 + 2 cut to 32 bits is 2; the unlock used to take the whole number.
    ASSERT_EQ(lock(QStringLiteral("DEMO\\2"), QStringLiteral("alice")), QStringLiteral("success"));
    ASSERT_EQ(lock(QStringLiteral("DEMO\\4294967298"), QStringLiteral("alice")), QStringLiteral("success"));
    EXPECT_TRUE(deleteReport(QStringLiteral("4294967298")).startsWith(QString::fromLatin1(kRefused)));
    EXPECT_TRUE(hasReport(2));
    EXPECT_TRUE(lock(QStringLiteral("DEMO\\2"), QStringLiteral("bob")).startsWith(QStringLiteral("Locked by alice")));
    EXPECT_TRUE(lock(QStringLiteral("DEMO\\4294967298"), QStringLiteral("bob")).startsWith(QStringLiteral("Locked by alice")));
    // A deletion in range goes on as before: the report and its lock go.
    EXPECT_EQ(deleteReport(QStringLiteral("2")), QStringLiteral("success"));
    EXPECT_FALSE(hasReport(2));
    EXPECT_EQ(lock(QStringLiteral("DEMO\\2"), QStringLiteral("bob")), QStringLiteral("success"));
}

TEST_F(ServerNumbers, GroupsReachingPastTheLastReportAreAnswered)
{
    const QString perReport = checksums(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("25"));
    ASSERT_EQ(perReport.size(), 100);
    // One group more than the reports need, as the synchronisation asks.
    EXPECT_EQ(checksums(QStringLiteral("21"), QStringLiteral("5"), QStringLiteral("2")),
              checksums(QStringLiteral("21"), QStringLiteral("5"), QStringLiteral("1")) + QStringLiteral("0000"));
    // Groups of any size: the first holds every report.
    const QString all = checksums(QStringLiteral("1"), QStringLiteral("25"), QStringLiteral("1"));
    for (const char* size : {"26", "2147483648", "4611686018427387904", "9223372036854775807"})
        EXPECT_EQ(checksums(QStringLiteral("1"), QString::fromLatin1(size), QStringLiteral("3")), all + QStringLiteral("00000000"))
            << size;
    EXPECT_EQ(checksums(QStringLiteral("24"), QStringLiteral("4611686018427387904"), QStringLiteral("2")),
              checksums(QStringLiteral("24"), QStringLiteral("2"), QStringLiteral("1")) + QStringLiteral("0000"));
}

} // namespace
