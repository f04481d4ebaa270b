// The editing rules of the details box on a box made of plain values: the
// protected history, the item tests, Delete and Backspace, typing beside and
// inside items, the clipboard with items, the key table and the Edit menu.
//
// Texts are written with marks: "[name]" an attachment, "{text}" a hyperlink,
// "^" the caret (twice: the selection's ends), "#" the end of the protected
// history, "\n" a line break (CR LF in the details).
#include "tests/support/PrintQt.h"
#include "tests/support/ScriptedPrompt.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/UserPrompt.h"
#include "ui/report/rules/DetailsEditing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace {

class FakeBox : public DetailsSurface {
public:
    DetailsModel model;
    qint32 start = 0;
    qint32 length = 0;
    QString clipboard; // as the platform holds it, LF line breaks
    int beeps = 0;
    int redraws = 0;
    QStringList messages; // status texts that are not empty
    QList<qint32> colours;
    QStringList marked;
    bool viewOnly = false;
    qint16 mode = 2;
    qint32 number = 0;
    qint32 protectedLength = 0;
    bool maximized = false;

    qint32 SelStart() const override { return start; }
    qint32 SelLength() const override { return length; }
    void setSelStart(qint32 position) override
    {
        if (position < 0)
            Raise(VbErr::InvalidPropertyValue);
        start = model.Snap(position);
        length = 0;
    }
    void setSelLength(qint32 n) override
    {
        if (n < 0)
            Raise(VbErr::InvalidPropertyValue);
        length = model.Snap(qint32(std::min<qint64>(qint64(start) + n, model.Length()))) - start;
    }
    void setSelText(const QString& text) override
    {
        const qint32 at = start;
        const qint32 inserted = model.Replace(at, length, text);
        setSelStart(at + inserted);
    }
    void setSelColor(qint32 bgr) override { colours << bgr; }
    qint32 NextWordEnd() const override
    {
        const qint32 from = start + length;
        qint32 p = from;
        while (p < model.Length() && model.Text().at(p) != u' ')
            ++p;
        while (p < model.Length() && model.Text().at(p) == u' ')
            ++p;
        return p;
    }
    void MarkAttachmentsAndHyperlinks() override { ++redraws; }
    void MarkAttachment(const clsAttachment& item) override
    {
        marked << item.DisplayName();
        setSelStart(item.Start() + item.Length());
    }
    void MarkHyperlink(const clsHyperlink& item) override
    {
        marked << item.LinkText();
        setSelStart(item.Start() + item.Length());
    }
    void Beep() override { ++beeps; }
    void StatusBarMessage(const QString& text) override
    {
        if (!text.isEmpty())
            messages << text;
    }
    QString ClipboardText() const override { return DetailsModel::NormalizeLineBreaks(clipboard); }
    void ClearClipboard() override { clipboard.clear(); }
    void SetClipboardText(const QString& text) override
    {
        clipboard = text;
        clipboard.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    bool ViewOnly() const override { return viewOnly; }
    qint16 Mode() const override { return mode; }
    qint32 QxNumber() const override { return number; }
    qint32 ProtectedLength() const override { return protectedLength; }
    bool DetailsMaximized() const override { return maximized; }
    void Maximize_txtInfo() override { maximized = true; }
    void Minimize_txtInfo() override { maximized = false; }
};

struct Editor {
    FakeBox box;
    DetailsEditing editing{box.model, box};

    // Sets text, items, selection and history from marked text.
    explicit Editor(const char* marked)
    {
        QString text;
        std::vector<qint32> carets;
        std::shared_ptr<clsAttachment> openAttachment;
        std::shared_ptr<clsHyperlink> openLink;
        qint32 protectedAt = 0;
        for (const char* c = marked; *c; ++c) {
            const qint32 at = qint32(text.size());
            switch (*c) {
            case '[':
                openAttachment = std::make_shared<clsAttachment>();
                openAttachment->setStart(at);
                break;
            case ']':
                openAttachment->setDisplayName(text.mid(openAttachment->Start()));
                openAttachment->setFilename(openAttachment->DisplayName());
                box.model.Attachments().Add(openAttachment);
                break;
            case '{':
                openLink = std::make_shared<clsHyperlink>();
                openLink->setStart(at);
                break;
            case '}':
                openLink->setLinkText(text.mid(openLink->Start()));
                openLink->setUrl(QStringLiteral("http://host/") + openLink->LinkText());
                box.model.Hyperlinks().Add(openLink);
                break;
            case '^':
                carets.push_back(at);
                break;
            case '#':
                protectedAt = at;
                break;
            case '\n':
                text += QStringLiteral("\r\n");
                break;
            default:
                text += QLatin1Char(*c);
            }
        }
        box.model.SetText(text);
        box.protectedLength = protectedAt;
        if (!carets.empty()) {
            box.setSelStart(carets.front());
            box.setSelLength(carets.back() - carets.front());
        }
    }

