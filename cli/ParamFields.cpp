#include "ParamFields.h"

#include <QJsonArray>
#include <QStringList>

static QJsonValue Number(qint64 value) { return QJsonValue(value); }
static QJsonValue Text(const std::string& utf8) { return QJsonValue(QString::fromStdString(utf8)); }
static QJsonValue Flag(bool value) { return QJsonValue(value ? 1 : 0); }

std::vector<TParamField> PresentParamFields(const paramDUT& p) {
  std::vector<TParamField> fields;
  const auto add = [&fields](const char* name, QJsonValue value) { fields.push_back({name, std::move(value)}); };
  for (unsigned id = 0; id < ParamIdCount; ++id) {
    if (!p.Has(id)) continue;
    switch (id) {
      case 0: add("Address", Number(p.Address)); break;
      case 1: add("Protocol", Number(p.Protocol)); break;
      case 2: add("BaudRate", Number(p.BaudRate)); break;
      case 3: add("FullTank", Number(p.FullTank)); break;
      case 4: add("EmptyTank", Number(p.EmptyTank)); break;
      case 5: add("AverageTime", Number(p.AverageTime)); break;
      case 7: add("Temperature", Number(p.Temperature)); break;
      case 8: add("PrimaryData", Number(p.PrimaryData)); break;
      case 9: add("Level", Number(p.Level)); break;
      case 10: add("HardwareType", Number(p.HardwareType)); break;
      case 11: add("FirmwareText", Text(p.FirmwareText)); break;
      case 12: add("SerialNumber", Number(p.SerialNumber)); break;
      case 13: add("Status", Number(p.Status)); break;
      case 14: add("AverageType", Number(p.AverageType)); break;
      case 16: add("FreqFull", Number(p.FreqFull)); break;
      case 17: add("FreqEmpty", Number(p.FreqEmpty)); break;
      case 21: add("Capabilities", Number(p.Capabilities)); break;
      case 22: add("LevelRaw", Number(p.LevelRaw)); break;
      case 23: add("Bluetooth", Number(p.Bluetooth)); break;
      case 24: add("ThermoComp", Number(p.ThermoComp)); break;
      case 25: add("InclValues", QJsonArray{p.InclValues[0], p.InclValues[1], p.InclValues[2]}); break;
      case 26: add("OutputFormat", Number(p.OutputFormat)); break;
      case 29: add("PulseCount", Number(p.PulseCount)); break;
      case 30: add("Roll", Number(p.Roll)); break;
      case 31: add("Pitch", Number(p.Pitch)); break;
      case 32: add("OutputValue", Number(p.OutputValue)); break;
      case 34: add("FreqMode", Number(p.FreqMode)); break;
      case 35: add("OutputRange", Number(p.OutputRange)); break;
      case 37:
        add("AutoTarePoints", Number(p.AutoTarePoints));
        add("PumpOn", Flag(p.PumpOn));
        break;
      case 38: add("FlowValue", Number(p.FlowValue)); break;
      case 39: add("AnalogFull", Number(p.AnalogFull)); break;
      case 40: add("AnalogEmpty", Number(p.AnalogEmpty)); break;
      case 41:
        add("AutoIssueMode", Number(p.AutoIssueMode));
        add("AutoIssueInterval", Number(p.AutoIssueInterval));
        break;
      case 42: add("DryTank", Number(p.DryTank)); break;
      case 43: add("WetTank", Number(p.WetTank)); break;
      case 44: add("BtIdent", Text(p.BtIdent)); break;
      case 45: add("DryWetValue", Number(p.DryWetValue)); break;
      case 46:
        add("LevelFull", Number(p.LevelFull));
        add("LevelEmpty", Number(p.LevelEmpty));
        break;
      case 47: add("Pin", Text(p.Pin)); break;
      case 48:
        add("PinEnabled", Flag(p.PinEnabled));
        add("OldFormat", Flag(p.OldFormat));
        break;
      // 18 is the settings password: a secret, never printed. 15, 20 and 36 are raw blocks nobody reads.
      default: break;
    }
  }
  return fields;
}

QJsonObject ParamsToJson(const paramDUT& params) {
  QJsonObject object;
  for (const TParamField& field : PresentParamFields(params)) object.insert(field.Name, field.Value);
  return object;
}

static QString ValueText(const QJsonValue& value) {
  if (value.isString()) return value.toString();
  if (value.isArray()) {
    QStringList items;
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
