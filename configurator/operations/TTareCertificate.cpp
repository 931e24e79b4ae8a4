/*
 * Lays out a tare certificate on a paged device and saves it either as a PDF or as a JSON twin
 * that can be read back and checked. Paint opens a QPainter and passes it to TCertificatePainter.
 * That class works in millimetres through TPageUnits: it paints the head and chart on the first
 * page, then each page's slice of the table and a footer. SavePdf runs Paint on a PDF writer over
 * a QSaveFile, and SaveJsonTwin writes TwinJson at TwinPath. TableDigest is shared by the footer,
 * the twin and FromTwinJson, which recomputes it from the parsed table and refuses a mismatch.
 */
#include "TTareCertificate.h"

#include "AtomicFile.h"
#include "TareCodec.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {

// Page geometry in millimetres. The first page holds 45 rows of the table beside the chart on A4, every further
// page 56: the largest table a sensor keeps (100 points) takes two pages.
constexpr double PdfMarginMm = 15;
constexpr double TitleHeightMm = 9;
constexpr double InfoTopMm = 12;
constexpr double InfoPitchMm = 5.5;
constexpr double InfoValueOffsetMm = 42;
constexpr double SignaturePitchMm = 11;
// The table and chart on the first page start below the title and the six info rows, which end at
// 12 + 6 × 5.5 = 45 mm. On later pages the table starts at the top of the paintable area.
constexpr double FirstTableTopMm = 50;
constexpr double TableHeaderMm = 6;
constexpr double RowPitchMm = 4.5;
constexpr double NumberColumnMm = 12;
constexpr double LitresColumnMm = 30;
constexpr double RawColumnMm = 28;
constexpr double ColumnPaddingMm = 2;
constexpr double ChartGapMm = 8;
constexpr double ChartHeightMm = 95;
constexpr double ChartLabelsLeftMm = 16;
constexpr double ChartLabelsBottomMm = 11;
constexpr double FooterMm = 8;
constexpr double MarkerRadiusMm = 0.7;

constexpr double TitlePt = 14;
constexpr double TextPt = 10;
constexpr double TablePt = 9;
constexpr double SmallPt = 7.5;

constexpr int ChartTickCount = 5;
// The window's chart colours, so the printed curve looks like the one on the page.
const QColor SeriesColour(0x20, 0x9f, 0xdf);
const QColor GridColour(0xe0, 0xe0, 0xe0);
const QColor RuleColour(0xb0, 0xb0, 0xb0);

// Layout values in this file stay in millimetres until painted; this converts them using the
// device's vertical logical DPI. At 1200 dpi, 1 mm = 1200 / 25.4 ≈ 47.2 px.
class TPageUnits {
 public:
  explicit TPageUnits(const QPagedPaintDevice& device) : pxPerMm_(device.logicalDpiY() / 25.4) {}
  double operator()(double mm) const { return mm * pxPerMm_; }
  double ToMm(double px) const { return px / pxPerMm_; }

 private:
  double pxPerMm_;
};

