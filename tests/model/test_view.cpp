/*
 * Tests views, the column layouts of the problem list, from their SQL clauses and file format to
 * the functions that pick, save and offer them. A clsView writes itself to a text file of
 * key=value lines and reads it back, throwing VanError on broken content. The View functions work
 * on state shared through VIEW(), QRY() and FORMS(), so the order in which a test fills lists,
 * names and files decides what they find. Files go into the fixture's folder, and messages to the
 * user are collected in prompt.asked.
 */
#include "SavedQueryFixtures.h"

#include "model/SharedSubs.h"

#include <QFileInfo>

#include <sys/stat.h>

using namespace fixtures;

namespace {

// Adds nothing to SavedQueryTest, but the tests rely on a default view being present when they
// start.
class Views : public SavedQueryTest {};

TEST_F(Views, SelectClauseStartsWithNumberAndStatus)
{
    EXPECT_EQ(VIEW().gobjDefaultView->SelectClause(),
              "[Number], [Problem Reports].StatusId, [Status], [Priority], [Title], [Assigned To]");
    // Number heads the list anyway, so naming it as a column must not select it twice.
    EXPECT_EQ(view("v", {"Title", "Number", "Cost"})->SelectClause(),
              "[Number], [Problem Reports].StatusId, [Title], [Cost]");
    // Even without columns the two leading fields are selected.
    EXPECT_EQ(view("v", {})->SelectClause(), "[Number], [Problem Reports].StatusId");
    try {
        // A closing bracket would end the quoted field name early, so such a name is refused with
        // an error and not put into the clause.
        view("v", {"Title] FROM Users --"})->SelectClause();
        FAIL();
    } catch (const VanError& e) {
        EXPECT_TRUE(e.Source.startsWith("clsView:SelectClause ")) << e.Source;
    }
}

TEST_F(Views, OrderByClause)
{
    // Each row holds three field and direction pairs. An empty field is skipped even if it has a
    // direction, and Number is the order when none is left. Only the exact word "Descending" adds
    // DESC; "descending" sorts upwards. Both status fields sort by StatusId, not by their text.
    struct Case { const char* f1; const char* d1; const char* f2; const char* d2; const char* f3; const char* d3; const char* want; } cases[] = {
        {"", "", "", "", "", "", "Number"},
        {"", "", "Title", "", "", "", "[Title]"},
        {"Status", "Descending", "Title", "", "", "", "[Problem Reports].[StatusId]DESC, [Title]"},
        {"Status Abbreviation", "", "", "", "", "", "[Problem Reports].[StatusId]"},
        {"Title", "descending", "", "", "", "", "[Title]"},
        {"Priority", "Descending", "Number", "Ascending", "Assigned To", "Descending",
         "[Priority]DESC, [Number], [Assigned To]DESC"},
        {"", "Descending", "", "", "Cost", "Descending", "[Cost]DESC"},
    };
    for (const auto& c : cases) {
        clsView v;
        v.SortField1 = c.f1; v.SortDirection1 = c.d1;
        v.SortField2 = c.f2; v.SortDirection2 = c.d2;
        v.SortField3 = c.f3; v.SortDirection3 = c.d3;
        EXPECT_EQ(v.OrderByClause(), QString::fromLatin1(c.want)) << c.f1 << c.f2 << c.f3;
    }
}

TEST_F(Views, DefaultViewAndItsFile)
{
    const auto& d = *VIEW().gobjDefaultView;
    EXPECT_EQ(d.Name, Local::ResolveLocString(4615));
    EXPECT_EQ(d.Pathname, "");
    d.SaveToFile(file("default.qxv"));
    // The exact bytes matter here: records end in CRLF, empty settings are still written, and a
    // field record carries name and width, each closed by a semicolon.
    EXPECT_EQ(readFile("default.qxv"),
              "name=" + Local::ResolveLocString(4615) +
                  "\r\nwidth=9600\r\nsortfield1=Number\r\nsortfield2=\r\nsortfield3=\r\nsortdirection1=Ascending\r\n"
                  "sortdirection2=\r\nsortdirection3=\r\nfield=Number;675;\r\nfield=Status;1005;\r\n"
                  "field=Priority;540;\r\nfield=Title;5460;\r\nfield=Assigned To;1575;\r\n");
}

TEST_F(Views, FileRoundTripKeepsColumnsAndReadsWidthAsText)
{
    auto v = view("Short", {"Number", "Title", "Cost"});
    // Positions count from 1, so this is the Title column, checked again at the same place after
    // reading.
    v->ViewFields.Item(2)->Width = 4321;
    v->Width = 9615.5;
    v->SortField1 = "Title";
    v->SortDirection1 = "Descending";
    v->SaveToFile(file("short.qxv"));
    clsView back;
    back.ReadFromFile(file("short.qxv"));
    EXPECT_EQ(back.Name, "Short");
    EXPECT_EQ(back.Pathname, file("short.qxv"));
    // Width holds either a number or text. It was set as a number and must come back as text; the
    // assertion stops the test before std::get could throw on the wrong kind.
    ASSERT_TRUE(std::holds_alternative<QString>(back.Width));
    EXPECT_EQ(std::get<QString>(back.Width), "9615.5");
    EXPECT_EQ(back.SortField1, "Title");
    EXPECT_EQ(back.SortDirection1, "Descending");
    ASSERT_EQ(back.ViewFields.Count(), 3);
    EXPECT_EQ(back.ViewFields.Item(2)->Name, "Title");
    EXPECT_EQ(back.ViewFields.Item(2)->Width, 4321);
    EXPECT_EQ(back.ViewFields.Item(3)->Name, "Cost");
}

TEST_F(Views, ReaderTakesLinesInAnyOrderAndRefusesBrokenFiles)
{
    // Field records set the column order even with other keys between them, and an empty record
    // does no harm. A value runs from the first equals sign to the end, which keeps "Mixed=Up"
    // whole, and the view's width is taken as text without a check.
    writeFile("any.qxv", "field=Title;100;\r\nName=Ignored\r\nsortfield1=Title\r\nfield=Number;50;\r\n\r\n"
                         "name=Mixed=Up\r\nwidth=abc\r\n");
    clsView v;
    v.ReadFromFile(file("any.qxv"));
    EXPECT_EQ(v.Name, "Mixed=Up");
    EXPECT_EQ(v.ViewFields.Item(1)->Name, "Title");
    EXPECT_EQ(v.ViewFields.Item(2)->Width, 50);
    EXPECT_EQ(v.WidthText(), "abc");

    // Unlike the view's width, a column's width must be a number closed by a semicolon. Column
    // names are keys that ignore case, so "title" after "Title" is a duplicate.
    struct Case { const char* name; QByteArray content; qint32 error; } cases[] = {
        {"empty", "", VbErr::InputPastEndOfFile},
        {"width without ;", "field=Title;100\r\n", VbErr::TypeMismatch},
        {"width not a number", "field=Title;wide;\r\n", VbErr::TypeMismatch},
        {"repeated column", "field=Title;1;\r\nfield=title;2;\r\n", VbErr::DuplicateKey},
    };
    for (const auto& c : cases) {
        writeFile("bad.qxv", c.content);
        // A new view for every case keeps anything read earlier from affecting the result.
        clsView bad;
        try {
            bad.ReadFromFile(file("bad.qxv"));
            ADD_FAILURE() << c.name;
        } catch (const VanError& e) {
            EXPECT_EQ(e.Number, c.error) << c.name;
            EXPECT_TRUE(e.Source.startsWith("clsView:ReadFromFile ")) << c.name;
        }
    }
    // The file still holds the last case, the repeated column, which is why the message carries
    // error 457. ReadViewFile reports the error itself and returns null instead of throwing.
    EXPECT_EQ(View::ReadViewFile(file("bad.qxv")), nullptr);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].title, Local::ResolveLocString(7307));
    EXPECT_TRUE(prompt.asked[0].text.startsWith(file("bad.qxv") + "\r\r" + Local::ResolveLocString(7103) + " 457: "));
}

