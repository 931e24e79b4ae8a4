#pragma once
// A save cut short by a crash or a power cut leaves its temporary file behind, and it may hold a password. The next
// start removes such files from the folders the program saves into; a save another process is still making stays.

#include <filesystem>

// Removes the temporary files of our saves in `folder` (not below it) whose making process has ended. A missing or
// unreadable folder is no error.
void RemoveLeftoverTemporaries(const std::filesystem::path& folder);
