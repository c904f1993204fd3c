#include "appserver/client/T_ASC.h"

#include <cstdio>
#include <cstring>

#include "rtl/CodePage.h"

namespace korvi {

std::string AppPlatformName(std::uint8_t aPlatform) {
  static const char* const names[] = {"Mapová aplikace", "Webová mapová aplikace", "Přenosné zařízení",
                                      "Nástroj", "Služba sdílení", "Služba"};
  return aPlatform < 6 ? names[aPlatform] : std::string();
}

namespace {
const char* const AscKeyItem = "\nappkey=";
}  // namespace

std::string AscEngineLoginPassword(const std::string& aEnginePassword, const std::string& aSessionKey) {
  return aSessionKey.empty() ? aEnginePassword : aEnginePassword + AscKeyItem + aSessionKey;
}

bool AscSplitEngineLoginPassword(const std::string& aText, std::string& aPassword, std::string& aKey) {
  aKey.clear();
  const std::size_t at = aText.rfind(AscKeyItem);
  if (at == std::string::npos) {
    aPassword = aText;
    return false;
  }
  aPassword = aText.substr(0, at);
  aKey = aText.substr(at + std::strlen(AscKeyItem));
  return true;
}

void TAscWriter::U16(std::uint16_t v) {
  Data.push_back(static_cast<std::uint8_t>(v));
  Data.push_back(static_cast<std::uint8_t>(v >> 8));
}

void TAscWriter::U32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) Data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void TAscWriter::U64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) Data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void TAscWriter::Double(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  U64(bits);
}

void TAscWriter::Utf16(std::string_view aUtf8) {
  std::u16string u = Utf8ToUtf16(aUtf8);
  U32(static_cast<std::uint32_t>(u.size()));
  for (char16_t c : u) U16(static_cast<std::uint16_t>(c));
}

void TAscWriter::Ansi(std::string_view aUtf8) {
  std::string a = Utf8ToCp1250(aUtf8);
  U32(static_cast<std::uint32_t>(a.size()));
  Data.insert(Data.end(), a.begin(), a.end());
}

void TAscWriter::Bytes(const void* aData, std::size_t aLen) {
  const auto* p = static_cast<const std::uint8_t*>(aData);
  if (aLen) Data.insert(Data.end(), p, p + aLen);
}

void TAscWriter::ClientData(const TClientData& r) {
  U32(r.CID);
  Version(r.ClientVersion);
  Ansi(r.AppName);
  U8(r.AppPlatform);
  Ansi(r.BindingIp);
  Ansi(r.DeviceName);
  Ansi(r.VersionInfo);
  DateTime(r.BuildTime);
  DateTime(r.ConnectTime);
  DateTime(r.LoginTime);
  DateTime(r.LastReceive);
  U32(r.UserID);
  Ansi(r.UserName);
}

void TAscWriter::GrfIdt(const TGrfIdt& aIdt) {
  std::uint8_t b[TGrfIdt::StoredSize];
  aIdt.WriteTo(b);
  Bytes(b, sizeof b);
}

void TAscWriter::DbHistoryLine(const TAscDbHistoryLine& r) {
  Ansi(r.GroupName);
  U32(r.User);
  DateTime(r.UpdateTime);
  I32(r.GroupId);
  U32(r.OriginalServerId);
  U32(r.OriginalId);
  I32(r.Id);
  U8(r.State);
  Ansi(r.OldRec);
  Ansi(r.NewRec);
}

void TAscWriter::DbHistoryReply(const TAscDbHistoryReply& r) {
  Bool(r.Result);
  U32(static_cast<std::uint32_t>(r.Lines.size()));
  for (const TAscDbHistoryLine& l : r.Lines) DbHistoryLine(l);
  U8(r.MsgType);
  Ansi(r.Msg);
}

// Numbers whole in 64 bits; texts in UTF-16, as the table keeps them.
void TAscWriter::UsersInfo(const TUsersInfoRec& r) {
  U64(static_cast<std::uint64_t>(r.Kind));
  U64(static_cast<std::uint64_t>(r.ID));
  Utf16(r.Name);
  Utf16(r.Description);
  U64(static_cast<std::uint64_t>(r.Server));
  U64(static_cast<std::uint64_t>(r.Owner));
  Utf16(r.AppName);
  DateTime(r.CreateTime);
  DateTime(r.UpdateTime);
  DateTime(r.DeleteTime);
}

bool TAscReader::Take(std::size_t aLen) {
  if (rLen - rPos < aLen) {
    rPos = rLen;
    rShort = true;
    return false;
  }
  return true;
}

std::uint8_t TAscReader::U8() {
  if (!Take(1)) return 0;
  return rData[rPos++];
}

std::uint16_t TAscReader::U16() {
  if (!Take(2)) return 0;
  std::uint16_t v = static_cast<std::uint16_t>(rData[rPos] | (rData[rPos + 1] << 8));
  rPos += 2;
  return v;
}

std::uint32_t TAscReader::U32() {
  if (!Take(4)) return 0;
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(rData[rPos + i]) << (8 * i);
  rPos += 4;
  return v;
}

