#pragma once
// A small line kind for the fuzz targets: its display and description parts are read and written
// as a kind's parts are, so that the readers of the row reach them.

#include "base/R_Polyline.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_GrfObject.h"

namespace korvi::fuzzkind {

class TFuzzLine : public TGrfObject {
public:
  TFuzzLine() { Clear(); }
  void Clear() override {
    TGrfObject::Clear();
    FIdt.Kind = 2;
  }
  std::string ClassName() override { return "TObjLine"; }
  void ClearDescription() override { E.clear(); }
  void ClearDisplay() override { Color = 0; }
  TGrfAttrKinds AttrKinds() override { return AttrKindsOfKind(2); }
  TMapRectF Rect(float Angle) override {
    bool any = false;
    for (const auto& l : E) any = any || !l.empty();
    return any ? LinesRect(E, Angle) : TMapRectF{TMapCoordF{}, TMapCoordF{}, Angle};
  }
  void DrawBody(IMapCanvas*, const TGrfDrawCfg&, TDrawMode) override {}
  void DrawSample(IMapCanvas*) override {}
  TLines BasicContour() override { return E; }
  double InArea(const TLines&) override { return 0; }
  double Overlap(const Ref<IGrfObject>&) override { return 0; }
  TPileElements AsPileElements() override { return {}; }
  void LoadDisplay(TGrfReader& R) override {
    if (ReadPartVersion(R) > 1) throw EGrfDataError("neznámá verze zobrazovacích atributů");
    Color = R.U16();
  }
  void SaveDisplay(TGrfWriter& W) override {
    W.U8(1);
    W.U16(Color);
  }
  void LoadDescription(TGrfReader& R) override {
    if (ReadPartVersion(R) > 1) throw EGrfDataError("neznámá verze popisu tvaru");
    TLines e(R.Count(R.U16(), 2, "linie"));
    for (auto& l : e) {
      l.resize(R.Count(R.U16(), 8, "body"));
      for (auto& p : l) p = ReadCoord(R);
    }
    E = std::move(e);
  }
  void SaveDescription(TGrfWriter& W) override {
    W.U8(1);
    W.U16(static_cast<std::uint16_t>(E.size()));
    for (const auto& l : E) {
      W.U16(static_cast<std::uint16_t>(l.size()));
      for (const auto& p : l) WriteCoord(W, p);
    }
  }
  TLines E;
  std::uint16_t Color = 0;

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TFuzzLine()); }
  bool ExistDisplay() override { return Color != 0; }
  bool ExistDescription() override { return !E.empty(); }
};

inline void Register() {
  static const bool once = [] {
    RegisterMapObjectClass(2, [] { return Ref<IMapObject>(new TFuzzLine()); });
    return true;
  }();
  (void)once;
}

// The dynamic part of an object's row as bytes (nothing when it cannot be written).
inline bool RowBytes(const Ref<IMapObject>& Obj, std::vector<std::uint8_t>& Bytes) {
  TGrfFileRec rec;
  if (!Obj->SaveToData(rec)) return false;
  GrfFileRecToBytes(rec, Bytes);
  return true;
}

}  // namespace korvi::fuzzkind
