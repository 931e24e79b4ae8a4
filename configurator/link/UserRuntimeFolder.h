#pragma once
// Where this user's sockets, links and locks go: never a folder every user of the machine can write into, where
// another user could take a name first or point it elsewhere. POSIX only.

#include <filesystem>
#include <optional>
#include <string>

// $XDG_RUNTIME_DIR when the system sets it; otherwise "pemu-runtime-UID" in the temp folder, made 0700 on first
// use. Nothing, with the reason in `error`, when that folder cannot be made or is not private.
std::optional<std::filesystem::path> UserRuntimeFolder(std::string& error);

// A folder this user owns and no one else may write into (not a symlink). `private_` also refuses any access by
// group or others. False with the reason in `error`.
bool CheckOwnFolder(const std::filesystem::path& folder, bool private_, std::string& error);

// `name` as typed: a bare name ("pemu0") lies in the user's runtime folder, anything with a '/' stays as given.
std::optional<std::filesystem::path> RuntimePath(const std::string& name, std::string& error);
