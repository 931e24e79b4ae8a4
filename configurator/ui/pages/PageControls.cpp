/*
 * Factory helpers that create page controls with their parent set and pass each named one through
 * NameControl, plus compact grid layouts and caption–field pairs. MakeEdit sizes short boxes
 * through FitEditWidth, and AddCaptionedField places a caption and links it to its field as buddy.
 */
#include "PageControls.h"

#include "ControlNames.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int MarginPx = 4;
constexpr int SpacingPx = 3;
// Frame, text margins and cursor of a line edit around its text.
constexpr int EditChromePx = 14;
// Fields wider than this many characters take what the layout gives them.
constexpr int LongestFittedChars = 16;
}  // namespace

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text) {
  return NameControl(new QLabel(text, parent), name);
}

QLabel* MakeCaption(QWidget* parent, const QString& text) { return new QLabel(text, parent); }

QLineEdit* MakeEdit(QWidget* parent, const char* name, int maxLength) {
  auto* edit = NameControl(new QLineEdit(parent), name);
  // A maxLength of 0 or less keeps Qt's own length limit and leaves the width to the layout.
  if (maxLength > 0) edit->setMaxLength(maxLength);
  if (maxLength > 0 && maxLength <= LongestFittedChars) FitEditWidth(edit, maxLength);
  return edit;
}

// With six characters the box is the width of "WWWWWW" plus 14 pixels.
void FitEditWidth(QLineEdit* edit, int chars) {
  // A wide letter per character, so the longest text the box takes stays in view.
  edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('W'))) + EditChromePx);
}

QComboBox* MakeList(QWidget* parent, const char* name, const QStringList& items) {
  auto* list = NameControl(new QComboBox(parent), name);
  list->addItems(items);
  return list;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
  return NameControl(new QPushButton(caption, parent), name);
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& title) {
  return NameControl(new QGroupBox(title, parent), name);
}

QGridLayout* MakeCompactGrid(QWidget* owner) {
  // Passing owner installs this grid as owner's layout, and owner then owns it.
  auto* grid = new QGridLayout(owner);
  grid->setContentsMargins(MarginPx, MarginPx, MarginPx, MarginPx);
  grid->setSpacing(SpacingPx);
  return grid;
}

void AddCaptionedField(QGridLayout* grid, int row, int column, QLabel* caption, QWidget* field) {
  caption->setBuddy(field);
  grid->addWidget(caption, row, column);
  grid->addWidget(field, row, column + 1, Qt::AlignLeft);
}

void AddCaptionedField(QGridLayout* grid, int row, int column, QLabel* caption, QWidget* field, QLayout* fieldRow) {
  // Only fieldRow goes into the grid; field serves just as the buddy, so it appears only if
  // fieldRow holds it.
  caption->setBuddy(field);
  grid->addWidget(caption, row, column);
  grid->addLayout(fieldRow, row, column + 1);
}
