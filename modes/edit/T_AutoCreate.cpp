// Automatic creation along a chainage: the model of rules, stations and marks, its documents
// and the objects generated at one station of one rule.
#include "modes/edit/T_AutoCreate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "objects/R_DisplayParts.h"
#include "base/R_Conv.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr std::array<std::string_view, 4> AcPlacementNames = {"doprostřed", "vlevo", "vpravo", "vpravo i vlevo"};
constexpr std::array<const char*, 3> AcKindNames = {"Bod", "Linie", "Plocha"};

// The names of the kinds a rule may have, as the kinds are named everywhere else.
std::string AcKindName(int Kind) { return Kind >= 1 && Kind <= 3 ? AcKindNames[static_cast<std::size_t>(Kind - 1)] : ""; }

double AcRound(double V) { return std::round(V * 1000.0) / 1000.0; }

[[noreturn]] void AcRefuse(const std::string& Reason) {
  throw EAutoCreateData("Chybná data šablony nastavení automatické tvorby: " + Reason);
}

bool AcKindAllowed(std::uint16_t Kinds, int Kind) { return Kind >= 0 && Kind < 16 && ((Kinds >> Kind) & 1) != 0; }

// The integer value of a child; Default when the child is missing. A text that is no integer
// is refused rather than read as the default, so that a damaged value never passes unseen.
std::int64_t AcReadInt(const Ref<IXmlNode>& Node, const char* Name, std::int64_t Default, const std::string& Where) {
  if (!Node->Find(Name)) return Default;
  const std::string text = Trim(Node->ReadStr(Name, 0, ""));
  if (text.empty()) return Default;
  std::int64_t v = 0;
  if (!TryStrToInt64(text, v)) AcRefuse(Where + ": hodnota " + Name + " \"" + text + "\" není celé číslo");
  return v;
}

double AcReadFloat(const Ref<IXmlNode>& Node, const char* Name, double Default, const std::string& Where) {
  if (!Node->Find(Name)) return Default;
  const std::string text = Trim(Node->ReadStr(Name, 0, ""));
  if (text.empty()) return Default;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double v = StrToFloatDot(text, nan);
  if (!std::isfinite(v)) AcRefuse(Where + ": hodnota " + Name + " \"" + text + "\" není číslo");
  return v;
}

double AcReadFloatText(const std::string& Text, const std::string& Where) {
  const std::string text = Trim(Text);
  if (text.empty()) return 0;
  const double v = StrToFloatDot(text, std::numeric_limits<double>::quiet_NaN());
  if (!std::isfinite(v)) AcRefuse(Where + ": \"" + text + "\" není číslo");
  return v;
}

std::vector<Ref<IXmlNode>> AcChildren(const Ref<IXmlNode>& Root, const char* Name) {
  std::vector<Ref<IXmlNode>> out;
  const int n = Root->NameCount(Name);
  for (int i = 0; i < n; ++i)
    if (Ref<IXmlNode> c = Root->Find(Name, i)) out.push_back(c);
  return out;
}

void AcWriteRules(const Ref<IXmlNode>& Root, const std::vector<TAutoCreateRule>& Rules, const TAutoCreateLevels& Levels) {
  for (std::size_t i = 0; i < Rules.size(); ++i) {
    const TAutoCreateRule& r = Rules[i];
    Ref<IXmlNode> n = Root->WriteStr("Rule", "", "Předpis č. " + std::to_string(i + 1));
    n->WriteInteger("Level", r.Level, "Vrstva", Levels.NameOf(r.Level));
    n->WriteInteger("Kind", r.Kind, "Druh", AcKindName(r.Kind));
    n->WriteInteger("Placement", r.Placement, "Umístění", std::string(PlacementName(r.Placement)));
    n->Write("Distance", TVariant(FloatText(r.Distance)), "Odskok");
    n->Write("Width", TVariant(FloatText(r.Width)), "Šířka");
  }
}

}  // namespace

std::string_view PlacementName(TPlacement Value) {
  // A stored byte may hold any value: only the four placements have a text.
  const auto i = static_cast<std::size_t>(static_cast<int>(Value));
  return i < AcPlacementNames.size() ? AcPlacementNames[i] : std::string_view();
}

