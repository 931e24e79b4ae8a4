/*
 * Runs pemuctl as a separate process against the simulated line. StartBus must be called before
 * OnLine, At or Bus, because they read the bus it creates. OnLine appends the simulator's port, At
 * adds an address and 19200 baud first, and Run starts the process in the fixture's temporary
 * folder.
 */
#include "TPemuctlOnBus.h"

#include <QDir>

TSimSensor& TPemuctlOnBus::StartBus(const std::vector<TSimSensorConfig>& sensors, bool wireTime) {
  // Calling StartBus again destroys any earlier bus and replaces it with a new one.
  bus_ = std::make_unique<TSimBus>();
  TSimSensor* first = nullptr;
  for (const TSimSensorConfig& config : sensors) {
    TSimSensor& sensor = bus_->AddSensor(config);
    if (!first) first = &sensor;
  }
  bus_->SetWireTime(wireTime);
  EXPECT_TRUE(bus_->Start()) << bus_->ErrorText();
  return *first;
}

QStringList TPemuctlOnBus::OnLine(QStringList arguments) const {
  return arguments << "--port" << QString::fromStdString(bus_->SlavePath());
}

QStringList TPemuctlOnBus::At(std::uint8_t address, QStringList arguments) const {
  return OnLine(arguments << "--address" << QString::number(address) << "--speed"
                          << "19200");
}

QString TPemuctlOnBus::File(const QString& name) const { return QDir(folder_.path()).filePath(name); }

TRunResult TPemuctlOnBus::Run(const QStringList& arguments) const { return RunPemuctl(arguments, folder_.path()); }
