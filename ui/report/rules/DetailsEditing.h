#pragma once

#include "ui/report/rules/DetailsModel.h"

#include <QString>

#include <memory>

// What the editing rules need of the details box and its window: the
// selection in the model's units, the one way to change the text, drawing,
// feedback, the clipboard and the window's state. The report window answers
// with its box; tests answer with plain values.
class DetailsSurface {
public:
    virtual ~DetailsSurface() = default;

    virtual qint32 SelStart() const = 0;
    virtual qint32 SelLength() const = 0;
    // Puts the caret there and empties the selection.
    virtual void setSelStart(qint32 position) = 0;
    virtual void setSelLength(qint32 length) = 0;
    // Replaces the selection through the model's gate; the caret ends after the new text.
    virtual void setSelText(const QString& text) = 0;
    // Colour of the selection, a window colour value (0x00BBGGRR).
    virtual void setSelColor(qint32 bgr) = 0;
    // The next word boundary after the selection's end (Ctrl+Delete).
    virtual qint32 NextWordEnd() const = 0;

    // What is changed and drawn between these two is laid out once, at the end.
    virtual void BeginChange() {}
    virtual void EndChange() {}

    virtual void MarkAttachmentsAndHyperlinks() = 0;
    virtual void MarkAttachment(const clsAttachment& item) = 0;
    virtual void MarkHyperlink(const clsHyperlink& item) = 0;

    virtual void Beep() = 0;
    virtual void StatusBarMessage(const QString& text) = 0;

    // Plain text; line breaks come back as CR LF.
    virtual QString ClipboardText() const = 0;
    virtual void ClearClipboard() = 0;
    virtual void SetClipboardText(const QString& text) = 0;

    // The window's state.
    virtual bool ViewOnly() const = 0;
    virtual qint16 Mode() const = 0; // the transaction being entered; 9 Modify protects nothing
    virtual qint32 QxNumber() const = 0; // the report shown; 0 for a new one
    virtual qint32 ProtectedLength() const = 0;
    virtual bool DetailsMaximized() const = 0;
    virtual void Maximize_txtInfo() = 0;
    virtual void Minimize_txtInfo() = 0;
};

// The editing rules of the details box, without widgets: the protected
// history, the tests of the caret and the selection against the items, Delete
// and Backspace, typing beside and inside items, the clipboard with items, and
// the key table. Every rule reads the selection at the moment it runs. The
// names are the window's, whose members hand over to these.
class DetailsEditing {
public:
    DetailsEditing(DetailsModel& model, DetailsSurface& surface);

    static constexpr qint32 DeletionColor = 255; // red, until the next full redraw
    static constexpr const char* ViewModeRefusal = "You can't edit problem reports while in view mode.";

    // ---- the protected history
    bool InProtectedArea() const;
    // Whether the box may change the characters from start on by itself
    // (its own keys in a report without items, or a drop): never in view
    // mode or inside the history. A refusal beeps and says why.
    bool AllowBoxEdit(qint32 start);

    // ---- tests of the selection and the caret against the items
    bool SelectedTextOverlapsThisAttachment(const clsAttachment& vudtAttachment) const;
    bool SelectedTextOverlapsThisHyperlink(const clsHyperlink& vudtHyperlink) const;
    qint16 SelectedTextOverlapsAttachments() const;
    bool SelectedTextOverlapsHyperlinks() const;
    bool CursorIsRightInFrontOfAttachment() const;
    bool CursorIsRightInFrontOfHyperlink() const;
    bool CursorAtEndOfLine() const;
    bool CursorIsOnThisAttachment(const clsAttachment& vudtAttachment) const;
    bool CursorIsOnAttachment() const;
    std::shared_ptr<clsHyperlink> GetAdjacentHyperlink() const;
    // The caret strictly between two characters of some attachment's name.
    bool CursorIsInsideAttachment() const;
    // Whether text put in place of the selection would stand strictly inside
    // a hyperlink's text.
    bool InsertionSplitsHyperlink() const;
    bool HasItems();

