#include "core/gui/FormUtil.h"

#include "core/FormPlacement.h"
#include "core/Globals.h"
#include "core/Twips.h"
#include "core/UTIL.h"
#include "core/gui/FONTS.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

namespace {

double dpiX(const QWidget* w)
{
    return w ? w->logicalDpiX() : Twips::DefaultDpi;
}

double dpiY(const QWidget* w)
{
    return w ? w->logicalDpiY() : Twips::DefaultDpi;
}

// A window's outer place and size in twips.
UTIL::FormGeometry geometryOf(const QWidget* w)
{
    const QRect r = w->frameGeometry();
    return {float(Twips::FromX(w, r.x())), float(Twips::FromY(w, r.y())), float(Twips::FromX(w, r.width())),
            float(Twips::FromY(w, r.height()))};
}

QRect screenRect()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// The part of the primary screen that windows may take (no panels).
QList<QRect> primaryArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? QList<QRect>{screen->availableGeometry()} : QList<QRect>{};
}

// The same of every screen.
QList<QRect> allAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

// The smallest inside the window can be given.
QSize minimumOf(const QWidget* form)
{
    return form->minimumSize().expandedTo(form->minimumSizeHint());
}

// The frame around a window's inside: the platform's once the window has
// one; before it first shows, the borders and title bar a window is assumed
// to get, so that it is placed on the screen frame and all.
QSize frameOf(const QWidget* form)
{
    const QSize frame = form->frameGeometry().size() - form->geometry().size();
    if (frame != QSize(0, 0) || form->isVisible())
        return frame;
    return {Twips::X(form, Twips::FrameWidth), Twips::Y(form, Twips::FrameHeight)};
}

// Sizes and moves the window as UTIL::PlaceOnScreens says, frame included.
void placeOn(QWidget* form, const QList<QRect>& screens, QSize minimum)
{
    const QSize frame = frameOf(form);
    const QRect placed = UTIL::PlaceOnScreens(QRect(form->pos(), form->size() + frame), minimum + frame, screens);
    const QSize inside = placed.size() - frame;
    if (inside != form->size())
        form->resize(inside);
    if (placed.topLeft() != form->pos())
        form->move(placed.topLeft());
}

const QString ScrolledContentsName = QStringLiteral("scrolledContents");

// A box that changes its value under the wheel.
bool turnsWithTheWheel(const QObject* o)
{
    return qobject_cast<const QComboBox*>(o) || qobject_cast<const QAbstractSpinBox*>(o)
           || (qobject_cast<const QAbstractSlider*>(o) && !qobject_cast<const QScrollBar*>(o));
}

// In a dialog that scrolls, the wheel over a box that does not have the
// focus scrolls the dialog: a user scrolling past it would otherwise change
// its value unseen, and OK would store the change. A box with the focus
// keeps the wheel; the wheel no longer gives the focus. Boxes the dialog
// adds later are taken as they are polished.
class WheelScrollsTheDialog : public QObject {
public:
    WheelScrollsTheDialog(QScrollArea* box, QWidget* contents) : QObject(box) { adopt(contents); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Wheel:
            if (turnsWithTheWheel(watched) && !static_cast<QWidget*>(watched)->hasFocus()) {
                // Ignored, it goes on to the scrolling box.
                event->ignore();
                return true;
            }
            break;
        case QEvent::ChildPolished:
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                adopt(child);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void adopt(QWidget* widget)
    {
        if (widget->isWindow())
            return;
        // Installing again moves the filter to the front: no second copy.
        widget->installEventFilter(this);
        if (turnsWithTheWheel(widget) && widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        for (QWidget* child : widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            adopt(child);
    }
};

// A dialog that cannot be made as small as the room shows its controls in a
// box that scrolls, so that it fits and each control can still be reached
// (the box scrolls to the control that takes the focus).
void scrollWhenLarger(QDialog* dialog, QSize room)
{
    const QSize needed = dialog->size();
    const QSize least = minimumOf(dialog);
    if ((least.width() <= room.width() && least.height() <= room.height())
        || dialog->findChild<QScrollArea*>(ScrolledContentsName, Qt::FindDirectChildrenOnly))
        return;
    auto* contents = new QWidget;
    if (QLayout* layout = dialog->layout()) {
        // Takes the layout from the dialog, with the controls it holds.
        contents->setLayout(layout);
    } else {
        for (QWidget* child : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isWindow())
                child->setParent(contents);
        contents->setFixedSize(needed);
    }
    dialog->setMinimumSize(0, 0);
    dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto* box = new QScrollArea;
    box->setObjectName(ScrolledContentsName);
    box->setFrameShape(QFrame::NoFrame);
    // The Tab key goes from control to control as before.
    box->setFocusPolicy(Qt::NoFocus);
    box->setWidgetResizable(true);
    box->setWidget(contents);
    new WheelScrollsTheDialog(box, contents);
    auto* whole = new QVBoxLayout(dialog);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(box);
    // Room for a scroll bar across the side that fits.
    const int bar = dialog->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box);
    QSize size = needed;
    if (needed.width() > room.width())
        size.rheight() += bar;
    if (needed.height() > room.height())
        size.rwidth() += bar;
    dialog->resize(size.boundedTo(room));
}

const QString PlaceWhenShownName = QStringLiteral("placeWhenShown");

// Places a window on the screens once more as it first shows: a layout can
// grow then (a tab widget's does), and a window can have been moved since.
class PlaceWhenShown : public QObject {
public:
    explicit PlaceWhenShown(QWidget* form) : QObject(form)
    {
        setObjectName(PlaceWhenShownName);
        form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Show) {
            auto* form = static_cast<QWidget*>(watched);
            form->removeEventFilter(this);
            placeOn(form, allAreas(), minimumOf(form));
            deleteLater();
        }
        return false;
    }
};

// A window placed by the centring rules lies wholly on the screen; a dialog
// larger than the screen is made to fit it.
void keepWhollyOn(QWidget* form, const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return;
    if (auto* dialog = qobject_cast<QDialog*>(form))
        scrollWhenLarger(dialog, screens.front().size() - frameOf(form));
    placeOn(form, screens, minimumOf(form));
    if (!form->isVisible() && !form->findChild<QObject*>(PlaceWhenShownName, Qt::FindDirectChildrenOnly))
        new PlaceWhenShown(form);
}

void moveTo(QWidget* w, const UTIL::FormGeometry& g)
{
    const QRect screen = screenRect();
    w->move(screen.x() + Twips::X(w, g.Left), screen.y() + Twips::Y(w, g.Top));
}

} // namespace