const TAutoCreateLevel* TAutoCreateLevels::Find(std::uint16_t Number) const {
  for (const auto& l : Offered)
    if (l.Number == Number) return &l;
  return nullptr;
}

std::string TAutoCreateLevels::NameOf(std::uint16_t Number) const {
  if (ShortName) return ShortName(Number);
  if (const TAutoCreateLevel* l = Find(Number)) return l->ShortName;
  return "???";
}

// --- marks -------------------------------------------------------------------------------------------

bool TAutoCreateData::HasSign(int RuleIndex, int StatIndex, TSignType Type) const {
  return std::any_of(Sign.begin(), Sign.end(), [&](const TAutoCreateSign& s) {
    return s.RuleIndex == RuleIndex && s.StatIndex == StatIndex && s.SignType == Type;
  });
}

void TAutoCreateData::PutSign(int RuleIndex, int StatIndex, TSignType Type, bool Value) {
  auto it = std::find(Sign.begin(), Sign.end(), TAutoCreateSign{RuleIndex, StatIndex, Type});
  if (Value) {
    if (it == Sign.end()) Sign.push_back({RuleIndex, StatIndex, Type});
  } else if (it != Sign.end()) {
    Sign.erase(it);
  }
}

bool TAutoCreateData::StationMarked(int StatIndex) const {
  return std::any_of(Sign.begin(), Sign.end(), [&](const TAutoCreateSign& s) { return s.StatIndex == StatIndex; });
}

// --- loading -----------------------------------------------------------------------------------------

void TAutoCreateData::ResetStations() {
  StatStart = 0;
  StatStop = AcRound(PolylineLength(Line));
  Stat = {StatStart, StatStop};
  Sign.clear();
}

void TAutoCreateData::DefaultRules(const TAutoCreateLevels& Levels) {
  Rule.clear();
  for (const auto& l : Levels.Offered)
    for (std::uint8_t k = 1; k <= 3; ++k)
      if (AcKindAllowed(l.Kinds, k)) {
        Rule.push_back({l.Number, k, plCenter, 0, 0});
        break;
      }
}

void TAutoCreateData::SetTemplateData(const std::string& Data, const TAutoCreateLevels& Levels) {
  TAutoCreateData read;
  read.Line = Line;
  if (!Trim(Data).empty()) {
    Ref<IXmlDocument> doc = AutoCreateDocumentFromText(Data);
    ReadAutoCreateDocument(doc->DocumentElement(), Line, read);
  }
  if (read.Rule.empty()) read.DefaultRules(Levels);
  Rule = std::move(read.Rule);
  ResetStations();
}

Ref<IXmlDocument> TAutoCreateData::TemplateDocument(const TAutoCreateLevels& Levels) const {
  Ref<IXmlDocument> doc = MakeRef<TXmlDocument>(AutoCreateRootName);
  AcWriteRules(doc->DocumentElement(), Rule, Levels);
  return doc;
}

std::string TAutoCreateData::GetTemplateData(const TAutoCreateLevels& Levels) const {
  return TemplateDocument(Levels)->Text();
}

Ref<IXmlDocument> TAutoCreateData::ResultDocument(const TAutoCreateLevels& Levels) const {
  Ref<IXmlDocument> doc = TemplateDocument(Levels);
  Ref<IXmlNode> root = doc->DocumentElement();
  root->Write("StatStart", TVariant(FloatText(StatStart)), "Korekce výchozího staničení");
  root->Write("StatStop", TVariant(FloatText(StatStop)), "Korekce koncového staničení");
  for (std::size_t i = 0; i < Stat.size(); ++i)
    root->Write("Stat", TVariant(FloatText(Stat[i])), "Staničení č. " + std::to_string(i + 1));
  for (std::size_t i = 0; i < Sign.size(); ++i) {
    Ref<IXmlNode> n = root->WriteStr("Sign", "", "Značka č. " + std::to_string(i + 1));
    n->WriteInteger("RuleIndex", Sign[i].RuleIndex);
    n->WriteInteger("StatIndex", Sign[i].StatIndex);
    n->WriteInteger("SignType", Sign[i].SignType);
  }
  return doc;
}

