#pragma once
// The USB adapter library (RLUSB): loaded at run time when present, all eight functions bound by name, or none.
// The driver (window, pemuctl) lists and opens adapters on its own thread; while a BLE link runs, only its
// contact thread calls AdapterWrite and AdapterRead. The driver opens before the thread starts and closes after it
// has ended, so AdapterHandle needs no lock.

#include "RlusbApi.h"
#include "SerialPorts.h"

#include <QLibrary>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

class TAdapterLibrary {
 public:
  TAdapterLibrary() = default;
  TAdapterLibrary(const TAdapterLibrary&) = delete;
  TAdapterLibrary& operator=(const TAdapterLibrary&) = delete;
  // Closes an adapter left open; the module itself stays loaded until the process ends.
  ~TAdapterLibrary();

  // "RLUSB" from the program's folder; on Linux else from the system's library path, on Windows from nowhere else
  // (a bare name would search the current folder). True when loaded with all eight.
  bool LoadAdapterLibrary();
  // The same from the given candidates in order (a path without the platform's prefix and suffix, or a bare
  // name); the first that loads with all eight functions is kept, one that lacks any is unloaded.
  bool Load(const QStringList& candidates);
  bool Loaded() const { return loaded_; }
  QString FileName() const;

  // Appends at most one entry "BLE-%d.%d" (link kind BLE, path = name). While an adapter is open, the adapter
  // in use is never probed: its entry is listed again as long as the library still reports it.
  void ListBleAdapters(std::vector<TPortEntry>& ports);
  // The entry name the last listing gave the adapter it found; empty when none answered.
  QString AdapterEntry() const { return adapterEntry_; }

  bool OpenAdapter(std::uint32_t serial, std::int32_t deviceType, std::int32_t& handle);
  void CloseAdapter(std::int32_t& handle);
  // Opens the adapter the last listing found; false when it found none.
  bool OpenAdapter() { return OpenAdapter(adapterSerial_, BleAdapterDeviceType, adapterHandle_); }
  void CloseAdapter() { CloseAdapter(adapterHandle_); }

  // Contact thread. Bytes as they are, no terminator; 0 (and no call) without a module or an open adapter.
  int AdapterWrite(const std::uint8_t* bytes, std::size_t count);
  // What the adapter has, at most `capacity` bytes; 0 without a module or an open adapter.
  std::size_t AdapterRead(std::uint8_t* buffer, std::size_t capacity);

 private:
  void Unbind();
  // The adapter's answer to "READ_BLE_VERSION" on an open handle, as an entry name; empty when none.
  QString ProbeVersion(std::int32_t handle);
  std::vector<std::uint32_t> ListSerials();

  QLibrary library_;
  bool loaded_ = false;
  TZrGetListDevices getListDevices_ = nullptr;
  TZrOpenDevice openDevice_ = nullptr;
  TZrCloseDevice closeDevice_ = nullptr;
  TZrRead read_ = nullptr;
  TZrReadNotTimeOut readNotTimeOut_ = nullptr;
  TZrWrite write_ = nullptr;
  TZrPurge purge_ = nullptr;
  TZrSetTimeouts setTimeouts_ = nullptr;

  std::uint32_t adapterSerial_ = 0;
  QString adapterEntry_;
  std::int32_t adapterHandle_ = 0;
};
