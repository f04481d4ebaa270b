#pragma once

#include <QIcon>
#include <QList>

// The pictures of the problem list window's toolbar buttons, in the order of
// the toolbar's keyed buttons (image 1 is "NewProject" ... image 21
// "RefreshQuery"). Drawn once, shared by every window.
class frmIconHolder {
public:
    static constexpr int ImageCount = 21;
    // Image i, counted from 1.
    static const QIcon& Image(int index);
    static const QList<QIcon>& ImageList();
};
