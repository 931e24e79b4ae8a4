#pragma once
// Process ids, to tell a save in progress from one whose process is gone.

#include <cstdint>

std::uint32_t CurrentProcessId();
// True while a process with this id exists, another user's too; a process that cannot be asked counts as running.
bool ProcessIsRunning(std::uint32_t id);
