#include "AutoTareOperations.h"

#include "ByteOrder.h"
#include "ParamIdLists.h"
#include "SensorParamIds.h"
#include "TContactDut.h"
#include "TOperationTable.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// Command byte of parameter 37 written.
constexpr std::uint8_t TaringStop = 0;
constexpr std::uint8_t TaringStart = 1;
constexpr std::uint8_t TaringPauseToggle = 2;

// The sensor's flow interval is 200 ms: 5 of them a second, 60 seconds a minute.
constexpr double FlowIntervalsPerMinute = 5.0 * 60.0;

// The live step's reading: pulse count, level, output, taring state, flow.
constexpr std::array<std::uint8_t, 5> LiveTaringIds = {ParamId::PulseCount, ParamId::Level, ParamId::OutputValue,
                                                       ParamId::AutoTareState, ParamId::FlowValue};

// Per-link state; the contact thread alone touches it.
struct TAutoTareState {
  int ShownPoints = 0;  // point rows handed to the driver since its grid was last emptied
  int Row = 0;          // AutoTareRow: the next point to read
  double Target = 0;    // litres
  double FlowRate = 0;  // litres per minute
};

int Timeout(const TContactDut& dut) { return dut.Options().Timings.ReplyTimeoutMs; }

void ClearPoints(TContactDut& dut, TAutoTareState& state) {
  state.ShownPoints = 0;
  state.Row = 0;
  dut.Events().ClearAutoTarePoints();
}

// Reads point Row and appends its row; nothing (and nothing shown) on no reply, a short one or another point's.
std::optional<TAutoTarePoint> ReadPoint(TContactDut& dut, TAutoTareState& state) {
  const auto index = static_cast<std::uint8_t>(state.Row);
  const int length = dut.Transact(CMD_AUTOTARE_POINT, &index, 1, Timeout(dut));
  if (length <= 0) return std::nullopt;
  std::optional<TAutoTarePoint> point = DecodeAutoTarePoint(dut.ReplyData(static_cast<std::size_t>(length)), index);
  if (!point) return std::nullopt;
  dut.Events().AddAutoTarePoint(point->Index + 1, point->VolumeThousandths / 1000.0, point->Raw, point->Frequency);
  ++state.ShownPoints;
  ++state.Row;
  return point;
}

// 251 for `ids`, decoded and shown; false (after LinkLost) when the sensor did not answer.
bool ReadAndShow(TContactDut& dut, std::span<const std::uint8_t> ids) {
  const int length = dut.Transact(CMD_READ_PARAMS, ids.data(), ids.size(), Timeout(dut));
  if (length <= 0) {
    dut.LinkLost();
    return false;
  }
  const std::span<const std::uint8_t> reply = dut.ReplyData(static_cast<std::size_t>(length));
  DecodeParams(reply.data(), reply.size(), dut.Params(), &dut.LevelPoints());
  dut.ShowParams();
  return true;
}

// 244 with the records in `data`; the reply's length (TransactNoReply and the like below 0).
int WriteParams(TContactDut& dut, std::span<const std::uint8_t> data) {
  return dut.Transact(CMD_WRITE_PARAMS, data.data(), data.size(), Timeout(dut));
}

bool WriteTaringCommand(TContactDut& dut, std::uint8_t command) {
  const std::array<std::uint8_t, 5> record = {AutoTareStateIds[0], command, 0, 0, 0};
  // Any reply with data counts: the sensor's state shows in the next reading. An empty one is no answer.
  if (WriteParams(dut, record) > 0) return true;
  dut.ReportStatus(TContactDut::tr("Не удалось запустить автотарировку"));
  return false;
}

void HandleStart(TContactDut& dut, TDutMessage& message, TAutoTareState& state) {
  // The page empties its grid before it posts a start; the count follows it whatever the sensor says.
  ClearPoints(dut, state);
  const TAutoTareSettingsBlock* block = message.PayloadAs<TAutoTareSettingsBlock>();
  bool written = false;
  if (block) {
    std::array<std::uint8_t, 1 + AutoTareSettingsBytes> record{};
    record[0] = AutoTareSettingsIds[0];
    std::copy(block->begin(), block->end(), record.begin() + 1);
    const int length = WriteParams(dut, record);
    // The sensor took the block only when it repeats all of it.
    written = length == static_cast<int>(record.size()) &&
              std::equal(record.begin(), record.end(), dut.ReplyData(record.size()).begin());
  }
  if (!written) {
    dut.ReportStatus(TContactDut::tr("Ошибка записи настроек автотарировки"));
    dut.Events().AutoTareCommandDone(WM_DUT_AUTOTARE_START, false);
    return;
  }
  dut.LinkState().PulsesPerLitre = ParseAutoTareSettings(*block).PulsesPerLitre;
  dut.LinkState().PasswordAccepted = true;
  dut.Params().AutoTareSettings = *block;
  dut.Params().Present |= ParamBit(AutoTareSettingsIds[0]);
  state.Target = 0;
  dut.Events().AutoTareCommandDone(WM_DUT_AUTOTARE_START, WriteTaringCommand(dut, TaringStart));
}

void HandleStopOrPause(TContactDut& dut, int messageId, std::uint8_t command) {
  const bool taken = WriteTaringCommand(dut, command);
  const int length = dut.Transact(CMD_READ_PARAMS_PW, AutoTareStateIds.data(), AutoTareStateIds.size(), Timeout(dut));
  if (length > 0) {
    const std::span<const std::uint8_t> reply = dut.ReplyData(static_cast<std::size_t>(length));
    DecodeParams(reply.data(), reply.size(), dut.Params(), &dut.LevelPoints());
    dut.ShowParams();
    dut.LinkState().Connected = true;
  }
  dut.Events().AutoTareCommandDone(messageId, taken);
}

