#pragma once
// The automatic-taring page's pump, drawn rather than loaded: a running pump is green, a stopped one grey.

#include <QPixmap>

inline constexpr int PumpPictureSidePx = 32;

QPixmap DrawPumpPicture(bool running);
