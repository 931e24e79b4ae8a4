/*
 * Renders the present fields of a paramDUT as space-separated name=value pairs: strings as they
 * stand, arrays as comma lists, other values as whole numbers.
 */
#include "ParamFields.h"

#include <QJsonArray>
#include <QStringList>

static QString ValueText(const QJsonValue& value) {
  if (value.isString()) return value.toString();
  if (value.isArray()) {
    QStringList items;
    // Nested arrays flatten, so [1,[2,3]] gives 1,2,3.
    for (const QJsonValue& item : value.toArray()) items.append(ValueText(item));
    return items.join(',');
  }
  return QString::number(value.toInteger());
}

QString ParamsToText(const paramDUT& params) {
  QStringList pairs;
  for (const TParamField& field : PresentParamFields(params)) pairs.append(field.Name + '=' + ValueText(field.Value));
  return pairs.join(' ');
}
