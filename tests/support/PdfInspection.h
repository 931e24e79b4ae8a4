#pragma once
// A written PDF as a reader sees it, through poppler's command-line tools.

#include <QString>
#include <QStringList>

// The text with each page's physical lines kept (pdftotext -layout); pages end in a form feed. Empty when the
// file cannot be read.
QString PdfLayoutText(const QString& path);

// One "NUMBER|LITRES|RAW" entry per table row found in `text`, in reading order.
QStringList PdfTableRows(const QString& text);

// Fonts the file uses without embedding them (pdffonts); "?" alone when the list cannot be had.
QStringList UnembeddedPdfFonts(const QString& path);
