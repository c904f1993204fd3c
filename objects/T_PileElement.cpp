#include "objects/T_PileElement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>

#include "base/R_AreaQuery.h"
#include "base/R_Curves.h"
#include "base/R_Geom.h"
#include "base/R_HeapSort.h"
#include "base/R_Log.h"
#include "base/R_Polyline.h"
#include "mapview/I_ObjDefs.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/I_ObjKinds.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_MapObject.h"
#include "rtl/CodePage.h"

namespace korvi {

const std::array<std::string_view, 9> PileKindNames = {"???", "Plocha", "Linie", "Oblouk", "Kružnice",
                                                       "Text", "Popiska", "Popiska v čáře", "Bod"};
const std::array<std::string_view, 9> PileKindGroupNames = {"Výplň", "Výplň", "Obrys", "Obrys", "Obrys",
                                                            "Popis", "Popis", "Popis", "Obrys"};

const std::string& DgnKindName(std::uint8_t Kind) {
  static const std::array<std::string, 256> names = [] {
    std::array<std::string, 256> n;
    n[0] = "Uknown";
    n[1] = "LibCellHead";
    n[2] = "Skupina";
    n[3] = "Čára";
    n[4] = "Linie";
    n[5] = "Paleta";
    n[6] = "Plocha";
    n[7] = "Text vrcholu";
    n[8] = "TableSetData";
    n[9] = "GraphSettings";
    n[10] = "GraphElm";
    n[11] = "Křivka";
    n[12] = "Složená linie";
    n[14] = "Složená plocha";
    n[15] = "Elipsa";
    n[16] = "Oblouk";
    n[17] = "Text";
    n[21] = "B-spline";
    n[22] = "Bodová linie";
    n[34] = "DefineCell";
    n[35] = "Sdílená buňka";
    n[36] = "Multilinie";
    n[37] = "Data štítku";
    n[66] = "FileHeader / Popis vrstev";
    return n;
  }();
  return names[Kind];
}

void PileLogOnce(const std::string& Text) {
  static std::mutex lock;
  static std::set<std::string> seen;
  {
    std::lock_guard<std::mutex> g(lock);
    if (seen.size() > 1000 || !seen.insert(Text).second) return;
  }
  WriteLog(mtErr, Text);
}

bool TPileArcDescription::IsZero() const {
  auto bitsZero = [](double D) {
    std::uint64_t u;
    std::memcpy(&u, &D, 8);
    return u == 0;
  };
  return Origin.IsNull() && AxisB == 0 && AxisA == 0 && bitsZero(Rotation) && bitsZero(StartAngle) &&
         bitsZero(EndAngle);
}

std::uint16_t AngleToStored(double Angle) {
  const double v = std::nearbyint(NormalizeAngle(Angle) * 10000.0);
  return static_cast<std::uint16_t>(std::clamp(v, 0.0, 65535.0));
}

TMapSizeI SizeIOfMapSize(const TMapSize& Size) {
  const double v = std::nearbyint(Size.Size * 100.0);
  if (!(v >= 0 && v <= 65535)) throw EGrfDataError("velikost nelze uložit v setinách jednotky");
  return TMapSizeI{static_cast<std::uint16_t>(v), Size.Units};
}

namespace {

// A part that cannot be read: the record ends here.
struct TPileStop {};

[[noreturn]] void StopRecord(const std::string& Text) {
  PileLogOnce(Text);
  throw TPileStop{};
}

void CheckVersion(std::uint16_t Version, const char* Text) {
  if (Version > 2) StopRecord(std::string(Text) + std::to_string(Version));
}

TMapCoordF CoordF(const TMapCoordI& P) { return TMapCoordF{P.Y / 1000.0, P.X / 1000.0}; }

TDynCoordFArray CoordsF(const TDynCoordIArray& A) {
  TDynCoordFArray r;
  r.reserve(A.size());
  for (const auto& p : A) r.push_back(CoordF(p));
  return r;
}

TDynCoordIArray CoordsI(const TDynCoordFArray& A) {
  TDynCoordIArray r;
  r.reserve(A.size());
  for (const auto& p : A) r.push_back(CoordToStored(p));
  return r;
}

void WriteCount16(TGrfWriter& W, std::size_t N, const char* What) {
  if (N > 0xFFFF) throw EGrfDataError(std::string(What) + ": více než 65 535 položek nelze uložit");
  W.U16(static_cast<std::uint16_t>(N));
}

void SetApp(const Ref<IGrfObjectCore>& Obj, const std::string& Name, const std::string& Value) {
  Obj->SetAppData(Name, Value);
}

TARGB PaletteColor(IMapCanvas* MC, const TPalette& Palette, TPaletteColor Index, TOpacity Opacity) {
  return PaletteColorAlpha(MC, Palette, Index, Opacity);
}

void LinePen(IMapCanvas* MC, const TPalette& Palette, const TPileDrawDisplay& D, const TMapSize& Width) {
  MC->GetPen()->Assign(D.DashStyle, Width, PaletteColor(MC, Palette, D.Color, D.Opacity), lcNone, lcwStandard,
                       lchStandard, lcsCenter, lcNone, lcwStandard, lchStandard, lcsCenter, dcFlat);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Base

class TPileElement : public virtual IPileElement, public virtual TInterfacedObject {
public:
  std::uint8_t Kind() override { return FKind; }
  std::uint16_t Level() override { return FIdt.Level; }
  void SetLevel(std::uint16_t Value) override { FIdt.Level = Value; }
  std::int32_t Specif() override { return FIdt.Specif; }
  void SetSpecif(std::int32_t Value) override { FIdt.Specif = Value; }
  std::int32_t Number() override { return FIdt.Number; }
  void SetNumber(std::int32_t Value) override { FIdt.Number = Value; }
  TGrfIdt Idt() override { return FIdt; }
  void SetIdt(const TGrfIdt& Value) override { FIdt = Value; }
  TGrfKind IdtKind() override { return FIdt.Kind; }
  void SetIdtKind(TGrfKind Value) override { FIdt.Kind = Value; }
  std::uint8_t DgnKind() override { return FDgnKind; }
  void SetDgnKind(std::uint8_t Value) override { FDgnKind = Value; }
  Ref<IStreamAdapter> AppData() override { return FAppData; }
  void SetAppData(const Ref<IStreamAdapter>& Value) override { FAppData = Value; }
  TMapCoordF Origin() override { return TMapCoordF{}; }
  std::int32_t Temp1() override { return FTemp1; }
  void SetTemp1(std::int32_t Value) override { FTemp1 = Value; }
  std::int32_t Temp2() override { return FTemp2; }
  void SetTemp2(std::int32_t Value) override { FTemp2 = Value; }

  void Clear() override {
    FIdt = TGrfIdt{};
    FDgnKind = 0;
    FAppData = nullptr;
    FTemp1 = FTemp2 = 0;
    ClearDisplay();
    ClearDescription();
  }
  void ClearDescription() override {}
  void ClearDisplay() override {}

  void Assign(const Ref<IPileElement>& Elm) override {
    if (!Elm) return;
    FIdt = Elm->Idt();
    FDgnKind = Elm->DgnKind();
    FTemp1 = Elm->Temp1();
    FTemp2 = Elm->Temp2();
    FAppData = nullptr;
    if (Ref<IStreamAdapter> src = Elm->AppData()) {
      std::vector<std::uint8_t> buffer;
      std::int64_t start = 0;
      TGrfReader r = IStreamBytes(Ref<IStream>(src), buffer, true, start);
      FAppData = BytesToIStream(std::vector<std::uint8_t>(r.Data(), r.Data() + r.Size()));
      FAppData->SetPosition(0);
    }
  }

  Ref<IPileElement> Duplicate() override {
    Ref<IPileElement> e = CreatePileElement(FKind);
    if (e) e->Assign(Ref<IPileElement>(this));
    return e;
  }

  void ReadFromData(TGrfReader& Data, std::uint16_t Version) override {
    try {
      for (;;) {
        const std::uint8_t tag = Data.U8();
        switch (tag) {
          case 1: ReadDescription(Data, Version); break;
          case 2: ReadDisplay(Data, Version); break;
          case 3:
            CheckVersion(Version, "TPileLine.ReadGrfIdt: neznámá verze elementů");
            FIdt = Data.Idt();
            break;
          case 4:
            CheckVersion(Version, "TPileLine.ReadDgn: neznámá verze elementů");
            FDgnKind = Data.U8();
            break;
          case 5:
            if (Version > 2) StopRecord("TPileLine.ReadNumber: nepodporováno ve verzi " + std::to_string(Version));
            if (Version == 0) {
              FIdt.Number = Data.I32();
              Data.I32();
            } else {
              FIdt.Number = Data.I32();
            }
            break;
          case 6: {
            CheckVersion(Version, "TPileLine.ReadAppData: neznámá verze elementů");
            const std::int32_t n = Data.I32();
            if (n > 0) {
              if (static_cast<std::uint64_t>(n) > Data.Left())
                StopRecord("TPileElement.ReadFromData: délka aplikačních dat přesahuje záznam");
              FAppData = BytesToIStream(std::vector<std::uint8_t>(Data.Data() + Data.Pos(),
                                                                  Data.Data() + Data.Pos() + n));
              FAppData->SetPosition(0);
              Data.Skip(static_cast<std::size_t>(n));
            }
            break;
          }
          case 7:
            CheckVersion(Version, "TPileLine.ReadTemp: neznámá verze elementů");
            FTemp1 = Data.I32();
            FTemp2 = Data.I32();
            break;
          case 254: return;
          default: StopRecord("TPileElement.ReadFromData: unknown part");
        }
      }
    } catch (const TPileStop&) {
    } catch (const std::exception& e) {
      PileLogOnce(std::string("TPileElement.ReadFromData: ") + e.what());
    }
  }

  void WriteToData(TGrfWriter& Data) override {
    if (ExistsDescription()) {
      Data.U8(1);
      WriteDescription(Data);
    }
    if (ExistsDisplay()) {
      Data.U8(2);
      WriteDisplay(Data);
    }
    if (FIdt.Kind != 0 || FIdt.Specif != 0 || FIdt.Number != 0) {
      Data.U8(3);
      Data.Idt(FIdt);
    }
    if (FDgnKind != 0) {
      Data.U8(4);
      Data.U8(FDgnKind);
    }
    if (FAppData && FAppData->GetSize() != 0) {
      std::vector<std::uint8_t> buffer;
      std::int64_t start = 0;
      TGrfReader r = IStreamBytes(Ref<IStream>(FAppData), buffer, true, start);
      if (r.Size() > 0x7FFFFFFF) throw EGrfDataError("aplikační data elementu jsou příliš dlouhá");
      Data.U8(6);
      Data.I32(static_cast<std::int32_t>(r.Size()));
      Data.Bytes(r.Data(), r.Size());
    }
    if (FTemp1 != 0 || FTemp2 != 0) {
      Data.U8(7);
      Data.I32(FTemp1);
      Data.I32(FTemp2);
    }
    Data.U8(254);
  }

  void Draw(IMapCanvas* MC, const TPalette& Palette) override {
    DrawDisplay(MC, Palette);
    DrawDescription(MC);
  }

  bool TestDescription(IMapCanvas* MC, const TMapRectF& Rect) override {
    if (InRect(Rect, nullptr)) return true;
    DrawDescription(MC);
    return MC->TestIdent(Rect);
  }

protected:
  explicit TPileElement(std::uint8_t Kind) : FKind(Kind) {}

  virtual bool ExistsDescription() { return false; }
  virtual bool ExistsDisplay() { return false; }
  virtual void ReadDescription(TGrfReader& Data, std::uint16_t Version) = 0;
  virtual void ReadDisplay(TGrfReader& Data, std::uint16_t Version) = 0;
  virtual void WriteDescription(TGrfWriter& Data) = 0;
  virtual void WriteDisplay(TGrfWriter& Data) = 0;

  // The common part of the conversion to a graphic object.
  void FillGrfObject(const Ref<IMapObject>& Obj) {
    if (!Obj) return;
    Obj->SetLevel(FIdt.Level);
    Obj->SetSpecif(FIdt.Specif);
    Obj->SetNumber(FIdt.Number);
    Ref<IGrfObjectCore> g = QueryInterface<IGrfObjectCore>(Obj);
    if (!g) return;
    const std::size_t k = FKind < PileKindNames.size() ? FKind : 0;
    SetApp(g, "KindName", std::string(PileKindNames[k]) + " (" + std::string(PileKindGroupNames[k]) + ")");
    if (FIdt.Kind != 0 || FIdt.Specif != 0 || FIdt.Number != 0) SetApp(g, "Idt", GrfIdtText(FIdt));
    if (FDgnKind != 0) SetApp(g, "DgnKindName", DgnKindName(FDgnKind));
    if (FTemp1 != 0 || FTemp2 != 0) {
      SetApp(g, "Temp1", std::to_string(FTemp1));
      SetApp(g, "Temp2", std::to_string(FTemp2));
    }
  }

  template <class I>
  static Ref<I> NewObject(TGrfKind Kind, Ref<IMapObject>& Obj) {
    Obj = CreateMapObjectByKind(Kind);
    return QueryInterface<I>(Obj);
  }

  std::uint8_t FKind;
  TGrfIdt FIdt;
  std::uint8_t FDgnKind = 0;
  Ref<IStreamAdapter> FAppData;
  std::int32_t FTemp1 = 0;
  std::int32_t FTemp2 = 0;
};

// ---------------------------------------------------------------------------------------------
// Line display

class TPileDraw : public TPileElement, public virtual IPileDraw {
public:
  TPileDrawDisplay Display() override { return FDisp; }
  void SetDisplay(const TPileDrawDisplay& Value) override { FDisp = Value; }
  TMCDashStyle DashStyle() override { return FDisp.DashStyle; }
  void SetDashStyle(TMCDashStyle Value) override { FDisp.DashStyle = Value; }
  TMapSize Width() override { return MapSizeOfSizeI(FDisp.Width); }
  void SetWidth(const TMapSize& Value) override { FDisp.Width = SizeIOfMapSize(Value); }
  TPaletteColor Color() override { return FDisp.Color; }
  void SetColor(TPaletteColor Value) override { FDisp.Color = Value; }
  TOpacity Opacity() override { return FDisp.Opacity; }
  void SetOpacity(TOpacity Value) override { FDisp.Opacity = Value; }
  void ClearDisplay() override { FDisp = TPileDrawDisplay{}; }

  void Assign(const Ref<IPileElement>& Elm) override {
    TPileElement::Assign(Elm);
    Ref<IPileDraw> d = QueryInterface<IPileDraw>(Elm);
    if (!d) throw Exception("TPileDraw.Assign: element nemá zobrazení čáry");
    FDisp = d->Display();
  }

  void DrawDisplay(IMapCanvas* MC, const TPalette& Palette) override {
    LinePen(MC, Palette, FDisp, MapSizeOfSizeI(FDisp.Width));
  }
  void DrawDisplayDef(IMapCanvas* MC, const TPalette& Palette, const TMapSize& Zoom) override {
    LinePen(MC, Palette, FDisp, TMapSize{FDisp.Width.Size / 100.0 * Zoom.Size, Zoom.Units});
  }

protected:
  explicit TPileDraw(std::uint8_t Kind) : TPileElement(Kind) {}

  bool ExistsDisplay() override { return !(FDisp == TPileDrawDisplay{}); }
  void ReadDisplay(TGrfReader& Data, std::uint16_t Version) override {
    CheckVersion(Version, "TPileLine.ReadDisplay: neznámá verze elementů");
    FDisp.DashStyle = static_cast<TMCDashStyle>(Data.U8());
    FDisp.Wc = Data.U8();
    FDisp.Width = Data.MapSizeI();
    FDisp.Color = Data.U16();
    FDisp.Opacity = Data.U8();
  }
  void WriteDisplay(TGrfWriter& Data) override {
    Data.U8(FDisp.DashStyle);
    Data.U8(FDisp.Wc);
    Data.MapSizeI(FDisp.Width);
    Data.U16(FDisp.Color);
    Data.U8(FDisp.Opacity);
  }

  // The line as a line object with the standard display.
  Ref<IMapObject> LineObject(const TLines& Elements) {
    Ref<IMapObject> obj;
    Ref<IObjLine> line = NewObject<IObjLine>(okLine, obj);
    if (!line) return nullptr;
    TLineDisplay d = line->LineDisplay();
    d.LineMode = dmStandard;
    d.DashStyle = FDisp.DashStyle;
    d.Width = MapSizeOfSizeI(FDisp.Width);
    d.Color = FDisp.Color;
    d.Opacity = FDisp.Opacity;
    line->SetLineDisplay(d);
    line->SetElements(Elements);
    return obj;
  }

  TPileDrawDisplay FDisp;
};

// ---------------------------------------------------------------------------------------------
// Line

class TPileLine : public TPileDraw, public virtual IPileLine {
public:
  TPileLine() : TPileDraw(pkLine) {}

  TDynCoordFArray Description() override { return CoordsF(FDesc); }
  void SetDescription(const TDynCoordFArray& Value) override { FDesc = CoordsI(Value); }
  void ClearDescription() override { FDesc.clear(); }
  void Assign(const Ref<IPileElement>& Elm) override {
    TPileDraw::Assign(Elm);
    Ref<IPileLine> l = QueryInterface<IPileLine>(Elm);
    if (!l) throw Exception("TPileLine.Assign: element není linie");
    FDesc = CoordsI(l->Description());
  }
  TMapRectF Rect() override { return CoordsRect(CoordsF(FDesc), 0); }
  void DrawDescription(IMapCanvas* MC) override { MC->DrawLine(FDesc); }
  void DrawDescriptionDef(IMapCanvas* MC, const TTransformation& Tran) override {
    MC->DrawLine(TransformCoordsI(FDesc, Tran));
  }
  TLines Contour() override { return TLines{CoordsF(FDesc)}; }
  bool InRect(const TMapRectF& R, IMapProjection*) override { return !ClipPolylineToRect(CoordsF(FDesc), R).empty(); }
  Ref<IMapObject> AsGrfObject() override {
    Ref<IMapObject> obj = LineObject(TLines{CoordsF(FDesc)});
    FillGrfObject(obj);
    return obj;
  }

protected:
  bool ExistsDescription() override { return !FDesc.empty(); }
  void ReadDescription(TGrfReader& Data, std::uint16_t Version) override {
    CheckVersion(Version, "TPileLine.ReadDescription: neznámá verze elementů");
    const std::size_t n = Data.Count(Data.U16(), 8, "počet bodů");
    FDesc.resize(n);
    for (auto& p : FDesc) p = Data.CoordI();
  }
  void WriteDescription(TGrfWriter& Data) override {
    WriteCount16(Data, FDesc.size(), "TPileLine");
    for (const auto& p : FDesc) Data.CoordI(p);
  }

private:
  TDynCoordIArray FDesc;
};

// ---------------------------------------------------------------------------------------------
// Area

class TPileArea : public TPileElement, public virtual IPileArea {
public:
  TPileArea() : TPileElement(pkArea) {}

  TPileFillDisplay Display() override { return FDisp; }
  void SetDisplay(const TPileFillDisplay& Value) override { FDisp = Value; }
  TMCHatchStyle HatchStyle() override { return FDisp.HatchStyle; }
  void SetHatchStyle(TMCHatchStyle Value) override { FDisp.HatchStyle = Value; }
  float HatchAngle() override { return static_cast<float>(FDisp.HatchAngle / 10000.0); }
  void SetHatchAngle(float Value) override { FDisp.HatchAngle = AngleToStored(Value); }
  TMapSize HatchSize() override { return MapSizeOfSizeI(FDisp.HatchSize); }
  void SetHatchSize(const TMapSize& Value) override { FDisp.HatchSize = SizeIOfMapSize(Value); }
  TPaletteColor FgColor() override { return FDisp.FgColor; }
  void SetFgColor(TPaletteColor Value) override { FDisp.FgColor = Value; }
  TOpacity FgOpacity() override { return FDisp.FgOpacity; }
  void SetFgOpacity(TOpacity Value) override { FDisp.FgOpacity = Value; }
  TPaletteColor BgColor() override { return FDisp.BgColor; }
  void SetBgColor(TPaletteColor Value) override { FDisp.BgColor = Value; }
  TOpacity BgOpacity() override { return FDisp.BgOpacity; }
  void SetBgOpacity(TOpacity Value) override { FDisp.BgOpacity = Value; }
  TLines Description() override {
    TLines r;
    r.reserve(FDesc.size());
    for (const auto& c : FDesc) r.push_back(CoordsF(c));
    return r;
  }
  void SetDescription(const TLines& Value) override {
    TLinesI r;
    r.reserve(Value.size());
    for (const auto& c : Value) r.push_back(CoordsI(c));
    FDesc = std::move(r);
  }
  void ClearDescription() override { FDesc.clear(); }
  void ClearDisplay() override { FDisp = TPileFillDisplay{}; }
  void Assign(const Ref<IPileElement>& Elm) override {
    TPileElement::Assign(Elm);
    Ref<IPileArea> a = QueryInterface<IPileArea>(Elm);
    if (!a) throw Exception("TPileArea.Assign: element není plocha");
    FDisp = a->Display();
    SetDescription(a->Description());
  }
  TMapRectF Rect() override { return LinesRect(Description(), 0); }
  void DrawDisplay(IMapCanvas* MC, const TPalette& Palette) override { Brush(MC, Palette, MapSizeOfSizeI(FDisp.HatchSize)); }
  void DrawDisplayDef(IMapCanvas* MC, const TPalette& Palette, const TMapSize& Zoom) override {
    Brush(MC, Palette, TMapSize{FDisp.HatchSize.Size / 100.0 * Zoom.Size, Zoom.Units});
  }
  void DrawDescription(IMapCanvas* MC) override { MC->FillPolygons(FDesc); }
  void DrawDescriptionDef(IMapCanvas* MC, const TTransformation& Tran) override {
    MC->FillPolygons(TransformLinesI(FDesc, Tran));
  }
  TLines Contour() override { return Description(); }
  bool InRect(const TMapRectF& R, IMapProjection*) override {
    const TLines clipped = ClipAreasToRect(Description(), R);
    if (clipped.empty()) return false;
    try {
      return LinesAreaSize(clipped) > 0.0001;
    } catch (const std::exception&) {
      return false;
    }
  }
  Ref<IMapObject> AsGrfObject() override {
    Ref<IMapObject> obj;
    Ref<IObjArea> area = NewObject<IObjArea>(okArea, obj);
    if (area) {
      TAreaDisplay d = area->Display();
      d.OutlineMode = dmNone;
      d.FillingMode = dmStandard;
      d.HatchStyle = FDisp.HatchStyle;
      d.HatchSize = MapSizeOfSizeI(FDisp.HatchSize);
      d.HatchAngle = HatchAngle();
      d.FgColor = FDisp.FgColor;
      d.FgOpacity = FDisp.FgOpacity;
      d.BgColor = FDisp.BgColor;
      d.BgOpacity = FDisp.BgOpacity;
      area->SetDisplay(d);
      area->SetElements(Description());
    }
    FillGrfObject(obj);
    return obj;
  }

protected:
  bool ExistsDescription() override { return !FDesc.empty(); }
  bool ExistsDisplay() override { return !(FDisp == TPileFillDisplay{}); }
  void ReadDescription(TGrfReader& Data, std::uint16_t Version) override {
    CheckVersion(Version, "TPileArea.ReadDescription: neznámá verze elementů");
    const std::size_t parts = Data.Count(Data.U16(), 2, "počet obrysů");
    TLinesI desc(parts);
    for (auto& c : desc) {
      const std::size_t n = Data.Count(Data.U16(), 8, "počet bodů");
      c.resize(n);
      for (auto& p : c) p = Data.CoordI();
    }
    FDesc = std::move(desc);
  }
  void ReadDisplay(TGrfReader& Data, std::uint16_t Version) override {
    CheckVersion(Version, "TPileArea.ReadDisplay: neznámá verze elementů");
    FDisp.HatchStyle = static_cast<TMCHatchStyle>(Data.U8());
    FDisp.HatchSize = Data.MapSizeI();
    FDisp.HatchAngle = Data.U16();
    FDisp.FgColor = Data.U16();
    FDisp.FgOpacity = Data.U8();
    FDisp.BgColor = Data.U16();
    FDisp.BgOpacity = Data.U8();
  }
  void WriteDescription(TGrfWriter& Data) override {
    WriteCount16(Data, FDesc.size(), "TPileArea");
    for (const auto& c : FDesc) {
      WriteCount16(Data, c.size(), "TPileArea");
      for (const auto& p : c) Data.CoordI(p);
    }
  }
  void WriteDisplay(TGrfWriter& Data) override {
    Data.U8(FDisp.HatchStyle);
    Data.MapSizeI(FDisp.HatchSize);
    Data.U16(FDisp.HatchAngle);
    Data.U16(FDisp.FgColor);
    Data.U8(FDisp.FgOpacity);
    Data.U16(FDisp.BgColor);
    Data.U8(FDisp.BgOpacity);
  }

private:
  void Brush(IMapCanvas* MC, const TPalette& Palette, const TMapSize& Size) {
    MC->GetBrush()->Assign(FDisp.HatchStyle, Size, Size, TMapSize{0, muMeter}, TMapSize{0, muMeter}, HatchAngle(),
                           PaletteColor(MC, Palette, FDisp.FgColor, FDisp.FgOpacity),
                           PaletteColor(MC, Palette, FDisp.BgColor, FDisp.BgOpacity));
  }

  TPileFillDisplay FDisp;
  TLinesI FDesc;
};

// ---------------------------------------------------------------------------------------------
// Text

class TPileText : public TPileElement, public virtual IPileText {
public:
  TPileText() : TPileElement(pkText) {}

  TPileTextDisplay Display() override { return FDisp; }
  void SetDisplay(const TPileTextDisplay& Value) override { FDisp = Value; }
  std::string FontName() override { return FDisp.FontName; }
  void SetFontName(const std::string& Value) override { FDisp.FontName = Value; }
  TMapSize Height() override { return MapSizeOfSizeI(FDisp.Height); }
  void SetHeight(const TMapSize& Value) override { FDisp.Height = SizeIOfMapSize(Value); }
  double Proportion() override { return FDisp.Proportion / 1000.0; }
  void SetProportion(double Value) override { FDisp.Proportion = static_cast<std::int32_t>(std::nearbyint(Value * 1000)); }
  double Skew() override { return FDisp.Skew / 1000.0; }
  void SetSkew(double Value) override { FDisp.Skew = static_cast<std::int32_t>(std::nearbyint(Value * 1000)); }
  TMapFontStyles FontStyle() override { return FDisp.FontStyle; }
  void SetFontStyle(TMapFontStyles Value) override { FDisp.FontStyle = Value; }
  TJustification Justification() override { return FDisp.Justification; }
  void SetJustification(TJustification Value) override { FDisp.Justification = Value; }
  TPaletteColor Color() override { return FDisp.Color; }
  TOpacity Opacity() override { return FDisp.Opacity; }
  void SetColor(TPaletteColor Value) override { FDisp.Color = Value; }
  void SetOpacity(TOpacity Value) override { FDisp.Opacity = Value; }
  TPileTextDescription Description() override { return FDesc; }
  void SetDescription(const TPileTextDescription& Value) override { FDesc = Value; }
  TMapCoordF Origin() override { return CoordF(FDesc.Origin); }
  void SetOrigin(const TMapCoordF& Value) override { FDesc.Origin = CoordToStored(Value); }
  float Rotation() override { return static_cast<float>(FDesc.Rotation / 10000.0); }
  void SetRotation(float Value) override { FDesc.Rotation = AngleToStored(Value); }
  std::string Text() override { return FDesc.Text; }
  void SetText(const std::string& Value) override { FDesc.Text = Value; }
  void ClearDescription() override { FDesc = TPileTextDescription{}; }
  void ClearDisplay() override { FDisp = TPileTextDisplay{}; }

  void SymbolRotation(IMapCanvas* MC, TSymbolRotation Mode) override {
    FDesc.Rotation = AngleToStored(ApplyRotationMode(MC, Mode, Rotation()));
  }

  void ShiftOrigin(IMapCanvas* MC, TMapUnit Units, double DY, double DX) override {
    const TMapCoordF o = Origin();
    Ref<IMapProjection> pr = MC->Projection();
    TTransformation t;
    t.Rotation(o, -Rotation());
    t.Move(pr->MapSize(DY, Units), pr->MapSize(DX, Units));
    t.Rotation(o, Rotation());
    FDesc.Origin = CoordToStored(t.T(o));
  }

  void Assign(const Ref<IPileElement>& Elm) override {
    TPileElement::Assign(Elm);
    Ref<IPileText> t = QueryInterface<IPileText>(Elm);
    if (!t) throw Exception("TPileText.Assign: element není text");
    FDisp = t->Display();
    FDesc = t->Description();
  }
  TMapRectF Rect() override { return TMapRectF{Origin(), Origin(), 0}; }
  void DrawDisplay(IMapCanvas* MC, const TPalette& Palette) override {
    MC->GetFont()->Assign(FDisp.FontName, Height(), FDisp.FontStyle, FDisp.Justification,
                          PaletteColor(MC, Palette, FDisp.Color, FDisp.Opacity));
  }
  void DrawDisplayDef(IMapCanvas* MC, const TPalette& Palette, const TMapSize&) override { DrawDisplay(MC, Palette); }
  void DrawDescription(IMapCanvas* MC) override {
    MC->DrawString(Origin(), Rotation(), static_cast<float>(Proportion()), static_cast<float>(Skew()), FDesc.Text);
  }
  void DrawDescriptionDef(IMapCanvas* MC, const TTransformation& Tran) override {
    const double h = MC->Projection()->MapSize(Height());
    const TMapCoordF o = Origin();
    TTransformation t;
    t.Move(o);
    t.Zoom(o, h * Proportion(), h);
    t.Skew(o, Skew());
    t.Rotation(o, Rotation());
    t.Product(Tran);
    const TMapCoordF p = t.T(TMapCoordF{0, 0});
    t.Move(-p.Y, -p.X);
    const TMapCoordF uy = t.T(TMapCoordF{1, 0});
    double alpha = NormalizeAngle(std::atan2(-uy.X, uy.Y));
    t.Rotation(TMapCoordF{}, -alpha);
    if (t.T(TMapCoordF{0, 1}).X < 0) {
      alpha = NormalizeAngle(alpha + Pi);
      t.Rotation(TMapCoordF{}, Pi);
    }
    const TMapCoordF q = t.T(TMapCoordF{0, 1});
    const double s = q.X != 0 ? q.Y / q.X : 0;
    t.Skew(TMapCoordF{}, -s);
    const double r = t.T(TMapCoordF{1, 0}).Y;
    const double hh = t.T(TMapCoordF{0, 1}).X;
    const double prop = hh != 0 ? r / hh : 1;
    IMCFont* font = MC->GetFont();
    font->SetHeight(TMapSize{hh, muMeter});
    font->SetJustify(FDisp.Justification);
    MC->DrawString(p, static_cast<float>(alpha), static_cast<float>(prop), static_cast<float>(s), FDesc.Text);
  }
  TLines Contour() override { return {}; }
  bool InRect(const TMapRectF& R, IMapProjection*) override { return PointInRect(Origin(), R); }
  Ref<IMapObject> AsGrfObject() override {
    Ref<IMapObject> obj;
    Ref<IObjText> text = NewObject<IObjText>(okText, obj);
    if (text) {
      TTextDisplay d;
      d.FontName = FDisp.FontName;
      d.Height = Height();
      d.Proportion = static_cast<float>(Proportion());
      d.Skew = static_cast<float>(Skew());
      d.FontStyles = FDisp.FontStyle;
      d.Justification = FDisp.Justification;
      d.OutlineWidth = TMapSize{0, muPoint};
      d.OutlineColor = 0;
      d.OutlineOpacity = 255;
      d.FillingColor = FDisp.Color;
      d.FillingOpacity = FDisp.Opacity;
      text->SetTextDisplay(d);
      text->SetDescription(TTextDescription{Origin(), Rotation(), FDesc.Text});
    }
    FillGrfObject(obj);
    return obj;
  }

protected:
  bool ExistsDescription() override {
    return !FDesc.Text.empty() || FDesc.Origin.NotNull() || FDesc.Rotation != 0;
  }
  bool ExistsDisplay() override {
    const TPileTextDisplay d;
    return FDisp.FontName != "Arial" || FDisp.Height.Size != d.Height.Size || FDisp.Height.Units != d.Height.Units ||
           FDisp.Proportion != d.Proportion || FDisp.Skew != d.Skew || FDisp.FontStyle != d.FontStyle ||
           !(FDisp.Justification == d.Justification) || FDisp.Color != d.Color || FDisp.Opacity != d.Opacity;
  }
  void ReadDescription(TGrfReader& Data, std::uint16_t Version) override {
    CheckVersion(Version, "TPileText.ReadDescription: neznámá verze elementů");
    if (Version == 2) {
      FDesc.Origin = Data.CoordI();
      FDesc.Rotation = Data.U16();
      FDesc.Text = Data.Utf16(Data.I32());
      return;
    }
    FDesc.Origin = Data.CoordI();
    FDesc.Rotation = static_cast<std::uint16_t>(Data.U16() * 100u);
    FDisp.Proportion = Data.U16() * 10;
    FDisp.Skew = Data.U16() * 10;
    FDisp.Height = TMapSizeI{static_cast<std::uint16_t>(Data.U32() / 10), muMeter};
    FDisp.FontStyle = Data.U8();
    FDisp.Justification.SetBoth(Data.U16());
    FDesc.Text = Data.Ansi(Data.I32());
    FDisp.FontName = Data.Ansi(Data.I32());
  }
  void ReadDisplay(TGrfReader& Data, std::uint16_t Version) override {
    CheckVersion(Version, "TPileText.ReadDisplay: neznámá verze elementů");
    if (Version < 2) {
      FDisp.Color = Data.U16();
      FDisp.Opacity = Data.U8();
      return;
    }
    FDisp.FontName = Data.Ansi(Data.I32());
    FDisp.Height = Data.MapSizeI();
    FDisp.Proportion = Data.I32();
    FDisp.Skew = Data.I32();
    FDisp.FontStyle = Data.U8();
    FDisp.Justification.SetBoth(Data.U16());
    FDisp.Color = Data.U16();
    FDisp.Opacity = Data.U8();
  }
  void WriteDescription(TGrfWriter& Data) override {
    Data.CoordI(FDesc.Origin);
    Data.U16(FDesc.Rotation);
    Data.Utf16(FDesc.Text);
  }
  void WriteDisplay(TGrfWriter& Data) override {
    const std::string name = Utf8ToCp1250(FDisp.FontName);
    Data.I32(static_cast<std::int32_t>(name.size()));
    Data.Bytes(name.data(), name.size());
    Data.MapSizeI(FDisp.Height);
    Data.I32(FDisp.Proportion);
    Data.I32(FDisp.Skew);
    Data.U8(FDisp.FontStyle);
    Data.U16(FDisp.Justification.Both());
    Data.U16(FDisp.Color);
    Data.U8(FDisp.Opacity);
  }

private:
  TPileTextDisplay FDisp;
  TPileTextDescription FDesc;
};

// ---------------------------------------------------------------------------------------------
// Arc and circle

namespace {
TDynCoordFArray ArcLine(const TMapCoordF& Centre, double B, double A, double Rotation, double Start, double End) {
  return ArcCoords(Centre, B, A, Rotation, Start, End, 0, ArcSegmentCount(A, B, 1.0));
}

Ref<IPileLine> NewLine(IPileElement* From, const TPileDrawDisplay& Disp, const TDynCoordFArray& Points) {
  Ref<IPileLine> l(new TPileLine());
  l->SetIdt(From->Idt());
  l->SetDgnKind(From->DgnKind());
  l->SetDisplay(Disp);
  l->SetDescription(Points);
  return l;
}

Ref<IPileArea> NewArea(IPileElement* From, const TDynCoordFArray& Points) {
  Ref<IPileArea> a(new TPileArea());
  a->SetIdt(From->Idt());
  a->SetDgnKind(From->DgnKind());
  a->SetDescription(TLines{Points});
  return a;
}

// The arc object of an arc or circle element.
Ref<IMapObject> ArcObject(const TPileDrawDisplay& Disp, const TEllipseGeometry& G) {
  Ref<IMapObject> obj = CreateMapObjectByKind(okArc);
  Ref<IObjArc> arc = QueryInterface<IObjArc>(obj);
  if (!arc) return obj;
  TLineDisplay d = arc->LineDisplay();
  d.LineMode = dmStandard;
  d.DashStyle = Disp.DashStyle;
  d.Width = MapSizeOfSizeI(Disp.Width);
  d.Color = Disp.Color;
  d.Opacity = Disp.Opacity;
  arc->SetLineDisplay(d);
  arc->SetGeometry(G);
  return obj;
}
}  // namespace

class TPileArc : public TPileDraw, public virtual IPileArc {
public:
  TPileArc() : TPileDraw(pkArc) {}

  TPileArcDescription Description() override { return FDesc; }
  void SetDescription(const TPileArcDescription& Value) override { FDesc = Value; }
  TMapCoordF Origin() override { return CoordF(FDesc.Origin); }
  void SetOrigin(const TMapCoordF& Value) override { FDesc.Origin = CoordToStored(Value); }
  double AxisB() override { return FDesc.AxisB / 1000.0; }
  void SetAxisB(double Value) override { FDesc.AxisB = MetresToStored(Value); }
  double AxisA() override { return FDesc.AxisA / 1000.0; }
  void SetAxisA(double Value) override { FDesc.AxisA = MetresToStored(Value); }
  double Rotation() override { return FDesc.Rotation; }
  void SetRotation(double Value) override { FDesc.Rotation = Value; }
  double StartAngle() override { return FDesc.StartAngle; }
  void SetStartAngle(double Value) override { FDesc.StartAngle = Value; }
  double EndAngle() override { return FDesc.EndAngle; }
  void SetEndAngle(double Value) override { FDesc.EndAngle = Value; }
  TDynCoordFArray GetLine() override {
    return ArcLine(Origin(), AxisB(), AxisA(), FDesc.Rotation, FDesc.StartAngle, FDesc.EndAngle);
  }
  Ref<IPileLine> AsLine() override { return NewLine(this, FDisp, GetLine()); }
  Ref<IPileArea> AsArea() override { return NewArea(this, GetLine()); }
  void ClearDescription() override { FDesc = TPileArcDescription{}; }
  void Assign(const Ref<IPileElement>& Elm) override {
    TPileDraw::Assign(Elm);
    Ref<IPileArc> a = QueryInterface<IPileArc>(Elm);
    if (!a) throw Exception("TPileArc.Assign: element není oblouk");
    FDesc = a->Description();
  }
  TMapRectF Rect() override { return CoordsRect(GetLine(), 0); }
  void DrawDescription(IMapCanvas* MC) override { MC->DrawLine(GetLine()); }
  void DrawDescriptionDef(IMapCanvas* MC, const TTransformation& Tran) override {
    MC->DrawLine(TransformCoords(GetLine(), Tran));
  }
  TLines Contour() override { return TLines{GetLine()}; }
  bool InRect(const TMapRectF& R, IMapProjection*) override { return !ClipPolylineToRect(GetLine(), R).empty(); }
  Ref<IMapObject> AsGrfObject() override {
    TEllipseGeometry g;
    g.Origin = Origin();
    g.LockAxes = FDesc.AxisB == FDesc.AxisA;
    g.AxisB = AxisB();
    g.AxisA = AxisA();
    g.Rotation = FDesc.Rotation;
    g.StartAngle = FDesc.StartAngle;
    g.EndAngle = FDesc.EndAngle;
    Ref<IMapObject> obj = ArcObject(FDisp, g);
    FillGrfObject(obj);
    return obj;
  }

protected:
  bool ExistsDescription() override { return !FDesc.IsZero(); }
  void ReadDescription(TGrfReader& Data, std::uint16_t Version) override {
    CheckVersion(Version, "TPileArc.ReadDescription: neznámá verze elementů");
    FDesc.Origin = Data.CoordI();
    FDesc.AxisB = Data.U32();
    FDesc.AxisA = Data.U32();
    FDesc.Rotation = Data.F64();
    FDesc.StartAngle = Data.F64();
    FDesc.EndAngle = Data.F64();
  }
  void WriteDescription(TGrfWriter& Data) override {
    Data.CoordI(FDesc.Origin);
    Data.U32(FDesc.AxisB);
    Data.U32(FDesc.AxisA);
    Data.F64(FDesc.Rotation);
    Data.F64(FDesc.StartAngle);
    Data.F64(FDesc.EndAngle);
  }

private:
  TPileArcDescription FDesc;
};

class TPileCircle : public TPileDraw, public virtual IPileCircle {
public:
  TPileCircle() : TPileDraw(pkCircle) {}

  TPileCircleDescription Description() override { return FDesc; }
  void SetDescription(const TPileCircleDescription& Value) override { FDesc = Value; }
  TMapCoordF Origin() override { return CoordF(FDesc.Origin); }
  void SetOrigin(const TMapCoordF& Value) override { FDesc.Origin = CoordToStored(Value); }
  double Radius() override { return FDesc.Radius / 1000.0; }
  void SetRadius(double Value) override { FDesc.Radius = MetresToStored(Value); }
  TDynCoordFArray GetLine() override { return ArcLine(Origin(), Radius(), Radius(), 0, 0, TwoPi); }
  Ref<IPileLine> AsLine() override { return NewLine(this, FDisp, GetLine()); }
  Ref<IPileArea> AsArea() override { return NewArea(this, GetLine()); }
  void ClearDescription() override { FDesc = TPileCircleDescription{}; }
  void Assign(const Ref<IPileElement>& Elm) override {
    TPileDraw::Assign(Elm);
    Ref<IPileCircle> c = QueryInterface<IPileCircle>(Elm);
    if (!c) throw Exception("TPileCircle.Assign: element není kružnice");
    FDesc = c->Description();
  }
  TMapRectF Rect() override {
    return MapRectInflate(TMapRectF{Origin(), Origin(), 0}, Radius(), Radius());
  }
  void DrawDescription(IMapCanvas* MC) override {
    const double r = Radius();
    if (!(r >= 2.0)) {
      MC->DrawCircle(Origin(), r);
      if (auto* w = MC->AsWindow()) w->SnapPoint(FDesc.Origin);
    } else {
      MC->DrawLine(GetLine());
    }
  }
  void DrawDescriptionDef(IMapCanvas* MC, const TTransformation& Tran) override {
    MC->DrawLine(TransformCoords(GetLine(), Tran));
  }
  TLines Contour() override { return TLines{TDynCoordFArray{Origin()}}; }
  bool InRect(const TMapRectF& R, IMapProjection*) override { return !ClipPolylineToRect(GetLine(), R).empty(); }
  Ref<IMapObject> AsGrfObject() override {
    TEllipseGeometry g;
    g.Origin = Origin();
    g.LockAxes = true;
    g.AxisB = Radius();
    g.AxisA = Radius();
    g.Rotation = 0;
    g.StartAngle = 0;
    g.EndAngle = TwoPi;
    Ref<IMapObject> obj = ArcObject(FDisp, g);
    FillGrfObject(obj);
    return obj;
  }

protected:
  bool ExistsDescription() override { return FDesc.Origin.NotNull() || FDesc.Radius != 0; }
  void ReadDescription(TGrfReader& Data, std::uint16_t Version) override {
    CheckVersion(Version, "TPileCircle.ReadDescription: neznámá verze elementů");
    FDesc.Origin = Data.CoordI();
    FDesc.Radius = Data.U32();
  }
  void WriteDescription(TGrfWriter& Data) override {
    Data.CoordI(FDesc.Origin);
    Data.U32(FDesc.Radius);
  }

private:
  TPileCircleDescription FDesc;
};

// ---------------------------------------------------------------------------------------------
// Point definitions and points

class TPilePointDef : public virtual IPilePointDef, public virtual TInterfacedObject {
public:
  std::int32_t DefNumber() override { return FDefNumber; }
  void SetDefNumber(std::int32_t Value) override { FDefNumber = Value; }
  TPileElements Elements() override { return FElements; }
  void SetElements(const TPileElements& Value) override { FElements = Value; }
  TMapUnit Units() override { return FUnits; }
  void SetUnits(TMapUnit Value) override { FUnits = Value; }
  void Clear() override {
    FDefNumber = 0;
    FElements.clear();
    FUnits = muMeter;
  }

  bool ReadFromData(TGrfReader& Data, std::uint16_t Version) override {
    Clear();
    if (Version > 2) {
      PileLogOnce("TPilePointDef.ReadFromData: neznámá verze elementů" + std::to_string(Version));
      return false;
    }
    try {
      FDefNumber = Data.I32();
      // Each element holds at least its kind byte and its end tag.
      const std::size_t n = Data.Count(Data.U16(), 2, "počet elementů");
      TPileElements elements;
      elements.reserve(n);
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t kind = Data.U8();
        Ref<IPileElement> e = CreatePileElement(kind);
        if (!e) {
          // Element records carry no length: what follows cannot be read, so the definition is
          // dropped whole.
          Clear();
          PileLogOnce("TPilePointDef.ReadFromData: definice " + std::to_string(FDefNumber) +
                      " obsahuje neznámý druh elementu");
          return false;
        }
        e->ReadFromData(Data, Version);
        elements.push_back(e);
      }
      FElements = std::move(elements);
      FUnits = static_cast<TMapUnit>(Data.U8());
      return true;
    } catch (const std::exception& e) {
      Clear();
      PileLogOnce(std::string("TPilePointDef.ReadFromData: ") + e.what());
      return false;
    }
  }

  void WriteToData(TGrfWriter& Data) override {
    Data.I32(FDefNumber);
    WriteCount16(Data, FElements.size(), "TPilePointDef");
    for (const auto& e : FElements) {
      Data.U8(e->Kind());
      e->WriteToData(Data);
    }
    Data.U8(FUnits);
  }

  void Draw(IMapCanvas* MC, const TPalette& Palette, const TTransformation& Tran, const TMapSize& Zoom) override {
    for (const auto& e : FElements) {
      e->DrawDisplayDef(MC, Palette, Zoom);
      e->DrawDescriptionDef(MC, Tran);
    }
  }
  void DrawDescription(IMapCanvas* MC, const TTransformation& Tran) override {
    for (const auto& e : FElements) e->DrawDescriptionDef(MC, Tran);
  }

private:
  std::int32_t FDefNumber = 0;
  TPileElements FElements;
  TMapUnit FUnits = muMeter;
};

Ref<IPilePointDef> NewPilePointDef() { return Ref<IPilePointDef>(new TPilePointDef()); }

class TPilePoint : public TPileElement, public virtual IPilePoint {
public:
  TPilePoint() : TPileElement(pkPoint) {}

