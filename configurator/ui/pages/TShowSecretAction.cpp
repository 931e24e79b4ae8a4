#include "TShowSecretAction.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
constexpr int IconSidePx = 16;
// The eye's room at the end of the box, with the gap Qt leaves around a line-edit action.
constexpr int ActionRoomPx = IconSidePx + 8;

QIcon DrawEyeIcon(const QColor& ink) {
  QPixmap eye(IconSidePx, IconSidePx);
  eye.fill(Qt::transparent);
  QPainter painter(&eye);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(ink, 1.4));
  QPainterPath lids;
  lids.moveTo(1, 8);
  lids.quadTo(8, 1, 15, 8);
  lids.quadTo(8, 15, 1, 8);
  painter.drawPath(lids);
  painter.setBrush(ink);
  painter.drawEllipse(QPointF(8, 8), 2.5, 2.5);
  return QIcon(eye);
}
}  // namespace

TShowSecretAction::TShowSecretAction(QLineEdit* secretBox)
    : QAction(DrawEyeIcon(secretBox->palette().color(QPalette::Text)), QString(), secretBox), secretBox(secretBox) {
  setCheckable(true);
  secretBox->addAction(this, QLineEdit::TrailingPosition);
  // A box fitted to its text keeps that room for the text.
  if (secretBox->minimumWidth() == secretBox->maximumWidth())
    secretBox->setFixedWidth(secretBox->maximumWidth() + ActionRoomPx);
  connect(this, &QAction::toggled, this, &TShowSecretAction::ShowSecret);
  ShowSecret(false);
}

void TShowSecretAction::ShowSecret(bool shown) {
  secretBox->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
  setText(shown ? tr("Скрыть") : tr("Показать"));
  setToolTip(text());
}