TEST_F(Views, FieldIsInViewAndCopy)
{
    auto v = view("V", {"Title", "Cost"});
    v->Pathname = "somewhere";
    EXPECT_TRUE(v->FieldIsInView("title"));
    EXPECT_FALSE(v->FieldIsInView("Number"));
    auto c = v->Copy();
    // A copy keeps the name but not the path, so it is not tied to the original's file.
    EXPECT_EQ(c->Pathname, "");
    EXPECT_EQ(c->Name, "V");
    c->ViewFields.Item("Title")->Width = 7;
    EXPECT_EQ(v->ViewFields.Item("Title")->Width, 7); // columns are shared
}

TEST_F(Views, ViewIsValidNamesTheFirstMissingField)
{
    // The final 1 makes ViewIsValid treat the field as missing although the project contains it.
    add(project, field("Gone", FieldTypes::Text, {}, 1));
    // Columns are checked before sort fields and the first failure is the one named: "Gone" is
    // reported, not "Nope". The name appears as the view spells it. Title is found as "title", but
    // Cost is not found as "cost".
    struct Case { QStringList columns; const char* sort1; const char* sort3; const char* missing; } cases[] = {
        {{"Number", "Title", "Cost"}, "Title", "", nullptr},
        {{"Number", "Gone", "Nope"}, "", "", "Gone"},
        {{"Number"}, "Title", "Nope", "Nope"},
        {{"cost"}, "", "", "cost"},
        {{"title"}, "", "", nullptr},
    };
    for (const auto& c : cases) {
        auto v = view("Mine", c.columns);
        v->SortField1 = c.sort1;
        v->SortField3 = c.sort3;
        // The preset text shows that a valid view leaves the caller's message alone.
        QString message = "unchanged";
        EXPECT_EQ(SharedSubs::ViewIsValid(*v, project, message), c.missing == nullptr);
        if (c.missing) {
            EXPECT_EQ(message, "Mine\r\r" + Local::ResolveLocString(8404, {"$CustomFieldName", c.missing}));
        } else {
            EXPECT_EQ(message, "unchanged");
        }
    }
}

