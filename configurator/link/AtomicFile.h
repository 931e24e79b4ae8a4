#pragma once
// Files replaced whole. The new content goes to a temporary file beside the target and reaches the disk before it
// takes the target's name, so a full disk, a read-only folder or a crash mid-save leaves the old file as it was.
// Qt-free: the window, pemuctl and the operations all save through here.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>

enum class TFileAccess {
  Default,    // the rights a new file of the user's gets
  OwnerOnly,  // a secret: readable and writable by its owner alone (mode 0600; on Windows an owner-only ACL)
};

// Creates or replaces `path` with exactly `bytes`; its folder must exist. An owner-only file has its narrow rights
// from its creation on, never wider for a moment. A link standing at `path` is replaced, not followed. On failure
// the temporary file is gone and `path` untouched; the result says why (empty on success).
std::error_code WriteFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                TFileAccess access);
std::error_code WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, TFileAccess access);

// Renames `from` over `to` (same folder) so that the rename itself survives a crash.
std::error_code ReplaceFileDurably(const std::filesystem::path& from, const std::filesystem::path& to);

// A name beside `target` that no other save picks (for the platform files).
std::filesystem::path TemporaryPathBeside(const std::filesystem::path& target);
