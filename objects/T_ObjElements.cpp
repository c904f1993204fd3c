#include "objects/T_ObjElements.h"

#include "base/R_Polyline.h"
#include "rtl/Format.h"
#include "ui/R_Msg.h"

namespace korvi {

void ReportIndexError(const std::string& Text) { MessageError("%s", {Text}); }

namespace elements {
namespace {

std::size_t At(int Index) { return static_cast<std::size_t>(Index); }

bool CoordOk(const TLines& Lines, int ElmInd, int CoordInd, bool AllowEnd) {
  if (ElmInd < 0 || ElmInd >= static_cast<int>(Lines.size()) || CoordInd < 0) return false;
  const int n = static_cast<int>(Lines[At(ElmInd)].size());
  return AllowEnd ? CoordInd <= n : CoordInd < n;
}

void ReportCoord(const std::string& Owner, const char* Operation, int ElmInd, int CoordInd) {
  ReportIndexError(Format("%s: Index out of bounds in %s (%d/%d)", Owner, Operation, ElmInd, CoordInd));
}

}  // namespace

bool ElmOk(const TLines& Lines, int ElmInd, const std::string& Owner, const char* Operation) {
  if (ElmInd >= 0 && ElmInd < static_cast<int>(Lines.size())) return true;
  ReportIndexError(Format("%s: Index out of bounds in %s (%d)", Owner, Operation, ElmInd));
  return false;
}

void SetElementCount(TLines& Lines, int Value, const std::string& Owner) {
  if (Value < 0) {
    ReportIndexError(Format("%s: Index out of bounds in SetElementCount (%d)", Owner, Value));
    return;
  }
  Lines.resize(At(Value));
}

int GetCoordCount(const TLines& Lines, int ElmInd, const std::string& Owner) {
  return ElmOk(Lines, ElmInd, Owner, "GetCoordCount") ? static_cast<int>(Lines[At(ElmInd)].size()) : 0;
}

void SetCoordCount(TLines& Lines, int ElmInd, int Value, const std::string& Owner) {
  if (ElmInd < 0 || ElmInd >= static_cast<int>(Lines.size()) || Value < 0) {
    ReportCoord(Owner, "SetCoordCount", ElmInd, Value);
    return;
  }
  Lines[At(ElmInd)].resize(At(Value));
}

TMapCoordF GetCoord(const TLines& Lines, int ElmInd, int CoordInd, const std::string& Owner) {
  if (!CoordOk(Lines, ElmInd, CoordInd, false)) {
    ReportCoord(Owner, "GetCoord", ElmInd, CoordInd);
    return TMapCoordF{};
  }
  return Lines[At(ElmInd)][At(CoordInd)];
}

void SetCoord(TLines& Lines, int ElmInd, int CoordInd, const TMapCoordF& Value, const std::string& Owner) {
  if (!CoordOk(Lines, ElmInd, CoordInd, false)) {
    ReportCoord(Owner, "SetCoord", ElmInd, CoordInd);
    return;
  }
  Lines[At(ElmInd)][At(CoordInd)] = Value;
}

TDynCoordFArray GetElement(const TLines& Lines, int ElmInd, const std::string& Owner, const char* Operation) {
  return ElmOk(Lines, ElmInd, Owner, Operation) ? Lines[At(ElmInd)] : TDynCoordFArray{};
}

void SetElement(TLines& Lines, int ElmInd, const TDynCoordFArray& Value, const std::string& Owner,
                const char* Operation) {
  if (ElmOk(Lines, ElmInd, Owner, Operation)) Lines[At(ElmInd)] = Value;
}

TMapCoordF GetElementFirstCoord(const TLines& Lines, int ElmInd, const std::string& Owner) {
  if (GetCoordCount(Lines, ElmInd, Owner) < 1) {
    ReportIndexError(Format("%s: Element is empty in GetElementFirstCoord (%d)", Owner, ElmInd));
    return TMapCoordF{};
  }
  return Lines[At(ElmInd)].front();
}

TMapCoordF GetElementLastCoord(const TLines& Lines, int ElmInd, const std::string& Owner) {
  if (GetCoordCount(Lines, ElmInd, Owner) < 1) {
    ReportIndexError(Format("%s: Element is empty in GetElementLastCoord (%d)", Owner, ElmInd));
    return TMapCoordF{};
  }
  return Lines[At(ElmInd)].back();
}

int TotalCoordCount(const TLines& Lines) {
  std::size_t n = 0;
  for (const auto& e : Lines) n += e.size();
  return static_cast<int>(n);
}

int ElementAdd(TLines& Lines, const TDynCoordFArray& Coords) {
  Lines.push_back(Coords);
  return static_cast<int>(Lines.size()) - 1;
}

void ElementInsert(TLines& Lines, int ElmInd, const TDynCoordFArray& Coords, const std::string& Owner) {
  if (ElmOk(Lines, ElmInd, Owner, "ElementInsert")) Lines.insert(Lines.begin() + ElmInd, Coords);
}

void ElementDelete(TLines& Lines, int ElmInd, const std::string& Owner) {
  if (ElmOk(Lines, ElmInd, Owner, "ElementDelete")) Lines.erase(Lines.begin() + ElmInd);
}

int CoordAdd(TLines& Lines, int ElmInd, const TMapCoordF& Coord, const std::string& Owner) {
  if (!ElmOk(Lines, ElmInd, Owner, "CoordAdd")) return -1;
  auto& e = Lines[At(ElmInd)];
  e.push_back(Coord);
  return static_cast<int>(e.size()) - 1;
}

void CoordInsert(TLines& Lines, int ElmInd, int CoordInd, const TMapCoordF& Coord, const std::string& Owner) {
  if (!CoordOk(Lines, ElmInd, CoordInd, true)) {
    ReportCoord(Owner, "CoordInsert", ElmInd, CoordInd);
    return;
  }
  auto& e = Lines[At(ElmInd)];
  e.insert(e.begin() + CoordInd, Coord);
}

void CoordDelete(TLines& Lines, int ElmInd, int CoordInd, const std::string& Owner, const char* Operation) {
  if (!CoordOk(Lines, ElmInd, CoordInd, false)) {
    ReportCoord(Owner, Operation, ElmInd, CoordInd);
    return;
  }
  auto& e = Lines[At(ElmInd)];
  e.erase(e.begin() + CoordInd);
}

void CoordSwapAll(TLines& Lines, int ElmInd, const std::string& Owner) {
  if (ElmOk(Lines, ElmInd, Owner, "CoordSwapAll")) Lines[At(ElmInd)] = ReverseCoords(Lines[At(ElmInd)]);
}

}  // namespace elements
}  // namespace korvi
