#pragma once
// The texts a sharing library hands back through the caller's buffer, and the lists they carry
// (the searches a file offers, separated by ";"): read here alone, so that what another
// application's library writes is taken apart by one unit that the fuzz targets reach.

#include <cstddef>
#include <string>
#include <vector>

namespace korvi {

// The text of a buffer of Size UTF-16 units the library wrote: up to its first NUL, never past the
// buffer when it wrote none; as UTF-8.
std::string ShareTextFromBuffer(const char16_t* Buffer, std::size_t Size);

// The items of a list separated by Separator, each trimmed, empty ones left out.
std::vector<std::string> ShareSplitText(const std::string& Text, char Separator);

}  // namespace korvi
