#include "core/gui/FormUtil.h"

#include "core/FormPlacement.h"
#include "core/Globals.h"
#include "core/Twips.h"
#include "core/UTIL.h"
#include "core/gui/FONTS.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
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
}

void UTIL::FitOnScreen(QWidget* form)
{
    const QScreen* screen = form->screen();
    if (!screen)
        return;
    const QSize frame = form->frameGeometry().size() - form->geometry().size();
    const QSize available = screen->availableGeometry().size() - frame;
    const QSize minimum = form->minimumSize().expandedTo(form->minimumSizeHint());
    // The minimum wins over a screen too small for it.
    const QSize fitted = form->size().boundedTo(available).expandedTo(minimum);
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
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    const QRect placed = PlaceOnScreens(QRect(form->pos(), form->size()),
                                        QSize(Twips::X(form, minimumWidth), Twips::Y(form, minimumHeight)), screens);
    if (placed.size() != form->size())
        form->resize(placed.size());
    if (placed.topLeft() != form->pos())
        form->move(placed.topLeft());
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
