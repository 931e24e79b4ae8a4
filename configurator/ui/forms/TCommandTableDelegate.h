#pragma once
// How the command table draws what its rows hold: the device number of a sent command in its state's colour, and
// the delete button of a row that has a command. The marks come from item data, never from markup in the text, so
// a description or a reply shows exactly as written.

#include <QStyledItemDelegate>

class TCommandTableDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // Column-0 item data: the row command's TCommandState; absent or Composed: the number as typed.
  static constexpr int CommandStateRole = Qt::UserRole + 1;
  // Column-4 item data: true when the row has a command and so a delete button.
  static constexpr int DeleteButtonRole = Qt::UserRole + 2;
  static constexpr int DeviceColumn = 0;
  static constexpr int DeleteColumn = 4;
  static constexpr int DeleteButtonSidePx = 18;

  explicit TCommandTableDelegate(QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  // The delete button's place inside its cell.
  static QRect DeleteButtonRect(const QRect& cell);

 signals:
  void DeleteClicked(int row);

 private:
  void PaintDeviceMark(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                       int state) const;
  void PaintDeleteButton(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

  QIcon deleteIcon_;
};
