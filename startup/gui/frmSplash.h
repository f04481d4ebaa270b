#pragma once

#include <QWidget>

// The window shown while the client starts: borderless, not in the task bar,
// the product's name and version on its picture.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    frmSplash();

protected:
    void paintEvent(QPaintEvent* event) override;
};
