#pragma once
// The inclinometer target: circles and a cross on the button-face colour, one pixel per degree, and a 15 x 15
// marker whose top-left corner sits at (roll + 99, pitch + 99), so roll 0 / pitch 0 puts its centre lines on the
// picture's centre. Each centre line of the marker is white while its angle is 0 and black otherwise: the vertical
// line follows the roll, the horizontal one the pitch. The marker never leaves the picture: larger angles keep it at
// the edge. Until the first angles arrive there is no marker.

#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <optional>

class TInclinometerTarget : public QWidget {
  Q_OBJECT

 public:
  static constexpr int PictureSidePx = 213;
  static constexpr int MarkerSidePx = 15;
  static constexpr int MarkerCentrePx = 7;
  static constexpr int MarkerOriginPx = 99;

  explicit TInclinometerTarget(QWidget* parent = nullptr);

  void SetAngles(int roll, int pitch);
  // Back to the picture of the calibration's start: the target without a marker.
  void Reset();

  // Top-left corner of the marker, empty while there is none.
  std::optional<QPoint> MarkerPosition() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QPixmap DrawTarget() const;

  QPixmap target;
  std::optional<QPoint> markerPosition;
  int roll = 0;
  int pitch = 0;
};
