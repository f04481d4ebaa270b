// The details box of a report window in edit mode, driven as a user drives
// it: keys, the clipboard keys, a drop, a paste of rich text, the Edit menu
// and its pop-up, the focus, and the item commands with their dialogs.
#include "../ListFixture.h"
#include "ItemLooks.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/Texts.h"

#include "ModalDialogs.h"
#include "ScriptedPrompt.h"
#include "core/Globals.h"
#include "core/gui/ActiveForm.h"
#include "model/ClientSubs_Forms.h"
#include "model/system/KEY.h"
#include "tests/ui/report/ReportWindowInternals.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/frmInsertHyperlink.h"
#include "ui/report/frmProblemReport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolBar>
#include <QUrl>
#include <QtTest>

using namespace fixtures;

using Internals = ReportWindowInternals;

namespace {

const QString History = QStringLiteral("Opened by pat\r\n");

// The character format at a model position of the details box.
QTextCharFormat formatAt(DetailsBox* box, qint32 position)
{
    const int view = box->model()->ToView(position);
    QTextBlock block = box->document()->findBlock(view);
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().contains(view))
            return it.fragment().charFormat();
    return {};
}

} // namespace

class DetailsEditorTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ListProject> p;
    std::unique_ptr<ScriptedPrompt> prompt;
    QTemporaryDir files;

    QString errors() const
    {
        QStringList out;
        for (const auto& e : prompt->errors)
            out << QString::number(e.number) + u' ' + e.source + u' ' + e.description;
        return out.join(u'\n');
    }

    // A window editing report 3 for the transaction, its history protected;
    // then the text typed after it with its items: "see plan.doc or site."
    // (attachment plan.doc, hyperlink site).
    frmProblemReport* edit(qint16 transaction = 10, bool items = true)
    {
        auto r = std::make_shared<clsProblemReport>();
        r->Number = 3;
        r->Status = 2;
        r->Title = QStringLiteral("Editing");
        r->Details = QStringLiteral("Opened by pat");
        auto* w = new frmProblemReport;
        w->SetProjectConfiguration(p->project);
        Internals::SetTransaction(*w, transaction);
        w->Form_Load();
        w->INIT(3);
        w->CopyQxToForm(r);
        w->Enter_Data_Entry();
        gfrmActiveForm() = w;
        DetailsBox* box = w->txtInfo;
        box->setFocus();
        box->setSelStart(box->Text().size());
        if (items) {
            box->setSelText(QStringLiteral("see "));
            auto a = std::make_shared<clsAttachment>();
            a->setDisplayName(QStringLiteral("plan.doc"));
            a->setFilename(QStringLiteral("plan.doc"));
            a->setStart(box->SelStart());
            w->InsertAttachment(a);
            box->setSelText(QStringLiteral(" or "));
            auto h = std::make_shared<clsHyperlink>();
            h->setLinkText(QStringLiteral("site"));
            h->setUrl(QStringLiteral("http://example.com/"));
            h->setStart(box->SelStart());
            w->InsertHyperLink(h);
            box->setSelText(QStringLiteral("."));
        }
        return w;
    }

    static qint32 at(frmProblemReport* w, const QString& what)
    {
        return qint32(w->txtInfo->Text().indexOf(what));
    }

    static void expectItemsInPlace(frmProblemReport* w)
    {
        for (const auto& a : w->mcolAttachments())
            QVERIFY2(Internals::Details(*w).InPlace(*a), qPrintable(a->DisplayName()));
        for (const auto& h : w->mcolHyperlinks())
            QVERIFY2(Internals::Details(*w).InPlace(*h), qPrintable(h->LinkText()));
    }