    // The details written back with the same marks.
    QString marked() const
    {
        std::multimap<qint32, QString> marks;
        // At one position: closing marks, the history's end, the caret, opening marks.
        for (const auto& a : box.model.mcolAttachments ? *box.model.mcolAttachments : AttachmentList()) {
            marks.emplace(a->Start(), QStringLiteral("3["));
            marks.emplace(a->Start() + a->Length(), QStringLiteral("0]"));
        }
        for (const auto& h : box.model.mcolHyperlinks ? *box.model.mcolHyperlinks : HyperlinkList()) {
            marks.emplace(h->Start(), QStringLiteral("3{"));
            marks.emplace(h->Start() + h->Length(), QStringLiteral("0}"));
        }
        if (box.protectedLength > 0)
            marks.emplace(box.protectedLength, QStringLiteral("1#"));
        marks.emplace(box.start, QStringLiteral("2^"));
        if (box.length > 0)
            marks.emplace(box.start + box.length, QStringLiteral("2^"));
        const QString& text = box.model.Text();
        QString out;
        for (qint32 p = 0; p <= text.size(); ++p) {
            QStringList here;
            for (auto [it, end] = marks.equal_range(p); it != end; ++it)
                here << it->second;
            std::stable_sort(here.begin(), here.end(), [](const QString& a, const QString& b) { return a[0] < b[0]; });
            for (const QString& m : here)
                out += m.mid(1);
            if (p < text.size() && !(text.at(p) == u'\n' && p > 0 && text.at(p - 1) == u'\r'))
                out += text.at(p) == u'\r' ? QChar(u'\n') : text.at(p);
        }
        return out;
    }

    // A character typed: the character rules, then what the box does with it.
    void type(char c)
    {
        int ascii = c == '\n' ? 13 : c;
        editing.KeyPress(ascii);
        if (ascii != 0)
            box.setSelText(ascii == 13 ? QStringLiteral("\r\n") : QString(QChar(char16_t(ascii))));
    }

    // Every item stands on its text.
    bool itemsInPlace() const
    {
        for (const auto& a : box.model.mcolAttachments ? *box.model.mcolAttachments : AttachmentList())
            if (!box.model.InPlace(*a))
                return false;
        for (const auto& h : box.model.mcolHyperlinks ? *box.model.mcolHyperlinks : HyperlinkList())
            if (!box.model.InPlace(*h))
                return false;
        return true;
    }
};

QString history()
{
    return Local::ResolveLocString(5595);
}

} // namespace

TEST(DetailsEditingMarks, WrittenBackAsRead)
{
    for (const char* text : {"a^b[plan.doc]c^d{site}e", "old\n#^new", "^", "{a}{b}^[c]"}) {
        Editor e(text);
        EXPECT_EQ(e.marked(), QString::fromLatin1(text));
    }
}

// ---------------------------------------------------------------- item tests

TEST(DetailsEditingTests, OverlapOfSelectionAndItem)
{
    // The item "[abcd]" stands at 2 to 6.
    const struct {
        const char* text;
        bool overlaps;
    } cases[] = {
        {"xx[ab^cd]^yy", true},   // begins inside
        {"^xx[ab^cd]yy", true},   // ends inside
        {"x^x[abcd]y^y", true},   // covers
        {"xx^[abcd]^yy", true},   // exactly the item
        {"xx[a^bcd]yy", true},    // a bare caret strictly inside
        {"xx^[abcd]yy", false},   // a caret at its start
        {"xx[abcd]^yy", false},   // a caret at its end
        {"x^x^[abcd]yy", false},  // a selection ending at its start
        {"xx[abcd]^yy^", false},  // one beginning at its end
    };
    for (const auto& c : cases) {
        Editor e(c.text);
        EXPECT_EQ(e.editing.SelectedTextOverlapsAttachments() != 0, c.overlaps) << c.text;
        EXPECT_EQ(e.editing.SelectedTextOverlapsThisAttachment(*e.box.model.Attachments().Item(1)), c.overlaps) << c.text;
        // The same for a hyperlink in the same place.
        QString asLink = QString::fromLatin1(c.text).replace(u'[', u'{').replace(u']', u'}');
        Editor l(asLink.toLatin1().constData());
        EXPECT_EQ(l.editing.SelectedTextOverlapsHyperlinks(), c.overlaps) << c.text;
    }
    Editor two("^[a] [b]^ [c]");
    EXPECT_EQ(two.editing.SelectedTextOverlapsAttachments(), 2);
}

TEST(DetailsEditingTests, CaretTests)
{
    const struct {
        const char* text;
        bool frontOfAttachment;
        bool frontOfHyperlink;
        bool endOfLine;
        bool onAttachment; // after the first character, at least two before the end
    } cases[] = {
        {"^[abcd]", true, false, false, false},
        {"[a^bcd]", false, false, false, true},
        {"[ab^cd]", false, false, false, true},
        {"[abc^d]", false, false, false, false},
        {"x^{ab}", false, true, false, false},
        {"x^\ny", false, false, true, false},
        {"xy^", false, false, false, false},
    };
    for (const auto& c : cases) {
        Editor e(c.text);
        EXPECT_EQ(e.editing.CursorIsRightInFrontOfAttachment(), c.frontOfAttachment) << c.text;
        EXPECT_EQ(e.editing.CursorIsRightInFrontOfHyperlink(), c.frontOfHyperlink) << c.text;
        EXPECT_EQ(e.editing.CursorAtEndOfLine(), c.endOfLine) << c.text;
        EXPECT_EQ(e.editing.CursorIsOnAttachment(), c.onAttachment) << c.text;
    }
    Editor e("x^{ab}{cd}");
    e.box.model.Hyperlinks().Item(2)->setStart(1);
    EXPECT_EQ(e.editing.GetAdjacentHyperlink(), e.box.model.Hyperlinks().Item(1));
}

