#pragma once
// The caption of the last preset creation as the configuration keeps it: the Base64 text of the
// caption's UTF-16LE bytes.

#include <string>

namespace korvi {

// A stored value that is no Base64 text gives an empty caption (creation goes on without it).
std::string PresetCaptionFromText(const std::string& Text);
std::string PresetCaptionToText(const std::string& Caption);

}  // namespace korvi