private slots:
    void init()
    {
        p = std::make_unique<ListProject>();
        prompt = std::make_unique<ScriptedPrompt>();
        QApplication::clipboard()->clear();
        KEY::State().gcolUsers = std::make_shared<UserList>();
        auto pat = std::make_shared<clsUser>();
        pat->Name = QStringLiteral("pat");
        KEY::State().gcolUsers->Add(pat, pat->Name);
    }

    void cleanup()
    {
        QList<QWidget*> windows;
        for (IMainWindow* w : FORMS().gcolForms)
            windows << dynamic_cast<QWidget*>(w);
        qDeleteAll(windows);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prompt.reset();
        p.reset();
    }

    void itemsAreMadeAndDrawn()
    {
        frmProblemReport* w = edit();
        QCOMPARE(w->txtInfo->Text(), History + "see plan.doc or site.");
        QCOMPARE(w->mcolAttachments().Item(1)->Start(), at(w, "plan.doc"));
        QCOMPARE(w->mcolHyperlinks().Item(1)->Start(), at(w, "site"));
        QVERIFY(formatAt(w->txtInfo, at(w, "plan.doc") + 3).fontUnderline());
        QCOMPARE(formatAt(w->txtInfo, at(w, "site")).foreground().color(), QColor(0, 0, 0xFF));
        QVERIFY(!formatAt(w->txtInfo, at(w, " or")).fontUnderline());
        QVERIFY(!formatAt(w->txtInfo, at(w, "site.") + 4).fontUnderline());
    }

    void deleteBackspaceAndEnterOnTheBox()
    {
        frmProblemReport* w = edit();
        DetailsBox* box = w->txtInfo;
        // Delete in front of the link takes its first character only.
        box->setSelStart(at(w, "site"));
        QTest::keyClick(box, Qt::Key_Delete);
        QCOMPARE(w->mcolHyperlinks().Item(1)->LinkText(), QString("ite"));
        // Typing inside it makes it longer; Backspace behind it cuts its end.
        box->setSelStart(at(w, "ite") + 1);
        QTest::keyClicks(box, "xy");
        QCOMPARE(w->mcolHyperlinks().Item(1)->LinkText(), QString("ixyte"));
        box->setSelStart(at(w, "ixyte") + 5);
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(w->mcolHyperlinks().Item(1)->LinkText(), QString("ixyt"));
        expectItemsInPlace(w);
        QCOMPARE(LooksAgainstItems(w), QString());
        // Enter inside the link ends it there; the text behind moves by two
        // and is shown as what it now is, plain text.
        box->setSelStart(at(w, "ixyt") + 2);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(w->mcolHyperlinks().Item(1)->LinkText(), QString("ix"));
        QCOMPARE(box->Text(), History + "see plan.doc or ix\r\nyt.");
        expectItemsInPlace(w);
        QCOMPARE(LooksAgainstItems(w), QString());
        QCOMPARE(box->SelStart(), at(w, "yt."));
        // Enter in front of the attachment moves it by two.
        const qint32 before = w->mcolAttachments().Item(1)->Start();
        box->setSelStart(before);
        QTest::keyClick(box, Qt::Key_Enter);
        QCOMPARE(w->mcolAttachments().Item(1)->Start(), before + 2);
        // Backspace at a line's start takes the whole line break.
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(w->mcolAttachments().Item(1)->Start(), before);
        QCOMPARE(box->Text(), History + "see plan.doc or ix\r\nyt.");
        // Delete in front of the attachment asks; Yes removes the name.
        prompt->msgBoxAnswers = {Vb::vbYes};
        QTest::keyClick(box, Qt::Key_Delete);
        QCOMPARE(prompt->asked.last().text, text(5530));
        QCOMPARE(w->mcolAttachments().Count(), 0);
        QCOMPARE(box->Text(), History + "see  or ix\r\nyt.");
        expectItemsInPlace(w);
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(errors()));
    }

    void theHistoryStaysAsItIs()
    {
        // With items the rules take the keys; without, the box does, guarded.
        for (bool items : {true, false}) {
            frmProblemReport* w = edit(10, items);
            DetailsBox* box = w->txtInfo;
            QCOMPARE(Internals::mlngProtectedLength(*w), History.size());
            box->setSelStart(box->Text().size());
            box->setSelText(QStringLiteral("typed"));
            const QString start = box->Text();
            // Backspace at the end of the history, with or without Ctrl.
            box->setSelStart(History.size());
            prompt->statusTexts.clear();
            QTest::keyClick(box, Qt::Key_Backspace);
            QTest::keyClick(box, Qt::Key_Backspace, Qt::ControlModifier);
            QCOMPARE(box->Text(), start);
            QVERIFY(prompt->statusTexts.contains(text(5595)));
            // Typing, Delete, cut and paste inside the history.
            box->setSelStart(3);
            QApplication::clipboard()->setText(QStringLiteral("pasted"));
            QTest::keyClicks(box, "x");
            QTest::keyClick(box, Qt::Key_Delete);
            QTest::keyClick(box, Qt::Key_Return);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            box->setSelLength(3);
            QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Delete, Qt::ShiftModifier);
            QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
            QCOMPARE(box->Text(), start);
            // With items there is no undo to bring back what was deleted;
            // without, undo takes back the user's own edits and nothing else:
            // the text the program put in stays.
            box->setSelStart(box->Text().size());
            QTest::keyClick(box, Qt::Key_Backspace);
            const QString afterDelete = box->Text();
            QCOMPARE(afterDelete, start.chopped(1));
            QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(box->Text(), items ? afterDelete : start);
            QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(box->Text(), items ? afterDelete : start);
            delete w;
        }
    }

    void clipboardKeysCarryTheItems()
    {
        frmProblemReport* w = edit();
        DetailsBox* box = w->txtInfo;
        box->setSelStart(at(w, "see"));
        box->setSelLength(box->Text().size() - at(w, "see"));
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString("see plan.doc or site."));
        box->setSelStart(box->Text().size());
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->Text(), History + "see plan.doc or site.see plan.doc or site.");
        QCOMPARE(w->mcolAttachments().Count(), 2);
        QCOMPARE(w->mcolHyperlinks().Count(), 2);
        expectItemsInPlace(w);
        QVERIFY(formatAt(box, box->Text().lastIndexOf("site")).fontUnderline());
        // Cut the second copy: its items go with it.
        box->setSelStart(box->Text().lastIndexOf("see"));
        box->setSelLength(box->Text().size() - box->SelStart());
        QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(box->Text(), History + "see plan.doc or site.");
        QCOMPARE(w->mcolAttachments().Count(), 1);
        QCOMPARE(w->mcolHyperlinks().Count(), 1);
        expectItemsInPlace(w);
        // Text from elsewhere brings no items.
        QApplication::clipboard()->setText(QStringLiteral("other"));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w->mcolHyperlinks().Count(), 1);
        // Ctrl+Z is no undo.
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->Text(), History + "see plan.doc or site.other");
    }

    void boxKeysInAReportWithoutItems()
    {
        frmProblemReport* w = edit(10, false);
        DetailsBox* box = w->txtInfo;
        box->setSelStart(box->Text().size());
        QTest::keyClicks(box, "one two");
        box->setSelStart(History.size());
        box->setSelLength(3);
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString("one"));
        // The box's own copy leaves the remembered copy alone.
        QVERIFY(Internals::Editing(*w).mstrCopiedText.isEmpty());
        box->setSelStart(box->Text().size());
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->Text(), History + "one twoone");
        box->setSelStart(History.size() + 3);
        QTest::keyClick(box, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(box->Text(), History + "onetwoone");
    }

    // Without items, Ctrl+Z takes back the user's typing of this edit, one
    // run at a time, down to the text the edit started with and no further;
    // a change the program makes (an item put in) ends what can be undone.
    void undoTakesBackOnlyTheUsersOwnEdits()
    {
        for (const qint16 transaction : {qint16(9), qint16(10)}) {
            frmProblemReport* w = edit(transaction, false);
            DetailsBox* box = w->txtInfo;
            const QString started = box->Text();
            box->setSelStart(box->Text().size());
            QTest::keyClicks(box, "ab");
            if (transaction == 9) {
                // Modify: the whole text replaced by one key.
                QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(box, "X");
                QCOMPARE(box->Text(), QString("X"));
                QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
                QCOMPARE(box->Text(), started + "ab");
            }
            QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(box->Text(), started);
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(box->Text(), started);

            QTest::keyClicks(box, "cd");
            box->setSelText(QStringLiteral("!"));
            QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(box->Text(), started + "cd!");
            delete w;
        }
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(errors()));
    }

    // One Ctrl+Z takes back a run of typing, of Backspace or of Delete: a run
    // ends at a pause of the keys, a move of the caret or another kind of
    // edit. What the history refused is no part of a run.
    void undoTakesBackARunOfEditsAtATime()
    {
        // A key typed at a time of the system's clock (milliseconds).
        const auto typeAt = [](DetailsBox* box, char key, ulong time) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (key - 'a'), Qt::NoModifier, QString(QChar(key)));
            press.setTimestamp(time);
            QApplication::sendEvent(box, &press);
        };
        const auto left = [](DetailsBox* box, int times) {
            for (int i = 0; i < times; ++i)
                QTest::keyClick(box, Qt::Key_Left);
        };
        struct Case {
            const char* name;
            std::function<void(DetailsBox*)> keys;
            // The text behind the history after each Ctrl+Z.
            QStringList afterEachUndo;
        } cases[] = {
            {"typing", [](DetailsBox* box) { QTest::keyClicks(box, "abc"); }, {""}},
            {"typing with Enter",
             [](DetailsBox* box) {
                 QTest::keyClicks(box, "ab");
                 QTest::keyClick(box, Qt::Key_Return);
                 QTest::keyClicks(box, "cd");
             },
             {""}},
            {"a move of the caret",
             [&](DetailsBox* box) {
                 QTest::keyClicks(box, "ab");
                 left(box, 1);
                 QTest::keyClick(box, Qt::Key_Right);
                 QTest::keyClicks(box, "cd");
             },
             {"ab", ""}},
            {"Backspace after typing, typing after Backspace",
             [](DetailsBox* box) {
                 QTest::keyClicks(box, "abc");
                 QTest::keyClick(box, Qt::Key_Backspace);
                 QTest::keyClick(box, Qt::Key_Backspace);
                 QTest::keyClicks(box, "x");
             },
             {"a", "abc", ""}},
            {"Delete",
             [&](DetailsBox* box) {
                 QTest::keyClicks(box, "abcd");
                 left(box, 4);
                 QTest::keyClick(box, Qt::Key_Delete);
                 QTest::keyClick(box, Qt::Key_Delete);
             },
             {"abcd", ""}},
            {"Backspace into the history",
             [](DetailsBox* box) {
                 QTest::keyClicks(box, "ab");
                 for (int i = 0; i < 4; ++i)
                     QTest::keyClick(box, Qt::Key_Backspace);
             },
             {"ab", ""}},
            {"a pause",
             [&](DetailsBox* box) {
                 typeAt(box, 'a', 5000);
                 typeAt(box, 'b', 5000 + 300);
                 typeAt(box, 'c', 5000 + 300 + 2000);
                 typeAt(box, 'd', 5000 + 300 + 2000 + 300);
             },
             {"ab", ""}},
        };
        for (const Case& c : cases) {
            frmProblemReport* w = edit(10, false);
            DetailsBox* box = w->txtInfo;
            const QString started = box->Text();
            box->setSelStart(box->Text().size());
            c.keys(box);
            for (const QString& expected : c.afterEachUndo) {
                QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
                QVERIFY2(box->Text() == started + expected,
                         qPrintable(QString::fromLatin1(c.name) + ": " + box->Text().mid(started.size())));
            }
            QCOMPARE(box->Text(), started);
            delete w;
        }
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(errors()));
    }

    // A key's text goes in as the details store it: a letter and its accent
    // as the one letter, an emoji as one "?"; the items behind move by that.
    void keysTypeWhatTheCodePageStores()
    {
        frmProblemReport* w = edit();
        DetailsBox* box = w->txtInfo;
        const qint32 see = at(w, "see");
        box->setSelStart(see);
        for (const QString& typed : {QString::fromUtf8("e\u0301"), QString::fromUtf8("\U0001F600")}) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
            QApplication::sendEvent(box, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, typed);
            QApplication::sendEvent(box, &release);
        }
        QCOMPARE(box->Text(), History + QString::fromUtf8("\u00E9?see plan.doc or site."));
        QCOMPARE(box->SelStart(), see + 2);
        expectItemsInPlace(w);
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(errors()));
    }

    // A line with a long run of characters and no place to wrap between them
    // (a text in a script the code page lacks comes in as "?"s) would take
    // the layout minutes when wrapped at words: while there is one, the box
    // wraps anywhere.
    void aLineWithoutAPlaceToWrap()
    {
        frmProblemReport* w = edit(10, false);
        DetailsBox* box = w->txtInfo;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const auto wrap = [&] { return box->wordWrapMode(); };
        QCOMPARE(wrap(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        box->setSelStart(box->Text().size());
        QApplication::clipboard()->setText(QStringLiteral("word ").repeated(1000));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(wrap(), QTextOption::WrapAtWordBoundaryOrAnywhere);

        const qint32 start = box->SelStart();
        QApplication::clipboard()->setText(QString(3000, QChar(0x65E5)));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->Text().mid(start), QString(3000, u'?'));
        QCOMPARE(wrap(), QTextOption::WrapAnywhere);
        // A space that parts the run into two short ones, and a line break.
        box->setSelStart(start + 1500);
        QTest::keyClick(box, Qt::Key_Space);
        QCOMPARE(wrap(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(wrap(), QTextOption::WrapAnywhere);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(wrap(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(wrap(), QTextOption::WrapAnywhere);
        // Gone with its line, and shown again with a report.
        box->setSelStart(start);
        box->setSelLength(3000);
        QTest::keyClick(box, Qt::Key_Delete);
        QCOMPARE(box->Text().size(), start);
        QCOMPARE(wrap(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        box->setText(QString(2500, u'=') + QStringLiteral("\r\n"));
        QCOMPARE(wrap(), QTextOption::WrapAnywhere);
        box->setText(QStringLiteral("=").repeated(100) + QStringLiteral("\r\n"));
        QCOMPARE(wrap(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    }

    void dropsAndPastesGoThroughTheRules()
    {
        frmProblemReport* w = edit();
        DetailsBox* box = w->txtInfo;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Rich text comes in as its plain text, at the caret.
        QMimeData* rich = new QMimeData;
        rich->setHtml(QStringLiteral("<b>bold</b>"));
        rich->setText(QStringLiteral("bold"));
        QApplication::clipboard()->setMimeData(rich);
        box->setSelStart(at(w, "see"));
        box->paste();
        QCOMPARE(box->Text(), History + "boldsee plan.doc or site.");
        expectItemsInPlace(w);
        QVERIFY(!formatAt(box, at(w, "bold")).fontWeight() || formatAt(box, at(w, "bold")).fontWeight() == QFont::Normal);
        // Not into the history, not into a link's text.
        for (const qint32 position : {qint32(2), qint32(at(w, "site") + 2)}) {
            box->setSelStart(position);
            box->paste();
        }
        QCOMPARE(box->Text(), History + "boldsee plan.doc or site.");

        // A text dropped in the history goes nowhere; at the end it goes in.
        const auto drop = [&](qint32 position, QMimeData* data) {
            const QRect r = box->cursorRect(QTextCursor([&] {
                QTextCursor c(box->document());
                c.setPosition(box->model()->ToView(position));
                return c;
            }()));
            // As a drag arrives: it enters, moves, and is dropped.
            const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
            QDragEnterEvent enter(r.center(), actions, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box->viewport(), &enter);
            QDragMoveEvent move(r.center(), actions, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box->viewport(), &move);
            QDropEvent event(QPointF(r.center()), actions, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box->viewport(), &event);
            QCOMPARE(event.dropAction(), Qt::CopyAction);
            delete data;
        };
        auto* dropped = new QMimeData;
        dropped->setText(QStringLiteral("drop"));
        drop(3, dropped);
        QCOMPARE(box->Text(), History + "boldsee plan.doc or site.");
        dropped = new QMimeData;
        dropped->setText(QStringLiteral("drop"));
        drop(box->Text().size(), dropped);
        QCOMPARE(box->Text(), History + "boldsee plan.doc or site.drop");

        // A file dropped becomes an attachment there.
        const QString path = files.filePath(QStringLiteral("trace.log"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("log");
        f.close();
        auto* fileData = new QMimeData;
        fileData->setUrls({QUrl::fromLocalFile(path)});
        drop(at(w, "bold"), fileData);
        QCOMPARE(box->Text(), History + "trace.logboldsee plan.doc or site.drop");
        QCOMPARE(w->mcolAttachments().Count(), 2);
        QCOMPARE(w->mcolAttachments().Item(2)->FilePathname(), path);
        expectItemsInPlace(w);
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(errors()));
    }

    // Only a regular file is attached: a named pipe, a folder or a device is
    // refused with a message, by the Edit menu, the toolbar and a drop alike,
    // and the pipe is never opened.
    void onlyRegularFilesAreAttached()
    {
        frmProblemReport* w = edit();
        DetailsBox* box = w->txtInfo;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->activateWindow();
        box->setFocus();
        QTRY_VERIFY(w->tlbEditButton("Attach")->isEnabled());
        const NamedPipe pipe(files.filePath(QStringLiteral("pipe")));
        QVERIFY(pipe.Made());
        QVERIFY(QDir(files.path()).mkpath(QStringLiteral("folder")));
        const QString before = box->Text();
        const auto drop = [&](const QString& path) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            const QPoint at = box->cursorRect().center();
            const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
            QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box->viewport(), &enter);
            QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box->viewport(), &move);
            QDropEvent event(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box->viewport(), &event);
        };
        for (const QString& path : {files.filePath(QStringLiteral("pipe")), files.filePath(QStringLiteral("folder")),
                                    QStringLiteral("/dev/null")}) {
            for (const QString& how : {QStringLiteral("menu"), QStringLiteral("toolbar"), QStringLiteral("drop")}) {
                const QString name = path + u' ' + how;
                prompt->asked.clear();
                box->setSelStart(box->Text().size());
                if (how == u"drop") {
                    drop(path);
                } else {
                    prompt->fileAnswers = {path};
                    if (how == u"menu") {
                        emit w->menuNamed("mnuEdit")->aboutToShow();
                        w->itemNamed("mnuEditAttach")->trigger();
                    } else {
                        w->tlbEditButton("Attach")->trigger();
                    }
                }
                QVERIFY2(prompt->asked.size() == (how == u"drop" ? 1 : 2), qPrintable(name));
                const auto& told = prompt->asked.back();
                QCOMPARE(told.text, text(10120, {"$AttachFilename", QFileInfo(path).fileName()}));
                QCOMPARE(told.title, text(5581).remove(u'&'));
                QCOMPARE(box->Text(), before);
                QCOMPARE(w->mcolAttachments().Count(), 1);
            }
        }
        QVERIFY(!pipe.Opened());
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(errors()));
    }

    void editMenuStates()
    {
        frmProblemReport* w = edit();
        DetailsBox* box = w->txtInfo;
        QMenu* menu = w->menuNamed("mnuEdit");
        const auto enabled = [&](const char* item) { return w->itemNamed(item)->isEnabled(); };
        QApplication::clipboard()->setText(QStringLiteral("x"));
        w->tlbEditButton("Attach")->setEnabled(true);
        w->tlbEditButton("Insert Hyperlink")->setEnabled(true);

        box->setSelStart(2); // in the history
        emit menu->aboutToShow();
        for (const char* item : {"mnuCut", "mnuPaste", "mnuDelete", "mnuEditAttach", "mnuEditInsertHyperlink",
                                 "mnuEditEditHyperlink"})
            QVERIFY2(!enabled(item), item);
        QVERIFY(enabled("mnuCopy"));
        QVERIFY(enabled("mnuEditSelectAll"));

        box->setSelStart(at(w, "site") + 1);
        emit menu->aboutToShow();
        QVERIFY(enabled("mnuCut") && enabled("mnuPaste") && enabled("mnuEditEditHyperlink"));
        QVERIFY(!enabled("mnuEditAttach") && !enabled("mnuEditInsertHyperlink"));

        box->setSelStart(box->Text().size());
        QApplication::clipboard()->clear();
        emit menu->aboutToShow();
        QVERIFY(enabled("mnuEditAttach") && enabled("mnuEditInsertHyperlink") && !enabled("mnuPaste"));

        // Select All, then Delete from the menu: the attachments are asked about,
        // and the history stays.
        w->itemNamed("mnuEditSelectAll")->trigger();
        QCOMPARE(box->SelLength(), box->Text().size());
        box->setSelStart(History.size());
        box->setSelLength(box->Text().size() - History.size());
        prompt->msgBoxAnswers = {Vb::vbYes};
        w->itemNamed("mnuDelete")->trigger();
        QCOMPARE(box->Text(), History);
        QCOMPARE(w->mcolAttachments().Count(), 0);
        QCOMPARE(w->mcolHyperlinks().Count(), 0);

        // Cut from the menu with the title box focused cuts the title's text.
        w->txtTitle->setEnabled(true);
        w->txtTitle->setFocus();
        w->txtTitle->selectAll();
        w->itemNamed("mnuCut")->trigger();
        QCOMPARE(w->txtTitle->text(), QString());
        QCOMPARE(QApplication::clipboard()->text(), QString("Editing"));
        QCOMPARE(box->Text(), History);
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(errors()));
    }

    // The Edit menu opened from the keyboard while typing in the details
    // offers the item commands as it does opened with the mouse: the menu
    // bar taking the keys is no leaving of the box.
    void editMenuFromTheKeyboard_data()
    {
        QTest::addColumn<bool>("altAlone");
        QTest::newRow("Alt+E") << false;
        QTest::newRow("Alt, then E") << true;
    }

    void editMenuFromTheKeyboard()
    {
        QFETCH(bool, altAlone);
        frmProblemReport* w = edit();
        DetailsBox* box = w->txtInfo;
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        box->setFocus(Qt::MouseFocusReason);
        box->setSelStart(box->Text().size());
        QTest::keyClicks(box, "more");
        QVERIFY(w->tlbEditButton("Attach")->isEnabled());
        QMenu* menu = w->menuNamed("mnuEdit");
        if (altAlone) {
            QTest::keyClick(box, Qt::Key_Alt, Qt::AltModifier);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_E);
        } else {
            QTest::keyClick(box, Qt::Key_E, Qt::AltModifier);
        }
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(w->itemNamed("mnuEditAttach")->isEnabled());
        QVERIFY(w->itemNamed("mnuEditInsertHyperlink")->isEnabled());
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
        if (QApplication::focusWidget() != box)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Back in the box the keys type there, and the buttons stay on.
        QTRY_COMPARE(QApplication::focusWidget(), box);
        QTest::keyClicks(box, "!");
        QVERIFY(box->Text().endsWith("more!"));
        QVERIFY(w->tlbEditButton("Attach")->isEnabled());
        QVERIFY(w->tlbEditButton("Insert Hyperlink")->isEnabled());
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(errors()));
    }

    void contextMenuAndFocus()
    {
        frmProblemReport* w = edit();
        DetailsBox* box = w->txtInfo;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QMenu* menu = w->menuNamed("mnuEdit");
        // A right click in the history: the menu with its editing entries off.
        box->setSelStart(2);
        emit box->MouseUp(2, 0, 0, 0);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(!w->itemNamed("mnuCut")->isEnabled());
        QVERIFY(w->itemNamed("mnuCopy")->isEnabled());
        menu->hide();
        // The status bar tells the link's address under the caret.
        box->setSelStart(at(w, "site") + 2);
        emit box->MouseUp(1, 0, 0, 0);
        QCOMPARE(prompt->statusTexts.last(), QString("http://example.com/"));
        QVERIFY(!w->tlbEditButton("Attach")->isEnabled()); // the caret stands in a link

        // The focus: got by a key, the caret goes to the end on its release.
        w->txtTitle->setEnabled(true);
        w->txtTitle->setFocus();
        QVERIFY(!w->tlbEditButton("Insert Hyperlink")->isEnabled());
        QVERIFY(!w->Panel("protected")->isVisible());
        box->setSelStart(2);
        box->setFocus(Qt::TabFocusReason);
        QVERIFY(Internals::Editing(*w).mblnFocusEntered);
        // In the history the item commands stay on, to say why they refuse.
        QVERIFY(w->tlbEditButton("Insert Hyperlink")->isEnabled());
        QVERIFY(w->Panel("protected")->isVisible());
        QTest::keyRelease(box, Qt::Key_Tab);
        QCOMPARE(box->SelStart(), box->Text().size());
        QVERIFY(!w->Panel("protected")->isVisible());
        QVERIFY(w->tlbEditButton("Insert Hyperlink")->isEnabled());
    }

    // The edit toolbar's Cut, Paste, Attach and Insert Hyperlink are on
    // exactly when their Edit menu items are, wherever the caret goes and
    // wherever the focus is; no tip shows an access key's "&".
    void editButtonsFollowTheirItems()
    {
        frmProblemReport* w = edit();
        DetailsBox* box = w->txtInfo;
        QMenu* menu = w->menuNamed("mnuEdit");
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        box->clearFocus();
        box->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), box);
        w->txtTitle->setEnabled(true);
        const struct {
            const char* Key;
            const char* Item;
        } pairs[] = {{"Cut", "mnuCut"}, {"Paste", "mnuPaste"}, {"Attach", "mnuEditAttach"},
                     {"Insert Hyperlink", "mnuEditInsertHyperlink"}};
        const struct {
            const char* name;
            std::function<void()> go;
            QList<bool> on; // Cut, Paste, Attach, Insert Hyperlink
            bool history = false; // the menu offers no item command there
        } cases[] = {
            {"in the history", [&] { box->setSelStart(2); }, {false, false, true, true}, true},
            {"after the text", [&] { box->setSelStart(box->Text().size()); }, {true, true, true, true}},
            {"in a link", [&] { box->setSelStart(at(w, "site") + 1); }, {true, true, false, false}},
            {"nothing to paste", [&] {
                 box->setSelStart(box->Text().size());
                 QApplication::clipboard()->clear();
             }, {true, false, true, true}},
            {"something to paste again", [&] { QApplication::clipboard()->setText(QStringLiteral("x")); },
             {true, true, true, true}},
            {"the focus in the title", [&] {
                 w->txtTitle->setFocus(Qt::MouseFocusReason);
                 QTRY_COMPARE(QApplication::focusWidget(), w->txtTitle);
             }, {true, true, false, false}},
            {"back in the history", [&] {
                 box->setFocus(Qt::MouseFocusReason);
                 QTRY_COMPARE(QApplication::focusWidget(), box);
                 box->setSelStart(2);
             }, {false, false, true, true}, true},
        };
        QApplication::clipboard()->setText(QStringLiteral("x"));
        for (const auto& c : cases) {
            c.go();
            QList<bool> buttons;
            for (const auto& pair : pairs)
                buttons << w->tlbEditButton(pair.Key)->isEnabled();
            QCOMPARE(buttons, c.on);
            emit menu->aboutToShow();
            for (const auto& pair : pairs)
                QVERIFY2(w->itemNamed(pair.Item)->isEnabled() == (w->tlbEditButton(pair.Key)->isEnabled() && !c.history),
                         qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.name), QLatin1String(pair.Key))));
        }
        QCOMPARE(w->tlbEditButton("Attach")->toolTip(), text(5581).remove(u'&'));
        for (QToolBar* bar : {w->tlbEdit, w->tlbView})
            for (QAction* button : bar->actions())
                QVERIFY2(!button->toolTip().contains(u'&'), qPrintable(button->toolTip()));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(errors()));
    }

    // A click into the history leaves the toolbar's Attach and Insert
    // Hyperlink on; they then say why nothing goes there, and nothing is
    // asked for or put in. The Edit menu does not offer them there.
    void itemCommandsInTheHistorySayWhy()
    {
        frmProblemReport* w = edit();
        DetailsBox* box = w->txtInfo;
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        const QString before = box->Text();
        const auto clickAt = [&](qint32 position) {
            QTextCursor c(box->document());
            c.setPosition(box->model()->ToView(position));
            QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->cursorRect(c).center());
        };
        const QString attachTold = text(5602);
        const QString linkTold = QStringLiteral("You can't insert a hyperlink in a protected area.");
        const struct {
            const char* name;
            std::function<void()> use;
            QString told;
            QString title;
        } cases[] = {
            {"toolbar Attach",
             [&] { QTest::mouseClick(w->tlbEdit->widgetForAction(w->tlbEditButton("Attach")), Qt::LeftButton); },
             attachTold, text(5581).remove(u'&')},
            {"toolbar Insert Hyperlink",
             [&] {
                 QTest::mouseClick(w->tlbEdit->widgetForAction(w->tlbEditButton("Insert Hyperlink")), Qt::LeftButton);
             },
             linkTold, QStringLiteral("Insert Hyperlink")},
        };
        for (const auto& c : cases) {
            clickAt(3);
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
            QCOMPARE(box->SelStart(), 3);
            QVERIFY2(w->Panel("protected")->isVisible(), c.name);
            QVERIFY2(w->tlbEditButton("Attach")->isEnabled(), c.name);
            QVERIFY2(w->tlbEditButton("Insert Hyperlink")->isEnabled(), c.name);
            prompt->asked.clear();
            prompt->fileAnswers = {QStringLiteral("/dev/null")};
            c.use();
            QTRY_VERIFY2(!prompt->asked.isEmpty(), c.name);
            QCOMPARE(prompt->asked.size(), 1);
            QCOMPARE(prompt->asked[0].kind, QStringLiteral("msgBox"));
            QCOMPARE(prompt->asked[0].text, c.told);
            QCOMPARE(prompt->asked[0].title, c.title);
            QCOMPARE(box->Text(), before);
            QCOMPARE(w->mcolAttachments().Count(), 1);
            QCOMPARE(w->mcolHyperlinks().Count(), 1);
        }
        clickAt(3);
        emit w->menuNamed("mnuEdit")->aboutToShow();
        QVERIFY(!w->itemNamed("mnuEditAttach")->isEnabled());
        QVERIFY(!w->itemNamed("mnuEditInsertHyperlink")->isEnabled());
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(errors()));
    }

    // A click into the empty link text puts the address in, all of it
    // selected: what is typed then replaces it.
    void aClickIntoTheEmptyLinkTextSelectsTheAddress()
    {
        frmInsertHyperlink d;
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        d.txtURL->setFocus();
        QTest::keyClicks(d.txtURL, "http://host/a");
        QTest::mouseClick(d.txtLinkText, Qt::LeftButton, {}, QPoint(4, d.txtLinkText->height() / 2));
        QCoreApplication::processEvents();
        QCOMPARE(d.txtLinkText->selectedText(), QString("http://host/a"));
        QTest::keyClicks(d.txtLinkText, "docs");
        QCOMPARE(d.txtLinkText->text(), QString("docs"));
        d.cmdCancel->click();
    }

    void insertAndEditAHyperlink()
    {
        frmProblemReport* w = edit();
        DetailsBox* box = w->txtInfo;
        const qint32 plan = w->mcolAttachments().Item(1)->Start();
        box->setSelStart(at(w, "see"));
        QString caption;
        QString proposed;
        whenModalShown<frmInsertHyperlink>([&](frmInsertHyperlink* d) {
            caption = d->windowTitle();
            d->txtURL->setText(QStringLiteral("http://host/a"));
            QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
            QApplication::sendEvent(d->txtLinkText, &in);
            proposed = d->txtLinkText->selectedText();
            d->txtLinkText->setText(QStringLiteral("docs "));
            d->cmdOK->click();
        });
        w->itemNamed("mnuEditInsertHyperlink")->trigger();
        QCOMPARE(caption, QString("Insert Hyperlink"));
        QCOMPARE(proposed, QString("http://host/a")); // the address proposed, selected
        // The link's text is taken without the blank at its end.
        QCOMPARE(box->Text(), History + "docssee plan.doc or site.");
        QCOMPARE(w->mcolHyperlinks().Count(), 2);
        QCOMPARE(w->mcolAttachments().Item(1)->Start(), plan + 4);
        expectItemsInPlace(w);

        // A link text that would break the stored line is refused, and so is
        // an empty one; each time the dialog comes back with what was typed.
        QStringList shownAgain;
        whenModalShown<frmInsertHyperlink>([&](frmInsertHyperlink* d) {
            d->txtURL->setText(QStringLiteral("http://host/b"));
            d->txtLinkText->setText(QStringLiteral("a;b"));
            whenModalShown<frmInsertHyperlink>([&](frmInsertHyperlink* d) {
                shownAgain << d->txtURL->text() << d->txtLinkText->text();
                d->txtLinkText->clear();
                whenModalShown<frmInsertHyperlink>([&](frmInsertHyperlink* d) {
                    shownAgain << d->txtURL->text();
                    d->txtLinkText->setText(QStringLiteral("b"));
                    d->cmdOK->click();
                });
                d->cmdOK->click();
            });
            d->cmdOK->click();
        });
        const qsizetype askedBefore = prompt->asked.size();
        box->setSelStart(box->Text().size());
        w->itemNamed("mnuEditInsertHyperlink")->trigger();
        QCOMPARE(shownAgain, (QStringList{"http://host/b", "a;b", "http://host/b"}));
        QCOMPARE(prompt->asked.size(), askedBefore + 2);
        QCOMPARE(prompt->asked[askedBefore].text, text(5604));
        QCOMPARE(prompt->asked[askedBefore + 1].text, text(5603));
        QCOMPARE(w->mcolHyperlinks().Count(), 3);
        QCOMPARE(w->mcolHyperlinks().Item(3)->Url(), QString("http://host/b"));
        QCOMPARE(box->Text(), History + "docssee plan.doc or site.b");
        // Cancel after a refusal inserts nothing.
        whenModalShown<frmInsertHyperlink>([&](frmInsertHyperlink* d) {
            whenModalShown<frmInsertHyperlink>([](frmInsertHyperlink* d) { d->cmdCancel->click(); });
            d->cmdOK->click();
        });
        w->itemNamed("mnuEditInsertHyperlink")->trigger();
        QCOMPARE(prompt->asked.last().text, text(5603));
        QCOMPARE(w->mcolHyperlinks().Count(), 3);
        expectItemsInPlace(w);

        // Edit Hyperlink changes the address only.
        box->setSelStart(at(w, "docs") + 1);
        bool linkTextLocked = false;
        QString shownUrl;
        whenModalShown<frmInsertHyperlink>([&](frmInsertHyperlink* d) {
            caption = d->windowTitle();
            linkTextLocked = !d->txtLinkText->isEnabled();
            shownUrl = d->txtURL->text();
            d->txtURL->setText(QStringLiteral("http://host/c"));
            d->cmdOK->click();
        });
        w->itemNamed("mnuEditEditHyperlink")->trigger();
        QCOMPARE(caption, QString("Edit Hyperlink"));
        QVERIFY(linkTextLocked);
        QCOMPARE(shownUrl, QString("http://host/a"));
        QCOMPARE(w->mcolHyperlinks().Item(2)->Url(), QString("http://host/c"));
        QCOMPARE(w->mcolHyperlinks().Item(2)->LinkText(), QString("docs"));

        // In the history: a message, no dialog.
        box->setSelStart(1);
        w->itemNamed("mnuEditInsertHyperlink")->trigger();
        QCOMPARE(prompt->asked.last().text, QString("You can't insert a hyperlink in a protected area."));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(errors()));
    }

    void attachADocument()
    {
        frmProblemReport* w = edit();
        DetailsBox* box = w->txtInfo;
        const QString big = files.filePath(QStringLiteral("Big.bin"));
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100 * 1024, 'x'));
        f.close();
        Settings().glngAttachmentAlertSize = 100;

        box->setSelStart(box->Text().size());
        prompt->fileAnswers = {big};
        prompt->msgBoxAnswers = {Vb::vbNo};
        w->itemNamed("mnuEditAttach")->trigger();
        QCOMPARE(prompt->asked.last().text, text(9913).replace("$FileSize", "100"));
        QCOMPARE(w->mcolAttachments().Count(), 1);

        prompt->fileAnswers = {big};
        prompt->msgBoxAnswers = {Vb::vbYes};
        w->itemNamed("mnuEditAttach")->trigger();
        QCOMPARE(w->mcolAttachments().Count(), 2);
        QCOMPARE(box->Text(), History + "see plan.doc or site.Big.bin");
        QCOMPARE(w->mcolAttachments().Item(2)->FilePathname(), big);
        expectItemsInPlace(w);

        // The same name in another letter case would share its file on the server.
        const QString other = files.filePath(QStringLiteral("BIG.BIN"));
        QVERIFY(QFile::copy(big, other));
        prompt->fileAnswers = {other};
        w->itemNamed("mnuEditAttach")->trigger();
        QCOMPARE(prompt->asked.last().text, text(5521).replace("$AttachFilename", "BIG.BIN"));
        QCOMPARE(w->mcolAttachments().Count(), 2);

        // Cancelled, or in the history: nothing.
        prompt->fileAnswers = {};
        w->itemNamed("mnuEditAttach")->trigger();
        box->setSelStart(1);
        w->itemNamed("mnuEditAttach")->trigger();
        QCOMPARE(prompt->asked.last().text, text(5602));
        QCOMPARE(w->mcolAttachments().Count(), 2);
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(errors()));
    }

    void viewModeRefusesEveryEdit()
    {
        auto r = std::make_shared<clsProblemReport>();
        r->Number = 4;
        r->Details = QStringLiteral("Read only");
        auto* w = new frmProblemReport;
        w->SetProjectConfiguration(p->project);
        w->Form_Load();
        w->INIT(4);
        w->CopyQxToForm(r);
        w->ViewMenu();
        DetailsBox* box = w->txtInfo;
        box->setSelStart(box->Text().size());
        prompt->statusTexts.clear();
        QTest::keyClicks(box, "x");
        QTest::keyClick(box, Qt::Key_Backspace);
        QApplication::clipboard()->setText(QStringLiteral("p"));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->Text(), QString("Read only\r\n"));
        QVERIFY(prompt->statusTexts.contains(QString::fromLatin1(DetailsEditing::ViewModeRefusal)));
        // The pop-up offers Copy and Select All only.
        emit w->menuNamed("mnuEdit")->aboutToShow();
        QVERIFY(!w->itemNamed("mnuPaste")->isEnabled());
        QVERIFY(!w->itemNamed("mnuDelete")->isEnabled());
        // Ctrl+M switches the details size.
        QTest::keyClick(box, Qt::Key_M, Qt::ControlModifier);
        QCOMPARE(Internals::mintDetailsState(*w), qint16(2));
        QTest::keyClick(box, Qt::Key_M, Qt::ControlModifier);
        QCOMPARE(Internals::mintDetailsState(*w), qint16(1));
    }
};

QTEST_MAIN(DetailsEditorTest)
#include "qtest_details_editor.moc"
