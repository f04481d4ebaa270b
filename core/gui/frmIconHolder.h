#pragma once

#include <QIcon>
#include <QList>

// The pictures of the toolbar buttons of the list and report windows: images
// 1 to 21 in the order of the list toolbar's keyed buttons ("NewProject" ...
// "RefreshQuery"), then 22 "Cut", 23 "Copy", 24 "Paste", 25 "Attach", 26
// "Next", 27 "Previous", 28 "Maximize Details", 29 "Restore Details", 30
// "Insert Hyperlink". Drawn once, shared by every window.
class frmIconHolder {
public:
    static constexpr int ImageCount = 30;
    // Image i, counted from 1.
    static const QIcon& Image(int index);
    static const QList<QIcon>& ImageList();
};
