/*
 * Composes remote-device requests from user input and takes written settings back from saved
 * command lines. ComposeRemoteCommand checks the input against the shared number rules, fills one
 * ParamDUTWrite field with its mask bit and appends that field's records as request data.
 * BuildRemoteFrame then wraps the sub-command, the password and the data into a CRC8-checked frame
 * and formats it as an "S485=" command line with hex text. WrittenSettingsFromCommandLine reverses
 * this: it decodes the hex, checks the frame's header, length, sub-command and checksum, and takes
 * each record back into settings. CheckRemoteTarget vets the address and password a frame needs.
 */
#include "RemoteFrame.h"

#include "ByteOrder.h"
#include "Cp1251.h"
#include "FrameCodec.h"
#include "ParamTable.h"
#include "RemoteReply.h"
#include "SensorParamIds.h"
#include "SettingsValidators.h"
#include "TranslatableText.h"
#include "paramDUT.h"

#include <algorithm>
#include <charconv>
#include <optional>

// Sent as the read-settings request's data, one id per byte, in this order.
const std::array<std::uint8_t, 18> RemoteReadSettingsIds = {
    ParamId::SerialNumber, ParamId::Status,    ParamId::Capabilities, ParamId::FirmwareText, ParamId::Protocol,
    ParamId::FullTank,     ParamId::EmptyTank, ParamId::AverageTime,  ParamId::Flags,        ParamId::AverageType,
    ParamId::FreqFull,     ParamId::FreqEmpty, ParamId::OutputFormat, ParamId::FreqMode,     ParamId::OutputRange,
    ParamId::PrimaryData,  ParamId::Level,     ParamId::Bluetooth};

namespace {

// The remote device waits for this many reply bytes; the numbers are the protocol's, not computed. Most equal the
// echo size (8 bytes of header and checksum plus the records), the frequency commands ask for 13 instead of 11.
constexpr int ByteReplyBytes = 10;
constexpr int WordReplyBytes = 13;
constexpr int PasswordReplyBytes = 17;
constexpr int ReadSettingsReplyBytes = 84;

// Appends the records of `mask` from `settings`, in the write list's own order.
void AppendRecords(std::vector<std::uint8_t>& data, const ParamDUTWrite& settings, std::uint64_t mask) {
  // The copy with its mask narrowed makes BuildWriteList emit only the records of `mask`; the
  // other fields stay in the copy but are not written.
  ParamDUTWrite part = settings;
  part.Mask = mask;
  std::array<std::uint8_t, MaxWriteListBytes> list{};
  const std::size_t count = BuildWriteList(part, list);
  // count is the number of bytes BuildWriteList filled, so only that part of the zeroed buffer is
  // appended.
  data.insert(data.end(), list.begin(), list.begin() + static_cast<std::ptrdiff_t>(count));
}

// The whole text as a signed 32-bit decimal integer.
bool ParseInt32(std::string_view text, std::int32_t& value) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars takes a minus but not a plus, so a plus is stripped by hand. "+-5" is then refused
  // instead of reading as -5.
  if (first != last && *first == '+') {
    ++first;
    if (first != last && *first == '-') return false;
  }
  const auto [end, error] = std::from_chars(first, last, value);
  // The whole text must be consumed: "12a", "" and a lone "+" are refused, and values outside 32
  // bits fail with result_out_of_range.
  return error == std::errc{} && end == last && first != last;
}

// The rule's refusal of the text as the composer reads numbers; nullptr when `value` is accepted.
const char* RefusalOfText(const TNumberRule& rule, std::string_view text, std::int32_t& value) {
  // Text that does not parse reaches the rule as nullopt, so the rule alone chooses the message
  // for empty or non-numeric input.
  return NumberRefusal(rule, ParseInt32(text, value) ? std::optional(value) : std::nullopt);
}

// Only Error is set; all other fields keep TRemoteCommand's defaults, so no data is carried.
TRemoteCommand Refused(std::string message) {
  TRemoteCommand command;
  command.Error = std::move(message);
  return command;
}

// Fills what every parameter write shares. The caller then sets the chosen field and appends its
// records into Data.
TRemoteCommand Write(std::uint64_t mask, int replyLength, std::string description) {
  TRemoteCommand command;
  command.Composed = true;
  command.SubCommand = CMD_WRITE_PARAMS;
  command.Settings.Mask = mask;
  command.ReplyLength = replyLength;
  command.Description = std::move(description);
  return command;
}