Ref<IXmlDocument> AutoCreateDocumentFromText(const std::string& Text) {
  Ref<TXmlDocument> doc = MakeRef<TXmlDocument>("");
  if (!doc->LoadFromXml(Text) || !doc->DocumentElement()) AcRefuse("text není dokumentem XML");
  return doc;
}

void ReadAutoCreateDocument(const Ref<IXmlNode>& Root, const TDynCoordFArray& Line, TAutoCreateData& Data) {
  if (!Root || Root->Name() != AutoCreateRootName) AcRefuse("nejde o předpisy automatické tvorby");
  TAutoCreateData d;
  d.Line = Line;
  int n = 0;
  for (const Ref<IXmlNode>& node : AcChildren(Root, "Rule")) {
    const std::string where = "předpis č. " + std::to_string(++n);
    TAutoCreateRule r;
    const std::int64_t level = AcReadInt(node, "Level", 0, where);
    if (level < 0 || level > 65535) AcRefuse(where + ": vrstva " + std::to_string(level) + " mimo rozsah 0 až 65535");
    const std::int64_t kind = AcReadInt(node, "Kind", 1, where);
    if (kind < 1 || kind > 3) AcRefuse(where + ": druh " + std::to_string(kind) + " mimo rozsah 1 až 3");
    const std::int64_t placement = AcReadInt(node, "Placement", 0, where);
    if (placement < 0 || placement > 3)
      AcRefuse(where + ": umístění " + std::to_string(placement) + " mimo rozsah 0 až 3");
    r.Level = static_cast<std::uint16_t>(level);
    r.Kind = static_cast<std::uint8_t>(kind);
    r.Placement = static_cast<TPlacement>(placement);
    r.Distance = AcReadFloat(node, "Distance", 0, where);
    r.Width = AcReadFloat(node, "Width", 0, where);
    d.Rule.push_back(r);
  }
  d.StatStart = AcReadFloat(Root, "StatStart", 0, "výchozí staničení");
  d.StatStop = AcReadFloat(Root, "StatStop", PolylineLength(Line), "koncové staničení");
  n = 0;
  for (const Ref<IXmlNode>& node : AcChildren(Root, "Stat"))
    d.Stat.push_back(AcReadFloatText(node->Value().AsString(), "staničení č. " + std::to_string(++n)));
  n = 0;
  for (const Ref<IXmlNode>& node : AcChildren(Root, "Sign")) {
    const std::string where = "značka č. " + std::to_string(++n);
    const std::int64_t rule = AcReadInt(node, "RuleIndex", 0, where);
    const std::int64_t stat = AcReadInt(node, "StatIndex", 0, where);
    const std::int64_t type = AcReadInt(node, "SignType", 0, where);
    if (rule < 0 || rule >= static_cast<std::int64_t>(d.Rule.size()))
      AcRefuse(where + ": předpis " + std::to_string(rule) + " mimo počet předpisů " + std::to_string(d.Rule.size()));
    if (stat < 0 || stat >= static_cast<std::int64_t>(d.Stat.size()))
      AcRefuse(where + ": staničení " + std::to_string(stat) + " mimo počet staničení " + std::to_string(d.Stat.size()));
    if (type < 0 || type > 1) AcRefuse(where + ": typ " + std::to_string(type) + " mimo rozsah 0 až 1");
    d.PutSign(static_cast<int>(rule), static_cast<int>(stat), static_cast<TSignType>(type), true);
  }
  Data = std::move(d);
}

// --- rule cells --------------------------------------------------------------------------------------

std::vector<std::string> TAutoCreateData::CellItems(int RuleIndex, int Row, const TAutoCreateLevels& Levels,
                                                    int& Current) const {
  Current = 0;
  std::vector<std::string> items;
  if (RuleIndex < 0 || RuleIndex >= static_cast<int>(Rule.size())) return items;
  const TAutoCreateRule& r = Rule[static_cast<std::size_t>(RuleIndex)];
  switch (Row) {
    case 0:
      for (const auto& l : Levels.Offered) {
        if (l.Number == r.Level) Current = static_cast<int>(items.size());
        items.push_back(std::to_string(l.Number) + " " + l.ShortName);
      }
      break;
    case 1: {
      const TAutoCreateLevel* l = Levels.Find(r.Level);
      for (int k = 1; k <= 3; ++k) {
        // A level without a record (none chosen yet) restricts nothing.
        if (l && !AcKindAllowed(l->Kinds, k)) continue;
        if (k == r.Kind) Current = static_cast<int>(items.size());
        items.push_back(AcKindNames[static_cast<std::size_t>(k - 1)]);
      }
      break;
    }
    case 2:
      for (std::size_t p = 0; p < AcPlacementNames.size(); ++p) {
        if (p == r.Placement) Current = static_cast<int>(items.size());
        items.emplace_back(AcPlacementNames[p]);
      }
      break;
    default:
      break;
  }
  return items;
}

