#include "IntegrityCheck.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString DigestFileName = QStringLiteral("PEMURida.sha256");
constexpr qsizetype DigestHexDigits = 64;
// A digest line is 64 digits, blanks and a file name; anything far longer is not a digest file.
constexpr qint64 DigestFileMaxBytes = 4096;

bool IsHexDigit(char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'); }

// The digest of "HEX", "HEX  name" or "HEX *name" on the first line, lower case; empty when the line is none.
QByteArray DigestFromLine(const QByteArray& content) {
  const qsizetype end = content.indexOf('\n');
  QByteArray line = end < 0 ? content : content.left(end);
  if (line.endsWith('\r')) line.chop(1);
  if (line.size() < DigestHexDigits) return {};
  for (qsizetype i = 0; i < DigestHexDigits; ++i) {
    if (!IsHexDigit(line[i])) return {};
  }
  if (line.size() > DigestHexDigits && line[DigestHexDigits] != ' ' && line[DigestHexDigits] != '\t') return {};
  return line.left(DigestHexDigits).toLower();
}

}  // namespace

TIntegrity CheckProgramIntegrity(const QString& programPath) {
  QFile digestFile(QFileInfo(programPath).dir().filePath(DigestFileName));
  if (!digestFile.exists()) return TIntegrity::NoDigestFile;
  if (!digestFile.open(QIODevice::ReadOnly)) return TIntegrity::DigestMalformed;
  const QByteArray expected = DigestFromLine(digestFile.read(DigestFileMaxBytes));
  if (expected.isEmpty()) return TIntegrity::DigestMalformed;

  QFile program(programPath);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!program.open(QIODevice::ReadOnly) || !hash.addData(&program) || program.error() != QFileDevice::NoError)
    return TIntegrity::ProgramUnreadable;
  return hash.result().toHex() == expected ? TIntegrity::Verified : TIntegrity::Mismatch;
}
