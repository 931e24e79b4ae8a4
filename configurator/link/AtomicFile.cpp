#include "AtomicFile.h"

#include "ProcessId.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <random>

namespace {

// What marks a temporary file as one of our saves, around the maker's process id and a random part.
constexpr std::string_view TemporaryMark = ".pemu-save-";
constexpr std::string_view TemporaryEnd = ".tmp";
constexpr std::size_t TemporaryRandomDigits = 12;
// As many links as the kernel itself follows in one path before it calls it a loop.
constexpr int LinkHopLimit = 40;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The name as ASCII, anything else as '?': our marks are ASCII, and a wide name must not throw on the way.
std::string AsciiName(const std::filesystem::path& file) {
  const std::filesystem::path fileName = file.filename();
  std::string name;
  for (const auto c : fileName.native())
    name.push_back(static_cast<std::uint32_t>(c) < 0x80 ? static_cast<char>(c) : '?');
  return name;
}

}  // namespace

std::error_code WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, TFileAccess access) {
  return WriteFileAtomic(path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), access);
}

std::filesystem::path FollowLinks(const std::filesystem::path& path, std::error_code& error) {
  error.clear();
  std::filesystem::path current = path;
  for (int hop = 0; hop < LinkHopLimit; ++hop) {
    std::error_code ignored;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, ignored))) return current;
    const std::filesystem::path target = std::filesystem::read_symlink(current, error);
    if (error) return {};
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  return {};
}

std::filesystem::path TemporaryPathBeside(const std::filesystem::path& target) {
  // The counter keeps two saves of one process apart even when the random source repeats itself.
  static std::atomic<std::uint32_t> counter{0};
  thread_local std::mt19937 random{std::random_device{}()};
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, "%.*s%lu-%08x%04x%.*s", static_cast<int>(TemporaryMark.size()),
                TemporaryMark.data(), static_cast<unsigned long>(CurrentProcessId()), static_cast<unsigned>(random()),
                static_cast<unsigned>(counter.fetch_add(1) & 0xFFFF), static_cast<int>(TemporaryEnd.size()),
                TemporaryEnd.data());
  std::filesystem::path temporary = target;
  temporary += suffix;
  return temporary;
}

std::optional<std::uint32_t> TemporaryFileMaker(const std::filesystem::path& file) {
  const std::string name = AsciiName(file);
  const std::size_t mark = name.rfind(TemporaryMark);
  if (mark == std::string::npos || mark == 0) return std::nullopt;
  std::string_view rest = std::string_view(name).substr(mark + TemporaryMark.size());
  std::uint32_t maker = 0;
  const auto [end, parsed] = std::from_chars(rest.data(), rest.data() + rest.size(), maker);
  if (parsed != std::errc{} || end == rest.data()) return std::nullopt;
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  if (rest.size() != 1 + TemporaryRandomDigits + TemporaryEnd.size() || rest.front() != '-' ||
      !rest.ends_with(TemporaryEnd))
    return std::nullopt;
  for (const char c : rest.substr(1, TemporaryRandomDigits))
    if (!IsHexDigit(c)) return std::nullopt;
  return maker;
}