TEST_F(Views, InitViewSettingChoosesTheStartingView)
{
    // Nothing saved: a copy of the default view.
    View::InitViewSetting();
    EXPECT_EQ(VIEW().gobjLastUsedView->Name, Local::ResolveLocString(4615));
    // Compares pointers: the last used view must be an object of its own, even though its name is
    // the default's.
    EXPECT_NE(VIEW().gobjLastUsedView, VIEW().gobjDefaultView);

    // The view that was current at the last end.
    auto current = view("whatever", {"Title"});
    // SaveToFile is called directly below, so the folder is made first.
    QDir().mkpath(file("Views"));
    current->SaveToFile(file("Views/Current View.qxv"));
    View::InitViewSetting();
    EXPECT_EQ(VIEW().gobjLastUsedView->Pathname, file("Views/Current View.qxv"));
    EXPECT_TRUE(VIEW().gobjLastUsedView->FieldIsInView("Title"));

    // A start-up view with its file wins, as a copy carrying its path.
    auto start = view("Start", {"Priority"});
    // A start-up view needs its file, its entry in the saved list and its name in
    // gstrStartupViewName. The file from the step before still exists, so this also shows that the
    // start-up view comes first.
    View::SaveViewFile(*start);
    VIEW().gcolSavedViews.Add(start, "Start");
    VIEW().gstrStartupViewName = "Start";
    View::InitViewSetting();
    EXPECT_EQ(VIEW().gobjStartupView, start);
    EXPECT_NE(VIEW().gobjLastUsedView, start);
    EXPECT_EQ(VIEW().gobjLastUsedView->Pathname, file("Views/Start.qxv"));
    EXPECT_TRUE(VIEW().gobjLastUsedView->FieldIsInView("Priority"));
}

TEST_F(Views, StartUpSurvivesBrokenViewFiles)
{
    // A start-up view without a file is forgotten.
    VIEW().gstrStartupViewName = "NoFile";
    // An empty file cannot be read as a view, so both sources fail and only the default view
    // remains.
    writeFile("Views/Current View.qxv", "");
    ASSERT_NO_THROW(View::InitViewSetting());
    EXPECT_EQ(VIEW().gstrStartupViewName, "");
    EXPECT_EQ(VIEW().gobjLastUsedView->Name, Local::ResolveLocString(4615)); // empty current view: default

    // A start-up view file that the saved list lacks.
    ResetViewState();
    // The reset clears the shared state, and the default view has to be made again because
    // InitViewSetting falls back on it.
    View::MakeDefaultView();
    // This file is readable; what fails is the lookup in the saved list. The current view below
    // then fails as well, on its column width, which leads to the default view once more.
    writeFile("Views/Lost.qxv", "name=Lost\r\nfield=Title;10;\r\n");
    writeFile("Views/Current View.qxv", "field=Title;no number;\r\n");
    VIEW().gstrStartupViewName = "Lost";
    ASSERT_NO_THROW(View::InitViewSetting());
    EXPECT_EQ(VIEW().gobjStartupView, nullptr);
    EXPECT_EQ(VIEW().gstrStartupViewName, "");
    EXPECT_EQ(VIEW().gobjLastUsedView->Name, Local::ResolveLocString(4615));
    EXPECT_TRUE(prompt.asked.isEmpty()); // logged, not asked
}

