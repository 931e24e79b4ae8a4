/*
 * Shapes and captions the pages' QTableWidget grids. ShapeGrid sets the columns, the rows and the
 * row height and hides Qt's headers. SetFixedCell writes caption cells, and
 * FitColumnsToFixedCells, called once the captions are in, widens the columns to fit them.
 */
#include "GridLook.h"

#include <QHeaderView>
#include <QPalette>
#include <QTableWidget>

#include <algorithm>

namespace {
constexpr int RowPaddingPx = 6;
// Cell margins and grid line around a caption.
constexpr int CaptionPaddingPx = 12;
}  // namespace

void ShapeGrid(QTableWidget* grid, std::initializer_list<int> columnWidths, int rowCount) {
  grid->setColumnCount(static_cast<int>(columnWidths.size()));
  grid->setRowCount(rowCount);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  // The row height is the font's line height plus 6 pixels, so it follows the widget's font.
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + RowPaddingPx);
  int column = 0;
  for (int width : columnWidths) grid->setColumnWidth(column++, width);
}

void SetFixedCell(QTableWidget* grid, int column, int row, const QString& text) {
  auto* cell = new QTableWidgetItem(text);
  cell->setFlags(Qt::ItemIsEnabled);
  cell->setBackground(grid->palette().brush(QPalette::Button));
  cell->setForeground(grid->palette().brush(QPalette::ButtonText));
  cell->setTextAlignment(Qt::AlignCenter);
  grid->setItem(row, column, cell);
}

void FitColumnsToFixedCells(QTableWidget* grid) {
  for (int column = 0; column < grid->columnCount(); ++column) {
    int width = grid->columnWidth(column);
    for (int row = 0; row < grid->rowCount(); ++row) {
      const QTableWidgetItem* cell = grid->item(row, column);
      // Any cell without the editable flag counts here, not only SetFixedCell captions. Widths
      // only grow: a caption 80 pixels wide in a 77-pixel column makes it 92.
      if (cell && !(cell->flags() & Qt::ItemIsEditable))
        width = std::max(width, grid->fontMetrics().horizontalAdvance(cell->text()) + CaptionPaddingPx);
    }
    grid->setColumnWidth(column, width);
  }
}
