#pragma once

#include <QColor>

#include <functional>
#include <vector>

// How each stretch of the details box's text is drawn (underline and colour),
// kept beside the text document so that a redraw touches only the stretches
// whose look changes: restyling a long history whole would lay all of it out
// again on every paste. Positions are those of the view (one character per
// line break). Text inserted is plain, as the box inserts it.
class DetailsLooks {
public:
    struct Look {
        bool Underline = false;
        QColor Color; // invalid: the window-text colour
        bool operator==(const Look& o) const { return Underline == o.Underline && Color == o.Color; }
        bool operator!=(const Look& o) const { return !(*this == o); }
    };
    // A stretch [From, To) and its look.
    struct Piece {
        qint32 From = 0;
        qint32 To = 0;
        Look look;
    };

    // A plain text of that length.
    void Reset(qint32 length);
    // removed characters from `from` replaced by `inserted` plain ones.
    void Replace(qint32 from, qint32 removed, qint32 inserted);
    // Changes the look of [from, to) with `change`; returns the stretches
    // whose look is now different, to be drawn.
    std::vector<Piece> Paint(qint32 from, qint32 to, const std::function<void(Look&)>& change);
    // The whole text plain but for the pieces given, a later piece drawn over
    // an earlier one; returns the stretches to be drawn.
    std::vector<Piece> Draw(const std::vector<Piece>& items);

    Look At(qint32 position) const;
    qint32 Length() const { return m_length; }
    // The stretches of one look each, in order.
    std::vector<Piece> Pieces() const;

private:
    struct Run {
        qint32 Start = 0;
        Look look;
    };
    std::vector<Piece> takeOver(std::vector<Run> runs);
    void normalize(std::vector<Run>& runs) const;
    size_t runAt(qint32 position) const;

    std::vector<Run> m_runs{Run{}};
    qint32 m_length = 0;
};