  TPilePointDefsRef PointDefs() override { return FDefs; }
  void SetPointDefs(TPilePointDefsRef Value) override { FDefs = std::move(Value); }
  TPilePointDisplay Display() override { return FDisp; }
  void SetDisplay(const TPilePointDisplay& Value) override { FDisp = Value; }
  std::int32_t DefNumber() override { return FDisp.DefNumber; }
  void SetDefNumber(std::int32_t Value) override { FDisp.DefNumber = Value; }
  double YZoom() override { return FDisp.YZoom / 1000.0; }
  void SetYZoom(double Value) override { FDisp.YZoom = Thousandths(Value); }
  double XZoom() override { return FDisp.XZoom / 1000.0; }
  void SetXZoom(double Value) override { FDisp.XZoom = Thousandths(Value); }
  double Skew() override { return FDisp.Skew / 1000.0; }
  void SetSkew(double Value) override { FDisp.Skew = Thousandths(Value); }
  TMapUnit Units() override { return FDisp.Units; }
  void SetUnits(TMapUnit Value) override { FDisp.Units = Value; }
  TPilePointDescription Description() override { return FDesc; }
  void SetDescription(const TPilePointDescription& Value) override { FDesc = Value; }
  TMapCoordF Origin() override { return CoordF(FDesc.Origin); }
  void SetOrigin(const TMapCoordF& Value) override { FDesc.Origin = CoordToStored(Value); }
  float Rotation() override { return static_cast<float>(FDesc.Rotation / 10000.0); }
  void SetRotation(float Value) override { FDesc.Rotation = AngleToStored(Value); }
  void SetSize(const TMapSize& Value) override {
    FDisp.YZoom = FDisp.XZoom = Thousandths(Value.Size);
    FDisp.Units = Value.Units;
  }
  void SymbolRotation(IMapCanvas* MC, TSymbolRotation Mode) override {
    FDesc.Rotation = AngleToStored(ApplyRotationMode(MC, Mode, Rotation()));
  }
  void ClearDescription() override { FDesc = TPilePointDescription{}; }
  void ClearDisplay() override { FDisp = TPilePointDisplay{}; }
  void Assign(const Ref<IPileElement>& Elm) override {
    TPileElement::Assign(Elm);
    Ref<IPilePoint> p = QueryInterface<IPilePoint>(Elm);
    if (!p) throw Exception("TPilePoint.Assign: element není bod");
    FDisp = p->Display();
    FDesc = p->Description();
  }