void TAutoCreateData::StoreCell(int RuleIndex, int Row, const std::string& Text, const TAutoCreateLevels& Levels) {
  if (RuleIndex < 0 || RuleIndex >= static_cast<int>(Rule.size())) return;
  TAutoCreateRule& r = Rule[static_cast<std::size_t>(RuleIndex)];
  switch (Row) {
    case 0: {
      const std::string head = Text.substr(0, Text.find(' '));
      std::int64_t v = 0;
      r.Level = TryStrToInt64(head, v) && v >= 0 && v <= 65535 ? static_cast<std::uint16_t>(v) : 0;
      const TAutoCreateLevel* l = Levels.Find(r.Level);
      if (l && !AcKindAllowed(l->Kinds, r.Kind))
        for (int k = 3; k >= 1; --k)
          if (AcKindAllowed(l->Kinds, k)) {
            r.Kind = static_cast<std::uint8_t>(k);
            break;
          }
      break;
    }
    case 1:
      for (int k = 1; k <= 3; ++k)
        if (AnsiSameText(Text, AcKindNames[static_cast<std::size_t>(k - 1)])) r.Kind = static_cast<std::uint8_t>(k);
      break;
    case 2:
      for (std::size_t p = 0; p < AcPlacementNames.size(); ++p)
        if (AnsiSameText(Text, std::string(AcPlacementNames[p]))) r.Placement = static_cast<TPlacement>(p);
      break;
    default:
      break;
  }
}

void TAutoCreateData::CycleCell(int RuleIndex, int Row, const TAutoCreateLevels& Levels) {
  int current = 0;
  const std::vector<std::string> items = CellItems(RuleIndex, Row, Levels, current);
  if (items.empty()) return;
  const TAutoCreateRule& r = Rule[static_cast<std::size_t>(RuleIndex)];
  // A value that is not in the list starts it from its first item.
  bool inList = true;
  if (Row == 0) inList = Levels.Find(r.Level) != nullptr;
  if (Row == 1) inList = std::find(items.begin(), items.end(), AcKindNames[r.Kind - 1]) != items.end();
  const std::size_t next = inList ? (static_cast<std::size_t>(current) + 1) % items.size() : 0;
  StoreCell(RuleIndex, Row, items[next], Levels);
}

std::string TAutoCreateData::CellText(int RuleIndex, int Row, const TAutoCreateLevels& Levels) const {
  if (RuleIndex < 0 || RuleIndex >= static_cast<int>(Rule.size())) return {};
  const TAutoCreateRule& r = Rule[static_cast<std::size_t>(RuleIndex)];
  switch (Row) {
    case 0: return std::to_string(r.Level) + " " + Levels.NameOf(r.Level);
    case 1: return AcKindName(r.Kind);
    case 2: return std::string(PlacementName(r.Placement));
    case 3: return FloatToStr(r.Distance);
    case 4: return FloatToStr(r.Width);
    default: return {};
  }
}

// --- marks at stations -------------------------------------------------------------------------------

