/*
 * Paints the program's 30 toolbar pictures in code and hands them out as icons numbered from 1.
 * Small helpers draw the shared parts (page, folder, arrow and so on), drawings() lists one
 * function for each picture, and render() runs such a function on a pixmap of a given size.
 * ImageList() does this once, at its first call, and keeps the icons; Image() looks one up by
 * number. A picture's number is its place in the list, so inserting or moving an entry renumbers
 * those after it. Pixmaps need a running GUI application, so the first call must come after that
 * is created.
 */
#include "core/gui/frmIconHolder.h"

#include "core/VanError.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

// Pictures are drawn on a 24-unit square and scaled to the pixmap size.
using Drawing = std::function<void(QPainter&)>;

// The palette shared by the pictures; changing a colour here changes it in each picture that uses
// it.
const QColor Ink(40, 40, 40);
const QColor Paper(250, 250, 245);
const QColor Folder(230, 180, 60);
const QColor Blue(40, 100, 200);
const QColor Green(30, 150, 60);
const QColor Red(200, 40, 40);
const QColor Orange(230, 130, 20);
const QColor Grey(120, 120, 120);

// The width is in units of the 24-unit square and scales with the picture: 1.6 becomes 3.2 pixels
// at size 48.
QPen pen(const QColor& c, double w = 1.6)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Text lines start 4 below the top edge and follow every 3 units while more than 2 above the
// bottom. The default page runs from 3 to 21, so they fall at 7, 10, 13 and 16; 19 is no longer
// below the limit.
void page(QPainter& p, const QRectF& r = QRectF(5, 3, 13, 18))
{
    p.setPen(pen(Ink, 1.2));
    p.setBrush(Paper);
    p.drawRect(r);
    p.setPen(pen(Grey, 1));
    for (double y = r.top() + 4; y < r.bottom() - 2; y += 3)
        p.drawLine(QPointF(r.left() + 2.5, y), QPointF(r.right() - 2.5, y));
}

// The darker back is painted first and the front over it. Closed, the front starts 2 units lower
// and leaves a strip of the back showing; open, it is a slanted shape that reaches beyond the back
// on the right.
void folder(QPainter& p, bool open)
{
    p.setPen(pen(Ink, 1.2));
    p.setBrush(Folder.darker(115));
    p.drawRect(QRectF(2, 6, 18, 13));
    p.setBrush(Folder);
    if (open) {
        QPolygonF lid{{5, 10}, {22, 10}, {19, 19}, {2, 19}};
        p.drawPolygon(lid);
    } else {
        p.drawRect(QRectF(2, 8, 18, 11));
    }
}

// The arms reach 3.5 units from c, and the round ends add half the pen's width, 1.2. A centre
// should thus stay about 5 units from the edge: at x = 18 the sign ends at 22.7.
void plus(QPainter& p, const QPointF& c, const QColor& color = Green)
{
    p.setPen(pen(color, 2.4));
    p.drawLine(c + QPointF(-3.5, 0), c + QPointF(3.5, 0));
    p.drawLine(c + QPointF(0, -3.5), c + QPointF(0, 3.5));
}

// The order makes the paper seem to run through: the body covers the foot of the upper sheet, and
// the lower sheet is painted over the body.
void printer(QPainter& p)
{
    p.setPen(pen(Ink, 1.2));
    p.setBrush(Paper);
    p.drawRect(QRectF(7, 2, 10, 8));
    p.setBrush(Grey.lighter(140));
    p.drawRoundedRect(QRectF(2, 9, 20, 9), 2, 2);
    p.setBrush(Paper);
    p.drawRect(QRectF(6, 15, 12, 7));
}

// The factor 0.7 is close to the cosine of 45 degrees, so the handle starts on the rim at the
// lower right. With the defaults it runs from (14.2, 14.2) to (20.2, 20.2).
void magnifier(QPainter& p, const QPointF& c = QPointF(10, 10), double r = 6)
{
    p.setPen(pen(Ink, 2));
    p.setBrush(QColor(200, 225, 255));
    p.drawEllipse(c, r, r);
    p.setPen(pen(Ink, 3));
    p.drawLine(c + QPointF(r * 0.7, r * 0.7), c + QPointF(r * 0.7 + 6, r * 0.7 + 6));
}

