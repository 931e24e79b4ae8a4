/*
 * Paints and handles the command table's cells. A device cell whose CommandStateRole holds a state
 * other than Composed is drawn bold in that state's colour. A delete-column cell with
 * DeleteButtonRole set is drawn as a push button with a red cross, and a left-button release
 * inside the button emits DeleteClicked with the row. All other cells, and all other events, go to
 * QStyledItemDelegate unchanged.
 */
#include "TCommandTableDelegate.h"

#include "TObjectSendCommand.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

namespace {

constexpr int GlyphSidePx = 10;

const QColor PendingColour(0xFF, 0xD7, 0x00);
const QColor RejectedColour(Qt::red);
const QColor AnsweredColour(0x00, 0x64, 0x00);

// Any other state gives an invalid colour.
QColor StateColour(int state) {
  switch (state) {
    case Pending: return PendingColour;
    case Rejected: return RejectedColour;
    case Answered: return AnsweredColour;
    default: return {};
  }
}

// A red cross: the delete glyph on the row's button.
QIcon DrawDeleteIcon() {
  // Drawn once in the constructor and shared by every painted button.
  QPixmap glyph(GlyphSidePx, GlyphSidePx);
  glyph.fill(Qt::transparent);
  QPainter painter(&glyph);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0xC0, 0x10, 0x10), 2.0, Qt::SolidLine, Qt::RoundCap));
  // The 1.5 px inset keeps the 2 px round-capped strokes inside the pixmap.
  painter.drawLine(QPointF(1.5, 1.5), QPointF(GlyphSidePx - 1.5, GlyphSidePx - 1.5));
  painter.drawLine(QPointF(GlyphSidePx - 1.5, 1.5), QPointF(1.5, GlyphSidePx - 1.5));
  return QIcon(glyph);
}

// Both tests are needed: the empty row's delete cell has no role set, so it is painted as an
// ordinary cell.
bool HasDeleteButton(const QModelIndex& index) {
  return index.column() == TCommandTableDelegate::DeleteColumn &&
         index.data(TCommandTableDelegate::DeleteButtonRole).toBool();
}

}  // namespace

TCommandTableDelegate::TCommandTableDelegate(QObject* parent)
    : QStyledItemDelegate(parent), deleteIcon_(DrawDeleteIcon()) {}

// A fixed square centred in the cell; painting and hit-testing both use it, so a click counts only
// where the button is drawn.
QRect TCommandTableDelegate::DeleteButtonRect(const QRect& cell) {
  QRect button(0, 0, DeleteButtonSidePx, DeleteButtonSidePx);
  button.moveCenter(cell.center());
  return button;
}

void TCommandTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  if (index.column() == DeviceColumn) {
    const int state = index.data(CommandStateRole).toInt();
    if (state != Composed) {
      PaintDeviceMark(painter, option, index, state);
      return;
    }
  }
  if (HasDeleteButton(index)) {
    PaintDeleteButton(painter, option, index);
    return;
  }
  QStyledItemDelegate::paint(painter, option, index);
}

void TCommandTableDelegate::PaintDeviceMark(QPainter* painter, const QStyleOptionViewItem& option,
                                            const QModelIndex& index, int state) const {
  QStyleOptionViewItem cell = option;
  initStyleOption(&cell, index);
  cell.font.setBold(true);
  // Text and highlighted text get the same colour, so the mark keeps its colour when the row is
  // selected.
  cell.palette.setColor(QPalette::Text, StateColour(state));
  cell.palette.setColor(QPalette::HighlightedText, StateColour(state));
  const QWidget* view = option.widget;
  // Falls back to the application style when the option carries no widget.
  QStyle* style = view ? view->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);
}

void TCommandTableDelegate::PaintDeleteButton(QPainter* painter, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const {
  QStyleOptionViewItem cell = option;
  initStyleOption(&cell, index);
  // The cell's background and selection are drawn with no text; the button goes on top.
  cell.text.clear();
  const QWidget* view = option.widget;
  QStyle* style = view ? view->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);

  QStyleOptionButton button;
  button.rect = DeleteButtonRect(option.rect);
  // Always drawn enabled and raised; no pressed look is shown.
  button.state = QStyle::State_Enabled | QStyle::State_Raised;
  button.icon = deleteIcon_;
  button.iconSize = QSize(GlyphSidePx, GlyphSidePx);
  button.palette = option.palette;
  style->drawControl(QStyle::CE_PushButton, &button, painter, view);
}

bool TCommandTableDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) {
  if (!HasDeleteButton(index)) return QStyledItemDelegate::editorEvent(event, model, option, index);
  // Presses and double-clicks on the button cell are consumed; a release with another button, or
  // outside the square, is consumed too but emits nothing.
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: return true;
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton && DeleteButtonRect(option.rect).contains(mouse->position().toPoint()))
        emit DeleteClicked(index.row());
      return true;
    }
    default: return QStyledItemDelegate::editorEvent(event, model, option, index);
  }
}
