#pragma once

#include <filesystem>
#include <string>

// The file's bytes as they lie; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& file);
