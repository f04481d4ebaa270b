#pragma once

#include "ui/list/ProblemListModel.h"

#include <QTableView>

// The list grid of a problem list window (lstProblems), addressed as the
// window's code addresses it: row 0 is the header row, rows 1 onwards hold
// one report each; column 0 the report number and column 1 the status id,
// both hidden; widths in twips. Every row has the same height, so a list of
// any length scrolls evenly.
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

    double ColWidth(int column) const;
    void SetColWidth(int column, double twips);

    void SetHeaderRowVisible(bool visible);
    bool HeaderRowVisible() const;

    // How many rows the grid shows at once at its present height.
    qint32 VisibleRowCapacity() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void fitRowHeight();

    ProblemListModel m_model;
};