// The figure is placed by its middle: the head is centred 6 units above it and the feet of the
// body lie 6 below. The curve does not reach its control point at -6; its top passes through the
// middle itself, just under the head.
void person(QPainter& p, const QPointF& at, const QColor& color)
{
    p.setPen(pen(Ink, 1));
    p.setBrush(color);
    p.drawEllipse(at + QPointF(0, -6), 3.2, 3.2);
    QPainterPath body;
    body.moveTo(at + QPointF(-6, 6));
    body.quadTo(at + QPointF(0, -6), at + QPointF(6, 6));
    body.closeSubpath();
    p.drawPath(body);
}

void funnel(QPainter& p, const QColor& color = Blue)
{
    p.setPen(pen(Ink, 1.2));
    p.setBrush(color);
    p.drawPolygon(QPolygonF{{2, 3}, {20, 3}, {13, 11}, {13, 19}, {9, 21}, {9, 11}});
}

// The head is built from the unit vector u along the line and n across it, with the tip 2 units
// past the end. From (1, 12) to (8, 12), u is (1, 0) and n is (0, 1), which puts the tip at (10,
// 12) and the base corners at (4, 15.5) and (4, 8.5). The two points must differ, as the length is
// a divisor.
void arrow(QPainter& p, const QPointF& from, const QPointF& to, const QColor& color)
{
    p.setPen(pen(color, 2.4));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    p.setBrush(color);
    p.setPen(pen(color, 1));
    p.drawPolygon(QPolygonF{to + u * 2, to - u * 4 + n * 3.5, to - u * 4 - n * 3.5});
}