// Indexed by the chosen output format, and that same index is the value sent to the sensor.
const char* const OutputFormatTexts[] = {
    PEMU_TRANSLATE_NOOP("RemoteFrame", "Изменение формата выдываемых показаний на условные единицы"),
    PEMU_TRANSLATE_NOOP("RemoteFrame", "Изменение формата выдываемых показаний на объём в литрах"),
    PEMU_TRANSLATE_NOOP("RemoteFrame", "Изменение формата выдываемых показаний на объём в процентах"),
};

const char* const FreqModeTexts[] = {
    PEMU_TRANSLATE_NOOP("RemoteFrame", "Изменение режима дискретного выхода на частотный"),
    PEMU_TRANSLATE_NOOP("RemoteFrame", "Изменение режима дискретного выхода на ШИМ"),
    PEMU_TRANSLATE_NOOP("RemoteFrame", "Изменение режима дискретного выхода на периодический счётчик"),
    PEMU_TRANSLATE_NOOP("RemoteFrame", "Изменение режима дискретного выхода на автотарировка"),
};

// Texts 0 .. count-1 by index; any other index has no description.
template <std::size_t N>
std::string TextByIndex(const char* const (&texts)[N], int index) {
  // A negative index or one past the end gives an empty description instead of reading outside the
  // array.
  return index >= 0 && static_cast<std::size_t>(index) < N ? texts[index] : "";
}

TRemoteCommand ComposeCalibration(const TRemoteInput& input, std::uint8_t id, const char* description) {
  std::int32_t value = 0;
  if (const char* refused = RefusalOfText(RemoteCalibrationRule, input.Text, value)) return Refused(refused);
  TRemoteCommand command = Write(ParamBit(id), WordReplyBytes, description + std::to_string(value));
  // Any id other than FullTank fills EmptyTank; the value, already accepted by the rule, is stored
  // unsigned.
  if (id == ParamId::FullTank)
    command.Settings.FullTank = static_cast<std::uint32_t>(value);
  else
    command.Settings.EmptyTank = static_cast<std::uint32_t>(value);
  AppendRecords(command.Data, command.Settings, command.Settings.Mask);
  return command;
}

TRemoteCommand ComposeFrequency(const TRemoteInput& input, std::uint8_t id, const char* description) {
  std::int32_t value = 0;
  if (const char* refused = RefusalOfText(RemoteFrequencyRule, input.Text, value)) return Refused(refused);
  TRemoteCommand command = Write(ParamBit(id), WordReplyBytes, description + std::to_string(value));
  // The accepted value is narrowed to 16 bits; any id other than FreqFull fills FreqEmpty.
  if (id == ParamId::FreqFull)
    command.Settings.FreqFull = static_cast<std::uint16_t>(value);
  else
    command.Settings.FreqEmpty = static_cast<std::uint16_t>(value);
  AppendRecords(command.Data, command.Settings, command.Settings.Mask);
  return command;
}

// The frame of an "S485=<frame length>:<reply length>:300:<speed>:<frame hex>;" line, when the line has that shape
// and the hex part is exactly the announced length.
std::optional<std::vector<std::uint8_t>> FrameOfCommandLine(std::string_view line) {
  constexpr std::string_view Prefix = "S485=";
  if (!line.starts_with(Prefix) || !line.ends_with(';')) return std::nullopt;
  line.remove_prefix(Prefix.size());
  line.remove_suffix(1);
  // The hex part follows the last colon, and the frame length comes before the first. The reply
  // length, 300 and speed fields between them are not checked.
  const std::size_t hexAt = line.rfind(':');
  if (hexAt == std::string_view::npos) return std::nullopt;
  std::size_t frameLength = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), frameLength);
  // from_chars stops at the first non-digit, which must be ':'. A size_t parse also refuses a
  // minus sign.
  if (error != std::errc{} || end == line.data() + line.size() || *end != ':') return std::nullopt;
  const std::string_view hex = line.substr(hexAt + 1);
  const auto isHex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  };
  // Compared by halving: doubling a huge announced length could wrap round to the hex size.
  if (hex.size() % 2 != 0 || hex.size() / 2 != frameLength || !std::all_of(hex.begin(), hex.end(), isHex))
    return std::nullopt;
  // The length and character checks passed, so DecodeHex fills exactly frameLength bytes. Example:
  // "S485=2:10:300:9600:A1B2;" gives the bytes A1 and B2.
  std::vector<std::uint8_t> frame(frameLength, 0);
  DecodeHex(hex, frame);
  return frame;
}

}  // namespace