TEST(DetailsEditingTests, ProtectedHistoryCountsOnlyTheSelectionStart)
{
    const struct {
        const char* text;
        qint16 mode;
        bool inHistory;
    } cases[] = {
        {"ol^d\n#new", 2, true},
        {"old^\n#new", 2, true},     // one character before the end of the history
        {"old\n#^new", 2, false},    // at its end
        {"ol^d\n#ne^w", 2, true},    // however far the selection reaches
        {"ol^d\n#new", 9, false},    // Modify protects nothing
    };
    for (const auto& c : cases) {
        Editor e(c.text);
        e.box.mode = c.mode;
        EXPECT_EQ(e.editing.InProtectedArea(), c.inHistory) << c.text;
    }
}

// ---------------------------------------------------------------- Delete

TEST(DetailsEditingDelete, EveryStep)
{
    const struct {
        const char* before;
        int answer; // to the question, when one is asked
        const char* after;
        qint32 question; // text of the question asked, 0 none
    } cases[] = {
        // a selection overlapping an attachment: widened, asked, removed whole
        {"a^b[pl^an.doc]cd", Vb::vbYes, "a^cd", 5528},
        {"a^b[pl^an.doc]cd", Vb::vbNo, "a^b[plan.doc]cd", 5528},
        {"x[a.d^oc] y [b.d^oc]z", Vb::vbYes, "x^z", 5528},
        {"[a.d^oc]{si^te}!", Vb::vbYes, "^{te}!", 5528},
        {"[a.^doc] {site} [b.^doc] {end}", Vb::vbYes, "^ {end}", 5528},
        // a selection overlapping a hyperlink: cut, no question
        {"{si^te}x", 0, "{si^e}x", 0},
        {"{si^te}x^y", 0, "{si}^y", 0},
        {"a^b{si^te}", 0, "a^{te}", 0},
        {"{s^it^e}", 0, "{s^e}", 0},
        {"a^b{site}c^d", 0, "a^d", 0},
        {"{s^i^te} [x.doc]", 0, "{s^te} [x.doc]", 0},
        // an attachment at the caret
        {"ab^[plan.doc]cd{x}", Vb::vbYes, "ab^cd{x}", 5530},
        {"ab^[plan.doc]cd", Vb::vbNo, "ab^[plan.doc]cd", 5530},
        // a hyperlink at the caret: its first character, or the link with its last
        {"a^{s}b{x}", 0, "a^b{x}", 0},
        {"a^{site}b{x}", 0, "a^{ite}b{x}", 0},
        // nothing selected: the next character, a line break whole
        {"a^bc {site}", 0, "a^c {site}", 0},
        {"a^\nb {site}", 0, "a^b {site}", 0},
        {"{site}^x", 0, "{site}^", 0},
        {"ab^ {x}", 0, "ab^{x}", 0},
        {"{x}ab^", 0, "{x}ab^", 0},
        // a plain selection
        {"a^bc^d {site}", 0, "a^d {site}", 0},
    };
    for (const auto& c : cases) {
        ScriptedPrompt prompt;
        if (c.answer)
            prompt.msgBoxAnswers.push_back(c.answer);
        Editor e(c.before);
        e.editing.HandleDelete();
        EXPECT_EQ(e.marked(), QString::fromLatin1(c.after)) << c.before;
        EXPECT_TRUE(e.itemsInPlace()) << c.before;
        EXPECT_EQ(prompt.asked.size(), c.question ? 1 : 0) << c.before;
        if (c.question && !prompt.asked.isEmpty()) {
            EXPECT_EQ(prompt.asked[0].text, Local::ResolveLocString(c.question));
            EXPECT_EQ(prompt.asked[0].title, Local::ResolveLocString(c.question + 1));
            EXPECT_EQ(prompt.asked[0].buttons.toInt(), Vb::vbYesNo | Vb::vbQuestion);
        }
        EXPECT_EQ(e.box.beeps, 0) << c.before;
    }
}

TEST(DetailsEditingDelete, DeclinedAttachmentsAreRedrawnAndTheirColourComesBack)
{
    ScriptedPrompt prompt;
    prompt.msgBoxAnswers = {Vb::vbNo};
    Editor widened("a^b[pl^an.doc]cd");
    EXPECT_FALSE(widened.editing.HandleDelete());
    EXPECT_EQ(widened.box.colours, QList<qint32>{DetailsEditing::DeletionColor});
    EXPECT_GE(widened.box.redraws, 1);

    prompt.msgBoxAnswers = {Vb::vbNo};
    Editor adjacent("ab^[plan.doc]cd");
    EXPECT_FALSE(adjacent.editing.HandleDelete());
    EXPECT_EQ(adjacent.box.colours, (QList<qint32>{DetailsEditing::DeletionColor, Settings().glngAttachmentColor}));
    EXPECT_EQ(adjacent.box.length, 0);

    // Only Yes removes: a question closed another way keeps the attachment.
    prompt.msgBoxAnswers = {Vb::vbCancel};
    Editor closed("ab^[plan.doc]cd");
    closed.editing.HandleDelete();
    EXPECT_EQ(closed.marked(), QStringLiteral("ab^[plan.doc]cd"));
}

