#pragma once
// Every control the window's logic, tests and the accessibility bus look up carries its control name twice: as the
// objectName (tests, translations) and as the accessible description (AT-SPI clients, which see no objectName).
// Feature gating reads the control's Tag: a control with a non-zero Tag is enabled only from that firmware level on.

#include <QVariant>
#include <QWidget>

inline constexpr char ControlTagProperty[] = "Tag";

template <class W>
W* NameControl(W* control, const char* controlName) {
  control->setObjectName(QString::fromLatin1(controlName));
  control->setAccessibleDescription(QString::fromLatin1(controlName));
  return control;
}

inline void SetControlTag(QWidget* control, int tag) { control->setProperty(ControlTagProperty, tag); }
inline int ControlTag(const QObject* control) { return control->property(ControlTagProperty).toInt(); }