std::vector<std::uint8_t> BuildRemoteRequest(std::uint8_t address, std::uint8_t subCommand, std::string_view password,
                                             std::span<const std::uint8_t> data, std::uint32_t timestamp) {
  // The layout is start byte, address, type, 16-bit length at 3, 32-bit timestamp at 5,
  // sub-command at 9, password from 10, data from 18 and a CRC8 as the last byte.
  const std::size_t length = RemoteRequestOverhead + data.size();
  // The length field has 16 bits. A longer frame gives an empty vector, which BuildRemoteFrame
  // turns into an empty line.
  if (length > 0xFFFF) return {};
  std::vector<std::uint8_t> frame(length, 0);
  frame[0] = RequestStart;
  frame[1] = address;
  frame[2] = RemoteRequestType;
  PutU16(frame.data() + 3, static_cast<std::uint16_t>(length));
  PutU32(frame.data() + 5, timestamp);
  frame[9] = subCommand;
  const std::string passwordBytes = ToCp1251(password);
  // A longer password is cut at PasswordBytes; a shorter one leaves zero padding, since the frame
  // starts zeroed.
  std::copy_n(passwordBytes.begin(), std::min(passwordBytes.size(), PasswordBytes), frame.begin() + 10);
  std::copy(data.begin(), data.end(), frame.begin() + 18);
  // The checksum covers every byte before it, the length field and password included.
  frame[length - 1] = Crc8(frame.data(), length - 1);
  return frame;
}

std::string EncodeHex(std::span<const std::uint8_t> bytes) {
  // Upper-case digits, high nibble first: the byte 0x3A gives "3A".
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    text.push_back(Digits[byte >> 4]);
    text.push_back(Digits[byte & 0x0F]);
  }
  return text;
}

std::string FormatRemoteCommandLine(std::size_t frameLength, int replyLength, std::string_view speedText,
                                    std::string_view frameHex) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // A speed that is empty or not all digits gives an empty line; the frame hex is placed as given.
  // Example: 20, 10 and "9600" give "S485=20:10:300:9600:<hex>;".
  if (speedText.empty() || !std::all_of(speedText.begin(), speedText.end(), isDigit)) return {};
  return "S485=" + std::to_string(frameLength) + ":" + std::to_string(replyLength) +
         ":300:" + std::string(speedText) + ":" + std::string(frameHex) + ";";
}

std::string BuildRemoteFrame(std::uint8_t address, std::string_view speedText, int replyLength,
                             std::uint8_t subCommand, std::string_view password, std::span<const std::uint8_t> data,
                             std::uint32_t timestamp) {
  const std::vector<std::uint8_t> frame = BuildRemoteRequest(address, subCommand, password, data, timestamp);
  if (frame.empty()) return {};
  return FormatRemoteCommandLine(frame.size(), replyLength, speedText, EncodeHex(frame));
}

std::string BuildRemoteFrame(std::uint8_t address, std::string_view speedText, int replyLength,
                             std::uint8_t subCommand, std::string_view password, std::span<const std::uint8_t> data) {
  // Stamps the frame with FrameTimestampNow; the other overload takes the timestamp from the
  // caller.
  return BuildRemoteFrame(address, speedText, replyLength, subCommand, password, data, FrameTimestampNow());
}

TRemoteTarget CheckRemoteTarget(std::string_view addressText, std::string_view passwordText) {
  TRemoteTarget target;
  std::int32_t address = 0;
  const char* refused = nullptr;
  // The checks run in order and the first problem wins: missing address, refused address, missing
  // password, then the password's length in Windows-1251 bytes. Address is set only when all pass.
  if (addressText.empty()) {
    target.Field = RemoteTargetAddress;
    target.Message = RemoteNoAddressText;
  } else if ((refused = RefusalOfText(RemoteTargetAddressRule, addressText, address))) {
    target.Field = RemoteTargetAddress;
    target.Message = refused;
  } else if (passwordText.empty()) {
    target.Field = RemoteTargetPassword;
    target.Message = RemoteNoPasswordText;
  } else if ((refused = RemotePasswordLengthRefusal(ToCp1251(passwordText).size()))) {
    target.Field = RemoteTargetPassword;
    target.Message = refused;
  } else {
    target.Address = static_cast<std::uint8_t>(address);
  }
  return target;
}

