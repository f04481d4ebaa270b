/*
 * Keeps the look of a text as a sorted list of runs, each reaching to the next run's start or to
 * the end of the text. Replace moves the runs along with an edit; Paint and Draw build a second
 * run list and hand it to takeOver, which compares it with the current one, swaps it in and
 * returns just the stretches to redraw. Lists built here pass through normalize, so the stored one
 * starts at 0 and has no two neighbours alike. A text change has to reach Replace before the next
 * Paint or Draw, since both clamp to the stored length.
 */
#include "ui/report/rules/DetailsLooks.h"

#include <algorithm>
#include <set>

void DetailsLooks::Reset(qint32 length)
{
    m_length = std::max(0, length);
    m_runs.assign(1, Run{});
}

size_t DetailsLooks::runAt(qint32 position) const
{
    // The last run starting at or before the position.
    const auto it = std::upper_bound(m_runs.begin(), m_runs.end(), position,
                                     [](qint32 p, const Run& r) { return p < r.Start; });
    // The floor of 0 covers a position before the first start; one at or past the end of the text
    // gets the last run.
    return size_t(std::max<ptrdiff_t>(0, (it - m_runs.begin()) - 1));
}

DetailsLooks::Look DetailsLooks::At(qint32 position) const
{
    return m_runs[runAt(position)].look;
}

// Needs the runs in ascending order of Start.
void DetailsLooks::normalize(std::vector<Run>& runs) const
{
    std::vector<Run> out;
    out.reserve(runs.size());
    for (const Run& r : runs) {
        // Runs at or behind the end cover no characters. The first run is kept regardless, as
        // runAt and At need at least one.
        if (!out.empty() && (r.Start >= m_length && m_length > 0))
            break;
        // Of two runs with the same start the later wins, which lets Draw put a piece at 0 over
        // its plain first run. The new look may then equal the run before, so that pair is joined
        // too.
        if (!out.empty() && out.back().Start == r.Start) {
            out.back().look = r.look;
            if (out.size() > 1 && out[out.size() - 2].look == r.look)
                out.pop_back();
            continue;
        }
        if (!out.empty() && out.back().look == r.look)
            continue;
        out.push_back(r);
    }
    if (out.empty())
        out.push_back(Run{});
    out.front().Start = 0;
    runs.swap(out);
}

// With 10 characters, red from 4 to 8, Replace(2, 3, 1) leaves 8 characters, red from 3 to 6.
void DetailsLooks::Replace(qint32 from, qint32 removed, qint32 inserted)
{
    from = std::clamp(from, 0, m_length);
    removed = std::clamp(removed, 0, m_length - from);
    const qint32 change = inserted - removed;
    const qint32 end = from + removed;
    const bool tail = end < m_length;
    // Read from the old runs: the rest of a run whose start is removed must keep its look.
    const Look after = tail ? At(end) : Look{};
    std::vector<Run> runs;
    runs.reserve(m_runs.size() + 2);
    for (const Run& r : m_runs) {
        if (r.Start < from)
            runs.push_back(r);
        else
            break;
    }
    if (inserted > 0)
        runs.push_back(Run{from, Look{}});
    if (tail)
        runs.push_back(Run{from + inserted, after});
    // The run holding end is already carried on by the tail's run; the ones after it only shift.
    for (size_t i = runAt(end) + 1; i < m_runs.size(); ++i)
        if (m_runs[i].Start > end)
            runs.push_back(Run{m_runs[i].Start + change, m_runs[i].look});
    // normalize cuts at m_length, so the new length must be set first.
    m_length += change;
    normalize(runs);
    m_runs.swap(runs);
}