// The numbers in the comments are the ones Image() takes, one more than the position in the list.
// A new picture belongs at the end if the existing numbers are to stay.
const QList<Drawing>& drawings()
{
    static const QList<Drawing> d = {
        // 1 NewProject
        [](QPainter& p) { folder(p, false); plus(p, {18, 6}); },
        // 2 OpenProject
        [](QPainter& p) { folder(p, true); },
        // 3 PrintList
        [](QPainter& p) {
            printer(p);
            p.setPen(pen(Blue, 1.2));
            // Gives lines at 17, 19 and 21, all on the lower sheet that printer() has painted from
            // 15 to 22.
            for (double y = 17; y < 22; y += 2)
                p.drawLine(QPointF(8, y), QPointF(16, y));
        },
        // 4 PrintProblemReport
        [](QPainter& p) {
            printer(p);
            p.setPen(pen(Red, 1.6));
            p.drawLine(QPointF(9, 18.5), QPointF(15, 18.5));
        },
        // 5 NewProblemReport
        [](QPainter& p) { page(p); plus(p, {18, 17}); },
        // 6 Assign
        [](QPainter& p) { person(p, {16, 14}, Blue); arrow(p, {1, 12}, {8, 12}, Green); },
        // 7 Postpone
        [](QPainter& p) {
            p.setPen(pen(Ink, 1.4));
            p.setBrush(Paper);
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.setPen(pen(Orange, 2));
            p.drawLine(QPointF(12, 12), QPointF(12, 6));
            p.drawLine(QPointF(12, 12), QPointF(16, 14));
        },
        // 8 Investigate
        [](QPainter& p) { magnifier(p); },
        // 9 Resolve
        [](QPainter& p) {
            p.setPen(pen(Grey.darker(130), 3.2));
            p.drawLine(QPointF(5, 19), QPointF(14, 10));
            p.setPen(pen(Grey.darker(130), 1));
            p.setBrush(Grey.lighter(120));
            // The jaw is a circle with a rectangle cut from its upper right. It is painted after
            // the handle, so it hides the handle's end.
            QPainterPath head;
            head.addEllipse(QPointF(16, 8), 5.5, 5.5);
            QPainterPath notch;
            notch.addRect(QRectF(16, 2, 6, 5));
            p.drawPath(head.subtracted(notch));
        },
        // 10 Verify
        [](QPainter& p) {
            p.setPen(pen(Green, 3.4));
            p.drawPolyline(QPolygonF{{4, 12}, {10, 18}, {20, 5}});
        },
        // 11 Fail
        [](QPainter& p) {
            p.setPen(pen(Red, 3.4));
            p.drawLine(QPointF(5, 5), QPointF(19, 19));
            p.drawLine(QPointF(19, 5), QPointF(5, 19));
        },
        // 12 Close
        [](QPainter& p) {
            p.setPen(pen(Ink, 2));
            p.setBrush(Qt::NoBrush);
            // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock: 0 to 180
            // * 16 is the upper half of the ellipse, the lock's shackle.
            p.drawArc(QRectF(7, 3, 10, 12), 0, 180 * 16);
            p.setPen(pen(Ink, 1.2));
            p.setBrush(Folder);
            p.drawRoundedRect(QRectF(4, 10, 16, 11), 1.5, 1.5);
        },
        // 13 Append
        [](QPainter& p) {
            // The default page moved 2 units left, to leave room for the sign on the right.
            page(p, QRectF(3, 3, 13, 18));
            p.setPen(pen(Blue, 2));
            p.drawLine(QPointF(8, 19), QPointF(21, 19));
            plus(p, {19, 11}, Blue);
        },
        // 14 Modify
        [](QPainter& p) {
            page(p, QRectF(3, 3, 13, 18));
            p.setPen(pen(Ink, 1));
            p.setBrush(Orange);
            p.drawPolygon(QPolygonF{{20, 6}, {22, 8}, {12, 19}, {9, 20}, {10, 17}});
        },
        // 15 Goto
        [](QPainter& p) {
            p.setPen(pen(Ink, 1.6));
            p.drawLine(QPointF(4, 9), QPointF(12, 9));
            p.drawLine(QPointF(4, 14), QPointF(12, 14));
            p.drawLine(QPointF(7, 5), QPointF(6, 18));
            p.drawLine(QPointF(10, 5), QPointF(9, 18));
            arrow(p, {13, 12}, {21, 12}, Blue);
        },
        // 16 SearchText
        [](QPainter& p) {
            magnifier(p, {9, 9}, 6.5);
            p.setPen(pen(Blue, 1.4));
            // The rectangle is centred on (9, 9) like the lens, so the letter sits in the middle
            // of the glass.
            p.drawText(QRectF(3, 3, 12, 12), Qt::AlignCenter, QStringLiteral("A"));
        },
        // 17 SearchResults
        [](QPainter& p) {
            page(p, QRectF(2, 2, 12, 17));
            magnifier(p, {14, 13}, 4.5);
        },
        // 18 NewQuery
        [](QPainter& p) { funnel(p); plus(p, {18, 17}); },
        // 19 StartupQuery
        [](QPainter& p) {
            funnel(p);
            p.setPen(pen(Ink, 1));
            p.setBrush(Green);
            p.drawPolygon(QPolygonF{{15, 14}, {22, 18}, {15, 22}});
        },
        // 20 AssignmentQuery
        [](QPainter& p) { funnel(p, Blue.lighter(140)); person(p, {17, 16}, Orange); },
        // 21 RefreshQuery
        [](QPainter& p) {
            p.setPen(pen(Green, 2.4));
            p.setBrush(Qt::NoBrush);
            // The two arcs cover 30 to 180 and 210 to 360 degrees; the arrowheads below sit at the
            // two gaps of 30 degrees between them.
            p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 150 * 16);
            p.drawArc(QRectF(4, 4, 16, 16), 210 * 16, 150 * 16);
            p.setBrush(Green);
            p.setPen(pen(Green, 1));
            p.drawPolygon(QPolygonF{{20, 6}, {20, 12}, {14.5, 10}});
            p.drawPolygon(QPolygonF{{4, 18}, {4, 12}, {9.5, 14}});
        },
        // 22 Cut
        [](QPainter& p) {
            p.setPen(pen(Ink, 1.6));
            p.drawLine(QPointF(7, 3), QPointF(15, 15));
            p.drawLine(QPointF(17, 3), QPointF(9, 15));
            p.setBrush(Qt::NoBrush);
            p.setPen(pen(Red, 1.8));
            p.drawEllipse(QPointF(7, 18), 3.2, 3.2);
            p.drawEllipse(QPointF(17, 18), 3.2, 3.2);
        },
        // 23 Copy
        [](QPainter& p) {
            page(p, QRectF(3, 2, 11, 15));
            // Painted second so that it covers the corner of the first page.
            page(p, QRectF(10, 7, 11, 15));
        },
        // 24 Paste
        [](QPainter& p) {
            p.setPen(pen(Ink, 1.2));
            p.setBrush(Folder.darker(110));
            p.drawRoundedRect(QRectF(3, 4, 14, 18), 1.5, 1.5);
            p.setBrush(Grey.lighter(140));
            p.drawRect(QRectF(7, 2, 6, 4));
            page(p, QRectF(11, 9, 10, 13));
        },
        // 25 Attach
        [](QPainter& p) {
            p.setPen(pen(Ink, 1.8));
            p.setBrush(Qt::NoBrush);
            QPainterPath clip;
            clip.moveTo(15, 8);
            clip.lineTo(8, 17);
            // arcTo takes whole degrees, unlike drawArc, and joins the current point to the start
            // of the arc with a straight line.
            clip.arcTo(QRectF(5, 14, 5, 6), 210, 180);
            clip.lineTo(17, 6);
            clip.arcTo(QRectF(15, 2, 6, 6), 30, 180);
            clip.lineTo(6, 13);
            p.drawPath(clip);
        },
        // 26 Next
        [](QPainter& p) { page(p, QRectF(3, 3, 12, 16)); arrow(p, {18, 4}, {18, 20}, Blue); },
        // 27 Previous
        [](QPainter& p) { page(p, QRectF(3, 3, 12, 16)); arrow(p, {18, 20}, {18, 4}, Blue); },
        // 28 Maximize Details
        [](QPainter& p) {
            p.setPen(pen(Ink, 1.4));
            p.setBrush(Paper);
            p.drawRect(QRectF(3, 3, 18, 18));
            arrow(p, {12, 14}, {12, 5}, Green);
            p.setPen(pen(Grey, 1));
            p.drawLine(QPointF(6, 18), QPointF(18, 18));
        },
        // 29 Restore Details
        [](QPainter& p) {
            p.setPen(pen(Ink, 1.4));
            p.setBrush(Paper);
            p.drawRect(QRectF(3, 3, 18, 18));
            arrow(p, {12, 5}, {12, 15}, Orange);
            p.setPen(pen(Grey, 1));
            p.drawLine(QPointF(6, 18), QPointF(18, 18));
        },
        // 30 Insert Hyperlink
        [](QPainter& p) {
            p.setPen(pen(Blue, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(2, 8, 11, 7), 3.5, 3.5);
            p.drawRoundedRect(QRectF(11, 9, 11, 7), 3.5, 3.5);
            p.setPen(pen(Blue, 1.6));
            p.drawLine(QPointF(4, 21), QPointF(20, 21));
        },
    };
    return d;
}

