/*
 * Checks how a decoded sensor record, paramDUT, turns into named fields: SettingsToJson builds a
 * JSON object and ParamsToText a line of Name=value pairs, both holding only the fields whose bits
 * are set in Present. FullRecord fills every field with a distinct value and marks every parameter
 * id present. The tests compare the output against a fixed key set, the value types, a partial
 * mask and the order of SettingsFieldNames.
 */
#include "ParamFields.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QStringList>

#include <set>
#include <vector>

// Every parameter the decoder knows, with distinct non-zero values, all present.
static paramDUT FullRecord() {
  paramDUT p;
  p.Address = 7;
  p.BaudRate = 19200;
  p.Temperature = -24;
  p.FirmwareText = "PEMU-1.55";
  p.SerialNumber = 1234567;
  p.Status = 0x05000001;
  p.Password = "s3cretPw";
  p.InclValues = {-1, 2, -3};
  p.PumpOn = true;
  p.AutoIssueMode = 2;
  p.AutoIssueInterval = 30;
  p.LevelFull = 1023;
  p.LevelEmpty = 0;
  p.Pin = "1234";
  p.PinEnabled = false;
  p.OldFormat = true;
  // Marks present only the ids whose ParamRecordLength is non-zero, so no id without a record
  // length is ever set in the mask.
  for (unsigned id = 0; id < ParamIdCount; ++id) {
    if (ParamRecordLength(static_cast<std::uint8_t>(id)) != 0) p.Present |= ParamBit(id);
  }
  return p;
}

TEST(ParamFields, fullRecord_namesExactlyTheContractFields_withoutPassword) {
  const std::set<QString> expected = {
      "Address",     "Protocol",    "BaudRate",    "FullTank",      "EmptyTank",         "AverageTime",
      "Temperature", "PrimaryData", "Level",       "HardwareType",  "FirmwareText",      "SerialNumber",
      "Status",      "AverageType", "FreqFull",    "FreqEmpty",     "Capabilities",      "LevelRaw",
      "Bluetooth",   "ThermoComp",  "InclValues",  "OutputFormat",  "PulseCount",        "Roll",
      "Pitch",       "OutputValue", "FreqMode",    "OutputRange",   "AutoTarePoints",    "PumpOn",
      "FlowValue",   "AnalogFull",  "AnalogEmpty", "AutoIssueMode", "AutoIssueInterval", "DryTank",
      "WetTank",     "BtIdent",     "DryWetValue", "LevelFull",     "LevelEmpty",        "Pin",
      "PinEnabled",  "OldFormat"};
  const QJsonObject json = SettingsToJson(FullRecord());
  const QStringList keys = json.keys();
  EXPECT_EQ(std::set<QString>(keys.begin(), keys.end()), expected);
  // The password is set in the record, yet it must stay out of the text just as it is absent from
  // the expected key set.
  EXPECT_FALSE(ParamsToText(FullRecord()).contains("s3cretPw"));
}

TEST(ParamFields, valuesKeepTheirTypes) {
  const QJsonObject json = SettingsToJson(FullRecord());
  EXPECT_EQ(json["FirmwareText"].toString(), "PEMU-1.55");
  EXPECT_EQ(json["Pin"].toString(), "1234");
  EXPECT_EQ(json["SerialNumber"].toInteger(), 1234567);
  EXPECT_EQ(json["Status"].toInteger(), 0x05000001);
  EXPECT_EQ(json["Temperature"].toInteger(), -24);
  EXPECT_EQ(json["InclValues"].toArray(), (QJsonArray{-1, 2, -3}));
  // Flags are numbers 0/1, not JSON booleans.
  EXPECT_TRUE(json["PumpOn"].isDouble());
  EXPECT_EQ(json["PumpOn"].toInteger(), 1);
  EXPECT_EQ(json["PinEnabled"].toInteger(), 0);
  EXPECT_EQ(json["OldFormat"].toInteger(), 1);
  EXPECT_EQ(json["AutoIssueMode"].toInteger(), 2);
  EXPECT_EQ(json["AutoIssueInterval"].toInteger(), 30);
}

TEST(ParamFields, onlyDecodedParametersAppear) {
  paramDUT p = FullRecord();
  // QJsonObject::keys comes back sorted, so the JSON lists Level, LevelEmpty, LevelFull, while
  // ParamsToText keeps field order; bit 18 adds nothing, as its own case below shows.
  p.Present = ParamBit(9) | ParamBit(46) | ParamBit(18);
  EXPECT_EQ(SettingsToJson(p).keys(), (QStringList{"Level", "LevelEmpty", "LevelFull"}));
  EXPECT_EQ(ParamsToText(p), "Level=0 LevelFull=1023 LevelEmpty=0");
  p.Present = ParamBit(18);
  EXPECT_TRUE(SettingsToJson(p).isEmpty());
}

TEST(ParamFields, namesList_isEveryFieldAFullRecordShows_inItsOrder_withDistinctDisplayNames) {
  std::vector<QString> shown;
  for (const TParamField& field : PresentParamFields(FullRecord())) shown.push_back(field.Name);
  std::vector<QString> listed;
  std::set<QString> displayNames;
  for (const TSettingsFieldName& field : SettingsFieldNames()) {
    listed.push_back(field.Name);
    EXPECT_FALSE(field.DisplayName.isEmpty()) << field.Name.toStdString();
    // insert reports false for a display name already taken, so a duplicate fails here with its
    // name.
    EXPECT_TRUE(displayNames.insert(field.DisplayName).second) << field.DisplayName.toStdString();
  }
  // The same names, in the same order, as the fields a full record shows.
  EXPECT_EQ(listed, shown);
}
