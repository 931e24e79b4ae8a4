#pragma once
// The user's own folder of the program, where the configurator keeps "PEMURida.ini" when the program folder takes
// no files (an installed program): $XDG_CONFIG_HOME/PEMURida or ~/.config/PEMURida on Linux,
// %LOCALAPPDATA%\PEMURida on Windows.

#include <filesystem>

// Empty when the environment names none of those folders.
std::filesystem::path UserProgramFolder();
