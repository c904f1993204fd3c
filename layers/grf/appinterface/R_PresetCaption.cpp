#include "layers/grf/appinterface/R_PresetCaption.h"

#include "base/R_Conv.h"
#include "rtl/Exceptions.h"

namespace korvi {

std::string PresetCaptionFromText(const std::string& Text) {
  try {
    return DecodeTextToUniStr(Text);
  } catch (const Exception&) {
    return "";
  }
}

std::string PresetCaptionToText(const std::string& Caption) { return EncodeUniStrToText(Caption); }

}  // namespace korvi
