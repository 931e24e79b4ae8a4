#include "PdfInspection.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

constexpr int ToolBoundMs = 30000;

bool RunTool(const QString& program, const QStringList& arguments, QByteArray& output) {
  QProcess tool;
  tool.start(program, arguments);
  if (!tool.waitForFinished(ToolBoundMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
    return false;
  output = tool.readAllStandardOutput();
  return true;
}

}  // namespace

QString PdfLayoutText(const QString& path) {
  QByteArray text;
  const QStringList arguments{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                              QStringLiteral("-")};
  if (!RunTool(QStringLiteral("pdftotext"), arguments, text)) return {};
  // As a reader sees it: a ligature ("ﬁ") is its two letters.
  return QString::fromUtf8(text).normalized(QString::NormalizationForm_KC);
}

QStringList PdfTableRows(const QString& text) {
  // A row starts its line: the point's number, its litres and its raw value; the chart's labels may follow. The
  // chart's own lines of numbers stand further right.
  static const QRegularExpression row(
      QStringLiteral(R"(^[ \t]{0,10}(\d+)[ \t]+(-?[\d.]+(?:e[-+]?\d+)?)[ \t]+(-?\d+)(?:[ \t]|$))"),
      QRegularExpression::MultilineOption);
  QStringList rows;
  for (const QRegularExpressionMatch& match : row.globalMatch(text))
    rows.append(match.captured(1) + u'|' + match.captured(2) + u'|' + match.captured(3));
  return rows;
}

QStringList UnembeddedPdfFonts(const QString& path) {
  QByteArray listing;
  if (!RunTool(QStringLiteral("pdffonts"), {path}, listing)) return {QStringLiteral("?")};
  // Two heading lines, then: name type... encoding emb sub uni object generation.
  const QStringList lines = QString::fromUtf8(listing).split(u'\n', Qt::SkipEmptyParts);
  if (lines.size() < 3) return {QStringLiteral("?")};
  QStringList unembedded;
  for (qsizetype i = 2; i < lines.size(); ++i) {
    const QStringList fields = lines[i].split(u' ', Qt::SkipEmptyParts);
    if (fields.size() < 6 || fields[fields.size() - 5] != u"yes") unembedded.append(fields.value(0));
  }
  return unembedded;
}