void TAutoCreateData::ToggleSign(int RuleIndex, int StatIndex, bool Stop) {
  const int n = static_cast<int>(Stat.size());
  if (RuleIndex < 0 || RuleIndex >= static_cast<int>(Rule.size()) || StatIndex < 0 || StatIndex >= n) return;
  const int r = RuleIndex, s = StatIndex;
  if (Rule[static_cast<std::size_t>(r)].Kind == 1) {
    PutSign(r, s, stStart, !HasSign(r, s, stStart));
    return;
  }
  if (!Stop) {
    if (s >= n - 1) return;
    if (HasSign(r, s, stStart)) {
      // The segment that begins here goes: its stop marks up to the next start.
      for (int t = s + 1; t < n; ++t) {
        PutSign(r, t, stStop, false);
        if (HasSign(r, t, stStart)) break;
      }
      PutSign(r, s, stStart, false);
      return;
    }
    bool inside = false;
    for (int t = s; t >= 0; --t) {
      if (HasSign(r, t, stStart)) {
        inside = true;
        break;
      }
      if (HasSign(r, t, stStop)) break;
    }
    if (inside) {
      PutSign(r, s, stStart, true);
      PutSign(r, s, stStop, true);
      return;
    }
    int e = n - 1;
    for (int t = s + 1; t < n; ++t)
      if (HasSign(r, t, stStart)) {
        e = t;
        break;
      }
    PutSign(r, s, stStart, true);
    PutSign(r, e, stStop, true);
    return;
  }
  if (s <= 0) return;
  if (HasSign(r, s, stStop)) {
    // The segment that ends here goes: its start marks back to the previous stop.
    for (int t = s - 1; t >= 0; --t) {
      PutSign(r, t, stStart, false);
      if (HasSign(r, t, stStop)) break;
    }
    PutSign(r, s, stStop, false);
    return;
  }
  int b = -1;
  for (int t = s - 1; t >= 0; --t)
    if (HasSign(r, t, stStart)) {
      b = t;
      break;
    }
  if (b < 0) return;
  for (int t = b + 1; t < n; ++t)
    if (HasSign(r, t, stStop)) {
      PutSign(r, t, stStop, false);
      PutSign(r, s, stStop, true);
      return;
    }
}

void TAutoCreateData::SelectRule(int RuleIndex) {
  if (RuleIndex < 0 || RuleIndex >= static_cast<int>(Rule.size())) return;
  const int n = static_cast<int>(Stat.size());
  const bool point = Rule[static_cast<std::size_t>(RuleIndex)].Kind == 1;
  for (int s = 0; s < n; ++s) {
    if (point || s < n - 1) PutSign(RuleIndex, s, stStart, true);
    if (!point && s > 0) PutSign(RuleIndex, s, stStop, true);
  }
}

void TAutoCreateData::DeselectRule(int RuleIndex) {
  std::erase_if(Sign, [&](const TAutoCreateSign& s) { return s.RuleIndex == RuleIndex; });
}

// --- stations ----------------------------------------------------------------------------------------

bool TAutoCreateData::AddStation(double V) {
  if (!std::isfinite(V)) return false;
  V = AcRound(V);
  if (!(V > StatStart && V < StatStop)) return false;
  if (std::find(Stat.begin(), Stat.end(), V) != Stat.end()) return false;
  const auto at = std::find_if(Stat.begin(), Stat.end(), [&](double x) { return x > V; });
  const int pos = static_cast<int>(at - Stat.begin());
  Stat.insert(at, V);
  for (auto& s : Sign)
    if (s.StatIndex >= pos) ++s.StatIndex;
  return true;
}

int TAutoCreateData::AddStationSeries(double V, double Repeat) {
  if (!(Repeat > 0)) return AddStation(V) ? 1 : 0;
  const double k = std::floor((StatStop - V) / Repeat);
  int added = 0;
  if (!(k >= 0) || k > 1e6) return 0;
  for (int a = 0; a <= static_cast<int>(k); ++a) added += AddStation(V + a * Repeat) ? 1 : 0;
  return added;
}

int TAutoCreateData::AddLineVertexStations() {
  const double length = PolylineLength(Line);
  if (!(length > 0)) return 0;
  int added = 0;
  double sum = 0;
  for (std::size_t i = 1; i + 1 < Line.size(); ++i) {
    const double d = CoordDistance(Line[i - 1], Line[i]);
    sum += d < 0.0001 ? 0 : d;
    added += AddStation(StatStart + sum / length * (StatStop - StatStart)) ? 1 : 0;
  }
  return added;
}