QFont TextFont(double points, bool bold = false) {
  // DejaVu carries Cyrillic on Linux; elsewhere the style hint finds the system's sans serif.
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

// 1, 2 or 5 times a power of ten, the nearest to `value`: ticks land on round numbers.
double NiceStep(double value) {
  // Example: value 182.5 gives power 100 and fraction 1.825, which rounds to 2, so the step is
  // 200.
  const double power = std::pow(10.0, std::floor(std::log10(value)));
  const double fraction = value / power;
  const double nice = fraction < 1.5 ? 1 : fraction < 3 ? 2 : fraction < 7 ? 5 : 10;
  return nice * power;
}

// An axis starting at zero when the data allow it (a tank is read from empty upwards), widened to round ticks.
struct TAxisRange {
  double Low = 0;
  double High = 1;
  double Step = 1;

  // Example: low 0 and high 730 give Step = NiceStep(730 / 4) = 200, Low 0 and High ceil(3.65) ×
  // 200 = 800, so the ticks are 0, 200, …, 800.
  TAxisRange(double low, double high) {
    low = std::min(low, 0.0);
    // A range with no width, such as every value at zero, becomes low..low+1. Without this,
    // NiceStep would take the log of zero and Fraction would divide by zero.
    if (high <= low) high = low + 1;
    Step = NiceStep((high - low) / (ChartTickCount - 1));
    Low = std::floor(low / Step) * Step;
    High = std::ceil(high / Step) * Step;
  }
  // 0 at Low and 1 at High; the chart maps this onto the plot width, or inverted onto its height.
  double Fraction(double value) const { return (value - Low) / (High - Low); }
};

QString TickLabel(double value) {
  // A tick computed as 0.1 * 3 must not print as 0.30000000000000004, nor -0 as "-0".
  const double rounded = std::abs(value) < 1e-9 ? 0.0 : value;
  return QString::number(rounded, 'g', 7);
}

// Holds references to the certificate, device and painter for one painting pass. Every position is
// computed in millimetres and converted through mm_ only when drawn.
class TCertificatePainter {
 public:
  TCertificatePainter(const TTareCertificate& certificate, QPagedPaintDevice& device, QPainter& painter)
      : certificate_(certificate), device_(device), painter_(painter), mm_(device) {
    pageWidthMm_ = mm_.ToMm(device.width());
    pageHeightMm_ = mm_.ToMm(device.height());
  }

  int RowsOnPage(int page) const {
    const double top = page == 0 ? FirstTableTopMm : 0;
    // Rows that fit between the table header and the footer, at least one. On A4 with 15 mm
    // margins (267 mm high): (267 − 8 − 50 − 6) / 4.5 → 45 on the first page and (267 − 8 − 6) /
    // 4.5 → 56 on later pages.
    return std::max(1, static_cast<int>((pageHeightMm_ - FooterMm - top - TableHeaderMm) / RowPitchMm));
  }

  int PageCount() const {
    int pages = 1;
    std::size_t shown = RowsOnPage(0);
    while (shown < certificate_.Points.size()) shown += RowsOnPage(pages++);
    return pages;
  }

  // The number of pages; 0 when the device refused a new page, as a certificate without its last rows is none.
  int PaintAll() {
    const int pages = PageCount();
    std::size_t next = 0;
    for (int page = 0; page < pages; ++page) {
      // The painter starts on a first page, so only later pages need newPage.
      if (page > 0 && !device_.newPage()) return 0;
      if (page == 0) PaintHead();
      const double tableTop = page == 0 ? FirstTableTopMm : 0;
      // Clamped so the last page takes only the remaining rows; next carries the position on to
      // the following page.
      const std::size_t end = std::min(certificate_.Points.size(), next + RowsOnPage(page));
      PaintTable(tableTop, next, end);
      next = end;
      PaintFooter(page, pages);
    }
    return pages;
  }

 private:
  // Helpers taking millimetres, so the painting code never handles pixels directly.
  QRectF Rect(double x, double y, double width, double height) const {
    return QRectF(mm_(x), mm_(y), mm_(width), mm_(height));
  }
  void Line(double x1, double y1, double x2, double y2) {
    painter_.drawLine(QPointF(mm_(x1), mm_(y1)), QPointF(mm_(x2), mm_(y2)));
  }
  void Text(const QRectF& rect, int flags, const QString& text) { painter_.drawText(rect, flags, text); }

  void PaintHead() {
    painter_.setFont(TextFont(TitlePt, true));
    Text(Rect(0, 0, pageWidthMm_, TitleHeightMm), Qt::AlignLeft | Qt::AlignVCenter,
         TTareCertificate::tr("Протокол тарировки"));

    // Largest litres of any point, starting from 0, so the volume shown is never negative and is 0
    // for an empty table.
    float tankLitres = 0;
    for (const TTareCertificatePoint& point : certificate_.Points) tankLitres = std::max(tankLitres, point.Litres);
    const QString info[][2] = {
        {TTareCertificate::tr("Серийный номер"), certificate_.SerialNumber},
        {TTareCertificate::tr("Прошивка"), certificate_.Firmware},
        {TTareCertificate::tr("Адрес"), certificate_.Address},
        {TTareCertificate::tr("Дата и время"), certificate_.Made.toString(QStringLiteral("dd.MM.yyyy HH:mm"))},
        {TTareCertificate::tr("Объём бака, л"), QString::fromStdString(FormatTareVolume(tankLitres))},
        {TTareCertificate::tr("Количество точек"), QString::number(certificate_.Points.size())},
    };
    const double half = pageWidthMm_ / 2;
    painter_.setFont(TextFont(TextPt));
    double y = InfoTopMm;
    // Label and value pairs fill the left half; the value column starts at InfoValueOffsetMm.
    for (const auto& [label, value] : info) {
      Text(Rect(0, y, InfoValueOffsetMm, InfoPitchMm), Qt::AlignLeft | Qt::AlignVCenter, label + u':');
      Text(Rect(InfoValueOffsetMm, y, half - InfoValueOffsetMm, InfoPitchMm), Qt::AlignLeft | Qt::AlignVCenter,
           value);
      y += InfoPitchMm;
    }

    // Blank lines to fill in by hand.
    const QString blanks[] = {TTareCertificate::tr("Установщик"), TTareCertificate::tr("Транспортное средство"),
                              TTareCertificate::tr("Подпись")};
    y = InfoTopMm;
    for (const QString& label : blanks) {
      const QRectF labelRect = Rect(half, y, half, InfoPitchMm);
      QRectF used;
      // used receives the bounds of the painted label, so the blank line starts just after the
      // text whatever the translation's length.
      painter_.drawText(labelRect, Qt::AlignLeft | Qt::AlignBottom, label + u':', &used);
      // A pen width of 0 gives a cosmetic hairline, one device pixel wide; the other rules here
      // use it too.
      painter_.setPen(QPen(Qt::black, 0));
      Line(mm_.ToMm(used.right()) + ColumnPaddingMm, y + InfoPitchMm, pageWidthMm_, y + InfoPitchMm);
      y += SignaturePitchMm;
    }

    // The chart sits right of the 70 mm table plus a gap, at 78 mm, and spans the rest of the page
    // width.
    const double chartLeft = NumberColumnMm + LitresColumnMm + RawColumnMm + ChartGapMm;
    PaintChart(chartLeft, FirstTableTopMm, pageWidthMm_ - chartLeft, ChartHeightMm);
  }

  void PaintTable(double top, std::size_t begin, std::size_t end) {
    // Each column as {left, width} in millimetres.
    const double columns[][2] = {
        {0, NumberColumnMm}, {NumberColumnMm, LitresColumnMm}, {NumberColumnMm + LitresColumnMm, RawColumnMm}};
    const double width = NumberColumnMm + LitresColumnMm + RawColumnMm;
    const QString headers[] = {TTareCertificate::tr("№"), TTareCertificate::tr("Литры"), TTareCertificate::tr("АЦП")};
    painter_.setPen(QPen(Qt::black, 0));
    painter_.setFont(TextFont(TablePt, true));
    // Cells are right-aligned and shortened by ColumnPaddingMm so neighbouring numbers keep apart.
    for (int column = 0; column < 3; ++column)
      Text(Rect(columns[column][0], top, columns[column][1] - ColumnPaddingMm, TableHeaderMm),
           Qt::AlignRight | Qt::AlignVCenter, headers[column]);
    Line(0, top + TableHeaderMm, width, top + TableHeaderMm);

    painter_.setFont(TextFont(TablePt));
    double y = top + TableHeaderMm;
    for (std::size_t index = begin; index < end; ++index) {
      const TTareCertificatePoint& point = certificate_.Points[index];
      // Row numbers are 1-based, and litres use the same formatting as the digest and the twin.
      const QString cells[] = {QString::number(index + 1), QString::fromStdString(FormatTareVolume(point.Litres)),
                               QString::number(point.Raw)};
      painter_.setPen(QPen(Qt::black, 0));
      for (int column = 0; column < 3; ++column)
        Text(Rect(columns[column][0], y, columns[column][1] - ColumnPaddingMm, RowPitchMm),
             Qt::AlignRight | Qt::AlignVCenter, cells[column]);
      y += RowPitchMm;
      // A light rule under each row; the pen goes back to black before the next row's text.
      painter_.setPen(QPen(GridColour, 0));
      Line(0, y, width, y);
    }
  }

  // Litres against the raw value, point by point in table order as on the page, so a mistyped point shows as a
  // kink.
  void PaintChart(double left, double top, double width, double height) {
    // Bounds start at 0, so the axes include zero even when every point is positive.
    double rawLow = 0, rawHigh = 0, litresLow = 0, litresHigh = 0;
    for (const TTareCertificatePoint& point : certificate_.Points) {
      rawLow = std::min<double>(rawLow, point.Raw);
      rawHigh = std::max<double>(rawHigh, point.Raw);
      litresLow = std::min<double>(litresLow, point.Litres);
      litresHigh = std::max<double>(litresHigh, point.Litres);
    }
    const TAxisRange rawAxis(rawLow, rawHigh);
    const TAxisRange litresAxis(litresLow, litresHigh);
    const double plotLeft = left + ChartLabelsLeftMm;
    const double plotWidth = width - ChartLabelsLeftMm;
    const double plotHeight = height - ChartLabelsBottomMm;
    // Maps a raw and litres pair to device pixels. y is inverted, so more litres lie higher on the
    // page.
    const auto at = [&](double raw, double litres) {
      return QPointF(mm_(plotLeft + rawAxis.Fraction(raw) * plotWidth),
                     mm_(top + (1 - litresAxis.Fraction(litres)) * plotHeight));
    };

    painter_.setFont(TextFont(SmallPt));
    const double labelMm = 4;
    // The half-step slack keeps the last tick when repeated addition lands slightly above High.
    for (double raw = rawAxis.Low; raw <= rawAxis.High + rawAxis.Step / 2; raw += rawAxis.Step) {
      const double x = mm_.ToMm(at(raw, 0).x());
      painter_.setPen(QPen(GridColour, 0));
      Line(x, top, x, top + plotHeight);
      painter_.setPen(QPen(Qt::black, 0));
      Text(Rect(x - 10, top + plotHeight + 0.5, 20, labelMm), Qt::AlignHCenter | Qt::AlignTop, TickLabel(raw));
    }
    for (double litres = litresAxis.Low; litres <= litresAxis.High + litresAxis.Step / 2; litres += litresAxis.Step) {
      // Only the y coordinate is used, so any raw value would serve.
      const double y = mm_.ToMm(at(rawAxis.Low, litres).y());
      painter_.setPen(QPen(GridColour, 0));
      Line(plotLeft, y, plotLeft + plotWidth, y);
      painter_.setPen(QPen(Qt::black, 0));
      Text(Rect(left + labelMm, y - labelMm / 2, ChartLabelsLeftMm - labelMm - 1, labelMm),
           Qt::AlignRight | Qt::AlignVCenter, TickLabel(litres));
    }
    painter_.setPen(QPen(RuleColour, 0));
    painter_.drawRect(Rect(plotLeft, top, plotWidth, plotHeight));

    painter_.setPen(QPen(Qt::black, 0));
    Text(Rect(plotLeft, top + plotHeight + labelMm + 1, plotWidth, labelMm), Qt::AlignHCenter | Qt::AlignTop,
         TTareCertificate::tr("АЦП"));
    painter_.save();
    // The origin moves to the plot's left edge at mid-height and turns a quarter turn, so the axis
    // title reads bottom to top, centred on the plot.
    painter_.translate(mm_(left), mm_(top + plotHeight / 2));
    painter_.rotate(-90);
    Text(QRectF(-mm_(plotHeight / 2), 0, mm_(plotHeight), mm_(labelMm)), Qt::AlignHCenter | Qt::AlignTop,
         TTareCertificate::tr("Литры"));
    painter_.restore();

    // Axes, grid and titles are painted even for an empty table; only the curve needs points.
    if (certificate_.Points.empty()) return;
    QPainterPath curve;
    curve.moveTo(at(certificate_.Points.front().Raw, certificate_.Points.front().Litres));
    for (const TTareCertificatePoint& point : certificate_.Points) curve.lineTo(at(point.Raw, point.Litres));
    // The curve is drawn before the markers, so each dot sits on top of the line.
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setPen(QPen(SeriesColour, mm_(0.4)));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawPath(curve);
    painter_.setBrush(SeriesColour);
    painter_.setPen(Qt::NoPen);
    for (const TTareCertificatePoint& point : certificate_.Points)
      painter_.drawEllipse(at(point.Raw, point.Litres), mm_(MarkerRadiusMm), mm_(MarkerRadiusMm));
    // The brush is cleared so later rectangles and ellipses are not filled.
    painter_.setBrush(Qt::NoBrush);
  }

  void PaintFooter(int page, int pages) {
    painter_.setPen(QPen(Qt::black, 0));
    painter_.setFont(TextFont(SmallPt));
    // The digest on the left and the sensor and page on the right share one rect, split only by
    // alignment.
    Text(Rect(0, pageHeightMm_ - FooterMm / 2, pageWidthMm_, FooterMm / 2), Qt::AlignLeft | Qt::AlignBottom,
         TTareCertificate::tr("SHA-256 таблицы: %1").arg(certificate_.TableDigest()));
    Text(
        Rect(0, pageHeightMm_ - FooterMm / 2, pageWidthMm_, FooterMm / 2), Qt::AlignRight | Qt::AlignBottom,
        TTareCertificate::tr("Датчик %1, страница %2 из %3").arg(certificate_.SerialNumber).arg(page + 1).arg(pages));
  }

  const TTareCertificate& certificate_;
  QPagedPaintDevice& device_;
  QPainter& painter_;
  TPageUnits mm_;
  double pageWidthMm_ = 0;
  double pageHeightMm_ = 0;
};

}  // namespace

