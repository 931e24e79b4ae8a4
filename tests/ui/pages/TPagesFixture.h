#pragma once
// The five pages as the main window holds them, and lookups of their form-named controls.

#include "NamedControls.h"

#include <QList>
#include <QTabWidget>
#include <QWidget>

#include <gtest/gtest.h>

class TPagesFixture : public ::testing::Test {
 protected:
  TPagesFixture() {
    tabs.addTab(rida, TRidaPage::Caption());
    tabs.addTab(tare, TTarePage::Caption());
    tabs.addTab(log, TLogPage::Caption());
    tabs.addTab(service, TServicePage::Caption());
    tabs.addTab(autoTare, TAutoTarePage::Caption());
  }

  QList<QWidget*> Pages() const { return {rida, tare, log, service, autoTare}; }

  // Every widget that carries a form name, on every page.
  QList<QWidget*> NamedControls() const {
    QList<QWidget*> named;
    for (QWidget* page : Pages())
      for (QWidget* control : page->findChildren<QWidget*>())
        if (!control->accessibleDescription().isEmpty()) named.append(control);
    return named;
  }

  QTabWidget tabs;
  TRidaPage* rida = new TRidaPage;
  TTarePage* tare = new TTarePage;
  TLogPage* log = new TLogPage;
  TServicePage* service = new TServicePage;
  TAutoTarePage* autoTare = new TAutoTarePage;
};
