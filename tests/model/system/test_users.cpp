/*
 * Checks how privilege strings turn into fields and back, how user lines are split, and how a
 * project's privilege list passes through its file. Text goes in by setPrivileges or setText and
 * comes out by Privileges or Text in the fourteen-place layout. The file tests share one path and
 * compare entries by that same text.
 */
#include "KeyFixture.h"

namespace {

TEST(PrivilegeStrings, SystemUserReadsOldAndNewLayouts)
{
    // Length picks the layout. The rows of thirteen or fourteen places are new, with places 9 and
    // 10 ignored; the shorter ones are old, with M, S and D in places 9 to 11 and Append granted
    // unasked. So the ten places of OAPIRVFCMS give AM.S.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"OAPIRVFC  AMDS", "OAPIRVFC  AMDS"},
        {"OAPIRVFCMSD", "OAPIRVFC  AMDS"},
        {"OAPIRVFCMS", "OAPIRVFC  AM.S"},
        {"", "........  A..."},
        {"OAPIRVFC  AMD.", "OAPIRVFC  AMD."},
        {"oapirvfc  amds", "........  ...."},
        {"OAPIRVFCxxAMD", "OAPIRVFC  AMD."}, // 13 places: Setup's place is missing
        {"O.P.R.F.MS", "O.P.R.F.  AM.S"},
        {"......F.", "......F.  A..."},
    };
    for (const auto& c : cases) {
        clsUser u;
        u.setPrivileges(c.in);
        EXPECT_EQ(u.Privileges(), c.out) << c.in;
    }
}

TEST(PrivilegeStrings, ProjectEntryTakesTheOldLayoutOnlyAtElevenLetters)
{
    // Unlike in clsUser, ten letters are not the old layout: M and S are lost and Append is not
    // granted.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"OAPIRVFC  AMDS", "OAPIRVFC  AMDS"},
        {"OAPIRVFCMSD", "OAPIRVFC  AMDS"},
        {"OAPIRVFCMS", "OAPIRVFC  ...."},
        {"", "........  ...."},
        {"oapirvfc  amds", "........  ...."},
        {"OAPIRVFC  A", "OAPIRVFC  A..."}, // eleven characters: the old layout, which always grants Append
    };
    for (const auto& c : cases) {
        clsUserPrivileges p;
        p.setPrivileges(c.in);
        EXPECT_EQ(p.Privileges(), c.out) << c.in;
    }
}

TEST(PrivilegeStrings, FieldsFollowTheirPlaces)
{
    clsUser u;
    u.setPrivileges(QStringLiteral("..P....C  A.D."));
    PrivilegeFields expected;
    expected.PostponePrivilege = true;
    expected.ClosePrivilege = true;
    expected.AppendPrivilege = true;
    expected.DeletePrivilege = true;
    // Comparing the whole PrivilegeFields part also catches a letter that sets a field other than
    // its own.
    EXPECT_EQ(static_cast<const PrivilegeFields&>(u), expected);
}

TEST(UserText, SplitsAtSemicolonsWithoutTrimming)
{
    clsUser u;
    u.setText(QStringLiteral("Ann;OAPIRVFC  AMDS;"));
    EXPECT_EQ(u.EmailAddress, "");
    EXPECT_EQ(u.LoginName, "");
    // Text closes each of the four parts with a semicolon, missing ones included.
    EXPECT_EQ(u.Text(), "Ann;OAPIRVFC  AMDS;;;");

    u.setText(QStringLiteral(" Bob ;OAPIRVFCMSD;bob@example.com;bob"));
    EXPECT_EQ(u.Name, " Bob ");
    EXPECT_EQ(u.LoginName, "bob");
    EXPECT_EQ(u.Text(), " Bob ;OAPIRVFC  AMDS;bob@example.com;bob;");

    clsUserPrivileges p;
    p.setText(QStringLiteral("Cy;OAPIRVFC  AMD.;ignored;"));
    EXPECT_EQ(p.Text(), "Cy;OAPIRVFC  AMD.;");
}

TEST(ConvertOldPrivileges, ClearsWhatTheOldLettersDoNotGrant)
{
    // O brings I, R, V and M, P needs both O and A, and F is granted even for an empty string.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"OACS", "OAPIRVFCMS"}, {"....", "......F..."}, {"O...", "O..IRVF.M."},
        {"", "......F..."},     {".A..", ".A....F..."}, {"oacs", "......F..."},
        {"OA", "OAPIRVF.M."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KEY::ConvertOldPrivileges(c.in), c.out) << c.in;
}

