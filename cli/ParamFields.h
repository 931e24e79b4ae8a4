#pragma once
// The decoded fields of a paramDUT as pemuctl prints them: JSON for scripts, one text line for people.
// Only fields whose parameter was decoded appear; the sensor's password never does.

#include "paramDUT.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <vector>

struct TParamField {
  QString Name;      // the paramDUT field name
  QJsonValue Value;  // number, text, or array of numbers; flags as 0/1
};

// In parameter id order.
std::vector<TParamField> PresentParamFields(const paramDUT& params);
QJsonObject ParamsToJson(const paramDUT& params);
// "Name=value" pairs separated by spaces; arrays as comma lists.
QString ParamsToText(const paramDUT& params);
