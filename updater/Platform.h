#pragma once
// What ZRUpdate needs from the operating system: the process list, a bounded wait for one process, a direct
// program start, the local clock and an append-only log file. PlatformLinux.cpp and PlatformWindows.cpp
// implement it; nothing else in the updater knows which system it runs on.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "UpdateLog.h"

// The updater's own file name on this system ("ZRUpdate" or "ZRUpdate.exe"); an update never copies it.
extern const std::filesystem::path::value_type UpdaterFileName[];

using TProcessId = std::uint32_t;

struct TProcessEntry {
  TProcessId id;
  std::filesystem::path::string_type exeName;  // file name of the process's executable, without its folder
};

// Every process whose executable can be named; nullopt when the list itself cannot be read.
std::optional<std::vector<TProcessEntry>> ListProcesses();

enum class TWaitResult { Ended, TimedOut, Failed };

// Failed when the process cannot be opened for waiting (one that is already gone counts as Ended).
TWaitResult WaitForProcessEnd(TProcessId id, int timeoutMs);

// Starts the program itself (never through a shell), without parameters, shown normally, in workingFolder.
// A relative program path is taken from the updater's own working folder. False when it does not start.
bool StartProgram(const std::filesystem::path& program, const std::filesystem::path& workingFolder);

TLogStamp LocalStampNow();

// Opens the file for appending, creating it when missing, writes headerIfCreated first when this call created
// it, then bytes, and closes it. False when the file cannot be opened or written.
bool AppendToFile(const std::filesystem::path& file, std::string_view headerIfCreated, std::string_view bytes);