TEST(DetailsEditingDelete, RefusedInViewModeAndInTheHistory)
{
    ScriptedPrompt prompt;
    Editor view("ab^c{x}");
    view.box.viewOnly = true;
    EXPECT_FALSE(view.editing.HandleDelete());
    EXPECT_EQ(view.marked(), QStringLiteral("ab^c{x}"));
    EXPECT_EQ(view.box.beeps, 1);
    EXPECT_TRUE(view.box.messages.isEmpty());

    Editor old("o^ld\n#new");
    EXPECT_FALSE(old.editing.HandleDelete());
    EXPECT_EQ(old.marked(), QStringLiteral("o^ld\n#new"));
    EXPECT_EQ(old.box.beeps, 1);
    EXPECT_EQ(old.box.messages, QStringList{history()});

    // An attachment name reaching back into the history is not taken apart.
    Editor straddling("old [a.d#o^c]^ new");
    EXPECT_FALSE(straddling.editing.HandleDelete());
    EXPECT_EQ(straddling.box.model.Text(), QStringLiteral("old a.doc new"));
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_EQ(straddling.box.messages, QStringList{history()});

    // Modify protects nothing.
    Editor modify("o^ld\n#new");
    modify.box.mode = 9;
    EXPECT_TRUE(modify.editing.HandleDelete());
    EXPECT_EQ(modify.box.model.Text(), QStringLiteral("od\r\nnew"));
}

// ---------------------------------------------------------------- Backspace

TEST(DetailsEditingBackspace, TakesWhatDeleteTakesBeforeTheCaret)
{
    const struct {
        const char* before;
        int answer;
        const char* after;
        int beeps;
    } cases[] = {
        {"ab^c", 0, "a^c", 0},
        {"ab\n^c", 0, "ab^c", 0},                  // a whole line break
        {"^abc", 0, "^abc", 0},                    // nothing before the start
        {"[a.doc]^x", Vb::vbYes, "^x", 0},         // the name's last character offers it whole
        {"[a.doc]^x", Vb::vbNo, "^[a.doc]x", 0},
        {"{site}^x", 0, "{sit}^x", 0},             // a hyperlink loses its last character
        {"a{s}^x", 0, "a^x", 0},
        {"a^b^c", 0, "a^c", 0},                    // a selection goes as with Delete
        {"old\n#^new", 0, "old^\n#^new", 1},       // the history's closing break stays
        {"ol^d\n#new", 0, "o^l^d\n#new", 1},
    };
    for (const auto& c : cases) {
        ScriptedPrompt prompt;
        if (c.answer)
            prompt.msgBoxAnswers.push_back(c.answer);
        Editor e(c.before);
        e.editing.HandleBackspace();
        EXPECT_EQ(e.marked(), QString::fromLatin1(c.after)) << c.before;
        EXPECT_EQ(e.box.beeps, c.beeps) << c.before;
        EXPECT_TRUE(e.itemsInPlace()) << c.before;
    }
}

// ---------------------------------------------------------------- typing

TEST(DetailsEditingTyping, BesideAndInsideItems)
{
    const struct {
        const char* before;
        char typed;
        const char* after;
        int beeps;
    } cases[] = {
        {"{si^te}", 'x', "{six^te}", 0},         // inside a link: the link grows
        {"^{site}", 'x', "x^{site}", 0},         // at its start: the link moves
        {"{site}^", 'x', "{site}x^", 0},         // right behind it: plain
        {"^[a.doc]", 'x', "x^[a.doc]", 0},
        {"[a.doc]^", 'x', "[a.doc]x^", 0},
        {"[a.^doc]", 'x', "[a.^doc]", 1},        // inside a name: refused
        {"[a.^do^c]", 'x', "[a.^do^c]", 1},
        {"a^b^c {site}", 'x', "ax^c {site}", 0}, // over a selection
        {"{s^it^e} [a.doc]", 'x', "{sx^e} [a.doc]", 0},
        {"a^b {site}", '\n', "a\n^b {site}", 0}, // Enter moves later items by two
        {"{si^te} {x}", '\n', "{si}\n^te {x}", 0}, // and ends a link it stands in
        {"old\n#^new", 'x', "old\n#x^new", 0},
        {"ol^d\n#new", 'x', "ol^d\n#new", 1},
    };
    for (const auto& c : cases) {
        Editor e(c.before);
        e.type(c.typed);
        EXPECT_EQ(e.marked(), QString::fromLatin1(c.after)) << c.before << " + " << c.typed;
        EXPECT_EQ(e.box.beeps, c.beeps) << c.before;
        EXPECT_TRUE(e.itemsInPlace()) << c.before;
    }
}

TEST(DetailsEditingTyping, RefusalsSayWhy)
{
    Editor inName("[a.^doc]#");
    inName.type('x');
    EXPECT_TRUE(inName.box.messages.isEmpty()); // a name refuses without a message, in the history too

    Editor old("ol^d#");
    old.type('x');
    EXPECT_EQ(old.box.messages, QStringList{history()});

    // In view mode every character is refused, Backspace and Ctrl+C too.
    for (int ascii : {int('x'), 8, 3, 13}) {
        Editor view("ab^c");
        view.box.viewOnly = true;
        int typed = ascii;
        view.editing.KeyPress(typed);
        EXPECT_EQ(typed, 0);
        EXPECT_EQ(view.box.beeps, 1);
        EXPECT_EQ(view.box.messages, QStringList{QString::fromLatin1(DetailsEditing::ViewModeRefusal)});
    }
    // Backspace and Ctrl+C pass untouched otherwise.
    for (int ascii : {8, 3}) {
        Editor e("[a.^doc]");
        int typed = ascii;
        e.editing.KeyPress(typed);
        EXPECT_EQ(typed, ascii);
    }
    // Modify: typing works in the history.
    Editor modify("ol^d#new");
    modify.box.mode = 9;
    modify.type('x');
    EXPECT_EQ(modify.box.model.Text(), QStringLiteral("olxdnew"));
}