int Twips::X(const QWidget* w, double twips)
{
    return ToPixels(twips, dpiX(w));
}

int Twips::Y(const QWidget* w, double twips)
{
    return ToPixels(twips, dpiY(w));
}

double Twips::FromX(const QWidget* w, double pixels)
{
    return FromPixels(pixels, dpiX(w));
}

double Twips::FromY(const QWidget* w, double pixels)
{
    return FromPixels(pixels, dpiY(w));
}

void Twips::SetGeometry(QWidget* w, double left, double top, double width, double height)
{
    w->setGeometry(X(w, left), Y(w, top), X(w, width), Y(w, height));
}

void Twips::SetClientSize(QWidget* w, double width, double height)
{
    w->setFixedSize(X(w, width), Y(w, height));
}

void Twips::SetOuterSize(QWidget* w, double width, double height)
{
    SetClientSize(w, width - FrameWidth, height - FrameHeight);
}

namespace {

// A window not sized by hand gets its layout's size when it is shown; take
// that size now, so it is placed as it will show.
void settleSize(QWidget* form)
{
    if (!form->isVisible() && form->layout() && !form->testAttribute(Qt::WA_Resized))
        form->adjustSize();
}

} // namespace

void UTIL::CenterForm(QWidget* form)
{
    withErrorTag("Util:CenterForm ", [&] {
        settleSize(form);
        const QRect screen = screenRect();
        FormGeometry g = geometryOf(form);
        g.Left -= float(Twips::FromX(form, screen.x()));
        g.Top -= float(Twips::FromY(form, screen.y()));
        moveTo(form, CenterFormGeometry(g, float(Twips::FromX(form, screen.width())),
                                        float(Twips::FromY(form, screen.height()))));
        keepWhollyOn(form, primaryArea());
    });
}

void UTIL::CenterFormOnForm(QWidget* form, const QWidget* other)
{
    if (!other) {
        CenterForm(form);
        return;
    }
    settleSize(form);
    const QRect screen = screenRect();
    auto relative = [&](const QWidget* w) {
        FormGeometry g = geometryOf(w);
        g.Left -= float(Twips::FromX(w, screen.x()));
        g.Top -= float(Twips::FromY(w, screen.y()));
        return g;
    };
    const FormGeometry over = relative(other);
    moveTo(form, CenterFormOnFormGeometry(relative(form), &over, float(Twips::FromX(form, screen.width())),
                                          float(Twips::FromY(form, screen.height()))));
    keepWhollyOn(form, primaryArea());
}

void UTIL::FitOnScreen(QWidget* form)
{
    const QScreen* screen = form->screen();
    if (!screen)
        return;
    const QSize available = screen->availableGeometry().size() - frameOf(form);
    // The minimum wins over a screen too small for it.
    const QSize fitted = form->size().boundedTo(available).expandedTo(minimumOf(form));
    if (fitted != form->size())
        form->resize(fitted);
}

void UTIL::SetGridFont(QTableView* grid, bool useListFont)
{
    const ProgramSettings& g = Settings();
    FONTS::ApplyGridFont(grid, useListFont ? g.gstrProblemListFontName : g.gstrFontName,
                         useListFont ? g.gvntProblemListFontSize : g.gvntFontSize);
}

void UTIL::KeepFormOnScreen(QWidget* form, double minimumWidth, double minimumHeight)
{
    placeOn(form, allAreas(),
            QSize(Twips::X(form, minimumWidth), Twips::Y(form, minimumHeight)).expandedTo(minimumOf(form)));
}

void UTIL::KeepSelectionPastClick(QLineEdit* box, const QFocusEvent& focus)
{
    if (focus.reason() != Qt::MouseFocusReason || !box->hasSelectedText())
        return;
    const int start = box->selectionStart();
    const int length = box->selectedText().size();
    QMetaObject::invokeMethod(
        box, [box, start, length] { box->setSelection(start, length); }, Qt::QueuedConnection);
}
