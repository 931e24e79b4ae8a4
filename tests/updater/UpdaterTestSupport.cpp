#include "UpdaterTestSupport.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>

#include "Platform.h"

namespace fs = std::filesystem;

namespace {

// With the 60 s bound the tests use, this allows up to about 6000 reads.
constexpr auto FilePollStep = std::chrono::milliseconds(10);

// One code point as 1 to 4 bytes, chosen by range. For example 0x416 is below 0x800 and gives
// 0xC0|0x10 = 0xD0, then 0x80|0x16 = 0x96.
void AppendUtf8(std::string& text, std::uint32_t code) {
  if (code < 0x80) {
    text.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    text.push_back(static_cast<char>(0xC0 | (code >> 6)));
    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    text.push_back(static_cast<char>(0xE0 | (code >> 12)));
    text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xF0 | (code >> 18)));
    text.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// UTF-16 LE bytes to UTF-8; byte-order marks are counted and dropped.
std::string DecodeUtf16Le(const std::string& bytes, int& bomCount) {
  std::string text;
  // Two bytes at a time, low byte first; an odd last byte is ignored.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::uint32_t unit = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    // A mark anywhere is counted, so a header written a second time shows as bomCount 2.
    if (unit == 0xFEFF) {
      ++bomCount;
      continue;
    }
    // A high surrogate with two more bytes after it is joined with the next unit. For example
    // 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      const std::uint32_t low =
          static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    AppendUtf8(text, unit);
  }
  return text;
}

}  // namespace

std::string Numbered(std::string prefix, int number) {
  // Appended, not "d" + std::to_string(n): g++ 12 at -O3 reports a false -Wrestrict on that operator+.
  prefix += std::to_string(number);
  return prefix;
}

void WriteTextFile(const fs::path& file, const std::string& content) {
  // Missing parent folders are created first. The bytes are written in binary mode, so line ends
  // are not translated.
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

std::string ReadTextFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Reads the whole file in binary mode; a file that fails to open yields empty text.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string PathUtf8(const fs::path& path) {
  // u8string yields char8_t text, copied byte for byte so it compares with the tests' UTF-8
  // literals.
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path Utf8Path(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

std::string Copied(const fs::path& source) { return "Скопирован файл из \"" + PathUtf8(source) + "\""; }

std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::string HexText(const TSha256Digest& digest) {
  // Two digits per byte, high half first: the byte 0xA5 gives "a5".
  static constexpr char Digits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : digest) {
    text.push_back(Digits[byte >> 4]);
    text.push_back(Digits[byte & 0x0F]);
  }
  return text;
}

std::string DigestLine(const std::string& content) {
  TSha256 hash;
  hash.Add(content);
  // Hex digest, a space, the asterisk sha256sum uses for binary mode, then the name PEMURida,
  // ended by LF.
  return HexText(hash.Finish()) + " *PEMURida\n";
}

TLogContent ReadUpdateLog(const fs::path& programFolder) {
  TLogContent log;
  const fs::path file = programFolder / "UpdateLog.log";
  log.exists = fs::exists(file);
  if (!log.exists) return log;
  const std::string bytes = ReadTextFile(file);
  // Only the first two bytes decide this; DecodeUtf16Le counts the same mark in bomCount too.
  log.startsWithBom = bytes.starts_with("\xFF\xFE");
  std::string text = DecodeUtf16Le(bytes, log.bomCount);

  static const std::regex stamped(R"(\[\d{2}\.\d{2}\.\d{4} \d{2}:\d{2}:\d{2}\.\d{3}\]\t)");
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    // Text after the last CR LF is kept as a message, but the log no longer counts as well formed.
    if (end == std::string::npos) {
      log.linesWellFormed = false;
      log.messages.push_back(text.substr(start));
      break;
    }
    std::string line = text.substr(start, end - start);
    std::smatch stamp;
    // match_continuous anchors the stamp at the start of the line. A line without one is kept
    // whole and marks the log as not well formed.
    if (std::regex_search(line, stamp, stamped, std::regex_constants::match_continuous)) {
      line.erase(0, static_cast<std::size_t>(stamp.length()));
    } else {
      log.linesWellFormed = false;
    }
    log.messages.push_back(line);
    // Steps over the two characters of CR LF.
    start = end + 2;
  }
  return log;
}

fs::path CopyStandIn(const fs::path& folder, const std::string& namePrefix) {
  // copy_file with default options fails when the name exists, so the suffix must differ on each
  // call.
  const fs::path standIn = folder / (namePrefix + "_" + UniqueSuffix() + fs::path(STANDIN_PATH).extension().string());
  fs::create_directories(folder);
  fs::copy_file(fs::path(STANDIN_PATH), standIn);
  return standIn;
}

fs::path CopyUpdater(const fs::path& programFolder) {
  // Under the updater's real file name, which the updater recognizes as its own and never copies.
  const fs::path updater = programFolder / UpdaterFileName;
  fs::create_directories(programFolder);
  fs::copy_file(fs::path(ZRUPDATE_PATH), updater);
  return updater;
}

std::optional<TStartReport> WaitForStart(const fs::path& standIn, std::chrono::milliseconds bound) {
  fs::path report = standIn;
  report += ".started";
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // Polled until both lines read: on Windows a file that has just been renamed into place may not open at once.
  for (;;) {
    std::istringstream lines(ReadTextFile(report));
    std::string folder;
    std::string state;
    if (std::getline(lines, folder) && std::getline(lines, state))
      return TStartReport{Utf8Path(folder), state == "ended-before"};
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(FilePollStep);
  }
}

bool WasStarted(const fs::path& standIn) {
  fs::path report = standIn;
  report += ".started";
  // Checks only that the report exists now, without waiting.
  return fs::exists(report);
}