// ---------------------------------------------------------------- the clipboard

TEST(DetailsEditingClipboard, CopiedItemsComeBackWithTheirText)
{
    Editor e("line ^[a.doc] {site}^ end");
    e.box.model.Attachments().Item(1)->setFilePathname(QStringLiteral("/tmp/a.doc"));
    e.editing.HandleCopy();
    EXPECT_EQ(e.box.clipboard, QStringLiteral("a.doc site"));
    EXPECT_EQ(e.editing.mstrCopiedText, QStringLiteral("a.doc site"));
    ASSERT_EQ(e.editing.mcolCopiedAttachments->Count(), 1);
    EXPECT_EQ(e.editing.mcolCopiedAttachments->Item(1)->Start(), 0);
    EXPECT_EQ(e.editing.mcolCopiedHyperlinks->Item(1)->Start(), 6);
    EXPECT_EQ(e.marked(), QStringLiteral("line ^[a.doc] {site}^ end"));

    e.box.setSelStart(e.box.model.Length());
    EXPECT_TRUE(e.editing.HandlePaste());
    EXPECT_EQ(e.marked(), QStringLiteral("line [a.doc] {site} end[a.doc] {site}^"));
    EXPECT_EQ(e.box.model.Attachments().Item(2)->FilePathname(), QStringLiteral("/tmp/a.doc"));
    // The copy is not used up.
    e.box.setSelStart(0);
    e.editing.HandlePaste();
    EXPECT_EQ(e.marked(), QStringLiteral("[a.doc] {site}^line [a.doc] {site} end[a.doc] {site}"));
    EXPECT_TRUE(e.itemsInPlace());

    // Plain text copied afterwards brings no items back.
    e.box.setSelStart(e.box.model.Length() - 5);
    e.box.setSelLength(1);
    e.editing.HandleCopy();
    EXPECT_EQ(e.editing.mcolCopiedHyperlinks->Count(), 0);
    e.box.setSelStart(0);
    e.editing.HandlePaste();
    EXPECT_EQ(e.box.model.Hyperlinks().Count(), 3);
}

TEST(DetailsEditingClipboard, CopyWidensToWholeAttachments)
{
    const struct {
        const char* before;
        const char* clipboard;
        const char* after;
        int attachments;
    } cases[] = {
        {"x[a.d^oc]y^z", "a.docy", "x^[a.doc]y^z", 1},
        {"^ab^[a.doc]", "ab", "^ab^[a.doc]", 0}, // ending where a name begins takes no attachment
        {"x[a.d^oc]y", "a.doc", "x^[a.doc]^y", 1}, // a caret inside a name copies the name
        {"ab^cd^e", "cd", "ab^cd^e", 0},
    };
    for (const auto& c : cases) {
        Editor e(c.before);
        e.editing.HandleCopy();
        EXPECT_EQ(e.box.clipboard, QString::fromLatin1(c.clipboard)) << c.before;
        EXPECT_EQ(e.marked(), QString::fromLatin1(c.after)) << c.before;
        EXPECT_EQ(e.editing.mcolCopiedAttachments->Count(), c.attachments) << c.before;
    }
}

TEST(DetailsEditingClipboard, ALinkRunningOnBehindTheCopyComesBackAsFarAsCopied)
{
    Editor e("^{si^te} ");
    e.editing.HandleCopy();
    EXPECT_EQ(e.editing.mcolCopiedHyperlinks->Item(1)->LinkText(), QStringLiteral("si"));
    e.box.setSelStart(e.box.model.Length());
    e.editing.HandlePaste();
    EXPECT_EQ(e.marked(), QStringLiteral("{site} {si}^"));
    EXPECT_TRUE(e.itemsInPlace());
    // One beginning before the copy is not taken.
    Editor before("{si^te}^ ");
    before.editing.HandleCopy();
    EXPECT_EQ(before.editing.mcolCopiedHyperlinks->Count(), 0);
}

TEST(DetailsEditingClipboard, PasteRules)
{
    const struct {
        const char* before;
        const char* clipboard;
        int answer;
        const char* after;
        int beeps;
    } cases[] = {
        {"^[a.doc]", "xy", 0, "xy^[a.doc]", 0},          // the name moves behind the text
        {"a\n^b", "1\n2", 0, "a\n1\n2^b", 0},            // line breaks come in as CR LF
        {"{si^te}", "xy", 0, "{si^te}", 1},              // not into a link's text
        {"{s^it^e}", "xy", 0, "{s^it^e}", 1},            // nor over a part inside it
        {"{si^te}^ {x}", "xy", 0, "{si}xy^ {x}", 0},     // over its end: the link is cut first
        {"[a.^doc]", "xy", 0, "[a.^doc]", 1},
        {"[a.do^c]", "xy", 0, "[a.do^c]", 1},            // the last character of a name too
        {"a^b[pl^an.doc]c", "xy", Vb::vbNo, "axy^b[plan.doc]c", 0}, // No keeps the text, pastes at its start
        {"x[a.d^oc]y^z", "ab", Vb::vbNo, "xab^[a.doc]yz", 0},       // the start of the widened selection
        {"old [a.d#o^c]^ new", "xy", 0, "old ^[a.d#oc] new", 1},    // a name in the history: nothing
        {"a^b[pl^an.doc]c", "xy", Vb::vbYes, "axy^c", 0},
        {"ab^c {x}", "", 0, "ab^c {x}", 0},
        {"ol^d#", "xy", 0, "ol^d#", 1},
    };
    for (const auto& c : cases) {
        ScriptedPrompt prompt;
        if (c.answer)
            prompt.msgBoxAnswers.push_back(c.answer);
        Editor e(c.before);
        e.box.clipboard = QString::fromLatin1(c.clipboard);
        e.editing.HandlePaste();
        EXPECT_EQ(e.marked(), QString::fromLatin1(c.after)) << c.before;
        EXPECT_EQ(e.box.beeps, c.beeps) << c.before;
        EXPECT_TRUE(e.itemsInPlace()) << c.before;
    }
    Editor view("ab^c");
    view.box.viewOnly = true;
    view.box.clipboard = QStringLiteral("xy");
    EXPECT_FALSE(view.editing.HandlePaste());
    EXPECT_EQ(view.box.model.Text(), QStringLiteral("abc"));
    EXPECT_EQ(view.box.beeps, 1);
}

