#pragma once
// Windows-1251, the 8-bit code page of the sensors' texts and of 8-bit tare files. Our texts are UTF-8.

#include <string>
#include <string_view>

// Characters outside the code page become '?'; malformed UTF-8 bytes too.
std::string ToCp1251(std::string_view utf8);
std::string FromCp1251(std::string_view bytes);
