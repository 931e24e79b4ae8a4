/*
 * Reads the file in binary mode into a string; a file that cannot be opened yields an empty
 * string.
 */
#include "FileContents.h"

#include <fstream>
#include <iterator>

std::string ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
