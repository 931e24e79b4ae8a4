#pragma once
// The configurator's version, shown in the main window's caption and in the About box.

#include <QString>

struct TProgramVersion {
  unsigned Major = 0;
  unsigned Minor = 0;
  unsigned Release = 0;
  QString BuildDate;  // "DD.MM.YYYY"; empty when unknown
};

// The version this program was built as, and when.
TProgramVersion ProgramVersion();

// Reads "major.minor.release" from the start of a file version ("1.5.3.117" gives 1, 5, 3); numbers it cannot
// read stay 0 ("2.0" gives 2, 0, 0).
TProgramVersion ParseFileVersion(const QString& text);
