#pragma once
// Files replaced whole. The new content goes to a temporary file beside the target and reaches the disk before it
// takes the target's name, so a full disk, a read-only folder or a crash mid-save leaves the old file as it was.
// Qt-free: the window, pemuctl and the operations all save through here.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

enum class TFileAccess {
  Default,    // the rights a new file of the user's gets
  OwnerOnly,  // a secret: readable and writable by its owner alone (mode 0600; on Windows an owner-only ACL)
};

// Creates or replaces `path` with exactly `bytes`; its folder must exist. A symbolic link at `path` is followed
// (through a chain of them): the file it names is replaced and the link stays. A replaced file keeps rights no
// wider than it had; an owner-only file has its narrow rights from its creation on, never wider for a moment.
// On failure the temporary file is gone and the file untouched; the result says why (empty on success).
std::error_code WriteFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                TFileAccess access);
std::error_code WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, TFileAccess access);

// Renames `from` over `to` (same folder) so that the rename itself survives a crash.
std::error_code ReplaceFileDurably(const std::filesystem::path& from, const std::filesystem::path& to);

// Creates `folder` (missing parents with the usual rights) readable and writable by its owner alone (mode 0700; on
// Windows an owner-only ACL). A folder already there is left as it is.
std::error_code CreateOwnerOnlyFolder(const std::filesystem::path& folder);

// The file a save of `path` replaces: `path`, or what the symbolic links standing there lead to.
std::filesystem::path FollowLinks(const std::filesystem::path& path, std::error_code& error);

// A name beside `target` that no other save picks, carrying this process's id so that a leftover of a crashed save
// is known as one: "<name>.pemu-save-<process id>-<random>.tmp".
std::filesystem::path TemporaryPathBeside(const std::filesystem::path& target);
// The id of the process that made a temporary file of ours with this name; nothing for any other name.
std::optional<std::uint32_t> TemporaryFileMaker(const std::filesystem::path& file);
