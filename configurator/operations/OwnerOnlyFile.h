#pragma once
// Files that hold a secret (sensor passwords): readable and writable by their owner only.

#include <cstdint>
#include <filesystem>
#include <span>

// Creates or replaces `path` with exactly `bytes`. A file that was there keeps no wider rights, and a link planted
// in its place is not followed. False when the file cannot be written completely.
bool WriteOwnerOnlyFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
