#pragma once

#include "core/Collection.h"
#include "model/report/clsAttachment.h"
#include "model/report/clsHyperlink.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

using AttachmentList = Collection<std::shared_ptr<clsAttachment>>;
using HyperlinkList = Collection<std::shared_ptr<clsHyperlink>>;

// The details text of a report window with the attachments and hyperlinks
// that stand in it. This is the truth the details box shows: positions are
// 0-based offsets into Text, a line break being CR LF and counting two, the
// units in which items are stored and the box reports its caret.
//
// Every change of the text goes through Replace (or SetText). The model never
// moves items by itself: the editing rules shift them explicitly
// (UpdateLinkPositions) because typing inside a hyperlink, deleting across an
// item or inserting an item each move them differently; the marker checks
// repair what an edit left out of place.
class DetailsModel : public QObject {
    Q_OBJECT
public:
    explicit DetailsModel(QObject* parent = nullptr);

    // ---- the text
    const QString& Text() const { return m_text; }
    qint32 Length() const { return qint32(m_text.size()); }
    // Replaces the whole text; every line break (CR LF, a lone CR, a lone LF)
    // becomes CR LF, as the rich-text box stores it. Here and in Replace a
    // character the code page cannot hold comes in as "?", as it is stored.
    void SetText(const QString& text);
    // The one gate through which the text changes: replaces the characters
    // from start up to start + length by text (its line breaks made CR LF)
    // and returns how many characters were inserted. A range never cuts a
    // line break in two: a position between its CR and LF stands for the
    // break's start, an end there for the break's end. Out-of-range values
    // are clamped to the text.
    qint32 Replace(qint32 start, qint32 length, const QString& text);
    // Up to length characters from start (fewer at the end of the text).
    QString Mid(qint32 start, qint32 length) const;
    // A position inside a line break moved to the break's start.
    qint32 Snap(qint32 position) const;
    // The number of line breaks.
    qint32 LineBreaks() const { return qint32(m_breaks.size()); }

    // ---- positions of the view, which shows each line break as one character
    qint32 ToView(qint32 position) const;
    qint32 FromView(qint32 viewPosition) const;
    qint32 ViewLength() const { return Length() - LineBreaks(); }
    // The text as the view holds it: one "\n" per line break, and characters
    // the view would read as a block or frame of its own drawn as U+FFFD.
    QString ViewText() const { return toViewText(m_text); }
    static QString toViewText(const QString& text);

    // A text with its line breaks made CR LF.
    static QString NormalizeLineBreaks(const QString& text);

    // ---- items: lists without keys, in the order they were added. A list
    // may be shared with the report shown (the same collection object).
    std::shared_ptr<AttachmentList> mcolAttachments;
    std::shared_ptr<HyperlinkList> mcolHyperlinks;
    // The lists, each created empty when missing.
    AttachmentList& Attachments();
    HyperlinkList& Hyperlinks();

    // Every item whose Start is at or after start moves by change: the
    // attachments, then the hyperlinks. An item beginning exactly at start
    // moves. Nothing is redrawn. A Start beyond 32 bits raises 6.
    void UpdateLinkPositions(qint32 lngStart, qint32 lngChange);
    void UpdateAttachmentPositions(qint32 vlngStart, qint32 vlngChange);
    void UpdateHyperlinkPositions(qint32 vlngStart, qint32 vlngChange);

    // Whether the item's text stands at its Start (exact comparison).
    bool InPlace(const clsAttachment& item) const;
    bool InPlace(const clsHyperlink& item) const;
    // Moves the item to the occurrence of its text nearest its Start, the
    // earlier one on a tie, among occurrences nearer than the text's length;
    // none leaves it.
    void AdjustThisAttachment(clsAttachment& rudtAttachment) const;
    void AdjustThisHyperlink(clsHyperlink& rudtHyperlink) const;
    // Every item out of place is looked for again; true when any was out of
    // place (found or not), so that the caller redraws once.
    bool CheckAttachmentMarkers();
    bool CheckHyperlinkMarkers();

    // The nearest occurrence of a text around a position: the candidate rule
    // of the adjustments; -1 when there is none nearer than limit.
    static qint32 NearestOccurrence(const QString& text, const QString& what, qint32 around, qint32 limit);

signals:
    // The whole text was replaced.
    void textReset();
    // viewRemoved characters from viewStart were replaced by viewText (view units).
    void textReplaced(qint32 viewStart, qint32 viewRemoved, const QString& viewText);

private:
    void rebuildBreaks();

    QString m_text;
    // Positions of the CR of each line break, ascending.
    std::vector<qint32> m_breaks;
};
