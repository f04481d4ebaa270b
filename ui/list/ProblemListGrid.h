#pragma once

#include "ui/list/ProblemListModel.h"

#include <QHash>
#include <QTableView>

class QContextMenuEvent;
class QKeyEvent;
class QMouseEvent;

// The list grid of a problem list window (lstProblems), addressed as the
// window's code addresses it: row 0 is the header row, rows 1 onwards hold
// one report each; column 0 the report number and column 1 the status id,
// both hidden; widths in twips. Every row has the same height, so a list of
// any length scrolls evenly.
//
// It tells the window what the user does in it as notifications in the
// order the window's rules expect: a release emits MouseUp, then Click for
// the left button; a double-click emits DblClick between its two releases; a
// release that ends a column resize emits AfterUserResize only. Positions are
// twips from the grid's top left corner, the header row included.
class ProblemListGrid : public QTableView {
    Q_OBJECT
public:
    explicit ProblemListGrid(QWidget* parent = nullptr);

    ProblemListModel& Model() { return m_model; }
    const ProblemListModel& Model() const { return m_model; }

    // The header row and the data rows.
    qint32 Rows() const { return m_model.RowCount() + 1; }
    // The current row; -1 for none.
    qint32 Row() const;
    // Makes the row current and the selection; -1 leaves no current row.
    void SetRow(qint32 row);
    // The first and the last selected row; -1 when none is selected.
    qint32 FirstSelectedRow() const;
    qint32 RowSel() const;

    QString TextMatrix(qint32 row, int column) const;
    void SetTextMatrix(qint32 row, int column, const QString& text);
    bool CellChecked(qint32 row, int column) const;
    void SetCellChecked(qint32 row, int column, bool checked);
    // Appends a row of TAB-separated cell texts; its row number.
    qint32 AddItem(const QString& tabText);

    // Scrolls so that the cell is visible.
    void ShowCell(qint32 row, int column);

    // The width the column shows (twips).
    double ColWidth(int column) const;
    // Shows the column that wide, or as wide as its label in the header's
    // font when that is wider (a width of 0 stays 0).
    void SetColWidth(int column, double twips);
    // The width SetColWidth gave the column, as long as nobody has resized it
    // since; else the width it shows. A label widened for display is not
    // written back into a view unless the user sizes the column.
    double GivenColWidth(int column) const;

    void SetHeaderRowVisible(bool visible);
    bool HeaderRowVisible() const;

    // How many rows the grid shows at once at its present height.
    qint32 VisibleRowCapacity() const;

    // Mouse buttons and shift keys as the notifications give them.
    static constexpr int LeftButton = 1;
    static constexpr int RightButton = 2;
    static constexpr int MiddleButton = 4;
    static constexpr int ShiftMask = 1;
    static constexpr int CtrlMask = 2;
    static constexpr int AltMask = 4;

    // Whether a height (twips from the grid's top) lies on the shown header row.
    bool InHeaderRow(double y) const;
    // The grid column whose header lies under a position (twips from the
    // grid's left), as the header has it scrolled; -1 right of the last one.
    int ColumnAtX(double x) const;
    // The data row drawn under a height (twips from the grid's top); -1 over
    // the header row or below the last row.
    qint32 RowAtY(double y) const;

signals:
    // The selection changed, by the user or by the program.
    void AfterSelChange();
    // The user changed a column's width.
    void AfterUserResize();
    void Click();
    void DblClick();
    // A character typed in the grid; Enter is 13. The key goes on to the grid.
    void KeyPress(int keyAscii);
    void MouseUp(int button, int shift, double x, double y);
    // The context-menu key (or Shift+F10) was pressed in the grid.
    void PopUpKey();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    friend class ProblemListHeader;
    void fitRowHeight();
    // The notifications of a mouse release on the header row or the rows.
    void notifyRelease(QWidget* from, const QMouseEvent* event);

    ProblemListModel m_model;
    struct GivenWidth {
        double Twips; // as given
        int Shown;    // pixels, the label's width when wider
    };
    QHash<int, GivenWidth> m_givenWidths;
    // The last press came as the second click of a double-click: its release is no Click.
    bool m_releaseEndsDoubleClick = false;
};
