#pragma once

#include <QRect>

class QFocusEvent;
class QLineEdit;
class QTableView;
class QWidget;

// Twips on a widget's screen: 1440 to the logical inch.
namespace Twips {
int X(const QWidget* w, double twips);
int Y(const QWidget* w, double twips);
double FromX(const QWidget* w, double pixels);
double FromY(const QWidget* w, double pixels);
// Places a child control, or sizes a window's inside, from twips.
void SetGeometry(QWidget* w, double left, double top, double width, double height);
// The inside of a window made this many twips wide and high.
void SetClientSize(QWidget* w, double width, double height);
// The frame a fixed dialog's outer size includes (borders and title bar).
inline constexpr int FrameWidth = 90;
inline constexpr int FrameHeight = 375;
// A fixed window sized by its outer width and height.
void SetOuterSize(QWidget* w, double width, double height);
} // namespace Twips

namespace UTIL {

// Centres the window on the primary screen a little above the middle; it
// then lies wholly on the screen's usable area (UTIL::PlaceOnScreens), a
// dialog larger than that area scrolling its controls in a box that fits.
void CenterForm(QWidget* form);
// Centres the window over the other one (on the screen when other is null)
// and moves it back onto the primary screen, wholly, as CenterForm does.
void CenterFormOnForm(QWidget* form, const QWidget* other);
// Resizes a main window that a stored size made too small or too large: it
// is never smaller than its minimum size nor larger than the screen it is on
// (frame included). Its place is left as it is.
void FitOnScreen(QWidget* form);
// Every cell of the grid in the list font (useListFont) or the general font,
// aligned left and top.
void SetGridFont(QTableView* grid, bool useListFont);
// At least the minimum size (twips), and, when the screens do not show all
// of the window, fitted and moved wholly onto the screen holding most of it
// (UTIL::PlaceOnScreens). A window that lies wholly on them stays.
void KeepFormOnScreen(QWidget* form, double minimumWidth, double minimumHeight);
// What a box selected as it took the focus stays selected after the click
// that gave it: the box places the caret at the press, after the focus.
void KeepSelectionPastClick(QLineEdit* box, const QFocusEvent& focus);

} // namespace UTIL