std::uint64_t TAscReader::U64() {
  if (!Take(8)) return 0;
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= std::uint64_t(rData[rPos + i]) << (8 * i);
  rPos += 8;
  return v;
}

double TAscReader::Double() {
  std::uint64_t bits = U64();
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

TDateTime TAscReader::DateTime() {
  double v = Double();
  // A date-time that is no number (or lies past year 9999) is no moment: read as none.
  return v == v && v > -700000.0 && v < 3000000.0 ? v : 0.0;
}

std::string TAscReader::Utf16() {
  std::uint32_t n = U32();
  if (rShort || (rLen - rPos) / 2 < n) {
    rPos = rLen;
    rShort = true;
    return std::string();
  }
  std::u16string u(n, u'\0');
  for (std::uint32_t i = 0; i < n; ++i) u[i] = static_cast<char16_t>(rData[rPos + 2 * i] | (rData[rPos + 2 * i + 1] << 8));
  rPos += 2 * std::size_t(n);
  return Utf16ToUtf8(u);
}

std::string TAscReader::Ansi() {
  std::uint32_t n = U32();
  if (rShort || rLen - rPos < n) {
    rPos = rLen;
    rShort = true;
    return std::string();
  }
  std::string a(reinterpret_cast<const char*>(rData + rPos), n);
  rPos += n;
  if (!a.empty() && a.back() == '\0') a.pop_back();
  for (char& c : a)
    if (c == '\0') c = '\r';
  return Cp1250ToUtf8(a);
}

TDateTime TAscReader::IsoDateTime() { return AscIsoValue(Ansi()); }

std::vector<std::uint8_t> TAscReader::Bytes(std::size_t aLen) {
  if (!Take(aLen)) return {};
  std::vector<std::uint8_t> r(rData + rPos, rData + rPos + aLen);
  rPos += aLen;
  return r;
}

TClientData TAscReader::ClientData() {
  TClientData r;
  r.CID = U32();
  r.ClientVersion = Version();
  r.AppName = Ansi();
  r.AppPlatform = U8();
  r.BindingIp = Ansi();
  r.DeviceName = Ansi();
  r.VersionInfo = Ansi();
  r.BuildTime = DateTime();
  r.ConnectTime = DateTime();
  r.LoginTime = DateTime();
  r.LastReceive = DateTime();
  r.UserID = U32();
  r.UserName = Ansi();
  return r;
}

TUsersInfoRec TAscReader::UsersInfo() {
  TUsersInfoRec r;
  r.Kind = static_cast<std::int64_t>(U64());
  r.ID = static_cast<std::int64_t>(U64());
  r.Name = Utf16();
  r.Description = Utf16();
  r.Server = static_cast<std::int64_t>(U64());
  r.Owner = static_cast<std::int64_t>(U64());
  r.AppName = Utf16();
  r.CreateTime = DateTime();
  r.UpdateTime = DateTime();
  r.DeleteTime = DateTime();
  return r;
}

TGrfIdt TAscReader::GrfIdt() {
  if (!Take(TGrfIdt::StoredSize)) return TGrfIdt{};
  TGrfIdt r = TGrfIdt::ReadFrom(rData + rPos);
  rPos += TGrfIdt::StoredSize;
  return r;
}

TAscDbHistoryLine TAscReader::DbHistoryLine() {
  TAscDbHistoryLine r;
  r.GroupName = Ansi();
  r.User = U32();
  r.UpdateTime = DateTime();
  r.GroupId = I32();
  r.OriginalServerId = U32();
  r.OriginalId = U32();
  r.Id = I32();
  r.State = U8();
  r.OldRec = Ansi();
  r.NewRec = Ansi();
  return r;
}

bool TAscReader::DbHistoryReply(TAscDbHistoryReply& aReply) {
  aReply = TAscDbHistoryReply{};
  aReply.Result = Bool();
  const std::uint32_t n = U32();
  for (std::uint32_t i = 0; i < n && !rShort && Left() >= AscDbHistoryLineMinSize; ++i) {
    TAscDbHistoryLine l = DbHistoryLine();
    if (rShort) break;
    aReply.Lines.push_back(std::move(l));
  }
  aReply.MsgType = U8();
  aReply.Msg = Ansi();
  return !rShort && AtEnd() && aReply.Lines.size() == n;
}

std::string AscIsoText(TDateTime aValue) {
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(aValue, y, mo, d, h, mi, s, ms);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y % 10000, mo, d, h, mi, s);
  return buf;
}

TDateTime AscIsoValue(const std::string& t) {
  // Exactly "yyyy-mm-ddThh:nn:ss"; anything else is no time.
  if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':') return 0;
  auto num = [&](std::size_t at, std::size_t n, int& out) {
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      out = out * 10 + (t[i] - '0');
    }
    return true;
  };
  int y, mo, d, h, mi, s;
  if (!num(0, 4, y) || !num(5, 2, mo) || !num(8, 2, d) || !num(11, 2, h) || !num(14, 2, mi) || !num(17, 2, s))
    return 0;
  TDateTime date, time;
  if (!TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, mi, s, 0, time)) return 0;
  return date + time;
}

}  // namespace korvi
