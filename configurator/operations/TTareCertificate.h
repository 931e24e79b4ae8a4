#pragma once
// The tare certificate ("Протокол тарировки") an installer hands over with a tank: the sensor, the table, its
// curve and blank lines for the installer, the vehicle and the signature. Painted with QtGui only, so the window
// prints it and pemuctl writes it as PDF without the widget toolkit.

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QPagedPaintDevice;

struct TTareCertificatePoint {
  float Litres = 0;
  std::int32_t Raw = 0;
};

struct TTareCertificate {
  Q_DECLARE_TR_FUNCTIONS(TTareCertificate)

 public:
  QString SerialNumber;
  QString Firmware;
  QString Address;
  QDateTime Made;
  std::vector<TTareCertificatePoint> Points;  // in table order

  // Paints page after page on the device's paintable area, in the texts of the installed translation. The number
  // of pages painted; 0 when the device takes no painting.
  int Paint(QPagedPaintDevice& device) const;

  // An A4 PDF with its fonts embedded, written to a temporary file in the target folder and renamed over `path`
  // only when complete. False with the reason in `error`; the folder then holds nothing new.
  bool SavePdf(const QString& path, QString& error) const;

  // SHA-256 (hex) of the table in its canonical text: one line per point, "litres<TAB>raw\n", litres with seven
  // significant digits. The PDF prints it and the JSON twin carries it, so anyone can check the table.
  QString TableDigest() const;
  // The JSON twin: serial, firmware, address, time (UTC, ISO 8601), table and its SHA-256.
  QByteArray TwinJson() const;
  // The twin's path for a PDF's: same name, ".json".
  static QString TwinPath(const QString& pdfPath);
  // Writes the twin beside the PDF at `pdfPath`, whole or not at all, readable by the owner only. False with the
  // reason in `error`.
  bool SaveJsonTwin(const QString& pdfPath, QString& error) const;
  // Reads a twin back; nothing, with the reason in `error`, when it is not one or its table does not match its
  // digest.
  static std::optional<TTareCertificate> FromTwinJson(const QByteArray& json, QString& error);
};
