#pragma once
// The two colours the window speaks in: green for a sensor that is fine, red for no sensor or an error.

#include <QColor>
#include <QPalette>
#include <QWidget>

inline const QColor StatusGreen{0, 128, 0};
inline const QColor ErrorRed{Qt::red};

inline void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  widget->setPalette(palette);
}

// Back to the colours of the window's style.
inline void SetNormalColour(QWidget* widget) { widget->setPalette(QPalette()); }