// A stored attachment's file lies in the folder of the report it was copied
// from: pasted into another report shown in the same window its name comes
// as plain text, while a file attached in this window and a hyperlink come
// back as items wherever they are pasted.
TEST(DetailsEditingClipboard, StoredAttachmentsComeBackOnlyInTheirOwnReport)
{
    const struct {
        qint32 pastedIn;
        bool attachedHere;
        const char* after;
    } cases[] = {
        {6, false, "[a.doc] {s}[a.doc] {s}^"},
        {1, false, "[a.doc] {s}a.doc {s}^"},
        {0, false, "[a.doc] {s}a.doc {s}^"},
        {1, true, "[a.doc] {s}[a.doc] {s}^"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pastedIn);
        Editor e("^[a.doc] {s}^");
        if (c.attachedHere)
            e.box.model.Attachments().Item(1)->setFilePathname(QStringLiteral("/home/u/a.doc"));
        e.box.number = 6;
        e.editing.HandleCopy();
        e.box.number = c.pastedIn;
        e.box.setSelStart(e.box.model.Length());
        EXPECT_TRUE(e.editing.HandlePaste());
        EXPECT_EQ(e.marked(), QString::fromLatin1(c.after));
        EXPECT_TRUE(e.itemsInPlace());
        for (const auto& a : e.box.model.Attachments())
            EXPECT_EQ(a->FilePathname().isEmpty(), !c.attachedHere);
    }
}

// Pasted text comes in as the details store it, which may be shorter: the
// items behind it move by what went in.
TEST(DetailsEditingClipboard, ItemsBehindAPasteMoveByTheStoredLength)
{
    Editor e("ab^ [a.doc] {site}");
    e.box.clipboard = QString::fromUtf8("cafe\u0301 \U0001F600 \U0001F1EB\U0001F1F7 \u4E2D");
    EXPECT_TRUE(e.editing.HandlePaste());
    EXPECT_EQ(e.marked(), QString::fromUtf8("abcaf\u00E9 ? ?? ?^ [a.doc] {site}"));
    EXPECT_TRUE(e.itemsInPlace());
    EXPECT_EQ(e.box.model.Attachments().Item(1)->Start(), 14);
    EXPECT_EQ(e.box.model.Hyperlinks().Item(1)->Start(), 20);
}

TEST(DetailsEditingClipboard, CutIsACopyThenTheDeletionRules)
{
    Editor e("a^b{site}c^d");
    e.editing.HandleCut();
    EXPECT_EQ(e.box.clipboard, QStringLiteral("bsitec"));
    EXPECT_EQ(e.marked(), QStringLiteral("a^d"));
    e.editing.HandlePaste();
    EXPECT_EQ(e.marked(), QStringLiteral("ab{site}c^d"));

    // Nothing selected: nothing cut, the next character stays.
    Editor bare("a^bc {x}");
    bare.editing.HandleCut();
    EXPECT_EQ(bare.marked(), QStringLiteral("a^bc {x}"));

    // A declined attachment keeps everything; the copy stays on the clipboard.
    ScriptedPrompt prompt;
    prompt.msgBoxAnswers = {Vb::vbNo};
    Editor declined("a^b[a.d^oc]");
    declined.editing.HandleCut();
    EXPECT_EQ(declined.box.model.Text(), QStringLiteral("aba.doc"));
    EXPECT_EQ(declined.box.clipboard, QStringLiteral("ba.doc"));

    // In the history the copy is made, the deletion refused.
    Editor old("o^l^d#");
    old.editing.HandleCut();
    EXPECT_EQ(old.box.clipboard, QStringLiteral("l"));
    EXPECT_EQ(old.box.model.Text(), QStringLiteral("old"));
}

// ---------------------------------------------------------------- inserting items