void TAutoCreateData::DeleteStation(int StatIndex) {
  const int n = static_cast<int>(Stat.size());
  const int s = StatIndex;
  if (s <= 0 || s >= n - 1) return;
  for (int r = 0; r < static_cast<int>(Rule.size()); ++r) {
    const bool start = HasSign(r, s, stStart), stop = HasSign(r, s, stStop);
    if (start && stop) {
      PutSign(r, s, stStart, false);
      PutSign(r, s, stStop, false);
    } else if (start) {
      PutSign(r, s - 1, stStart, true);
      PutSign(r, s, stStart, false);
    } else if (stop) {
      PutSign(r, s + 1, stStop, true);
      PutSign(r, s, stStop, false);
    }
  }
  // What moved onto a neighbour may meet a mark that stood there: the triple is kept once.
  std::vector<TAutoCreateSign> kept;
  for (auto sg : Sign) {
    if (sg.StatIndex == s) continue;
    if (sg.StatIndex > s) --sg.StatIndex;
    if (std::find(kept.begin(), kept.end(), sg) == kept.end()) kept.push_back(sg);
  }
  Sign = std::move(kept);
  Stat.erase(Stat.begin() + s);
}

int TAutoCreateData::DeleteEmptyStations() {
  int removed = 0;
  for (int s = static_cast<int>(Stat.size()) - 2; s >= 1; --s)
    if (!StationMarked(s)) {
      DeleteStation(s);
      ++removed;
    }
  return removed;
}

void TAutoCreateData::ClearStations() {
  const int n = static_cast<int>(Stat.size());
  if (n < 2) return;
  // The removed stations take their marks with them; the last station keeps its own, so no start
  // of a segment lands on the last station.
  std::vector<TAutoCreateSign> kept;
  for (auto sg : Sign) {
    if (sg.StatIndex == 0) {
      kept.push_back(sg);
    } else if (sg.StatIndex == n - 1) {
      sg.StatIndex = 1;
      kept.push_back(sg);
    }
  }
  Sign = std::move(kept);
  Stat = {Stat.front(), Stat.back()};
  for (int r = 0; r < static_cast<int>(Rule.size()); ++r) {
    if (Rule[static_cast<std::size_t>(r)].Kind == 1) continue;
    PutSign(r, 1, stStart, false);
    PutSign(r, 1, stStop, HasSign(r, 0, stStart));
  }
}

TStatDimDecision TAutoCreateData::StatDimDecision(double NewStart, double NewStop) const {
  const int n = static_cast<int>(Stat.size());
  const double A = StatStart, B = StatStop;
  bool ask = false;
  if (NewStart < A && n > 2) ask = true;
  if (NewStart > A) {
    // A start beyond an inner station would leave that station outside the range.
    if (n <= 2 || NewStart >= Stat[1]) return sdRecalculate;
    ask = true;
  }
  if (NewStop < B) {
    if (n <= 2 || NewStop <= Stat[static_cast<std::size_t>(n - 2)]) return sdRecalculate;
    ask = true;
  }
  if (NewStop > B && n > 2) ask = true;
  return ask ? sdAsk : sdKeep;
}

void TAutoCreateData::StatDim(double NewStart, double NewStop, bool Recalculate) {
  const double A = StatStart, B = StatStop;
  auto conv = [&](double x) { return B > A ? AcRound(NewStart + (x - A) / (B - A) * (NewStop - NewStart)) : x; };
  if (Recalculate) {
    for (double& x : Stat) x = conv(x);
  }
  if (!Stat.empty()) {
    Stat.front() = AcRound(NewStart);
    Stat.back() = AcRound(NewStop);
  }
  StatStart = NewStart;
  StatStop = NewStop;
}

// --- rules -------------------------------------------------------------------------------------------

void TAutoCreateData::RuleAdd() { Rule.push_back({0, 1, plCenter, 0, 0}); }

void TAutoCreateData::RuleInsert(int At) {
  At = std::clamp(At, 0, static_cast<int>(Rule.size()));
  Rule.insert(Rule.begin() + At, TAutoCreateRule{0, 1, plCenter, 0, 0});
  for (auto& s : Sign)
    if (s.RuleIndex >= At) ++s.RuleIndex;
}