int TTareCertificate::Paint(QPagedPaintDevice& device) const {
  QPainter painter;
  // Both a failed begin and a failed end report 0 pages, the same as a refused page.
  if (!painter.begin(&device)) return 0;
  TCertificatePainter certificatePainter(*this, device, painter);
  const int pages = certificatePainter.PaintAll();
  return painter.end() ? pages : 0;
}

bool TTareCertificate::SavePdf(const QString& path, QString& error) const {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    error = tr("Не удалось создать файл %1: %2").arg(QFileInfo(path).fileName(), file.errorString());
    return false;
  }
  {
    // The block ends the writer's life before commit, so nothing writes to the file once it has
    // been renamed into place.
    QPdfWriter writer(&file);
    writer.setCreator(QCoreApplication::applicationName());
    writer.setTitle(tr("Протокол тарировки") + u' ' + SerialNumber);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(PdfMarginMm, PdfMarginMm, PdfMarginMm, PdfMarginMm),
                                     QPageLayout::Millimeter));
    // cancelWriting makes the later QSaveFile destruction discard the temporary file instead of
    // committing it.
    if (Paint(writer) == 0) {
      file.cancelWriting();
      error = tr("Не удалось записать файл %1").arg(QFileInfo(path).fileName());
      return false;
    }
  }
  // commit flushes and renames, and can still fail, for example on a full disk.
  if (!file.commit()) {
    error = tr("Не удалось записать файл %1: %2").arg(QFileInfo(path).fileName(), file.errorString());
    return false;
  }
  return true;
}

