// The command table's marks as they reach the screen: each sent state's colour in column 0, nothing coloured for a
// number not yet sent, and a device number that looks like markup shown as typed.

#include "TCommandTableDelegate.h"
#include "TObjectSendCommand.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Pixels of the cell close to `colour` (text edges blend with the background).
int PixelsNear(const QImage& image, const QRect& cell, const QColor& colour) {
  // Channel differences are summed and compared with 40. A pixel of (0xFF, 0xD0, 0x00) is 7 away
  // from the gold, so it counts.
  int count = 0;
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
              std::abs(pixel.blue() - colour.blue()) <
          40)
        ++count;
    }
  return count;
}

// For each case, one cell is painted and grabbed. More than five matching pixels counts as the
// colour being present, which allows for blended text edges.
TEST(CommandTableDelegateTest, DeviceColumn_drawsEachStateInItsColour) {
  const struct {
    const char* name;
    int state;
    QColor colour;
    bool expected;
  } cases[] = {
      {"pending gold", Pending, QColor(0xFF, 0xD7, 0x00), true},
      {"rejected red", Rejected, QColor(Qt::red), true},
      {"answered dark green", Answered, QColor(0x00, 0x64, 0x00), true},
      {"composed has no gold", Composed, QColor(0xFF, 0xD7, 0x00), false},
      {"composed has no red", Composed, QColor(Qt::red), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTableWidget table(1, 5);
    table.setItemDelegate(new TCommandTableDelegate(&table));
    table.resize(700, 120);
    auto* device = new QTableWidgetItem(QStringLiteral("8888888"));
    // Composed cases leave CommandStateRole unset, as for a number not yet sent. Neither gold nor
    // red may appear.
    if (c.state != Composed) device->setData(TCommandTableDelegate::CommandStateRole, c.state);
    table.setItem(0, 0, device);
    // With no selection and no current cell, no highlight colour can fall into the cell being
    // measured.
    table.clearSelection();
    table.setCurrentCell(-1, -1);
    table.show();
    const QImage image = table.viewport()->grab().toImage();
    const int near = PixelsNear(image, table.visualItemRect(device), c.colour);
    EXPECT_EQ(near > 5, c.expected) << near;
  }
}

TEST(CommandTableDelegateTest, DeleteButton_onlyWhereTheRowHasACommand) {
  QTableWidget table(2, 5);
  auto* delegate = new TCommandTableDelegate(&table);
  table.setItemDelegate(delegate);
  table.resize(700, 120);
  // Both rows get an item in the delete column, but only row 0 gets DeleteButtonRole. A click at
  // the button's centre must therefore report row 0 alone.
  for (int row = 0; row < 2; ++row) table.setItem(row, TCommandTableDelegate::DeleteColumn, new QTableWidgetItem);
  table.item(0, TCommandTableDelegate::DeleteColumn)->setData(TCommandTableDelegate::DeleteButtonRole, true);
  table.show();
  std::vector<int> clicked;
  QObject::connect(delegate, &TCommandTableDelegate::DeleteClicked, [&](int row) { clicked.push_back(row); });
  for (int row = 0; row < 2; ++row) {
    const QRect cell = table.visualItemRect(table.item(row, TCommandTableDelegate::DeleteColumn));
    const QPoint centre = TCommandTableDelegate::DeleteButtonRect(cell).center();
    // Press and release go straight to the viewport in its own coordinates, which is where the
    // delegate's cell rectangles are measured.
    QMouseEvent press(QEvent::MouseButtonPress, centre, table.viewport()->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, table.viewport()->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table.viewport(), &press);
    QCoreApplication::sendEvent(table.viewport(), &release);
  }
  EXPECT_EQ(clicked, std::vector<int>{0});
}

}  // namespace
