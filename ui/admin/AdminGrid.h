#pragma once

#include "core/gui/GridCellFormat.h"
#include "ui/admin/rules/AdminGridRows.h"

#include <QAbstractTableModel>
#include <QTableView>

// The grid of an administration dialog over its AdminGridRows: the header row
// shown as the column headers, one entry per line, whole rows selected one at
// a time, no editing, column widths the user may change. The dialog changes
// the rows and calls Refresh; the grid reports the user's clicks and keys.
class AdminGrid : public QTableView {
    Q_OBJECT
public:
    AdminGrid(AdminGridRows& rows, QWidget* parent = nullptr);

    AdminGridRows& Rows() { return m_rows; }
    // Shows the rows and the highlight as they are now.
    void Refresh();
    void SetColWidth(int col, double twips);

signals:
    // After a click: the highlighted row followed it (-1 when the click
    // left no entry row under it).
    void Click();
    void DblClick();
    // Up and Down are left to the dialog, which moves the highlight itself;
    // other keys move it as a list does.
    void KeyDown(int key);

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    class Model;
    void followCurrent();
    void fitRowHeight();

    AdminGridRows& m_rows;
    Model* m_model = nullptr;
};
