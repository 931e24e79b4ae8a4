// The built pemuctl as a user runs it, against simulated sensors on a real pseudo-terminal.

#include "SimSensorSetup.h"
#include "TPemuctlOnBus.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <vector>

// Bounds for events that come in well under a second, or a few seconds for a search at all speeds.
static constexpr int OutputBoundMs = 5000;

// Hides the base StartBus so every test in this file starts its bus with true as the base's second
// argument.
class Pemuctl : public TPemuctlOnBus {
 protected:
  void StartBus(const std::vector<TSimSensorConfig>& sensors) { TPemuctlOnBus::StartBus(sensors, true); }
};

// With no --speed the search covers each speed in turn. The 9600 sensor is listed before the 38400
// one although it was started second.
TEST_F(Pemuctl, Search_allSpeeds_listsEachSensorWithItsSpeed) {
  StartBus({Sensor(7, 38400), Sensor(3, 9600)});
  const TRunResult run = Run(OnLine({"search", "--json"}));
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Out.size(), 1);
  // In the order found: the 9600 pass comes first.
  EXPECT_EQ(Json(run.Out[0]), (QJsonArray{QJsonObject{{"address", 3}, {"speed", 9600}},
                                          QJsonObject{{"address", 7}, {"speed", 38400}}}));
  // The two search status lines go to stderr, around the result on stdout.
  EXPECT_EQ(run.Err, (QStringList{"Поиск начат", "Поиск закончен"}));
}

// Only sensors at the chosen speed are listed, sorted by address. Address 7 comes before 9
// although 9 was started first, and address 5 at 9600 is left out.
TEST_F(Pemuctl, Search_oneSpeed_textListsSensorsInAddressOrder) {
  StartBus({Sensor(9, 19200), Sensor(7, 19200), Sensor(5, 9600)});
  const TRunResult run = Run(OnLine({"search", "--speed", "19200"}));
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out, (QStringList{"Адрес 7, скорость 19200", "Адрес 9, скорость 19200"}));
}

// A search that finds nobody is not an error: it exits 0 with an empty JSON array.
TEST_F(Pemuctl, Search_nobodyAnswers_printsEmptyArrayAndSucceeds) {
  StartBus({Sensor(5, 9600)});
  const TRunResult run = Run(OnLine({"search", "--speed", "19200", "--json"}));
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out, QStringList{"[]"});
  EXPECT_EQ(run.Err, (QStringList{"Поиск начат", "Поиск закончен"}));
}

// Every field set on the config is checked in the output, and the password must not appear
// anywhere in it.
TEST_F(Pemuctl, Info_printsTheConnectionCheckFieldsAndNoPassword) {
  TSimSensorConfig config = Sensor(7, 19200);
  config.SerialNumber = 7654321;
  config.HardwareType = 40002;
  config.FirmwareText = "PEMU-1.52";
  config.Capabilities = 0x141;
  config.Password = "s3cretPw";
  config.Settings.LevelFull = 1023;
  config.Settings.LevelEmpty = 10;
  StartBus({config});
  const TRunResult run = Run(OnLine({"info", "--address", "7", "--speed", "19200", "--json"}));
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Err, QStringList{"Прибор найден"});
  ASSERT_EQ(run.Out.size(), 1);
  QJsonObject info = Json(run.Out[0]).toObject();
  // take removes Status, so the exact comparison below covers only the remaining fields; that
  // comparison also rules out any password key.
  EXPECT_EQ(info.take("Status").toInteger() & 0xFFFF, 0);  // the high bits are the sensor's processor load
  EXPECT_EQ(info, (QJsonObject{{"HardwareType", 40002},
                               {"FirmwareText", "PEMU-1.52"},
                               {"SerialNumber", 7654321},
                               {"Capabilities", 0x141},
                               {"LevelFull", 1023},
                               {"LevelEmpty", 10}}));
  // Checks the raw line as well, so the password text is absent under any key or value.
  EXPECT_FALSE(run.Out[0].contains("s3cretPw"));
}

// With no --speed the lookup prints one status per speed tried. Two speeds fail before 38400
// answers, so stderr shows two not-found lines before found.
TEST_F(Pemuctl, Info_autoSpeed_triesEachSpeedUntilTheSensorAnswers) {
  StartBus({Sensor(4, 38400)});
  const TRunResult run = Run(OnLine({"info", "--address", "4"}));
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Err, (QStringList{"Прибор не найден", "Прибор не найден", "Прибор найден"}));
  ASSERT_EQ(run.Out.size(), 1);
  // 1234567 is the serial number a default Sensor config carries, as the tare tests also expect.
  EXPECT_TRUE(run.Out[0].contains("SerialNumber=1234567")) << run.Out[0].toStdString();
}

// Nobody answers at address 8, so the run exits 1 and the status doubles as the JSON error.
TEST_F(Pemuctl, Info_nobodyAtTheAddress_failsWithTheStatusAsJsonError) {
  StartBus({Sensor(7, 19200)});
  const TRunResult run = Run(OnLine({"info", "--address", "8", "--speed", "19200", "--json"}));
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, QStringList{"Прибор не найден"});
  EXPECT_EQ(run.Out, QStringList{R"({"error":"Прибор не найден"})"});
}

