#pragma once
// Folders, files, logs and stand-in programs for the updater tests. Every test works in a folder of its own
// and gives its stand-in program a name of its own, since the updater looks for running programs by name.

#include "Sha256.h"
#include "TTempFolder.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The prefix followed by the number: "d" and 3 give "d3".
std::string Numbered(std::string prefix, int number);

void WriteTextFile(const std::filesystem::path& file, const std::string& content);
// Empty when the file cannot be read.
std::string ReadTextFile(const std::filesystem::path& file);
// UTF-8 text of a path, as the log shows it, and back.
std::string PathUtf8(const std::filesystem::path& path);
std::filesystem::path Utf8Path(const std::string& text);

// The log line for a file copied from `source`.
std::string Copied(const std::filesystem::path& source);
// The lines in order, for logs whose copies come in no fixed order.
std::vector<std::string> Sorted(std::vector<std::string> lines);

// Bound on a stand-in program ending once it has been told to.
inline constexpr auto HolderEndBound = std::chrono::seconds(10);

// Lower-case hexadecimal, as a digest file holds it.
std::string HexText(const TSha256Digest& digest);
// A digest file's line for a program file holding `content`, as sha256sum writes it.
std::string DigestLine(const std::string& content);

struct TLogContent {
  bool exists = false;
  bool startsWithBom = false;
  int bomCount = 0;                   // byte-order marks anywhere in the file
  bool linesWellFormed = true;        // every line stamped "[dd.mm.yyyy hh:mm:ss.zzz]\t" and ended by CR LF
  std::vector<std::string> messages;  // UTF-8, stamps removed
};
TLogContent ReadUpdateLog(const std::filesystem::path& programFolder);

// The stand-in program copied into a folder under a unique name; see StandInProgram.cpp.
std::filesystem::path CopyStandIn(const std::filesystem::path& folder, const std::string& namePrefix = "PEMURida");
// ZRUpdate copied into a program folder under its real name.
std::filesystem::path CopyUpdater(const std::filesystem::path& programFolder);

struct TStartReport {
  std::filesystem::path workingFolder;
  bool endedBefore = false;  // the earlier instance had ended before this one started
};
// Waits for the report of a stand-in started by the updater.
std::optional<TStartReport> WaitForStart(const std::filesystem::path& standIn, std::chrono::milliseconds bound);
bool WasStarted(const std::filesystem::path& standIn);