TEST(DetailsEditingItems, InsertHyperLinkReplacesTheSelection)
{
    // A selection of 5 replaced by a link text of 8: later items move by 3.
    Editor e("ab^cdefg^h [x.doc] {y}");
    auto link = std::make_shared<clsHyperlink>();
    link->setLinkText(QStringLiteral("12345678"));
    link->setUrl(QStringLiteral("http://host/"));
    link->setStart(e.box.start);
    e.editing.InsertHyperLink(link);
    EXPECT_EQ(e.marked(), QStringLiteral("ab{12345678}^h [x.doc] {y}"));
    EXPECT_EQ(e.box.marked, QStringList{QStringLiteral("12345678")});
    EXPECT_EQ(e.box.model.Hyperlinks().Item(2), link); // added at the end

    auto file = std::make_shared<clsAttachment>();
    file->setDisplayName(QStringLiteral("n.txt"));
    file->setFilename(QStringLiteral("n.txt"));
    file->setStart(0);
    e.box.setSelStart(0);
    e.editing.InsertAttachment(file);
    EXPECT_EQ(e.marked(), QStringLiteral("[n.txt]^ab{12345678}h [x.doc] {y}"));
    EXPECT_TRUE(e.itemsInPlace());
}

TEST(DetailsEditingItems, CurrentUrlIsTheLinkHoldingTheCaret)
{
    const struct {
        const char* text;
        const char* url;
    } cases[] = {{"^{ab}", ""}, {"{a^b}", "http://host/ab"}, {"{ab}^", ""}, {"{ab} ^", ""}};
    for (const auto& c : cases) {
        Editor e(c.text);
        EXPECT_EQ(e.editing.CurrentUrl(), QString::fromLatin1(c.url)) << c.text;
    }
}

// ---------------------------------------------------------------- keys

TEST(DetailsEditingKeys, KeyDownTable)
{
    enum { Shift = 1, Ctrl = 2, Alt = 4 };
    const struct {
        int key;
        int shift;
        bool cancelled;
        const char* after;     // the text the rules leave
        const char* clipboard; // after the key, the clipboard starting as "clip"
    } cases[] = {
        {74, Ctrl, true, "a^b^c {x}", "clip"},
        {77, Ctrl, true, "a^b^c {x}", "clip"},
        {90, Ctrl, true, "a^b^c {x}", "clip"},
        {46, 0, true, "a^c {x}", "clip"},
        {46, Shift, true, "a^c {x}", "b"},
        {46, Ctrl, true, "a^c {x}", "clip"},
        {46, Alt, false, "a^b^c {x}", "clip"},
        {45, Ctrl, true, "a^b^c {x}", "b"},
        {45, 0, true, "a^b^c {x}", "clip"},
        {45, Shift, true, "aclip^c {x}", "clip"},
        {67, Ctrl, true, "a^b^c {x}", "b"},
        {67, Ctrl | Shift, true, "a^b^c {x}", "b"},
        {88, Ctrl, true, "a^c {x}", "b"},
        {86, Ctrl, true, "aclip^c {x}", "clip"},
        {8, 0, true, "a^c {x}", "clip"},
        {8, Ctrl, true, "a^c {x}", "clip"},
        {65, 0, false, "a^b^c {x}", "clip"},
        {86, 0, false, "a^b^c {x}", "clip"},
    };
    for (const auto& c : cases) {
        Editor e("a^b^c {x}");
        e.box.clipboard = QStringLiteral("clip");
        int key = c.key;
        e.editing.KeyDown(key, c.shift);
        EXPECT_EQ(key == 0, c.cancelled) << c.key << "/" << c.shift;
        EXPECT_EQ(e.marked(), QString::fromLatin1(c.after)) << c.key << "/" << c.shift;
        EXPECT_EQ(e.box.clipboard, QString::fromLatin1(c.clipboard)) << c.key << "/" << c.shift;
    }
    // Ctrl+Delete takes the word after the caret through the deletion rules.
    Editor word("a^bc {x} d");
    int del = 46;
    word.editing.KeyDown(del, Ctrl);
    EXPECT_EQ(word.marked(), QStringLiteral("a^{x} d"));
    // Without items every key is the box's.
    for (const auto& c : cases) {
        Editor e("a^b^c");
        int key = c.key;
        e.editing.KeyDown(key, c.shift);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(e.marked(), QStringLiteral("a^b^c"));
    }
}

TEST(DetailsEditingKeys, KeyUpRepairs)
{
    // A key that brought the focus puts the caret at the end.
    Editor focus("a^bc");
    focus.editing.mblnFocusEntered = true;
    focus.editing.KeyUp(9, 0);
    EXPECT_EQ(focus.box.start, 3);
    EXPECT_FALSE(focus.editing.mblnFocusEntered);

    // The history's closing line break put back after the box took it.
    Editor broken("old\nnew");
    broken.box.protectedLength = 7; // the history was "old\r\n\r\n"
    broken.box.setSelStart(5);
    broken.editing.KeyUp(8, 0);
    EXPECT_EQ(broken.box.model.Text(), QStringLiteral("old\r\n\r\nnew"));
    EXPECT_EQ(broken.box.start, 7);
    EXPECT_EQ(broken.box.messages, QStringList{history()});
    EXPECT_EQ(broken.box.beeps, 1);

    // Ctrl+M in view mode switches the details size; not while editing.
    Editor view("abc");
    view.box.viewOnly = true;
    view.editing.KeyUp(77, 2);
    EXPECT_TRUE(view.box.maximized);
    view.editing.KeyUp(77, 2);
    EXPECT_FALSE(view.box.maximized);
    view.editing.KeyUp(77, 3);
    EXPECT_FALSE(view.box.maximized);
    Editor edit("abc");
    edit.editing.KeyUp(77, 2);
    EXPECT_FALSE(edit.box.maximized);

    // The markers are checked after every key but F2 to F9.
    Editor moved("xx{ab}");
    auto displaced = std::make_shared<clsAttachment>();
    displaced->setDisplayName(QStringLiteral("xx"));
    displaced->setStart(1);
    moved.box.model.Attachments().Add(displaced);
    moved.editing.KeyUp(113, 0);
    EXPECT_EQ(moved.box.model.Attachments().Item(1)->Start(), 1);
    moved.editing.KeyUp(65, 0);
    EXPECT_EQ(moved.box.model.Attachments().Item(1)->Start(), 0);
}

