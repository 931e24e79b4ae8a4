#include "TAdapterLibrary.h"

#include "BleCodec.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// A bare name goes to the system's search. On Linux that is the loader's own path; on Windows it takes in the
// current folder and PATH, where anyone may leave a DLL of that name, so there only the program's own copy counts.
#ifdef Q_OS_WIN
constexpr bool SearchByBareName = false;
#else
constexpr bool SearchByBareName = true;
#endif

constexpr char VersionRequest[] = "READ_BLE_VERSION";
constexpr std::size_t VersionAnswerBytes = 256;

// The serial number text of one entry: decimal digits up to the zero byte, nothing else.
bool EntrySerial(const std::uint8_t* entry, std::uint32_t& serial) {
  const char* text = reinterpret_cast<const char*>(entry + AdapterEntrySerialOffset);
  const std::size_t room = AdapterEntryBytes - AdapterEntrySerialOffset;
  const std::size_t length = strnlen(text, room);
  if (length == 0 || length == room) return false;
  const std::string_view digits(text, length);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), serial);
  return error == std::errc{} && stop == digits.data() + digits.size();
}

}  // namespace

TAdapterLibrary::~TAdapterLibrary() { CloseAdapter(); }

bool TAdapterLibrary::LoadAdapterLibrary() {
  if (loaded_) return true;
  QStringList candidates{QDir(QCoreApplication::applicationDirPath()).filePath("RLUSB")};
  if (SearchByBareName) candidates.append(QStringLiteral("RLUSB"));
  return Load(candidates);
}

bool TAdapterLibrary::Load(const QStringList& candidates) {
  if (loaded_) return true;
  for (const QString& candidate : candidates) {
    library_.setFileName(candidate);
    if (!library_.load()) continue;
    // In the order the library documents them; one missing function means no BLE at all.
    getListDevices_ = reinterpret_cast<TZrGetListDevices>(library_.resolve("ZR_GetListDevices"));
    openDevice_ = reinterpret_cast<TZrOpenDevice>(library_.resolve("ZR_OpenDevice"));
    closeDevice_ = reinterpret_cast<TZrCloseDevice>(library_.resolve("ZR_CloseDevice"));
    read_ = reinterpret_cast<TZrRead>(library_.resolve("ZR_Read"));
    readNotTimeOut_ = reinterpret_cast<TZrReadNotTimeOut>(library_.resolve("ZR_ReadNotTimeOut"));
    write_ = reinterpret_cast<TZrWrite>(library_.resolve("ZR_Write"));
    purge_ = reinterpret_cast<TZrPurge>(library_.resolve("ZR_Purge"));
    setTimeouts_ = reinterpret_cast<TZrSetTimeouts>(library_.resolve("ZR_SetTimeouts"));
    if (getListDevices_ && openDevice_ && closeDevice_ && read_ && readNotTimeOut_ && write_ && purge_ &&
        setTimeouts_) {
      loaded_ = true;
      return true;
    }
    Unbind();
    library_.unload();
  }
  return false;
}

QString TAdapterLibrary::FileName() const { return loaded_ ? library_.fileName() : QString(); }

void TAdapterLibrary::Unbind() {
  getListDevices_ = nullptr;
  openDevice_ = nullptr;
  closeDevice_ = nullptr;
  read_ = nullptr;
  readNotTimeOut_ = nullptr;
  write_ = nullptr;
  purge_ = nullptr;
  setTimeouts_ = nullptr;
}

std::vector<std::uint32_t> TAdapterLibrary::ListSerials() {
  std::vector<std::uint32_t> serials;
  std::int32_t count = 0;
  if (getListDevices_(BleAdapterDeviceType, nullptr, &count) != 0 || count <= 0) return serials;
  const std::int32_t capacity = count;
  std::vector<std::uint8_t> entries(static_cast<std::size_t>(capacity) * AdapterEntryBytes);
  // The count goes in as the room of the buffer: an adapter plugged in between the two calls must not overrun it.
  if (getListDevices_(BleAdapterDeviceType, entries.data(), &count) != 0) return serials;
  count = std::clamp(count, 0, capacity);
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint32_t serial = 0;
    // An entry whose serial text is not a decimal number cannot be opened by number: skipped.
    if (EntrySerial(entries.data() + static_cast<std::size_t>(i) * AdapterEntryBytes, serial))
      serials.push_back(serial);
  }
  return serials;
}

QString TAdapterLibrary::ProbeVersion(std::int32_t handle) {
  std::int32_t written = 0;
  write_(handle, VersionRequest, static_cast<std::int32_t>(std::strlen(VersionRequest)), &written);
  std::uint8_t answer[VersionAnswerBytes] = {};
  std::int32_t read = 0;
  readNotTimeOut_(handle, answer, static_cast<std::int32_t>(sizeof answer - 1), &read);
  if (read <= 0) return {};
  const char* text = reinterpret_cast<const char*>(answer);
  const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(read), sizeof answer - 1);
  const std::optional<std::string> entry = AdapterEntryName(std::string_view(text, strnlen(text, length)));
  return entry ? QString::fromStdString(*entry) : QString();
}

void TAdapterLibrary::ListBleAdapters(std::vector<TPortEntry>& ports) {
  if (!loaded_) return;
  const std::vector<std::uint32_t> serials = ListSerials();
  if (adapterHandle_ != 0) {
    // A link runs on the open adapter: its answers belong to the contact thread, so it is not asked again.
    if (!adapterEntry_.isEmpty() && std::find(serials.begin(), serials.end(), adapterSerial_) != serials.end())
      ports.push_back({adapterEntry_, adapterEntry_, LinkBle});
    return;
  }
  adapterEntry_.clear();
  if (serials.empty()) {
    adapterSerial_ = 0;
    return;
  }
  for (const std::uint32_t serial : serials) {
    adapterSerial_ = serial;
    std::int32_t handle = 0;
    if (!OpenAdapter(serial, BleAdapterDeviceType, handle)) continue;
    const QString entry = ProbeVersion(handle);
    CloseAdapter(handle);
    if (!entry.isEmpty()) {
      adapterEntry_ = entry;
      ports.push_back({entry, entry, LinkBle});
      return;
    }
  }
}

bool TAdapterLibrary::OpenAdapter(std::uint32_t serial, std::int32_t deviceType, std::int32_t& handle) {
  if (!loaded_) return false;
  const QByteArray serialText = QByteArray::number(serial);
  if (openDevice_(deviceType, serialText.constData(), &handle) != 0) {
    handle = 0;
    return false;
  }
  setTimeouts_(&handle, AdapterTimeoutMs, AdapterTimeoutMs);
  return true;
}

void TAdapterLibrary::CloseAdapter(std::int32_t& handle) {
  if (loaded_ && handle != 0) closeDevice_(&handle);
  handle = 0;
}

int TAdapterLibrary::AdapterWrite(const std::uint8_t* bytes, std::size_t count) {
  if (!loaded_ || adapterHandle_ == 0) return 0;
  std::int32_t written = 0;
  write_(adapterHandle_, bytes, static_cast<std::int32_t>(count), &written);
  return written;
}

std::size_t TAdapterLibrary::AdapterRead(std::uint8_t* buffer, std::size_t capacity) {
  if (!loaded_ || adapterHandle_ == 0 || capacity == 0) return 0;
  std::int32_t read = 0;
  readNotTimeOut_(adapterHandle_, buffer, static_cast<std::int32_t>(capacity), &read);
  // Never trust a count beyond the room given.
  return static_cast<std::size_t>(std::clamp<std::int32_t>(read, 0, static_cast<std::int32_t>(capacity)));
}
