/*
 * Builds the program's version from build-time macros and reads the leading "major.minor.release"
 * numbers of dotted version text.
 */
#include "ProgramVersion.h"

#include <array>
#include <limits>

TProgramVersion ProgramVersion() {
  TProgramVersion version = ParseFileVersion(QStringLiteral(PEMU_PROGRAM_VERSION));
  version.BuildDate = QStringLiteral(PEMU_BUILD_DATE);
  return version;
}

TProgramVersion ParseFileVersion(const QString& text) {
  std::array<unsigned, 3> parts{};
  qsizetype at = 0;
  for (std::size_t part = 0; part < parts.size(); ++part) {
    if (part > 0) {
      // A missing dot stops the loop and leaves later parts at 0.
      if (at >= text.size() || text[at] != u'.') break;
      ++at;
    }
    // Blanks are skipped only before the first number.
    if (part == 0) {
      while (at < text.size() && text[at].isSpace()) ++at;
    }
    const qsizetype start = at;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') ++at;
    bool ok = false;
    const qulonglong value = text.mid(start, at - start).toULongLong(&ok);
    // No digits, or a number above unsigned's range, stops the loop: "1.x" gives 1, 0, 0.
    if (!ok || value > std::numeric_limits<unsigned>::max()) break;
    parts[part] = static_cast<unsigned>(value);
  }
  return {parts[0], parts[1], parts[2], {}};
}