TRemoteCommand ComposeRemoteCommand(TRemoteSetting setting, const TRemoteInput& input,
                                    std::string_view defaultPassword) {
  std::int32_t value = 0;
  switch (setting) {
    case RemoteProtocol: {
      // Index 0 is LLS and 1 is ModBUS, sent as is; any other index, unselected included, is
      // refused.
      if (input.Index != 0 && input.Index != 1) return Refused(RemoteNoProtocolText);
      TRemoteCommand command =
          Write(ParamBit(ParamId::Protocol), ByteReplyBytes,
                input.Index == 0 ? PEMU_TRANSLATE_NOOP("RemoteFrame", "Изменение протокола на LLS")
                                 : PEMU_TRANSLATE_NOOP("RemoteFrame", "Изменение протокола на ModBUS"));
      command.Settings.Protocol = static_cast<std::uint8_t>(input.Index);
      AppendRecords(command.Data, command.Settings, command.Settings.Mask);
      return command;
    }
    case RemoteBaudRate: {
      if (const char* refused = RefusalOfText(RemoteSpeedRule, input.Text, value)) return Refused(refused);
      TRemoteCommand command =
          Write(ParamBit(ParamId::BaudRate), WordReplyBytes,
                PEMU_TRANSLATE_NOOP("RemoteFrame", "Изменение скорости на ") + std::to_string(value));
      command.Settings.BaudRate = static_cast<std::uint32_t>(value);
      AppendRecords(command.Data, command.Settings, command.Settings.Mask);
      return command;
    }
    case RemoteEmptyTank:
      return ComposeCalibration(input, ParamId::EmptyTank,
                                PEMU_TRANSLATE_NOOP("RemoteFrame", "Изменение калибровки \"Пустой Бак\" на "));
    case RemoteOutputFormat: {
      // An output format nobody chose would go to the sensor as 255.
      if (input.Index < 0) return {};
      TRemoteCommand command =
          Write(ParamBit(ParamId::OutputFormat), ByteReplyBytes, TextByIndex(OutputFormatTexts, input.Index));
      command.Settings.OutputFormat = static_cast<std::uint8_t>(input.Index);
      AppendRecords(command.Data, command.Settings, command.Settings.Mask);
      return command;
    }
    case RemoteBtPassword: {
      // A password equal to the default one is refused before its length is checked.
      if (input.Text == defaultPassword) return Refused(RemotePasswordRefusedText);
      if (const char* refused = RemotePasswordLengthRefusal(ToCp1251(input.Text).size())) return Refused(refused);
      TRemoteCommand command = Write(ParamBit(ParamId::Password), PasswordReplyBytes,
                                     PEMU_TRANSLATE_NOOP("RemoteFrame", "Пароль изменён на ") + input.Text);
      FillTextField(command.Settings.NewPassword, input.Text);
      AppendRecords(command.Data, command.Settings, command.Settings.Mask);
      return command;
    }
    case RemoteBluetooth: {
      // Any nonzero index counts as ticked and is sent as 1.
      const bool ticked = input.Index != 0;
      TRemoteCommand command = Write(ParamBit(ParamId::Bluetooth), ByteReplyBytes,
                                     ticked ? PEMU_TRANSLATE_NOOP("RemoteFrame", "Включение bluetooth")
                                            : PEMU_TRANSLATE_NOOP("RemoteFrame", "Отключение bluetooth"));
      command.Settings.Bluetooth = ticked ? 1 : 0;
      AppendRecords(command.Data, command.Settings, command.Settings.Mask);
      return command;
    }
    case RemoteFreqMode: {
      if (input.Index < 0) return {};
      TRemoteCommand command =
          Write(ParamBit(ParamId::FreqMode), ByteReplyBytes, TextByIndex(FreqModeTexts, input.Index));
      command.Settings.FreqMode = static_cast<std::uint8_t>(input.Index);
      AppendRecords(command.Data, command.Settings, command.Settings.Mask);
      return command;
    }
    case RemoteFullTank:
      return ComposeCalibration(input, ParamId::FullTank,
                                PEMU_TRANSLATE_NOOP("RemoteFrame", "Изменение калибровки \"Полный Бак\" на "));
    case RemoteAveraging: {
      if (const char* refused = RefusalOfText(RemoteAveragingRule, input.Text, value)) return Refused(refused);
      // One command writes two parameters: the mask carries both bits, and the type is always 0.
      TRemoteCommand command =
          Write(ParamBit(ParamId::AverageType) | ParamBit(ParamId::AverageTime), WordReplyBytes,
                PEMU_TRANSLATE_NOOP("RemoteFrame", "Изменение типа усреднения на скользящее среднее с интервалом ") +
                    std::to_string(value) + PEMU_TRANSLATE_NOOP("RemoteFrame", " с."));
      command.Settings.AverageType = 0;
      command.Settings.AverageTime = static_cast<std::uint16_t>(value);
      // Type first, then interval: this command keeps its own record order, not the write list's.
      AppendRecords(command.Data, command.Settings, ParamBit(ParamId::AverageType));
      AppendRecords(command.Data, command.Settings, ParamBit(ParamId::AverageTime));
      return command;
    }
    case RemoteFreqFull:
      return ComposeFrequency(input, ParamId::FreqFull,
                              PEMU_TRANSLATE_NOOP("RemoteFrame", "Изменение частоты \"Полный Бак\" на "));
    case RemoteFreqEmpty:
      return ComposeFrequency(input, ParamId::FreqEmpty,
                              PEMU_TRANSLATE_NOOP("RemoteFrame", "Изменение частоты \"Пустой Бак\" на "));
    case RemoteAddress: {
      if (const char* refused = RefusalOfText(RemoteAddressRule, input.Text, value)) return Refused(refused);
      TRemoteCommand command =
          Write(ParamBit(ParamId::Address), ByteReplyBytes,
                PEMU_TRANSLATE_NOOP("RemoteFrame", "Изменение адреса на ") + std::to_string(value));
      command.Settings.Address = static_cast<std::uint8_t>(value);
      AppendRecords(command.Data, command.Settings, command.Settings.Mask);
      return command;
    }
    case RemoteReadSettings: {
      TRemoteCommand command;
      command.Composed = true;
      // Unlike the writes, a read sends the id list as its data and is marked to use the default
      // password.
      command.SubCommand = CMD_READ_PARAMS;
      command.Data.assign(RemoteReadSettingsIds.begin(), RemoteReadSettingsIds.end());
      command.ReplyLength = ReadSettingsReplyBytes;
      command.UsesDefaultPassword = true;
      command.Description = PEMU_TRANSLATE_NOOP("RemoteFrame", "Чтение настроек");
      return command;
    }
  }
  // Reached only for a value outside the listed settings; the default-built command carries no
  // data and no error.
  return {};
}

