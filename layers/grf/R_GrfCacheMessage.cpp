#include "layers/grf/R_GrfCacheMessage.h"

#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

namespace korvi {

std::string GrfCacheMessageText(const std::string& DatabaseName, const std::string& TableName, std::uint8_t Kind,
                                std::int32_t Specif, std::int32_t Number) {
  TStringList l;
  l.Add("DatabaseName=" + DatabaseName);
  l.Add("TableName=" + TableName);
  l.Add("Kind=" + std::to_string(Kind));
  l.Add("Specif=" + std::to_string(Specif));
  l.Add("Number=" + std::to_string(Number));
  return l.CommaText();
}

bool ReadGrfCacheMessage(const std::string& Text, TGrfCacheMessage& Msg) {
  TStringList l;
  l.SetCommaText(Text);
  Msg.DatabaseName = l.Values("DatabaseName");
  Msg.TableName = l.Values("TableName");
  // A number that is none reads as 0; a kind beyond a byte names no definition.
  const int kind = StrToIntDef(l.Values("Kind"), 0);
  Msg.Kind = kind >= 0 && kind <= 255 ? static_cast<std::uint8_t>(kind) : 0;
  Msg.Specif = StrToIntDef(l.Values("Specif"), 0);
  Msg.Number = StrToIntDef(l.Values("Number"), 0);
  return !Msg.DatabaseName.empty() && !Msg.TableName.empty();
}

}  // namespace korvi
