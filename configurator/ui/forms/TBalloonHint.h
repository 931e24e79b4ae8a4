#pragma once
// A balloon that points at a place on the screen with a short message and hides by itself.

#include <QPainterPath>
#include <QTimer>
#include <QWidget>

class QLabel;

class TBalloonHint : public QWidget {
  Q_OBJECT

 public:
  explicit TBalloonHint(QWidget* parent = nullptr);

  // Shows `text` as the balloon's title with its tail at `globalPos`; a balloon already shown is replaced.
  void ShowAt(const QString& text, QPoint globalPos, int hideAfterMs);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QPainterPath Outline() const;

  QLabel* BalloonHint1 = nullptr;
  QTimer hideTimer_;
  // The tail's tip, in the balloon's own coordinates; above the body or below it near the screen's bottom.
  QPoint tailTip_;
  bool tailBelow_ = false;
};