// Each picture gets a painter of its own, so pens and brushes left set by one drawing do not reach
// the next.
QPixmap render(const Drawing& draw, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined; without the fill the background could show leftover
    // pixels.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit square to the whole pixmap: the factor is 2 at size 48 and two thirds at
    // size 16.
    p.scale(size / 24.0, size / 24.0);
    draw(p);
    return pixmap;
}

} // namespace

// The first call paints 30 pictures in 4 sizes, 120 pixmaps; later calls return the same list.
const QList<QIcon>& frmIconHolder::ImageList()
{
    static const QList<QIcon> icons = [] {
        QList<QIcon> out;
        for (const Drawing& d : drawings()) {
            QIcon icon;
            // With several painted sizes in the icon, Qt can pick a fitting one instead of
            // enlarging a small one.
            for (const int size : {16, 24, 32, 48})
                icon.addPixmap(render(d, size));
            out << icon;
        }
        return out;
    }();
    return icons;
}

// The reference points into the static list, so it stays valid after the call.
const QIcon& frmIconHolder::Image(int index)
{
    // Numbers start at 1: 1 gives the list's entry 0 and 30 its entry 29, while 0 and 31 raise the
    // error before the list is read.
    if (index < 1 || index > ImageList().size())
        Raise(VbErr::SubscriptOutOfRange);
    return ImageList().at(index - 1);
}
