#pragma once
// pemuctl as a user runs it against simulated sensors on a real pseudo-terminal, started from a working folder
// of the test's own, where its password files and other per-sensor folders land.

#include "PemuctlProcess.h"
#include "TSimBus.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <vector>

class TPemuctlOnBus : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

  // A fresh line with `sensors` on it, each table row its own; `wireTime` makes it as slow as a real line.
  // Returns the first sensor.
  TSimSensor& StartBus(const std::vector<TSimSensorConfig>& sensors, bool wireTime = false);

  // The arguments on the simulator's line, and with a sensor's address at 19200 baud.
  QStringList OnLine(QStringList arguments) const;
  QStringList At(std::uint8_t address, QStringList arguments) const;
  // A file in the working folder.
  QString File(const QString& name) const;
  // pemuctl in the working folder.
  TRunResult Run(const QStringList& arguments) const;

  TSimBus& Bus() { return *bus_; }

  QTemporaryDir folder_;

 private:
  std::unique_ptr<TSimBus> bus_;
};
