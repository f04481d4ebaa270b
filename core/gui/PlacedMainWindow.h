#pragma once

#include "core/gui/ActiveForm.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"

#include <QMainWindow>

// A main window with the IMainWindow members every main window answers alike:
// its place on the screen in twips, whether it is the window activated last,
// and the user's fonts. Interface is IMainWindow or one derived from it.
template <class Interface>
class PlacedMainWindow : public QMainWindow, public Interface {
public:
    using QMainWindow::QMainWindow;

    double Top() const override { return Twips::FromY(this, pos().y()); }
    double Left() const override { return Twips::FromX(this, pos().x()); }
    void Move(double left, double top) override { move(Twips::X(this, left), Twips::Y(this, top)); }
    bool IsActiveForm() const override { return gfrmActiveForm() == static_cast<const QWidget*>(this); }
    void SetFonts() override { FONTS::SetFonts(this); }
};
