#pragma once
// An endless circular progress indicator: segments around a circle, the lit run stepping on a timer.

#include <QColor>
#include <QTimer>
#include <QWidget>

class TCircularProgress : public QWidget {
  Q_OBJECT

 public:
  static constexpr int SegmentCount = 12;
  static constexpr int StepIntervalMs = 100;
  static constexpr QRgb ActiveColour = 0x9F9FFF;
  static constexpr QRgb InactiveColour = 0xC0C0C0;  // silver
  static constexpr QRgb TransitionColour = 0x0000A0;
  static constexpr QRgb ProgressColour = 0x800040;

  explicit TCircularProgress(QWidget* parent = nullptr);

  // The segment at the head of the lit run, 0 to SegmentCount − 1.
  int Position() const { return position_; }
  void SetPosition(int position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Steps only while shown: a hidden indicator costs nothing.
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Step();
  QColor SegmentColour(int segment) const;

  int position_ = 0;
  QTimer stepTimer_;
};