  TTransformation SymbolTransformation(IMapProjection* Projection) override {
    const TMapCoordF o = Origin();
    TTransformation t;
    t.Move(o - SymbolOrigin);
    const double zy = Projection ? Projection->MapSize(FDisp.YZoom / 1000.0, FDisp.Units) : FDisp.YZoom / 1000.0;
    const double zx = Projection ? Projection->MapSize(FDisp.XZoom / 1000.0, FDisp.Units) : FDisp.XZoom / 1000.0;
    t.Zoom(o, zy, zx);
    t.Skew(o, FDisp.Skew / 1000.0);
    t.Rotation(o, FDesc.Rotation / 10000.0);
    return t;
  }

  void Draw(IMapCanvas* MC, const TPalette& Palette) override { DrawSymbol(MC, &Palette); }
  void DrawDisplay(IMapCanvas*, const TPalette&) override {}
  void DrawDisplayDef(IMapCanvas*, const TPalette&, const TMapSize&) override {}
  void DrawDescription(IMapCanvas* MC) override { DrawSymbol(MC, nullptr); }
  void DrawDescriptionDef(IMapCanvas*, const TTransformation&) override {}
  TMapRectF Rect() override { return TMapRectF{Origin(), Origin(), 0}; }
  TLines Contour() override { return TLines{TDynCoordFArray{Origin()}}; }
  bool InRect(const TMapRectF& R, IMapProjection*) override { return PointInRect(Origin(), R); }