TEST_F(Views, UnreadableViewFilesGoToTheErrorLog)
{
    // The error log is written to the database home, so that is set to the folder where readFile
    // looks.
    Settings().gstrDatabaseHome = dir.path();
    writeFile("Views/Current View.qxv", "");
    View::InitViewSetting();
    const QString log = readFile("VantrelErrors.Log");
    EXPECT_TRUE(log.contains("Error 62")) << log;
    // Source lists the outer method first, which shows that InitViewSetting caught an error raised
    // while reading the file.
    EXPECT_TRUE(log.contains("View:InitViewSetting clsView:ReadFromFile")) << log;
}

TEST_F(Views, AddToViewListSavesListsAndRefreshesMenus)
{
    FakeListWindow w;
    // Only windows registered in gcolForms get their menus refreshed when a view is added.
    FORMS().gcolForms.Add(&w, "w1");
    View::AddToViewList(view("One", {"Title"}));
    // The start-up name is set before "Two" is added, and that puts it ahead of "One", which was
    // there already.
    VIEW().gstrStartupViewName = "Two";
    View::AddToViewList(view("Two", {"Number"}));
    // "Nope" is not a field of the window's project. The view is still saved and listed, but the
    // menu does not offer it.
    View::AddToViewList(view("Three", {"Nope"}));
    const auto& saved = VIEW().gcolSavedViews;
    ASSERT_EQ(saved.Count(), 3);
    EXPECT_EQ(saved.Item(1)->Name, "Two");
    EXPECT_EQ(saved.Item(2)->Name, "One");
    EXPECT_EQ(saved.Item(1)->Pathname, file("Views/Two.qxv"));
    EXPECT_TRUE(QFile::exists(file("Views/Three.qxv")));
    EXPECT_EQ(w.visibleSlots(w.viewSaved), QStringList({"1:Two", "2:One"}));
    EXPECT_TRUE(w.viewSep.visible);
    EXPECT_TRUE(w.viewManage.enabled);
    // Names in the saved list ignore case, so "one" collides with "One".
    EXPECT_THROW(View::AddToViewList(view("one", {})), VanError);
}

TEST_F(Views, SetViewMenuShowsOnlyViewsThatFitTheWindowsProject)
{
    FakeListWindow a, b;
    // Only window b's project gets the Cost field, so a view with that column fits b and not a.
    add(*b.project, field("Cost", FieldTypes::Number, "1"));
    FORMS().gcolForms.Add(&a, "a");
    FORMS().gcolForms.Add(&b, "b");

    View::SetViewMenus();
    for (auto* w : {&a, &b}) {
        EXPECT_FALSE(w->viewManage.enabled);
        EXPECT_FALSE(w->viewSep.visible);
        EXPECT_TRUE(w->visibleSlots(w->viewSaved).isEmpty());
    }

    VIEW().gcolSavedViews.Add(view("Costs", {"Cost"}), "Costs");
    View::SetViewMenus();
    // Managing views depends on the saved list having entries, while the separator depends on this
    // window having a view to show.
    EXPECT_TRUE(a.viewManage.enabled);
    EXPECT_FALSE(a.viewSep.visible);
    EXPECT_TRUE(a.visibleSlots(a.viewSaved).isEmpty());
    EXPECT_TRUE(b.viewSep.visible);
    EXPECT_EQ(b.visibleSlots(b.viewSaved), QStringList({"1:Costs"}));

    // More views than places: the first 30 are offered.
    for (int i = 2; i <= 32; ++i)
        VIEW().gcolSavedViews.Add(view(QString("V%1").arg(i), {"Title"}), QString("V%1").arg(i));
    ASSERT_NO_THROW(View::SetViewMenus());
    EXPECT_EQ(b.visibleSlots(b.viewSaved).size(), 30);
    // The limit counts places in the saved list, not views shown. "Costs" takes one of the first
    // 30 but does not fit window a, which leaves 29.
    EXPECT_EQ(a.visibleSlots(a.viewSaved).size(), 29);
}