std::vector<DetailsLooks::Piece> DetailsLooks::takeOver(std::vector<Run> runs)
{
    normalize(runs);
    // Walk both run lists; every stretch whose look differs is handed back.
    std::vector<Piece> changed;
    size_t i = 0;
    size_t j = 0;
    qint32 position = 0;
    while (position < m_length) {
        while (i + 1 < m_runs.size() && m_runs[i + 1].Start <= position)
            ++i;
        while (j + 1 < runs.size() && runs[j + 1].Start <= position)
            ++j;
        const qint32 oldEnd = i + 1 < m_runs.size() ? m_runs[i + 1].Start : m_length;
        const qint32 newEnd = j + 1 < runs.size() ? runs[j + 1].Start : m_length;
        const qint32 end = std::min({oldEnd, newEnd, m_length});
        if (m_runs[i].look != runs[j].look) {
            // Touching stretches with one new look are joined, even where their old looks
            // differed.
            if (!changed.empty() && changed.back().To == position && changed.back().look == runs[j].look)
                changed.back().To = end;
            else
                changed.push_back(Piece{position, end, runs[j].look});
        }
        position = end;
    }
    m_runs.swap(runs);
    return changed;
}

std::vector<DetailsLooks::Piece> DetailsLooks::Paint(qint32 from, qint32 to, const std::function<void(Look&)>& change)
{
    from = std::clamp(from, 0, m_length);
    to = std::clamp(to, from, m_length);
    if (from == to)
        return {};
    std::vector<Run> runs;
    runs.reserve(m_runs.size() + 2);
    for (size_t i = 0; i < m_runs.size(); ++i) {
        const Run& r = m_runs[i];
        const qint32 end = i + 1 < m_runs.size() ? m_runs[i + 1].Start : m_length;
        if (end <= from || r.Start >= to) {
            runs.push_back(r);
            continue;
        }
        // The run split where the range begins and ends.
        if (r.Start < from)
            runs.push_back(r);
        Run inside{std::max(r.Start, from), r.look};
        // Called once for each run in the range, so change can alter the underline and leave
        // differing colours as they are.
        change(inside.look);
        runs.push_back(inside);
        if (end > to)
            runs.push_back(Run{to, r.look});
    }
    return takeOver(std::move(runs));
}

// Pieces 0 to 6 and then 4 to 9 give the first look up to 4, the second up to 9, and plain text
// after that.
std::vector<DetailsLooks::Piece> DetailsLooks::Draw(const std::vector<Piece>& items)
{
    struct Edge {
        qint32 Position;
        size_t Index;
        bool Opens;
    };
    std::vector<Edge> edges;
    edges.reserve(items.size() * 2);
    for (size_t i = 0; i < items.size(); ++i) {
        const qint32 from = std::clamp(items[i].From, 0, m_length);
        const qint32 to = std::clamp(items[i].To, from, m_length);
        if (from == to)
            continue;
        edges.push_back(Edge{from, i, true});
        edges.push_back(Edge{to, i, false});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.Position < b.Position; });
    std::vector<Run> runs{Run{}};
    std::set<size_t> open;
    for (size_t k = 0; k < edges.size();) {
        const qint32 position = edges[k].Position;
        // All edges at one position are applied before a look is chosen, so the order the sort
        // leaves them in does not matter.
        for (; k < edges.size() && edges[k].Position == position; ++k) {
            if (edges[k].Opens)
                open.insert(edges[k].Index);
            else
                open.erase(edges[k].Index);
        }
        // The piece given last is drawn over the others.
        const Look look = open.empty() ? Look{} : items[*open.rbegin()].look;
        runs.push_back(Run{position, look});
    }
    return takeOver(std::move(runs));
}

std::vector<DetailsLooks::Piece> DetailsLooks::Pieces() const
{
    std::vector<Piece> pieces;
    for (size_t i = 0; i < m_runs.size(); ++i) {
        const qint32 end = i + 1 < m_runs.size() ? m_runs[i + 1].Start : m_length;
        // An empty text still yields one piece, from 0 to 0.
        if (end > m_runs[i].Start || m_length == 0)
            pieces.push_back(Piece{m_runs[i].Start, end, m_runs[i].look});
    }
    return pieces;
}