  Ref<IMapObject> AsGrfObject() override {
    Ref<IMapObject> obj;
    Ref<IObjPoint> point = NewObject<IObjPoint>(okPoint, obj);
    if (point) {
      point->SetDefNumber(FDisp.DefNumber);
      point->SetYZoom(static_cast<float>(YZoom()));
      point->SetXZoom(static_cast<float>(XZoom()));
      point->SetSkew(static_cast<float>(Skew()));
      point->SetOrigin(Origin());
      point->SetRotation(Rotation());
    }
    FillGrfObject(obj);
    return obj;
  }

  Ref<IMapObject> AsGrfGroup(const Ref<IMapProjection>& Projection) override {
    Ref<IMapObject> obj;
    Ref<IObjGroup> group = NewObject<IObjGroup>(okGroup, obj);
    if (!group) return nullptr;
    if (Ref<IPilePointDef> def = FindDef()) {
      const TTransformation t = SymbolTransformation(Projection.get());
      for (const auto& e : def->Elements()) {
        Ref<IGrfObjectCore> g = QueryInterface<IGrfObjectCore>(e->AsGrfObject());
        if (!g) continue;
        g->Transformation(t);
        group->ObjectAdd(g);
      }
    } else {
      Ref<IMapObject> lineObj;
      if (Ref<IObjLine> line = NewObject<IObjLine>(okLine, lineObj)) {
        const TMapCoordF o = Origin();
        const double d = 2.5 * (Projection ? Projection->OnePixelSize() : 1.0);
        line->SetElements(TLines{TDynCoordFArray{TMapCoordF{o.Y + d, o.X}, TMapCoordF{o.Y - d, o.X}},
                                 TDynCoordFArray{TMapCoordF{o.Y, o.X + d}, TMapCoordF{o.Y, o.X - d}}});
        group->ObjectAdd(Ref<IGrfObjectCore>(line));
      }
    }
    FillGrfObject(obj);
    return obj;
  }

protected:
  bool ExistsDescription() override { return FDesc.Origin.NotNull() || FDesc.Rotation != 0; }
  bool ExistsDisplay() override { return !(FDisp == TPilePointDisplay{}); }
  void ReadDescription(TGrfReader& Data, std::uint16_t Version) override {
    CheckVersion(Version, "TPilePoint.ReadDescription: neznámá verze elementů");
    FDesc.Origin = Data.CoordI();
    FDesc.Rotation = Data.U16();
  }
  void ReadDisplay(TGrfReader& Data, std::uint16_t Version) override {
    CheckVersion(Version, "TPilePoint.ReadDisplay: neznámá verze elementů");
    FDisp.DefNumber = Data.I32();
    FDisp.YZoom = Data.I32();
    FDisp.XZoom = Data.I32();
    FDisp.Skew = Data.I32();
    FDisp.Units = static_cast<TMapUnit>(Data.U8());
  }
  void WriteDescription(TGrfWriter& Data) override {
    Data.CoordI(FDesc.Origin);
    Data.U16(FDesc.Rotation);
  }
  void WriteDisplay(TGrfWriter& Data) override {
    Data.I32(FDisp.DefNumber);
    Data.I32(FDisp.YZoom);
    Data.I32(FDisp.XZoom);
    Data.I32(FDisp.Skew);
    Data.U8(FDisp.Units);
  }

private:
  static std::int32_t Thousandths(double V) {
    const double t = std::nearbyint(V * 1000.0);
    return static_cast<std::int32_t>(std::clamp(t, -2147483648.0, 2147483647.0));
  }

