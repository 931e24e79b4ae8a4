#pragma once
// The tare certificate ("Протокол тарировки") an installer hands over with a tank: the sensor, the table, its
// curve and blank lines for the installer, the vehicle and the signature. Painted with QtGui only, so the window
// prints it and pemuctl writes it as PDF without the widget toolkit.

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <cstdint>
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
};
