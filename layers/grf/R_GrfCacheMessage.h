#pragma once
// The server message that a definition of a graphic file changed (kind 5): the comma text of the
// lines "DatabaseName=", "TableName=", "Kind=", "Specif=" and "Number=", in this order.

#include <cstdint>
#include <string>

namespace korvi {

// The server message of a changed definition.
inline constexpr std::uint8_t GrfMsgUpdateCache = 5;

// The text of the message that a definition changed, and its reading (false for a text that
// names no table).
std::string GrfCacheMessageText(const std::string& DatabaseName, const std::string& TableName, std::uint8_t Kind,
                                 std::int32_t Specif, std::int32_t Number);
struct TGrfCacheMessage {
  std::string DatabaseName;
  std::string TableName;
  std::uint8_t Kind = 0;
  std::int32_t Specif = 0;
  std::int32_t Number = 0;
};
bool ReadGrfCacheMessage(const std::string& Text, TGrfCacheMessage& Msg);

}  // namespace korvi