  Ref<IPilePointDef> FindDef() {
    if (!FDefs || FDefs->empty()) return nullptr;
    const TPilePointDefs& defs = *FDefs;
    const int i = SortedIndexOf(static_cast<int>(defs.size()), [&](int k) {
      const std::int32_t n = defs[static_cast<std::size_t>(k)]->DefNumber();
      return n < FDisp.DefNumber ? -1 : (n > FDisp.DefNumber ? 1 : 0);
    });
    return i < 0 ? nullptr : defs[static_cast<std::size_t>(i)];
  }

  void DrawSymbol(IMapCanvas* MC, const TPalette* Palette) {
    Ref<IPilePointDef> def = FindDef();
    auto* window = MC->AsWindow();
    if (window) window->CustomBegin(134);
    const TMapCoordF o = Origin();
    if (def) {
      const TTransformation t = SymbolTransformation(MC->Projection().get());
      if (Palette) {
        const TMapSize zoom{std::sqrt(std::fabs(YZoom() * XZoom())), FDisp.Units};
        def->Draw(MC, *Palette, t, zoom);
      } else {
        def->DrawDescription(MC, t);
      }
    } else {
      MC->DrawPoint(o, MC->ErrorColor(), ptCross, ps5, 0, 0);
    }
    if (window) {
      window->CustomEnd();
      window->SnapPoint(FDesc.Origin);
    }
  }

