#pragma once
// The sensor's settings by name (the rows of ParamTable.h): a decoded record as named values and JSON, the named
// fields of a write, and the names with their display names. pemuctl and the settings snapshots use these.
// Only fields whose parameter was decoded appear; the sensor's password never does.

#include "ParamDUTWrite.h"
#include "paramDUT.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

struct TParamField {
  QString Name;      // the paramDUT field name
  QJsonValue Value;  // number, text, or array of numbers; flags as 0/1
};

// In parameter id order.
std::vector<TParamField> PresentParamFields(const paramDUT& params);
QJsonObject SettingsToJson(const paramDUT& params);

// Fills `record` from FIELD=VALUE words (ParamDUTWrite field names): Mask holds exactly the given parameters.
// `addressGiven` tells whether Address was among them. False with a message, and `record` untouched, for an
// unknown or repeated field, a value that does not fit its field, or half of a parameter that two fields share.
bool ParseWriteFields(const std::vector<std::string>& words, ParamDUTWrite& record, bool& addressGiven,
                      QString& error);

struct TSettingsFieldName {
  QString Name;         // as in SettingsToJson
  QString DisplayName;  // translated when a translation is loaded
};

// Every field SettingsToJson can give, in its order.
std::vector<TSettingsFieldName> SettingsFieldNames();

// The names of the writable fields that the parameters of `mask` (a ParamDUTWrite Mask) carry, in parameter id
// order.
QStringList WritableFieldNames(std::uint64_t mask);