class PrivilegeFileTest : public KeyFixture {
protected:
    QString file;
    void SetUp() override
    {
        KeyFixture::SetUp();
        file = path(QStringLiteral("DEMO/UserPrivileges.key"));
    }
    static QStringList texts(const UserPrivilegesList& list)
    {
        QStringList out;
        for (const auto& e : list)
            out << e->Text();
        return out;
    }
};

TEST_F(PrivilegeFileTest, WritesAndReadsBack)
{
    UserPrivilegesList list;
    for (const char* text : {"Ann;OAPIRVFC  AMDS;", "Bob;O.......  A...;"}) {
        auto e = std::make_shared<clsUserPrivileges>();
        e->setText(text);
        // The key is the name parsed from the text, so setText has to run first.
        list.Add(e, e->Name);
    }
    // WritePrivilegeFile does not make the folder; without it the write fails with PathNotFound.
    QDir().mkpath(path("DEMO"));
    KEY::WritePrivilegeFile(file, list);
    EXPECT_EQ(readKeyFile(file), (QStringList{"user_privileges=Ann;OAPIRVFC  AMDS;",
                                              "user_privileges=Bob;O.......  A...;", "EOF"}));
    EXPECT_TRUE(ownerOnly(file));
    const UserPrivilegesList back = KEY::ReadPrivilegeFile(file);
    EXPECT_EQ(texts(back), texts(list));
    EXPECT_TRUE(back.Exists("BOB"));
}

TEST_F(PrivilegeFileTest, ReadingRules)
{
    // Names are compared without case, so ANN repeats Ann. EOF on the first line does not end the
    // list, but after an entry it does, so Late is not taken.
    const struct {
        const char* name;
        QStringList lines;
        QStringList expected;
    } cases[] = {
        {"repeated name: the first wins",
         {"user_privileges=Ann;OAPIRVFC  AMDS;", "user_privileges=ANN;..............;", "EOF"},
         {"Ann;OAPIRVFC  AMDS;"}},
        {"ends without EOF",
         {"user_privileges=Ann;OAPIRVFC  AMDS;", "user_privileges=Bob;OAPIRVFCMSD;"},
         {"Ann;OAPIRVFC  AMDS;", "Bob;OAPIRVFC  AMDS;"}},
        {"other keys ignored", {"other=1", "user_privileges=Ann;;", "EOF", "user_privileges=Late;;"}, {"Ann;........  ....;"}},
        {"first line EOF is an entry", {"EOF", "user_privileges=Ann;;"}, {"Ann;........  ....;"}},
        {"empty file", {}, {}},
    };
    for (const auto& c : cases) {
        QFile::remove(file);
        writeKeyFile(file, c.lines);
        EXPECT_EQ(texts(KEY::ReadPrivilegeFile(file)), c.expected) << c.name;
    }
}

TEST_F(PrivilegeFileTest, AMissingFileIsAnEmptyListAndStaysMissing)
{
    EXPECT_TRUE(KEY::ReadPrivilegeFile(file).isEmpty());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(QDir(path("DEMO")).exists());
}

TEST_F(PrivilegeFileTest, FailuresAreTagged)
{
    writeKeyFile(file, {"user_privileges=Ann;;", "EOF"});
    QFile f(file);
    // ReadWrite keeps the other bytes, so only the first four change; WriteOnly alone would empty
    // the file, and an empty file reads as an empty list.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write("ZZZZ");
    f.close();
    const VanError corrupt = raisedBy([&] { KEY::ReadPrivilegeFile(file); });
    EXPECT_EQ(corrupt.Number, VbErr::TypeMismatch);
    EXPECT_EQ(corrupt.Source, "Key:ReadPrivilegeFile ");

    const VanError noFolder = raisedBy([&] { KEY::WritePrivilegeFile(path("NONE/UserPrivileges.key"), {}); });
    EXPECT_EQ(noFolder.Number, VbErr::PathNotFound);
    EXPECT_EQ(noFolder.Source, "Key:WritePrivilegeFile ");
}

} // namespace