  TPilePointDisplay FDisp;
  TPilePointDescription FDesc;
  TPilePointDefsRef FDefs;
};

// ---------------------------------------------------------------------------------------------
// Factory and the stream of point definitions

Ref<IPileElement> CreatePileElement(std::uint8_t Kind) {
  switch (Kind & 0x7F) {
    case pkArea: return Ref<IPileElement>(new TPileArea());
    case pkLine: return Ref<IPileElement>(new TPileLine());
    case pkArc: return Ref<IPileElement>(new TPileArc());
    case pkCircle: return Ref<IPileElement>(new TPileCircle());
    case pkText: return Ref<IPileElement>(new TPileText());
    case pkPoint: return Ref<IPileElement>(new TPilePoint());
    default:
      PileLogOnce("PileElemenentCreate: neznámý druh elementu (" + std::to_string(Kind) + ")");
      return nullptr;
  }
}

TPilePointDefs ReadPilePointDefs(TGrfReader& Data) {
  TPilePointDefs defs;
  const std::uint16_t version = Data.U16();
  std::size_t n = 0;
  try {
    n = Data.Count(Data.U16(), 7, "počet definic");
  } catch (const std::exception& e) {
    PileLogOnce(std::string("ReadPilePointDefs: ") + e.what());
    return defs;
  }
  for (std::size_t i = 0; i < n && !Data.AtEnd(); ++i) {
    Ref<IPilePointDef> def = NewPilePointDef();
    // A definition that cannot be read leaves the rest unreadable as well.
    if (!def->ReadFromData(Data, version)) break;
    defs.push_back(def);
  }
  std::stable_sort(defs.begin(), defs.end(),
                   [](const Ref<IPilePointDef>& a, const Ref<IPilePointDef>& b) { return a->DefNumber() < b->DefNumber(); });
  return defs;
}

void WritePilePointDefs(TGrfWriter& Data, TPilePointDefs Defs) {
  std::stable_sort(Defs.begin(), Defs.end(),
                   [](const Ref<IPilePointDef>& a, const Ref<IPilePointDef>& b) { return a->DefNumber() < b->DefNumber(); });
  Data.U16(2);
  WriteCount16(Data, Defs.size(), "WritePilePointDefs");
  for (const auto& d : Defs) d->WriteToData(Data);
}

}  // namespace korvi