QString TTareCertificate::TableDigest() const {
  std::string text;
  // Example: a point with 12.5 litres and raw 340 contributes "12.5\t340\n". Litres are formatted
  // first, so points whose floats format alike give the same text.
  for (const TTareCertificatePoint& point : Points)
    text += FormatTareVolume(point.Litres) + '\t' + std::to_string(point.Raw) + '\n';
  return QString::fromLatin1(
      QCryptographicHash::hash(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
                               QCryptographicHash::Sha256)
          .toHex());
}

QByteArray TTareCertificate::TwinJson() const {
  QJsonArray table;
  for (const TTareCertificatePoint& point : Points)
    table.append(QJsonObject{{"litres", QString::fromStdString(FormatTareVolume(point.Litres)).toDouble()},
                             {"raw", point.Raw}});
  const QJsonObject twin{{"serial", SerialNumber}, {"firmware", Firmware},
                         {"address", Address},     {"time", Made.toUTC().toString(Qt::ISODate)},
                         {"table", table},         {"sha256", TableDigest()}};
  return QJsonDocument(twin).toJson(QJsonDocument::Indented);
}

QString TTareCertificate::TwinPath(const QString& pdfPath) {
  const QFileInfo pdf(pdfPath);
  // completeBaseName drops only the last suffix: "dir/a.b.pdf" becomes "dir/a.b.json".
  return QDir(pdf.path()).filePath(pdf.completeBaseName() + QStringLiteral(".json"));
}