std::optional<ParamDUTWrite> WrittenSettingsFromCommandLine(std::string_view commandLine) {
  const std::optional<std::vector<std::uint8_t>> parsed = FrameOfCommandLine(commandLine);
  if (!parsed) return std::nullopt;
  const std::vector<std::uint8_t>& frame = *parsed;
  constexpr std::size_t SubCommandOffset = 9;
  constexpr std::size_t DataOffset = 18;
  // Each header field is checked against what BuildRemoteRequest writes: start byte, request type,
  // a length field equal to the decoded size, the write sub-command and the trailing CRC8.
  if (frame.size() < RemoteRequestOverhead || frame[0] != RequestStart || frame[2] != RemoteRequestType ||
      GetU16(frame.data() + 3) != frame.size() || frame[SubCommandOffset] != CMD_WRITE_PARAMS ||
      Crc8(frame.data(), frame.size() - 1) != frame.back())
    return std::nullopt;

  ParamDUTWrite settings{};
  const std::size_t end = frame.size() - 1;
  // Records run from DataOffset up to the checksum byte. Each starts with its id, its values begin
  // at pos + 1, and recordLength moves pos to the next id.
  for (std::size_t pos = DataOffset; pos < end;) {
    const std::uint8_t id = frame[pos];
    const std::size_t recordLength = ParamRecordLength(id);
    // A zero length refuses an id without a known record, and a record that would run into the
    // checksum refuses the line; comparing with end - pos cannot overflow.
    if (recordLength == 0 || recordLength > end - pos) return std::nullopt;
    // Ids a write never carries make no settings.
    const TParamRow* row = FindParamRow(id);
    if (!row || !row->TakeBack) return std::nullopt;
    row->TakeBack(frame.data() + pos + 1, settings);
    // Mask gathers the id of each record taken back, so the settings name exactly the fields the
    // line wrote.
    settings.Mask |= ParamBit(id);
    pos += recordLength;
  }
  // A write of nothing would pass every echo check.
  if (settings.Mask == 0) return std::nullopt;
  return settings;
}
