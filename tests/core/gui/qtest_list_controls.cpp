/*
 * Runs the same expectations against a list box, an editable combo and a drop-down list through
 * their common ListControl interface. A data row names the kind, make() builds that control with a
 * spy on its Click signal, and the test then compares items, index, text and click count after
 * each step. The tests fix the rule that adding or removing items never clicks, while setting the
 * index clicks each time. The last test drives the UTIL helpers, which change the selection and so
 * run Click handlers while they work.
 */
#include "core/UTIL.h"
#include "core/VanError.h"
#include "core/gui/ComboBox.h"
#include "core/gui/ListBox.h"

#include "TestHelpers.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Reads the items one by one through the interface, so the same check serves each control and sees
// what callers of List() see.
QStringList itemsOf(const ListControl& lst)
{
    QStringList out;
    for (qint32 i = 0; i < lst.ListCount(); ++i)
        out << lst.List(i);
    return out;
}

// One of the three list controls, behind the interface the helpers use.
struct Control {
    // Owns the control; lst points into the same object and must not outlive it. The heap address
    // stays the same when a Control is moved, so lst stays valid when make() returns. Members go
    // in reverse order, so the spy is destroyed before the widget it watches.
    std::unique_ptr<QWidget> widget;
    ListControl* lst = nullptr;
    std::unique_ptr<QSignalSpy> clicks;
};

// Any kind other than "list" gives a ComboBox, and only "combo" makes it editable. The spy is
// attached before the caller adds anything, so a click caused by adding would be counted.
Control make(const QString& kind)
{
    Control c;
    if (kind == QLatin1String("list")) {
        auto* w = new ListBox;
        c.widget.reset(w);
        c.lst = w;
        c.clicks = std::make_unique<QSignalSpy>(w, &ListBox::Click);
    } else {
        auto* w = new ComboBox;
        w->setEditable(kind == QLatin1String("combo"));
        c.widget.reset(w);
        c.lst = w;
        c.clicks = std::make_unique<QSignalSpy>(w, &ComboBox::Click);
    }
    return c;
}

} // namespace