bool TTareCertificate::SaveJsonTwin(const QString& pdfPath, QString& error) const {
  const QString path = TwinPath(pdfPath);
  const QByteArray json = TwinJson();
  // The path goes through UTF-16 so non-ASCII folder names survive on every platform.
  const std::error_code failure = WriteFileAtomic(
      std::filesystem::path(path.toStdU16String()),
      std::string_view(json.constData(), static_cast<std::size_t>(json.size())), TFileAccess::OwnerOnly);
  if (!failure) return true;
  error = tr("Не удалось записать файл %1: %2")
              .arg(QFileInfo(path).fileName(), QString::fromLocal8Bit(failure.message().c_str()));
  return false;
}

std::optional<TTareCertificate> TTareCertificate::FromTwinJson(const QByteArray& json, QString& error) {
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
  // A failed parse yields an empty object, so the table and sha256 checks also fail and the error
  // check covers both.
  const QJsonObject twin = document.object();
  if (parseError.error != QJsonParseError::NoError || !twin["table"].isArray() || !twin["sha256"].isString()) {
    error = tr("Файл не является протоколом тарировки");
    return std::nullopt;
  }
  // Missing text fields become empty strings, and an unreadable time becomes an invalid QDateTime;
  // only the table and digest are required.
  TTareCertificate certificate{.SerialNumber = twin["serial"].toString(),
                               .Firmware = twin["firmware"].toString(),
                               .Address = twin["address"].toString(),
                               .Made = QDateTime::fromString(twin["time"].toString(), Qt::ISODate),
                               .Points = {}};
  for (const QJsonValue& row : twin["table"].toArray()) {
    const QJsonObject point = row.toObject();
    if (!point["litres"].isDouble() || !point["raw"].isDouble()) {
      error = tr("Файл не является протоколом тарировки");
      return std::nullopt;
    }
    certificate.Points.push_back(
        {static_cast<float>(point["litres"].toDouble()), static_cast<std::int32_t>(point["raw"].toInteger())});
  }
  // The digest is recomputed from the parsed values, so any edit to a litres or raw value, or a
  // point added or removed, shows as a mismatch.
  if (certificate.TableDigest() != twin["sha256"].toString()) {
    error = tr("Таблица в файле не совпадает с её SHA-256: файл изменён");
    return std::nullopt;
  }
  return certificate;
}