TEST(DetailsEditingKeys, BoxEditsStayOutOfTheHistory)
{
    Editor e("old\n#new");
    EXPECT_FALSE(e.editing.AllowBoxEdit(3));
    EXPECT_EQ(e.box.messages, QStringList{history()});
    EXPECT_TRUE(e.editing.AllowBoxEdit(5));
    e.box.mode = 9;
    EXPECT_TRUE(e.editing.AllowBoxEdit(0));
    e.box.viewOnly = true;
    EXPECT_FALSE(e.editing.AllowBoxEdit(5));
}

// ---------------------------------------------------------------- many edits in a row

// A long run of edits of every kind, at places and selections drawn at
// random (the same every run): after each one the history is as it was and
// every item stands on its own text.
TEST(DetailsEditingRun, HistoryAndItemsHoldThroughAnyEdits)
{
    for (const qint16 mode : {qint16(2), qint16(9)}) {
        Editor e("Opened by pat [log.txt] see {site}\n#Now [a.doc] and {b} then {link two}\n[c.bin]end");
        e.box.mode = mode;
        const QString history = e.box.model.Text().left(e.box.protectedLength);
        std::mt19937 random(27 + mode);
        const auto upTo = [&](qint32 n) { return qint32(std::uniform_int_distribution<qint32>(0, std::max(0, n))(random)); };
        ScriptedPrompt prompt;
        for (int step = 0; step < 4000; ++step) {
            const qint32 length = e.box.model.Length();
            e.box.setSelStart(upTo(length));
            if (upTo(2) == 0)
                e.box.setSelLength(upTo(std::min(12, length - e.box.SelStart())));
            prompt.msgBoxAnswers.assign(4, upTo(1) ? Vb::vbYes : Vb::vbNo);
            const QString before = e.marked();
            int key = 0;
            switch (upTo(9)) {
            case 0: e.type(char('a' + upTo(25))); break;
            case 1: e.type('\n'); break;
            case 2: key = 46; e.editing.KeyDown(key, 0); break;       // Delete
            case 3: key = 8; e.editing.KeyDown(key, 0); break;        // Backspace
            case 4: key = 46; e.editing.KeyDown(key, 2); break;       // Ctrl+Delete
            case 5: key = 67; e.editing.KeyDown(key, 2); break;       // Ctrl+C
            case 6: key = 88; e.editing.KeyDown(key, 2); break;       // Ctrl+X
            case 7: key = 86; e.editing.KeyDown(key, 2); break;       // Ctrl+V
            case 8: e.editing.PasteString(QStringLiteral("x\r\ny")); break;
            default: key = 8; e.editing.KeyUp(key, 0); break;
            }
            // Checked as the edit left them, before any marker check could mend them.
            if (mode != 9) {
                ASSERT_EQ(e.box.model.Text().left(e.box.protectedLength), history) << before << " -> " << e.marked();
            }
            ASSERT_TRUE(e.itemsInPlace()) << "step " << step << ": " << before << " -> " << e.marked();
            // Something stays to edit.
            if (e.box.model.Length() < 40)
                e.editing.PasteString(QStringLiteral("more text [x] {y}\r\n"));
        }
    }
}

// ---------------------------------------------------------------- command states

TEST(DetailsEditingMenu, OpeningRules)
{
    const struct {
        const char* text;
        bool viewOnly;
        bool buttons;
        const char* clipboard;
        DetailsEditing::MenuStates expected; // Cut, Paste, Delete, Attach, InsertHyperlink, EditHyperlink
    } cases[] = {
        {"ab^c", true, true, "x", {false, false, false, false, false, false}},
        // In the history the menu offers none of the changing commands.
        {"a^bc#", false, true, "x", {false, false, false, false, false, false}},
        {"a[b^c]d#", false, true, "x", {false, false, false, false, false, false}},
        {"a^b[cd]^", false, true, "x", {true, true, true, false, false, false}},
        {"^{site}^", false, true, "x", {true, true, true, false, false, true}},
        {"a^b^{site}", false, true, "", {true, false, true, true, true, false}},
        {"a^bc", false, false, "x", {true, true, true, false, false, false}},
    };
    for (const auto& c : cases) {
        Editor e(c.text);
        e.box.viewOnly = c.viewOnly;
        e.box.clipboard = QString::fromLatin1(c.clipboard);
        const DetailsEditing::MenuStates s = e.editing.EditMenuStates(c.buttons, c.buttons);
        EXPECT_EQ(s.Cut, c.expected.Cut) << c.text;
        EXPECT_EQ(s.Paste, c.expected.Paste) << c.text;
        EXPECT_EQ(s.Delete, c.expected.Delete) << c.text;
        EXPECT_EQ(s.Attach, c.expected.Attach) << c.text;
        EXPECT_EQ(s.InsertHyperlink, c.expected.InsertHyperlink) << c.text;
        EXPECT_EQ(s.EditHyperlink, c.expected.EditHyperlink) << c.text;
    }
}
