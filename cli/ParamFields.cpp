#include "ParamFields.h"

#include "SensorParamIds.h"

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
      case ParamId::Address: add("Address", Number(p.Address)); break;
      case ParamId::Protocol: add("Protocol", Number(p.Protocol)); break;
      case ParamId::BaudRate: add("BaudRate", Number(p.BaudRate)); break;
      case ParamId::FullTank: add("FullTank", Number(p.FullTank)); break;
      case ParamId::EmptyTank: add("EmptyTank", Number(p.EmptyTank)); break;
      case ParamId::AverageTime: add("AverageTime", Number(p.AverageTime)); break;
      case ParamId::Temperature: add("Temperature", Number(p.Temperature)); break;
      case ParamId::PrimaryData: add("PrimaryData", Number(p.PrimaryData)); break;
      case ParamId::Level: add("Level", Number(p.Level)); break;
      case ParamId::HardwareType: add("HardwareType", Number(p.HardwareType)); break;
      case ParamId::FirmwareText: add("FirmwareText", Text(p.FirmwareText)); break;
      case ParamId::SerialNumber: add("SerialNumber", Number(p.SerialNumber)); break;
      case ParamId::Status: add("Status", Number(p.Status)); break;
      case ParamId::AverageType: add("AverageType", Number(p.AverageType)); break;
      case ParamId::FreqFull: add("FreqFull", Number(p.FreqFull)); break;
      case ParamId::FreqEmpty: add("FreqEmpty", Number(p.FreqEmpty)); break;
      case ParamId::Capabilities: add("Capabilities", Number(p.Capabilities)); break;
      case ParamId::LevelRaw: add("LevelRaw", Number(p.LevelRaw)); break;
      case ParamId::Bluetooth: add("Bluetooth", Number(p.Bluetooth)); break;
      case ParamId::ThermoComp: add("ThermoComp", Number(p.ThermoComp)); break;
      case ParamId::InclValues:
        add("InclValues", QJsonArray{p.InclValues[0], p.InclValues[1], p.InclValues[2]});
        break;
      case ParamId::OutputFormat: add("OutputFormat", Number(p.OutputFormat)); break;
      case ParamId::PulseCount: add("PulseCount", Number(p.PulseCount)); break;
      case ParamId::Roll: add("Roll", Number(p.Roll)); break;
      case ParamId::Pitch: add("Pitch", Number(p.Pitch)); break;
      case ParamId::OutputValue: add("OutputValue", Number(p.OutputValue)); break;
      case ParamId::FreqMode: add("FreqMode", Number(p.FreqMode)); break;
      case ParamId::OutputRange: add("OutputRange", Number(p.OutputRange)); break;
      case ParamId::AutoTareState:
        add("AutoTarePoints", Number(p.AutoTarePoints));
        add("PumpOn", Flag(p.PumpOn));
        break;
      case ParamId::FlowValue: add("FlowValue", Number(p.FlowValue)); break;
      case ParamId::AnalogFull: add("AnalogFull", Number(p.AnalogFull)); break;
      case ParamId::AnalogEmpty: add("AnalogEmpty", Number(p.AnalogEmpty)); break;
      case ParamId::AutoIssue:
        add("AutoIssueMode", Number(p.AutoIssueMode));
        add("AutoIssueInterval", Number(p.AutoIssueInterval));
        break;
      case ParamId::DryTank: add("DryTank", Number(p.DryTank)); break;
      case ParamId::WetTank: add("WetTank", Number(p.WetTank)); break;
      case ParamId::BtIdent: add("BtIdent", Text(p.BtIdent)); break;
      case ParamId::DryWetValue: add("DryWetValue", Number(p.DryWetValue)); break;
      case ParamId::LevelRange:
        add("LevelFull", Number(p.LevelFull));
        add("LevelEmpty", Number(p.LevelEmpty));
        break;
      case ParamId::Pin: add("Pin", Text(p.Pin)); break;
      case ParamId::MonitorFlags:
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