class TestListControls : public QObject {
    Q_OBJECT
private slots:
    // Qt Test does not run a slot ending in _data as a test. Tests reuse this table by calling it
    // from a slot with their own name plus _data, which is where Qt Test looks for the rows.
    void kinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("list box") << "list";
        QTest::newRow("drop-down combo") << "combo";
        QTest::newRow("drop-down list") << "dropdown";
    }

    void addingNeverSelects_data() { kinds_data(); }
    // A plain QComboBox makes the first item put into an empty box current; these controls must
    // stay at -1 and silent instead.
    void addingNeverSelects()
    {
        QFETCH(QString, kind);
        Control c = make(kind);
        c.lst->AddItem(QStringLiteral("a"));
        c.lst->AddItem(QStringLiteral("b"));
        c.lst->AddItem(QStringLiteral("first"), 0);
        QCOMPARE(itemsOf(*c.lst), QStringList({"first", "a", "b"}));
        QCOMPARE(c.lst->ListIndex(), -1);
        QCOMPARE(c.clicks->count(), 0);
        // With three items the end position is 3, so 4 is out of range, as is -1.
        QCOMPARE(errorOf([&] { c.lst->AddItem(QStringLiteral("x"), 4); }), VbErr::InvalidProcedureCall);
        QCOMPARE(errorOf([&] { c.lst->AddItem(QStringLiteral("x"), -1); }), VbErr::InvalidProcedureCall);
    }

    void settingTheIndexClicksEveryTime_data() { kinds_data(); }
    void settingTheIndexClicksEveryTime()
    {
        QFETCH(QString, kind);
        Control c = make(kind);
        for (const char* s : {"a", "b", "c"})
            c.lst->AddItem(QString::fromLatin1(s));
        c.lst->setListIndex(1);
        QCOMPARE(c.lst->ListIndex(), 1);
        QCOMPARE(c.lst->Text(), QStringLiteral("b"));
        // Setting the index it already has still clicks, and so does clearing the selection: 1, 1
        // and -1 make three clicks.
        c.lst->setListIndex(1);
        c.lst->setListIndex(-1);
        QCOMPARE(c.lst->ListIndex(), -1);
        QCOMPARE(c.lst->Text(), QString());
        QCOMPARE(c.clicks->count(), 3);
        // Three items end at index 2, and -1 is the only negative value taken. A refused index
        // raises the error without a click, so the count stays at 3.
        QCOMPARE(errorOf([&] { c.lst->setListIndex(3); }), VbErr::InvalidPropertyValue);
        QCOMPARE(errorOf([&] { c.lst->setListIndex(-2); }), VbErr::InvalidPropertyValue);
        QCOMPARE(c.clicks->count(), 3);
    }

    void removingTheSelectedItemLeavesNoneSelected_data() { kinds_data(); }
    void removingTheSelectedItemLeavesNoneSelected()
    {
        QFETCH(QString, kind);
        Control c = make(kind);
        for (const char* s : {"a", "b", "c", "d"})
            c.lst->AddItem(QString::fromLatin1(s));
        c.lst->setListIndex(2);
        // Removing "a" moves the selected "c" from index 2 to 1: the selection follows the item,
        // not the number, and no click is sent.
        c.lst->RemoveItem(0);
        QCOMPARE(c.lst->ListIndex(), 1);
        QCOMPARE(c.lst->Text(), QStringLiteral("c"));
        // Now the selected item itself goes. The neighbour that takes its place is not selected,
        // and the click count remains the 1 from setListIndex(2).
        c.lst->RemoveItem(1);
        QCOMPARE(c.lst->ListIndex(), -1);
        QCOMPARE(itemsOf(*c.lst), QStringList({"b", "d"}));
        QCOMPARE(c.clicks->count(), 1);
        QCOMPARE(errorOf([&] { c.lst->RemoveItem(2); }), VbErr::InvalidProcedureCall);
        c.lst->Clear();
        QCOMPARE(c.lst->ListCount(), 0);
        QCOMPARE(c.lst->ListIndex(), -1);
    }

    void sortedControlsPutItemsInPlace()
    {
        ListBox list;
        list.Sorted = true;
        ComboBox combo;
        combo.Sorted = true;
        // Letter case does not decide the order: by character code "Cherry" would stand before
        // "apple". "Apple" and "apple" differ in case only, and the one added first stands first.
        for (ListControl* lst : QList<ListControl*>{&list, &combo}) {
            for (const char* s : {"pear", "Apple", "banana", "apple", "Cherry"})
                lst->AddItem(QString::fromLatin1(s));
            QCOMPARE(itemsOf(*lst), QStringList({"Apple", "apple", "banana", "Cherry", "pear"}));
        }
    }

    void aUsersChoiceClicksToo()
    {
        ListBox list;
        list.resize(200, 200);
        list.show();
        QSignalSpy clicks(&list, &ListBox::Click);
        for (const char* s : {"a", "b", "c"})
            list.AddItem(QString::fromLatin1(s));
        // Item views take mouse events on their viewport, and visualItemRect() gives its rectangle
        // in viewport coordinates, so both must be used together.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(2)).center());
        QCOMPARE(list.ListIndex(), 2);
        QCOMPARE(clicks.count(), 1);

        ComboBox combo;
        combo.show();
        QSignalSpy comboClicks(&combo, &ComboBox::Click);
        for (const char* s : {"a", "b"})
            combo.AddItem(QString::fromLatin1(s));
        combo.setFocus();
        // With nothing selected, Down moves from -1 to the first item, and that one move must give
        // exactly one click.
        QTest::keyClick(&combo, Qt::Key_Down);
        QCOMPARE(combo.ListIndex(), 0);
        QCOMPARE(comboClicks.count(), 1);
    }

    void aComboKeepsItsEditText()
    {
        ComboBox combo;
        combo.setEditable(true);
        // Typed before the first item is added, since that is the moment a plain QComboBox would
        // select the item and overwrite the text.
        combo.setEditText(QStringLiteral("typed"));
        combo.AddItem(QStringLiteral("a"));
        QCOMPARE(combo.ListIndex(), -1);
        QCOMPARE(combo.Text(), QStringLiteral("typed"));
        combo.setListIndex(0);
        QCOMPARE(combo.Text(), QStringLiteral("a"));
    }

    // What is typed into an editable box is what it holds once the focus
    // leaves or Enter is pressed: its entries are offers only.
    void typedTextIsKeptAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::newRow("prefix of one entry") << "t" << false;
        QTest::newRow("prefix in capitals") << "TW" << false;
        QTest::newRow("another entry's name in capitals") << "Carol" << false;
        QTest::newRow("prefix, Enter") << "th" << true;
        QTest::newRow("another letter case, Enter") << "CAROL" << true;
        QTest::newRow("no entry like it, Enter") << "zed" << true;
    }

    // A plain editable QComboBox completes inline without regard to case, so "t" could become
    // "three", and Enter could add "zed" to the list. The test therefore checks the text, the
    // index and the items after focus has moved on. The line edit is there to take the focus that
    // Tab passes on.
    void typedTextIsKeptAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* combo = new ComboBox;
        combo->setEditable(true);
        combo->Sorted = true;
        for (const char* entry : {"one", "two", "three", "carol"})
            combo->AddItem(QString::fromLatin1(entry));
        auto* next = new QLineEdit;
        layout->addWidget(combo);
        layout->addWidget(next);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        combo->setFocus();
        // Focus arrives through the event loop, so it is polled for; keys sent earlier could miss
        // the box.
        QTRY_VERIFY(combo->hasFocus());
        QTest::keyClicks(combo, typed);
        if (enter)
            QTest::keyClick(combo, Qt::Key_Return);
        QTest::keyClick(combo, Qt::Key_Tab);
        QTRY_VERIFY(next->hasFocus());
        QCOMPARE(combo->Text(), typed);
        QCOMPARE(combo->ListIndex(), -1);
        QCOMPARE(itemsOf(*combo), QStringList({"carol", "one", "three", "two"}));
    }

    void helpersRunTheClickHandlerInside_data() { kinds_data(); }
    void helpersRunTheClickHandlerInside()
    {
        QFETCH(QString, kind);
        Control c = make(kind);
        UTIL::FillListFromSemicolonString(QStringLiteral("a;b;c"), *c.lst);
        c.lst->setListIndex(1);
        c.clicks->clear();

        // The handler sees each selection while the helper is still running.
        QStringList seen;
        // Connected without a context object, the lambda is called directly inside the signal, so
        // it reads the text as it is at that moment of the helper's run.
        auto record = [&] { seen << c.lst->Text(); };
        if (auto* l = qobject_cast<ListBox*>(c.widget.get()))
            QObject::connect(l, &ListBox::Click, record);
        else
            QObject::connect(qobject_cast<ComboBox*>(c.widget.get()), &ComboBox::Click, record);

        QString out;
        UTIL::ListToSemicolonString(*c.lst, out);
        QCOMPARE(out, QStringLiteral("a;b;c;"));
        QCOMPARE(c.lst->ListIndex(), 1);
        // The helper is expected to select each item in turn and then put back the old selection:
        // "a", "b", "c", then "b" again, four clicks in all.
        QCOMPARE(seen, QStringList({"a", "b", "c", "b"}));

        // "x" is not in the list, so it is added at the end and selected; the move then takes it
        // from index 3 to 0. The removal below ignores case, as "B" takes out "b".
        UTIL::SelectOrAddListItem(QStringLiteral("x"), *c.lst);
        QCOMPARE(c.lst->Text(), QStringLiteral("x"));
        UTIL::MoveListItem(QStringLiteral("x"), *c.lst, 0);
        QCOMPARE(itemsOf(*c.lst), QStringList({"x", "a", "b", "c"}));
        UTIL::RemoveListItemByText(*c.lst, QStringLiteral("B"));
        QCOMPARE(itemsOf(*c.lst), QStringList({"x", "a", "c"}));
    }
};

QTEST_MAIN(TestListControls)
#include "qtest_list_controls.moc"
