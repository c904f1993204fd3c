#include "objects/defeditor/R_DefClip.h"

#include <charconv>
#include <cstdint>

namespace korvi {

// --- clipboard values --------------------------------------------------------------------------------

bool PasteKindAccepted(int GUIKind, int ObjKind) {
  if (ObjKind < 1 || ObjKind > 15) return false;
  switch (GUIKind) {
    case 0: return ObjKind <= 9;
    case 1: return ObjKind == 2 || ObjKind == 3 || ObjKind == 4 || ObjKind == 5 || ObjKind == 7 || ObjKind == 9;
    case 2:
    case 3: return ObjKind == 2 || ObjKind == 3 || ObjKind == 4 || ObjKind == 5 || ObjKind == 9;
    default: return false;
  }
}

std::string ClipBoolText(bool Value) { return Value ? "-1" : "0"; }

namespace {

bool WholeNumber(const std::string& Text, long long& Out) {
  std::size_t a = 0, b = Text.size();
  while (a < b && (Text[a] == ' ' || Text[a] == '\t')) ++a;
  while (b > a && (Text[b - 1] == ' ' || Text[b - 1] == '\t' || Text[b - 1] == '\r')) --b;
  if (a == b) return false;
  const char* first = Text.data() + a;
  const char* last = Text.data() + b;
  if (*first == '+') ++first;
  auto r = std::from_chars(first, last, Out);
  return r.ec == std::errc() && r.ptr == last;
}

}  // namespace

bool ClipBoolValue(const std::string& Text, bool Default) {
  long long v = 0;
  if (!WholeNumber(Text, v)) return Default;
  return v != 0;
}

std::int16_t ClipIntValue(const std::string& Text, std::int16_t Default) {
  long long v = 0;
  if (!WholeNumber(Text, v) || v < INT16_MIN || v > INT16_MAX) return Default;
  return static_cast<std::int16_t>(v);
}

TDefClipValues ReadClipValues(const Ref<IGrfObject>& Obj) {
  TDefClipValues v;
  if (!Obj) return v;
  v.Periode = ClipIntValue(Obj->GetAppData("Periode"), 1);
  // A period below one would repeat the object endlessly: the default stands for it.
  if (v.Periode < 1) v.Periode = 1;
  v.Shift = ClipIntValue(Obj->GetAppData("Shift"), 0);
  v.Instant = ClipBoolValue(Obj->GetAppData("Instant"), false);
  v.YInfinity = ClipBoolValue(Obj->GetAppData("YInfinity"), false);
  v.XInfinity = ClipBoolValue(Obj->GetAppData("XInfinity"), false);
  return v;
}

void WriteClipValues(const Ref<IGrfObject>& Obj, std::uint8_t DefKind, const TDefClipValues& Values) {
  if (!Obj) return;
  if (DefKind == 135) {
    Obj->SetAppData("Periode", std::to_string(Values.Periode));
    Obj->SetAppData("Shift", std::to_string(Values.Shift));
    Obj->SetAppData("Instant", ClipBoolText(Values.Instant));
  } else if (DefKind == 136) {
    Obj->SetAppData("YInfinity", ClipBoolText(Values.YInfinity));
    Obj->SetAppData("XInfinity", ClipBoolText(Values.XInfinity));
  }
}

}  // namespace korvi
