#pragma once
// The window's page control. A live reading that changes a label's text asks every layout up to the window to
// look again; the toolkit's tab widget then repaints itself and the whole page, twice a second while a sensor is
// polled. This one lays itself out again only when something its layout depends on has changed.

#include <QSize>
#include <QTabWidget>

class TPageControl final : public QTabWidget {
  Q_OBJECT
 public:
  explicit TPageControl(QWidget* parent = nullptr) : QTabWidget(parent) {}

 protected:
  bool event(QEvent* event) override;

 private:
  // What the tab widget's own layout is computed from: its size, and what the tab bar and the pages ask for.
  struct TLayoutInputs {
    QSize Size;
    QSize TabBarHint;
    QSize PagesHint;
    QSize PagesMinimumHint;
    bool operator==(const TLayoutInputs&) const = default;
  };
  TLayoutInputs CurrentInputs() const;

  TLayoutInputs laidOutFor_;
};
