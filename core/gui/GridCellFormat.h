#pragma once

#include <Qt>

// What the font helpers ask of a grid's model beyond Qt's own: one cell
// property set over a range of cells at once. A grid model that keeps its own
// cell alignment implements it; the font itself is the view's.
class GridCellFormat {
public:
    virtual ~GridCellFormat() = default;
    // Rows and columns from 0, both ends included.
    virtual void setCellAlignment(int firstRow, int firstColumn, int lastRow, int lastColumn,
                                  Qt::Alignment alignment) = 0;
};