    // ---- widening the selection
    void SelectAdjacentAttachment();
    void SelectOverlapedAttachments();

    // ---- removing items (the text is the callers')
    void DeleteAttachment(qint32 vlngStart);
    void DeleteHyperlink(qint32 vlngStart);
    void DeleteSelectedAttachments();
    void DeleteOrUpdateHyperlinks(qint32 lngStart, qint32 lngLength);
    void InsertCharInHyperlink(qint32 lngPosition, const QString& strChar);

    // ---- Delete and Backspace; false when refused or declined
    bool HandleDelete();
    bool HandleBackspace();

    // ---- marker checks: items whose text moved are looked for again, and
    // everything is redrawn once when any was
    void CheckAttachmentMarkers();
    void CheckHyperlinkMarkers();
    void CheckMarkers();

    // ---- the clipboard with items
    void HandleCopy();
    void HandleCut();
    bool HandlePaste();
    // A paste of the given text (a paste, a drop, the middle button's text).
    bool PasteString(const QString& text);
    // Whether an attachment of the report has the item's file name (letters
    // of either case) for another file: the server keeps one file a name in
    // the report's folder, so the second would overwrite the first.
    bool NameHeldByAnotherFile(const clsAttachment& item) const;
    std::shared_ptr<AttachmentList> GetAttachmentsInSelectedText() const;
    std::shared_ptr<HyperlinkList> GetHyperlinksInSelectedText() const;
    // The remembered copy: the text of the last copy in the details box and
    // the items in it, starts relative to it. A stored attachment's file
    // lies in the folder of the report it was copied from: a paste in another
    // report puts its name in as plain text.
    QString mstrCopiedText;
    std::shared_ptr<AttachmentList> mcolCopiedAttachments = std::make_shared<AttachmentList>();
    std::shared_ptr<HyperlinkList> mcolCopiedHyperlinks = std::make_shared<HyperlinkList>();

    // ---- inserting items at the caret
    void InsertHyperLink(const std::shared_ptr<clsHyperlink>& udtHyperlink);
    void InsertAttachment(const std::shared_ptr<clsAttachment>& udtAttachment);
    // The hyperlink with Start < caret <= Last, first in list order; none: null.
    std::shared_ptr<clsHyperlink> HyperlinkAtCaret() const;
    QString CurrentUrl() const;

    // ---- key events of the box
    // keyCode a virtual-key code, shift 1 Shift, 2 Ctrl, 4 Alt; 0 cancels.
    void KeyDown(int& keyCode, int shift);
    void KeyPress(int& keyAscii);
    void KeyUp(int keyCode, int shift);
    bool mblnFocusEntered = false; // set by the focus's arrival, cleared by the next key
    qint16 mintLastKeyAscii = 0;

    // ---- which editing commands the Edit menu and the toolbar offer
    struct MenuStates {
        bool Cut = false;
        bool Paste = false;
        bool Delete = false;
        bool Attach = false;
        bool InsertHyperlink = false;
        bool EditHyperlink = false;
    };
    // attachButton, hyperlinkButton: the edit toolbar's two item buttons.
    MenuStates EditMenuStates(bool attachButton, bool hyperlinkButton) const;
    // Whether the toolbar's Attach and Insert Hyperlink fit the selection.
    bool ItemButtonsAllowed() const;

private:
    void refuseInHistory();
    // Selects the character after the caret, a line break whole.
    void selectNextCharacter();
    bool deleteOverlappedAttachments();
    bool deleteAdjacentAttachment();
    void deleteSelection(qint32 shiftFrom, qint32 length);
    qint32 selEnd() const { return m_s.SelStart() + m_s.SelLength(); }

    DetailsModel& m_model;
    DetailsSurface& m_s;
    qint32 m_copiedFrom = 0; // the report the remembered copy was made in
};