// The sensor finished (or was stopped) and holds points the driver has not seen: load them all once.
void LoadPendingPoints(TContactDut& dut, TAutoTareState& state) {
  TLinkState& link = dut.LinkState();
  link.AutoTareTableRead = true;
  ClearPoints(dut, state);
  if (!ReadAndShow(dut, AutoTareStateIds)) return;
  while (state.Row < dut.Params().AutoTarePoints) {
    if (dut.TerminateRequested()) return;
    if (!ReadPoint(dut, state)) {
      dut.LinkLost();
      return;
    }
  }
}

void FollowTaring(TContactDut& dut, TAutoTareState& state) {
  if (!ReadAndShow(dut, LiveTaringIds)) return;
  state.FlowRate = AutoTareFlowRate(dut.Params().FlowValue, dut.LinkState().PulsesPerLitre);
  dut.Events().ShowAutoTareFlowRate(state.FlowRate);

  state.Row = state.ShownPoints;
  const TAutoTareSettings settings = ParseAutoTareSettings(dut.Params().AutoTareSettings);
  while (state.Row < dut.Params().AutoTarePoints) {
    if (dut.TerminateRequested()) return;
    const std::optional<TAutoTarePoint> point = ReadPoint(dut, state);
    if (!point) {
      dut.LinkLost();
      return;
    }
    state.Target = AutoTareTarget(point->Index, settings);
    dut.Events().ShowAutoTareTarget(state.Target);
  }
}

void AfterPoll(TContactDut& dut, TAutoTareState& state) {
  const TLinkState& link = dut.LinkState();
  if (link.AutoTareTableReady && !link.AutoTareTableRead) LoadPendingPoints(dut, state);
  if (link.AutoTareActive) FollowTaring(dut, state);
}

}  // namespace

std::optional<TAutoTarePoint> DecodeAutoTarePoint(std::span<const std::uint8_t> reply, std::uint8_t requestedIndex) {
  if (reply.size() < AutoTarePointReplyBytes || reply[0] != requestedIndex) return std::nullopt;
  TAutoTarePoint point;
  point.Index = reply[0];
  point.VolumeThousandths = GetU32(&reply[1]);
  point.Raw = GetU16(&reply[5]);
  point.Frequency = GetU16(&reply[7]);
  return point;
}

double AutoTareFlowRate(std::uint32_t flowValue, double pulsesPerLitre) {
  if (pulsesPerLitre == 0) return 0;
  return flowValue * FlowIntervalsPerMinute / pulsesPerLitre;
}

double AutoTareTarget(std::uint8_t index, const TAutoTareSettings& settings) {
  if (settings.Intervals == 0 || index >= settings.Intervals) return 0;
  return (index + 1.0) * settings.TankLitres / settings.Intervals;
}

std::string FormatFixedSignificant(double value, int significant, int decimals) {
  if (!std::isfinite(value)) value = 0;
  if (value != 0 && significant > 0) {
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1;
    const double scale = std::pow(10.0, significant - magnitude);
    value = std::round(value * scale) / scale;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

TTareFileRow AutoTarePointRow(const TAutoTarePoint& point) {
  // Every decimal kept: the row may be moved into the tare table and written to the sensor.
  return {FormatFixedSignificant(point.VolumeThousandths / 1000.0, 0, 2), std::to_string(point.Raw),
          std::to_string(point.Frequency)};
}

std::optional<std::filesystem::path> SaveAutoTarePoints(const std::filesystem::path& tareFolder,
                                                        std::string_view serialText, std::string_view addressText,
                                                        const std::vector<TTareFileRow>& rows,
                                                        const std::tm& localTime) {
  const std::optional<std::string> name = BuildTareFileName(serialText, addressText, localTime);
  if (!name) return std::nullopt;
  const std::filesystem::path file = tareFolder / *name;
  if (SaveTareFile(file, BuildAutoTareFile(rows)) != TareFileOk) return std::nullopt;
  return file;
}

bool ReadAutoTareSettings(TContactDut& dut) {
  const int length =
      dut.Transact(CMD_READ_PARAMS, AutoTareSettingsIds.data(), AutoTareSettingsIds.size(), Timeout(dut));
  if (length <= 0) return false;
  const std::span<const std::uint8_t> reply = dut.ReplyData(static_cast<std::size_t>(length));
  DecodeParams(reply.data(), reply.size(), dut.Params(), &dut.LevelPoints());
  dut.ShowParams();
  return true;
}

void RegisterAutoTareOperations(TOperationTable& table) {
  auto state = std::make_shared<TAutoTareState>();
  table.Handlers[WM_DUT_AUTOTARE_START] = [state](TContactDut& dut, TDutMessage& message) {
    HandleStart(dut, message, *state);
  };
  table.Handlers[WM_DUT_AUTOTARE_STOP] = [](TContactDut& dut, TDutMessage&) {
    HandleStopOrPause(dut, WM_DUT_AUTOTARE_STOP, TaringStop);
  };
  table.Handlers[WM_DUT_AUTOTARE_PAUSE] = [](TContactDut& dut, TDutMessage&) {
    HandleStopOrPause(dut, WM_DUT_AUTOTARE_PAUSE, TaringPauseToggle);
  };
  // Another group may have put its own step here first: run it, then ours.
  table.AfterPoll = [previous = table.AfterPoll, state](TContactDut& dut) {
    if (previous) previous(dut);
    AfterPoll(dut, *state);
  };
}