// --count 3 stops after three polls. Each poll is one JSON object on its own line carrying every
// listed field.
TEST_F(Pemuctl, Watch_count3_printsOneObjectPerPoll) {
  StartBus({Sensor(7, 19200)});
  const TRunResult run = Run(OnLine({"watch", "--address", "7", "--speed", "19200", "--count", "3", "--json"}));
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Out.size(), 3);
  for (const QString& line : run.Out) {
    const QJsonObject poll = Json(line).toObject();
    for (const char* field :
         {"PrimaryData", "Level", "Status", "OutputValue", "LevelRaw", "Temperature", "Roll", "Pitch"})
      EXPECT_TRUE(poll.contains(field)) << field << " missing in " << line.toStdString();
  }
  EXPECT_EQ(run.Err, QStringList{"Прибор найден"});
}

TEST_F(Pemuctl, Watch_sensorFallsSilent_reportsDisconnectedAndFails) {
  StartBus({Sensor(7, 19200)});
  QProcess process;
  // --count 50 keeps the watch running long enough for the fault to be injected after the first
  // polls arrive.
  StartPemuctl(process, OnLine({"watch", "--address", "7", "--speed", "19200", "--count", "50"}), folder_.path());
  ASSERT_TRUE(process.waitForReadyRead(OutputBoundMs));
  const QStringList firstPolls = Lines(process.readAllStandardOutput());
  Bus().Sensor(7).InjectFault({.Kind = SimFaultSilence, .Replies = 1000});
  // The polls already read are handed to FinishPemuctl so they count toward Out, which must hold
  // fewer than 50 lines.
  const TRunResult run = FinishPemuctl(process, firstPolls);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_LT(run.Out.size(), 50);
  EXPECT_EQ(run.Err, (QStringList{"Прибор найден", "Датчик отключен"}));
}

// A sensor in boot mode is found but never polled, in text form and in JSON form.
TEST_F(Pemuctl, Watch_sensorInBootLoader_failsWithoutPolling) {
  TSimSensorConfig config = Sensor(7, 19200);
  config.BootMode = true;
  StartBus({config});
  const TRunResult text = Run(OnLine({"watch", "--address", "7", "--speed", "19200", "--count", "3"}));
  EXPECT_EQ(text.ExitCode, 1);
  EXPECT_TRUE(text.Out.isEmpty());
  EXPECT_EQ(text.Err, (QStringList{"Прибор найден", "Датчик находится в загрузчике"}));
  const TRunResult json = Run(OnLine({"watch", "--address", "7", "--speed", "19200", "--json"}));
  EXPECT_EQ(json.ExitCode, 1);
  EXPECT_EQ(json.Out, QStringList{R"({"error":"Датчик находится в загрузчике"})"});
}

// Every case fails argument checking with exit 2 and one stderr line. Only the search case is
// built without OnLine, and its error says no COM port was chosen.
TEST_F(Pemuctl, UsageErrors_exit2WithOneLineAndSendNothing) {
  StartBus({Sensor(7, 19200)});
  const struct {
    QStringList arguments;
    const char* message;
  } cases[] = {
      {OnLine({"info", "--address", "7", "--password", "short"}), "Пароль должен быть 8 символов"},
      {OnLine({"watch", "--address", "7", "--password", "much-too-long"}), "Пароль должен быть 8 символов"},
      {{"search", "--json"}, "Не выбран COM-порт"},
      {OnLine({"info", "--address", "300"}), "Адрес должен быть числом от 0 до 254"},
      {OnLine({"info"}), "Не указан адрес датчика (--address)"},
      {OnLine({"info", "--address", "7", "--json", "--speed", "1200"}),
       "Скорость должна быть 0 (Авто), 9600, 19200, 38400, 57600 или 115200"},
      {{}, "Не указана команда (pemuctl --help покажет список)"},
  };
  for (const auto& c : cases) {
    const TRunResult run = RunPemuctl(c.arguments);
    EXPECT_EQ(run.ExitCode, 2) << c.message;
    EXPECT_EQ(run.Err, QStringList{c.message});
    EXPECT_TRUE(run.Out.isEmpty()) << c.message;
  }
  // Zero requests handled shows every case above was rejected before anything reached the bus.
  EXPECT_EQ(Bus().RequestsHandled(), 0u);
}

// Runs without starting a bus. Every listed path must be a string naming a file that exists.
TEST_F(Pemuctl, Ports_listsDevicePathsAsJson) {
  const TRunResult run = RunPemuctl({"ports", "--json"});
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Out.size(), 1);
  const QJsonDocument document = QJsonDocument::fromJson(run.Out[0].toUtf8());
  ASSERT_TRUE(document.isArray()) << run.Out[0].toStdString();
  for (const QJsonValue& path : document.array()) {
    EXPECT_TRUE(path.isString());
    EXPECT_TRUE(QFileInfo::exists(path.toString())) << path.toString().toStdString();
  }
}