TEST_F(Views, NamesStayInsideTheViewsFolder)
{
    // Slashes, backslashes, colons and control characters become underscores, while dots stay.
    // ".." therefore turns into the plain file name "...qxv" and cannot lead out of the folder.
    struct Case { const char* name; const char* file; } cases[] = {
        {"../../evil", "Views/.._.._evil.qxv"},
        {"a\\b", "Views/a_b.qxv"},
        {"..", "Views/...qxv"},
        {"c:x", "Views/c_x.qxv"},
        {"tab\there", "Views/tab_here.qxv"},
    };
    for (const auto& c : cases) {
        auto v = view(c.name, {"Title"});
        View::SaveViewFile(*v);
        EXPECT_EQ(v->Pathname, file(c.file)) << c.name;
        EXPECT_TRUE(QFile::exists(file(c.file))) << c.name;
    }
    EXPECT_TRUE(prompt.asked.isEmpty());
    // No file may land beside the Views folder; QDir::Files leaves the folder itself out of the
    // list.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

TEST_F(Views, SaveViewSettingsAndTheLastUsedView)
{
    auto v = view("Mine", {"Number", "Title"});
    View::SaveViewFile(*v);
    // Widths go to the columns by position, 111 to Number and 222 to Title, and the view's file is
    // written again.
    View::SaveViewSettings(*v, {111, 222}, 8000.0);
    clsView back;
    back.ReadFromFile(v->Pathname);
    EXPECT_EQ(back.ViewFields.Item(2)->Width, 222);
    EXPECT_EQ(back.WidthText(), "8000");

    View::SaveViewSettings(*v, {1}, std::nullopt); // maximised: width kept
    EXPECT_EQ(v->WidthText(), "8000");
    EXPECT_EQ(v->ViewFields.Item(1)->Width, 1);

    // The file gets the fixed name from text 4808, while the view in memory keeps its own path and
    // is not redirected to the current view file.
    VIEW().gobjLastUsedView = v;
    View::SaveLastUsedView();
    clsView current;
    current.ReadFromFile(file("Views/Current View.qxv"));
    EXPECT_EQ(current.Name, Local::ResolveLocString(4808));
    EXPECT_EQ(v->Pathname, file("Views/Mine.qxv"));
}

// The last used view is written as "Current View.qxv" at the program's
// end: a link in its place is written through only when the user made it,
// in a Views folder no other user can change; in one others may write, the
// file takes the link's place and the link's target stays as it was. The
// user's own link is read as what it leads to; a view in a folder others
// may write is read once the folder is the user's alone, as start-up makes it.
TEST_F(Views, TheLastUsedViewGoesThroughALinkOnlyInAFolderOfTheUsersOwn)
{
    const QString views = file("Views");
    const QString current = file("Views/Current View.qxv");
    const QString target = file("private.txt");
    // The modes stand for a private folder, one that everybody may write to, and the same with the
    // sticky bit, which does not make the folder count as the user's own.
    for (const mode_t mode : {mode_t(0700), mode_t(0777), mode_t(01777)}) {
        SCOPED_TRACE(mode);
        const bool own = mode == 0700;
        // Removes the link or file left by the pass before, so each mode starts with an empty
        // folder.
        ASSERT_TRUE(QDir(views).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(views));
        // Set separately because the permissions of a newly made folder also depend on the
        // process's umask.
        ASSERT_EQ(::chmod(QFile::encodeName(views).constData(), mode), 0);
        QFile::remove(target);
        {
            // The inner block closes the file, so its content is on disk before the view is saved.
            QFile t(target);
            ASSERT_TRUE(t.open(QIODevice::WriteOnly));
            t.write("mine");
        }
        ASSERT_TRUE(QFile::link(target, current));
        VIEW().gobjLastUsedView = view("Mine", {"Number", "Title"});
        View::SaveLastUsedView();
        // In a private folder the link survives and its target receives the view. Otherwise an
        // ordinary file replaces the link and the target still reads "mine".
        EXPECT_EQ(QFileInfo(current).isSymLink(), own);
        EXPECT_EQ(readFile("private.txt") == "mine", !own);
        if (!own) {
            // Reading back needs a folder that only the user can write to, so the mode is
            // tightened first.
            ASSERT_EQ(::chmod(QFile::encodeName(views).constData(), 0700), 0);
        }
        clsView back;
        back.ReadFromFile(current);
        EXPECT_EQ(back.Name, Local::ResolveLocString(4808));
    }
}

TEST_F(Views, ViewIsUsedByQuery)
{
    auto q1 = query("Q1", "Short");
    auto q2 = query("Q2", "Other");
    auto q3 = query("Q3", "Short");
    QRY().gcolSavedQueries.Add(q1, "Q1");
    QRY().gcolSavedQueries.Add(q2, "Q2");
    QRY().gcolSavedQueries.Add(q3, "Q3");
    // Names are appended to what the caller passes in, each followed by a carriage return, so the
    // earlier text must survive.
    QString names = "before\r";
    EXPECT_TRUE(View::ViewIsUsedByQuery("Short", names));
    EXPECT_EQ(names, "before\rQ1\rQ3\r");
    QString none = "x";
    // View names are compared exactly here, unlike field names in FieldIsInView. Without a match
    // the text stays as it was.
    EXPECT_FALSE(View::ViewIsUsedByQuery("short", none));
    EXPECT_EQ(none, "x");
}

} // namespace
