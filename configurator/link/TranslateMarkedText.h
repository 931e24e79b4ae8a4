#pragma once
// The window's translation of a text built by Qt-free code from parts marked with PEMU_TRANSLATE_NOOP under
// `context`. A whole marked text is translated as it is. A composed one ("Изменение скорости на " + value) gets
// its longest marked start translated, then its rest whole or, failing that, the rest's longest marked end
// (" с."); what lies between (numbers, names, passwords) stays as it is. Without a translation the text comes
// back unchanged.

#include <QCoreApplication>
#include <QString>

namespace TranslateMarkedTextDetail {

// True when `source` has a translation that differs from it.
inline bool Translated(const char* context, const QString& source, QString& translation) {
  const QByteArray utf8 = source.toUtf8();
  translation = QCoreApplication::translate(context, utf8.constData());
  return translation != source;
}

}  // namespace TranslateMarkedTextDetail

inline QString TranslateMarkedText(const char* context, const QString& text) {
  using TranslateMarkedTextDetail::Translated;
  QString part;
  if (text.isEmpty()) return text;
  if (Translated(context, text, part)) return part;
  for (qsizetype startLength = text.size() - 1; startLength > 0; --startLength) {
    QString start;
    if (!Translated(context, text.left(startLength), start)) continue;
    const QString rest = text.mid(startLength);
    if (Translated(context, rest, part)) return start + part;
    for (qsizetype endAt = 1; endAt < rest.size(); ++endAt)
      if (Translated(context, rest.mid(endAt), part)) return start + rest.left(endAt) + part;
    return start + rest;
  }
  return text;
}
