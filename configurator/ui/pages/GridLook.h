#pragma once
// The grids keep their captions in fixed cells, so row and column indices stay those the sensor operations write
// to (the tare grid's data start at row 1, the automatic-taring points at row 3). Qt's own headers stay hidden.
// Cells are addressed column first, row second, as in the grids' descriptions.

#include <QString>

#include <initializer_list>

class QTableWidget;

void ShapeGrid(QTableWidget* grid, std::initializer_list<int> columnWidths, int rowCount);

// A caption the user can neither edit nor select, drawn in the header colour.
void SetFixedCell(QTableWidget* grid, int column, int row, const QString& text);

// Widens every column that is too narrow for one of its captions, so no caption is cut.
void FitColumnsToFixedCells(QTableWidget* grid);
