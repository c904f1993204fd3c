#include "layers/network/street/R_StnPileData.h"

#include <string_view>

#include "rtl/CodePage.h"

namespace korvi {

namespace {
std::uint32_t U32(const std::uint8_t* P) {
  return std::uint32_t(P[0]) | std::uint32_t(P[1]) << 8 | std::uint32_t(P[2]) << 16 | std::uint32_t(P[3]) << 24;
}
void PutU32(std::vector<std::uint8_t>& Out, std::uint32_t V) {
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<std::uint8_t>(V >> (8 * i)));
}
}  // namespace

bool ReadLapLineData(const std::uint8_t* Data, std::size_t Size, TLapLineData& Out, std::string& Report) {
  if (!Data || Size < 5) {
    Report = "data úseku: třída a typ komunikace chybí (" + std::to_string(Size) + " B z 5)";
    return false;
  }
  Out.CommunicationClass = Data[0];
  Out.CommunicationType = static_cast<std::int32_t>(U32(Data + 1));
  return true;
}

bool ReadLapLabelData(const std::uint8_t* Data, std::size_t Size, TLapLabelData& Out, std::string& Report) {
  if (!Data || Size < 8) {
    Report = "popis úseku: délka a číslo komunikace chybí (" + std::to_string(Size) + " B z 8)";
    return false;
  }
  const std::uint32_t count = U32(Data + 4);
  // The count is checked against what is left, never used to allocate first.
  if (count > Size - 8) {
    Report = "popis úseku: číslo komunikace má " + std::to_string(count) + " B, zbývá " + std::to_string(Size - 8) +
             " B";
    return false;
  }
  Out.Length = U32(Data);
  Out.CommunicationNumber = Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(Data + 8), count));
  return true;
}

std::string ReadCrossingLabelData(const std::uint8_t* Data, std::size_t Size) {
  if (!Data) return {};
  while (Size > 0 && Data[Size - 1] == 0) --Size;
  return Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(Data), Size));
}

std::vector<std::uint8_t> LapLineDataBytes(const TLapLineData& Value) {
  std::vector<std::uint8_t> out{Value.CommunicationClass};
  PutU32(out, static_cast<std::uint32_t>(Value.CommunicationType));
  return out;
}

std::vector<std::uint8_t> LapLabelDataBytes(const TLapLabelData& Value) {
  const std::string ansi = Utf8ToCp1250(Value.CommunicationNumber);
  std::vector<std::uint8_t> out;
  PutU32(out, Value.Length);
  PutU32(out, static_cast<std::uint32_t>(ansi.size()));
  out.insert(out.end(), ansi.begin(), ansi.end());
  return out;
}

std::vector<std::uint8_t> CrossingLabelDataBytes(const std::string& Shoulders) {
  const std::string ansi = Utf8ToCp1250(Shoulders);
  return std::vector<std::uint8_t>(ansi.begin(), ansi.end());
}

}  // namespace korvi