void TAutoCreateData::RuleDelete(int At) {
  if (At < 0 || At >= static_cast<int>(Rule.size())) return;
  Rule.erase(Rule.begin() + At);
  // Each removed mark's place is taken by the last mark.
  for (std::size_t i = 0; i < Sign.size();) {
    if (Sign[i].RuleIndex == At) {
      Sign[i] = Sign.back();
      Sign.pop_back();
    } else {
      ++i;
    }
  }
  for (auto& s : Sign)
    if (s.RuleIndex > At) --s.RuleIndex;
}

void TAutoCreateData::RuleClear() {
  Rule.clear();
  Sign.clear();
}

bool TAutoCreateData::CheckForOk(TAutoCreateCheck& Check) const {
  if (Rule.empty()) {
    Check = {"Nejsou zadané žádné předpisy", 0, 0};
    return false;
  }
  for (std::size_t i = 0; i < Rule.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    if (Rule[i].Level == 0) {
      Check = {"U předpisu č. " + std::to_string(n) + " není zadaná vrstva", n, 0};
      return false;
    }
    if (Rule[i].Kind == 3 && !(Rule[i].Width > 0)) {
      Check = {"U předpisu č. " + std::to_string(n) + " není zadaná šířka", n, 4};
      return false;
    }
  }
  if (Sign.empty()) {
    Check = {"Nejsou vybrány žádné staničení", 1, 5};
    return false;
  }
  return true;
}

// --- generation --------------------------------------------------------------------------------------

std::vector<int> PlacementSides(TPlacement Placement) {
  switch (Placement) {
    case plCenter: return {0};
    case plLeft: return {1};
    case plRight: return {-1};
    case plBoth: return {-1, 1};
  }
  return {-1, 0, 1};
}

double StationDistance(const TAutoCreateData& Data, double LineLength, double Station) {
  const double span = Data.StatStop - Data.StatStart;
  return span > 0 ? (Station - Data.StatStart) / span * LineLength : 0;
}

std::vector<TAutoCreateItem> AutoCreateItemsAt(const TAutoCreateData& Data, const TDynCoordFArray& Line,
                                               int RuleIndex, int StatIndex) {
  std::vector<TAutoCreateItem> out;
  const int n = static_cast<int>(Data.Stat.size());
  if (RuleIndex < 0 || RuleIndex >= static_cast<int>(Data.Rule.size()) || StatIndex < 0 || StatIndex >= n) return out;
  if (!Data.HasSign(RuleIndex, StatIndex, stStart)) return out;
  const TAutoCreateRule& r = Data.Rule[static_cast<std::size_t>(RuleIndex)];
  const double length = PolylineLength(Line);
  TAutoCreateItem base;
  base.RuleIndex = RuleIndex;
  base.StatIndex = StatIndex;
  base.Kind = r.Kind;
  base.Level = r.Level;
  base.Width = r.Width;
  base.Distance = r.Distance;
  base.Stat1 = base.Stat2 = Data.Stat[static_cast<std::size_t>(StatIndex)];
  if (r.Kind == 2 || r.Kind == 3)
    for (int j = StatIndex + 1; j < n; ++j)
      if (Data.HasSign(RuleIndex, j, stStop)) {
        base.Stat2 = Data.Stat[static_cast<std::size_t>(j)];
        break;
      }
  const double d1 = StationDistance(Data, length, base.Stat1);
  const double d2 = StationDistance(Data, length, base.Stat2);
  const TDynCoordFArray part = r.Kind == 1 ? TDynCoordFArray{} : PolylinePart(Line, d1, d2);
  for (int side : PlacementSides(r.Placement)) {
    TAutoCreateItem item = base;
    item.Side = side;
    if (r.Kind == 1) {
      item.Origin = PolylinePointAt(Line, d1, side * r.Distance);
      item.Rotation = DirectionAngle(item.Origin, PolylinePointAt(Line, d1, 0), true);
    } else if (r.Kind == 2) {
      if (part.size() >= 2) item.Coords = ParallelLine(part, side * r.Distance, ParallelMaxAngle);
    } else if (r.Kind == 3) {
      const double half = r.Width / 2;
      const double middle = side * (r.Distance + half);
      // The ring of an area's element: its last vertex joins the first.
      if (part.size() >= 2) item.Coords = PolylineBand(part, middle - half, middle + half);
    }
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace korvi
