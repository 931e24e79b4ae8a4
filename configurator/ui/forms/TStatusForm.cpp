/*
 * Frameless tool window showing a bold status line over an endless progress bar, appearing without
 * taking focus. ShowAction sets the text, centres the window over the given one and shows it.
 * UpdateAction only changes the text, and HideAction only hides the window. Text is fitted by
 * shrinking the font, and wraps only at the smallest size.
 */
#include "TStatusForm.h"

#include "ControlNames.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

constexpr int StatusClientWidth = 315;
constexpr int StatusClientHeight = 109;
constexpr int BorderPx = 4;
constexpr int ProgressHeightPx = 37;
constexpr int ActionPointSize = 24;
// Long texts shrink down to this size rather than being cut off.
constexpr int SmallestActionPointSize = 11;

}  // namespace

TStatusForm::TStatusForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("StatusForm"));
  // A busy notice: the user keeps typing into the window they were in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(StatusClientWidth, StatusClientHeight);
  // The frame around the panel takes the colour of an active window caption.
  setAutoFillBackground(true);
  QPalette framePalette = palette();
  framePalette.setColor(QPalette::Window, framePalette.color(QPalette::Active, QPalette::Highlight));
  setPalette(framePalette);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(BorderPx, BorderPx, BorderPx, BorderPx);
  auto* panel = new QFrame;
  panel->setObjectName(QStringLiteral("panelAction"));
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setAutoFillBackground(true);
  QPalette panelPalette = framePalette;
  // The inner panel returns to the application's normal window colour, so only the BorderPx margin
  // shows the highlight.
  panelPalette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
  panel->setPalette(panelPalette);
  outer->addWidget(panel);

  auto* inner = new QVBoxLayout(panel);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(0);
  lbAction = NameControl(new QLabel, "lbAction");
  lbAction->setAlignment(Qt::AlignCenter);
  inner->addWidget(lbAction, 1);
  ProgressBar1 = NameControl(new QProgressBar, "ProgressBar1");
  // A range of 0 to 0 gives a busy, animated bar with no position.
  ProgressBar1->setRange(0, 0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setFixedHeight(ProgressHeightPx);
  inner->addWidget(ProgressBar1);
}

void TStatusForm::ShowAction(const QString& text, QWidget* over) {
  SetActionText(text);
  if (over) {
    const QRect owner = over->window()->frameGeometry();
    move(owner.left() + owner.width() / 2 - width() / 2, owner.top() + owner.height() / 2 - height() / 2);
  }
  show();
  raise();
}

void TStatusForm::UpdateAction(const QString& text) { SetActionText(text); }

void TStatusForm::HideAction() { hide(); }

void TStatusForm::SetActionText(const QString& text) {
  QFont font = lbAction->font();
  font.setBold(true);
  // Width left for a single line: 315 − 2×4 − 8 = 299 px.
  const int room = StatusClientWidth - 2 * BorderPx - 8;
  int size = ActionPointSize;
  // Tries 24, 23 and so on down to 12, stopping at the first size whose one-line width fits in
  // room. If even 12 is too wide, the loop ends at 11 without measuring it.
  for (; size > SmallestActionPointSize; --size) {
    font.setPointSize(size);
    if (QFontMetrics(font).horizontalAdvance(text) <= room) break;
  }
  font.setPointSize(size);
  lbAction->setFont(font);
  // Wrapping is on only at the smallest size, the last resort when the text may still not fit on
  // one line.
  lbAction->setWordWrap(size == SmallestActionPointSize);
  lbAction->setText(text);
}
