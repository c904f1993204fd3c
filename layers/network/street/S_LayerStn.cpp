#include "layers/network/street/S_LayerStn.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/R_AreaQuery.h"
#include "base/R_Conv.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "base/R_Polyline.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/network/Br_Crossing.h"
#include "layers/network/Ed_StreetLap.h"
#include "layers/network/Fr_StnIdent.h"
#include "layers/network/S_CrossingFile.h"
#include "layers/network/S_StreetFile.h"
#include "layers/network/S_StreetLapFile.h"
#include "layers/network/T_StreetNet.h"
#include "layers/network/street/R_StnFixture.h"
#include "layers/network/street/R_StnPileData.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/R_GrfStream.h"
#include "objects/R_StreetLap.h"
#include "objects/T_ObjLine.h"
#include "rtl/SysUtils.h"
#include "shell/layers/MapLayerMgr.h"
#include "shell/managers/M_ProcessControl.h"
#include "ui/R_Msg.h"

namespace korvi {

bool StnScaleIn(const TMapScaleRange& Range, double Scale) {
  return Range.Min <= Scale && (Range.Max == 0 || Range.Max >= Scale);
}

std::vector<std::uint16_t> StnDrawLevels(ILayerStnCfg& Cfg, int WinID, double Scale, bool OwnLabels) {
  std::vector<std::uint16_t> levels;
  if (Cfg.GetStreetlapDraw(WinID) &&
      ((Cfg.GetStreetlapLineDraw(WinID) && StnScaleIn(Cfg.StreetlapLineScaleRange(), Scale)) ||
       (Cfg.GetStreetlapLabelDraw(WinID) && StnScaleIn(Cfg.StreetlapLabelScaleRange(), Scale))))
    levels.push_back(1);
  if (Cfg.GetCrossingDraw(WinID) &&
      ((Cfg.GetCrossingSymbolDraw(WinID) && StnScaleIn(Cfg.CrossingSybmolScaleRange(), Scale)) ||
       (Cfg.GetCrossingLabelDraw(WinID) && StnScaleIn(Cfg.CrossingLabelScaleRange(), Scale))))
    levels.push_back(3);
  if (OwnLabels && Cfg.GetOwnLabelDraw(WinID) && StnScaleIn(Cfg.OwnLabelScaleRange(), Scale)) levels.push_back(4);
  return levels;
}

bool StnLabelTurns(double Rotation, double MapRotation) {
  constexpr double pi = std::numbers::pi;
  double r = std::fmod(Rotation + pi / 2 + MapRotation, 2 * pi);
  if (r < 0) r += 2 * pi;
  return r > pi;
}

double StnLabelWidth(double Height, const std::string& Text) {
  std::size_t longest = 0, current = 0;
  for (unsigned char c : Text) {
    if (c == 13) {
      longest = std::max(longest, current);
      current = 0;
    } else if ((c & 0xC0) != 0x80) {
      ++current;  // one character per UTF-8 lead byte
    }
  }
  return Height * 0.7 * static_cast<double>(std::max(longest, current));
}

double StnPolylinesDistance(const TDynCoordFArray& A, const TDynCoordFArray& B) {
  if (A.empty() || B.empty()) return std::numeric_limits<double>::infinity();
  if (A.size() == 1) return DistanceToPolyline(A[0], B);
  if (B.size() == 1) return DistanceToPolyline(B[0], A);
  double best = std::numeric_limits<double>::infinity();
  const auto cross = [](const TMapCoordF& O, const TMapCoordF& P, const TMapCoordF& Q) {
    return (P.Y - O.Y) * (Q.X - O.X) - (P.X - O.X) * (Q.Y - O.Y);
  };
  for (std::size_t i = 1; i < A.size(); ++i)
    for (std::size_t j = 1; j < B.size(); ++j) {
      const TMapCoordF &a1 = A[i - 1], &a2 = A[i], &b1 = B[j - 1], &b2 = B[j];
      const double d1 = cross(a1, a2, b1), d2 = cross(a1, a2, b2), d3 = cross(b1, b2, a1), d4 = cross(b1, b2, a2);
      if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return 0;
      best = std::min({best, DistanceToSegment(a1, b1, b2), DistanceToSegment(a2, b1, b2), DistanceToSegment(b1, a1, a2),
                       DistanceToSegment(b2, a1, a2)});
    }
  return best;
}

namespace {

std::vector<std::uint8_t> ElementData(const Ref<IPileElement>& E) {
  std::vector<std::uint8_t> buffer;
  Ref<IStreamAdapter> s = E->AppData();
  if (!s || s->GetSize() == 0) return {};
  TGrfReader r = RowStreamBytes(s, buffer);
  return std::vector<std::uint8_t>(r.Data(), r.Data() + r.Size());
}

bool LineData(const Ref<IPileElement>& E, TLapLineData& Out) {
  const std::vector<std::uint8_t> d = ElementData(E);
  std::string report;
  if (ReadLapLineData(d.data(), d.size(), Out, report)) return true;
  WriteLogFmt(mtWrn, "TLayerStn: prvek %s vynechán, %s", E->Idt().ToString(), report);
  return false;
}

void AssignFont(IMapCanvas* C, const TPalette& Palette, const Ref<IObjTextCfg>& T) {
  if (!T) return;
  C->GetFont()->Assign(T->FontName(), T->Height(), T->FontStyle(), T->Justification(), TMapSize{0, muMeter},
                       0xFFFFFFFFu, PaletteColorAlpha(C, Palette, T->Color(), T->Opacity()));
}

void StepProcess(int Counter, bool& Abort) {
  Ref<IMapObjServices> services = ObjServices();
  if (Ref<IProcessControlMgr> pc = services ? services->ProcessControl() : nullptr) {
    pc->Increment(Counter);
    Abort = pc->Abort();
  }
}

TMapRectF Around(const TMapCoordF& At, double D) { return TMapRectF{{At.Y - D, At.X - D}, {At.Y + D, At.X + D}, 0}; }

}  // namespace

TLayerStn::TLayerStn() { SetLayerCfg(MakeRef<TLayerStnCfg>()); }

bool TLayerStn::StoreExists() {
  if (!FPileFile) return false;
  if (FPileChecked) return FPileExists;
  FPileChecked = true;
  FPileExists = false;
  try {
    Ref<IjivManager> jiv = TablesJIV();
    if (Ref<IjivSession> ps = jiv ? jiv->SessionOpen(FPileFile->FetchSessionName()) : nullptr)
      if (Ref<IjivDatabase> pdb = ps->DatabaseOpen(FPileFile->FetchDatabaseName()))
        FPileExists = pdb->TableExists(FPileFile->FetchTableName());
  } catch (...) {
    FPileExists = false;
  }
  return FPileExists;
}

bool TLayerStn::ExistsOwnLabels() {
  if (!StoreExists()) return false;
  const std::vector<std::uint16_t> levels = FPileFile->GlobalInfo().Levels;
  return std::find(levels.begin(), levels.end(), 4) != levels.end();
}

void TLayerStn::Activate() {
  TLayerStnRegister::Activate();
  Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivSession> session;
  try {
    if (jiv) session = jiv->SessionOpen("applic");
  } catch (...) {
    session = nullptr;
  }
  if (session && !FPileFile) FPileFile = TPileFile::Attach(session, DatabaseName(), StnPileTableName, "", false);
}

namespace {
std::vector<std::pair<std::string, TStnLayerRegistration>>& Registrations() {
  static std::vector<std::pair<std::string, TStnLayerRegistration>> r;
  return r;
}
}  // namespace

void AddStnLayerRegistration(const std::string& Name, TStnLayerRegistration Registration) {
  for (auto& r : Registrations())
    if (r.first == Name) {
      r.second = std::move(Registration);
      return;
    }
  Registrations().emplace_back(Name, std::move(Registration));
}

std::vector<std::string> StnLayerRegistrations() {
  std::vector<std::string> out;
  for (const auto& r : Registrations()) out.push_back(r.first);
  return out;
}

void TLayerStn::LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TLayerStnRegister::LoadLayerConfiguration(Cfg, Section);
  for (const auto& [name, registration] : Registrations()) {
    try {
      registration(*this);
    } catch (const std::exception& e) {
      WriteLog(mtErr, "TLayerStn.LoadLayerConfiguration: " + name + ": " + e.what());
    }
  }
}

void TLayerStn::Deactivate() {
  if (FLocationFile) FLocationFile->Close();
  FLocationFile = nullptr;
  if (FPileFile) FPileFile->Close();
  FPileFile = nullptr;
  FPileChecked = false;
  TLayerStnRegister::Deactivate();
}

TReadResult TLayerStn::Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) {
  Ref<ILayerStnCfg> cfg = GetCfg();
  // A town without the network's drawing gets nothing drawn and no report.
  if (!Canvas || !cfg || !cfg->GetDraw(WinID) || !StoreExists()) return lrOK;
  Ref<IMapProjection> pr = Canvas->Projection();
  if (!pr) return lrOK;
  const double scale = pr->Scale();
  const std::vector<std::uint16_t> levels = StnDrawLevels(*cfg, WinID, scale, ExistsOwnLabels());
  if (levels.empty()) return lrOK;
  IMapCanvas* c = Canvas.get();
  const TPalette palette = FPileFile->GetPalette();
  Ref<IMapCanvasWindow> window = QueryInterface<IMapCanvasWindow>(Canvas);
  int counter = 0;
  const TPileBeforeLevelProc before = [&](std::uint16_t Level, std::uint8_t Kind, bool& Accept) {
    counter = 0;
    if (Level == 1 && (Kind == pkLine || Kind == pkPoint)) {
      Accept = cfg->GetStreetlapLineDraw(WinID) && StnScaleIn(cfg->StreetlapLineScaleRange(), scale);
    } else if (Level == 1 && Kind == pkText) {
      Accept = cfg->GetStreetlapLabelDraw(WinID) && StnScaleIn(cfg->StreetlapLabelScaleRange(), scale);
      AssignFont(c, palette, cfg->StreetlapLabelDisplay());
    } else if (Level == 3 && Kind == pkText) {
      Accept = cfg->GetCrossingLabelDraw(WinID) && StnScaleIn(cfg->CrossingLabelScaleRange(), scale);
      AssignFont(c, palette, cfg->CrossingLabelDisplay());
    } else if (Level == 3 && Kind == pkPoint) {
      Accept = cfg->GetCrossingSymbolDraw(WinID) && StnScaleIn(cfg->CrossingSybmolScaleRange(), scale);
    } else if (Level == 4) {
      AssignFont(c, palette, cfg->OwnLabelDisplay());
    }
  };
  // The colour a lap's line (and its arrows) takes from its class or type, or from the display of
  // laps with and without a street.
  const auto lapPen = [&](const Ref<IPileElement>& E, TARGB& Color) -> bool {
    TLapLineData d;
    if (!LineData(E, d)) return false;
    IMCPen* pen = c->GetPen();
    switch (cfg->StreetLapTypeHighlight()) {
      case shNone: {
        Ref<IObjLineCfg> l = cfg->GetStreetlapDisplay(E->Specif() <= 0 ? ctNN : ctLap);
        if (!l) return false;
        pen->SetDashStyle(l->DashStyle());
        pen->SetWidth(l->Width());
        Color = PaletteColorAlpha(c, palette, l->Color(), l->Opacity());
        break;
      }
      case shCommClass:
      case shCommType: {
        const TPileAttr a = cfg->StreetLapTypeHighlight() == shCommClass
                                ? cfg->GetStreetlapClassDisplay(d.CommunicationClass)
                                : cfg->GetStreetLapCommTypeDisplay(d.CommunicationType);
        pen->SetDashStyle(a.LineStyle);
        pen->SetWidth(a.LineWidth);
        Color = PaletteColorAlpha(c, palette, a.LineColor, a.LineOpacity);
        break;
      }
    }
    pen->SetColor(Color);
    return true;
  };
  const TPileElementProc element = [&](const Ref<IPileElement>& E) {
    ++counter;
    const std::uint16_t level = E->Level();
    const std::uint8_t kind = E->Kind();
    if (level == 1 && kind == pkLine) {
      TARGB color = 0;
      if (!lapPen(E, color)) return;
    } else if (level == 1 && kind == pkPoint) {
      TARGB color = 0;
      if (!lapPen(E, color)) return;
      c->GetBrush()->AssignSolid(color);
      if (Ref<IPilePoint> p = QueryInterface<IPilePoint>(E)) p->SetSize(cfg->StreetlapArrowSize());
    } else if (level == 1 && kind == pkText) {
      Ref<IPileText> t = QueryInterface<IPileText>(E);
      if (!t) return;
      if (!cfg->StreetlapLabelShowNoname() && E->Specif() < 0) return;
      const std::vector<std::uint8_t> bytes = ElementData(E);
      TLapLabelData d;
      std::string report;
      if (!ReadLapLabelData(bytes.data(), bytes.size(), d, report)) {
        WriteLogFmt(mtWrn, "TLayerStn: popis %s vynechán, %s", E->Idt().ToString(), report);
        return;
      }
      const std::string text = StreetLapLabelText(cfg->StreetLapLabelCompound(), t->Text(), E->Specif(),
                                                  d.CommunicationNumber);
      t->SetText(text);
      Ref<IObjTextCfg> display = cfg->StreetlapLabelDisplay();
      const TMapSize h = display ? display->Height() : TMapSize{};
      const double w = StnLabelWidth(pr->MapSize(h.Size, h.Units), text);
      if (d.Length / 1000.0 < w) return;
      if (StnLabelTurns(t->Rotation(), pr->Rotation())) t->SetRotation(static_cast<float>(t->Rotation() + std::numbers::pi));
      if (display) {
        t->ShiftOrigin(c, h.Units, display->MoveY() * h.Size, display->MoveX() * h.Size);
        const THorzJustification horz = display->Justification().Horz;
        if (horz == jhLeft) t->ShiftOrigin(c, muMeter, 0.5 * w, 0);
        if (horz == jhRight) t->ShiftOrigin(c, muMeter, -0.5 * w, 0);
      }
    } else if (level == 3 && kind == pkText) {
      Ref<IPileText> t = QueryInterface<IPileText>(E);
      if (!t) return;
      const std::vector<std::uint8_t> bytes = ElementData(E);
      const std::string shoulders = ReadCrossingLabelData(bytes.data(), bytes.size());
      if (Ref<IObjTextCfg> display = cfg->CrossingLabelDisplay()) {
        t->SymbolRotation(c, display->Rotation());
        const TMapSize h = display->Height();
        t->ShiftOrigin(c, h.Units, display->MoveY() * h.Size, display->MoveX() * h.Size);
      }
      t->SetText(CrossingLabelText(cfg->CrossingLabelCompound(), t->Text(), E->Number(), shoulders));
    } else if (level == 3 && kind == pkPoint) {
      Ref<IPilePoint> p = QueryInterface<IPilePoint>(E);
      Ref<IObjPointCfg> display = p ? cfg->GetCrossingDisplay(p->DefNumber() - 1) : nullptr;
      if (!display) return;
      const TMapSize h = display->Height();
      const TARGB color = PaletteColorAlpha(c, palette, display->Color(), display->Opacity());
      IMCPen* pen = c->GetPen();
      pen->SetDashStyle(dsSolid);
      pen->SetWidth(TMapSize{0.05 * h.Size, h.Units});
      pen->SetColor(color);
      c->GetBrush()->AssignSolid(color);
      p->SetSize(h);
    } else if (level == 4) {
      E->DrawDisplay(c, palette);
    }
    if (window) window->ObjectBegin(ltStn, "", E->Idt(), E->Origin());
    E->DrawDescription(c);
    if (window) window->ObjectEnd();
  };
  const TPileAfterLevelProc after = [&](std::uint16_t, std::uint8_t, bool& Abort) { StepProcess(counter, Abort); };
  const TReadResult r = FPileFile->ReadRect(pmNone, "", levels, MakePileKinds({pkPoint, pkLine, pkText}),
                                            pr->MapSize(1, muPixel), pr->BoundingRect(), before, element, after, true);
  if (r == lrError && Target == twPaint) LayerDrawingReportAdd(std::string(StnPileTableName) + ": " + FPileFile->FetchLastErrorStr());
  return r;
}

TReadResult TLayerStn::Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                             const Ref<IMapObjects>& Objects) {
  Ref<ILayerStnCfg> cfg = GetCfg();
  if (!Canvas || !Objects || !cfg || !cfg->GetIdent(WinID) || !StoreExists()) return lrOK;
  // The window lists only objects of layers with a page: the page goes in before the first lap.
  EnsureStnIdentFrame();
  std::vector<std::uint16_t> levels;
  if (cfg->GetStreetlapIdent(WinID)) levels.push_back(1);
  if (cfg->GetCrossingIdent(WinID)) levels.push_back(3);
  if (levels.empty()) return lrOK;
  IMapCanvas* c = Canvas.get();
  // One object per lap or crossing, however many of its elements (pieces, arrows) are hit.
  std::vector<TGrfIdt> hit;
  const TPileElementProc element = [&](const Ref<IPileElement>& E) {
    const TGrfIdt idt = E->Idt();
    if (std::find(hit.begin(), hit.end(), idt) != hit.end() || Objects->IndexOf(idt) >= 0) return;
    if (!E->TestDescription(c, Rect)) return;
    hit.push_back(idt);
  };
  const TReadResult r = FPileFile->ReadRect(pmNone, "", levels, MakePileKinds({pkLine, pkPoint}), 0, Rect, nullptr,
                                            element, nullptr, true);
  if (r == lrError) LayerDrawingReportAdd(std::string(StnPileTableName) + ": " + FPileFile->FetchLastErrorStr());
  for (const TGrfIdt& idt : hit)
    if (Ref<IMapObject> obj = FoundObject(idt)) Objects->Add(obj);
  return r;
}

TReadResult TLayerStn::FindText(const std::string& Text, const Ref<IMapObjects>& Objects) {
  if (!Objects || Text.empty()) return lrOK;
  if (!StoreExists()) return lrOK;
  const std::string needle = AnsiLowerCase(Text);
  std::vector<TGrfIdt> found;
  const int max = LayerFindTextMax();
  TReadResult r = FPileFile->ReadRect(pmNone, "", {1, 3}, MakePileKinds({pkText}), 0, FPileFile->GlobalInfo().Rect,
                                      nullptr,
                                      [&](const Ref<IPileElement>& E) {
                                        Ref<IPileText> t = QueryInterface<IPileText>(E);
                                        if (!t || static_cast<int>(found.size()) >= max) return;
                                        if (AnsiLowerCase(t->Text()).find(needle) == std::string::npos) return;
                                        if (std::find(found.begin(), found.end(), E->Idt()) == found.end())
                                          found.push_back(E->Idt());
                                      },
                                      nullptr, false);
  if (r == lrError) {
    WriteLog(mtErr, "TLayerStn: vyhledání textu \"" + Text + "\" selhalo: " + FPileFile->FetchLastErrorStr());
    return lrError;
  }
  for (const TGrfIdt& idt : found)
    if (Ref<IMapObject> obj = FoundObject(idt)) Objects->Add(obj);
  return r;
}

Ref<IMapObject> TLayerStn::FoundObject(const TGrfIdt& Idt) {
  if (Idt.Level == 3) {
    if (Ref<IGrfObject> obj = CrossingObj(Idt.Number)) return obj;
  } else if (Idt.Level == 1) {
    // The identification page reads the lap's key and class from the object: the lap's record
    // gives them (a lap of no record stays a bare line).
    for (const TStreetLapInfo& l : StreetLaps(Idt.Specif))
      if (l.Idt == Idt) {
        TStreetLapRec rec;
        Ref<IGrfObject> obj = StreetLapRec(l.StreetLap, rec) ? StreetLapObj(l.StreetLap) : nullptr;
        if (!obj) break;
        obj->SetAppData("CommunicationClass", std::to_string(rec.CommunicationClass));
        obj->SetAppData("CommunicationNumber", rec.CommunicationNumber);
        return obj;
      }
    return LapObject(Idt);
  }
  Ref<IPileElement> e = FindElement(3, pkPoint, Idt);
  Ref<IMapObject> obj = e ? e->AsGrfObject() : nullptr;
  if (obj) obj->SetLayerType(ltStn);
  return obj;
}

bool TLayerStn::AutoConnect() {
  Ref<ILayerStnCfg> cfg = GetCfg();
  return cfg && cfg->AutoConnect();
}

namespace {

// The lap or crossing an area's application data names (a crossing's area, level 13: the
// crossing alone with its main street); what is not a number counts 0.
TStnLocation LocationOfArea(IGrfObject& Area) {
  TStnLocation l;
  if (Area.Level() == 13) {
    l.Lap = TStreetLap{0, StrToIntDef(Area.GetAppData("CrossingNumber"), 0)};
    l.StreetNumber = StrToIntDef(Area.GetAppData("MainStreetNumber"), 0);
  } else {
    l.Lap = TStreetLap{StrToIntDef(Area.GetAppData("Crossing1"), 0), StrToIntDef(Area.GetAppData("Crossing2"), 0)};
    l.StreetNumber = StrToIntDef(Area.GetAppData("StreetNumber"), 0);
  }
  return l;
}

// A share above 0, a share that is not a number counting as above.
bool Positive(double V) { return std::isnan(V) || V > 0; }

// The station of a point along the elements: the first element on which the point stations above
// 0 (or not a number) gives it, plus the lengths of the elements before; else the last value.
double StationAlong(const TLines& Elements, const TMapCoordF& Point) {
  double before = 0, last = 0;
  for (const TDynCoordFArray& e : Elements) {
    last = StationingOnPolyline(Point, e);
    if (Positive(last)) return last + before;
    before += PolylineLength(e);
  }
  return last;
}

}  // namespace

double StnLineStationing(const TLines& Elements, const TLines& Area) {
  const TLines pieces = LinesAreaCrossing(Elements, Area, iloIntersection);
  double m = 0;
  for (const TDynCoordFArray& piece : pieces) {
    if (piece.empty()) continue;
    const double s1 = StationAlong(Elements, piece[piece.size() > 1 ? 1 : 0]);
    const double s2 = StationAlong(Elements, piece.back());
    m = (s1 + s2) / 2;
    if (Positive(m)) return m;
  }
  return m;
}

bool TLayerStn::ExistsLocationFile() {
  if (!FLocationFile && TGrfFile::Exists(DatabaseName(), StnLocationTableName))
    FLocationFile = TGrfFile::PublicAttach(ltStn, DatabaseName(), StnLocationTableName, "");
  return static_cast<bool>(FLocationFile);
}

void TLayerStn::ReadLocations(const Ref<IGrfObject>& Obj, bool Crossings,
                              const std::function<void(const Ref<IGrfObject>& Area, double Share)>& Visit) {
  std::vector<std::uint16_t> levels{10};
  if (Crossings) levels.push_back(13);
  FLocationFile->ReadObjectsRect(pmNone, "", TGrfKinds{3}, levels, roLevel, Obj->Rect(0), "", TMapSpread{},
                                 [&](const Ref<IGrfObject>& Area) { Visit(Area, Obj->InArea(Area->BasicContour())); });
}

bool TLayerStn::FindLocation(const Ref<IGrfObject>& Obj, bool AllowCrossings, TStnLocation& Location) {
  Location = {};
  if (!Obj || !ExistsLocationFile()) return false;
  TStnLocation best;
  double bestShare = 0;
  ReadLocations(Obj, AllowCrossings, [&](const Ref<IGrfObject>& Area, double Share) {
    // Strictly greater: of equal shares the area read first wins.
    if (Share > bestShare) {
      bestShare = Share;
      best = LocationOfArea(*Area);
    }
  });
  if (best.Lap.Crossing1 != 0) {
    // A lap's street is its record's.
    TStreetLapRec rec;
    Location = TStnLocation{StreetLapRec(best.Lap, rec) ? rec.StreetNumber : 0, best.Lap, 0};
  } else if (best.Lap.Crossing2 != 0) {
    Location = TStnLocation{best.StreetNumber, best.Lap, 0};
  }
  return best.Lap.Crossing1 != 0 || best.Lap.Crossing2 != 0;
}

TLapsTopo TLayerStn::FindTopo(const Ref<IGrfObject>& Obj, bool Crossings) {
  TLapsTopo topo;
  if (!Obj || !ExistsLocationFile()) return topo;
  Ref<IGrfLine> line = QueryInterface<IGrfLine>(Obj);
  const TGrfKind kind = Obj->Kind();
  ReadLocations(Obj, Crossings, [&](const Ref<IGrfObject>& Area, double Share) {
    if (!Positive(Share)) return;
    const TStnLocation at = LocationOfArea(*Area);
    TLapTopo t;
    t.Lap = at.Lap;
    t.StreetNumber = at.StreetNumber;
    t.LapGID = Area->Gid();
    t.Size = kind == 2 ? Share * Obj->LineLength() : kind == 3 ? Share * Obj->AreaSize() : 0;
    t.Stationing = line && kind == 2 ? StnLineStationing(line->Elements(), Area->BasicContour()) : 0;
    topo.push_back(t);
  });
  // A stable order by station: equal stations keep their reading order.
  std::stable_sort(topo.begin(), topo.end(), [](const TLapTopo& A, const TLapTopo& B) { return A.Stationing < B.Stationing; });
  return topo;
}

Ref<IGrfObject> TLayerStn::LocationObject(const TGrfIdt& Idt) {
  if (!ExistsLocationFile()) {
    MessageWarning("Soubor lokalizačních oblastí není k dispozici!");
    return nullptr;
  }
  Ref<IGrfObject> obj = FLocationFile->ObjectReadGrf(Idt);
  return obj && obj->Kind() == 3 ? obj : nullptr;
}

bool TLayerStn::LapOfElement(const Ref<IPileElement>& Element, TStreetLap& Lap) {
  for (const TStreetLapInfo& i : StreetLaps(Element->Specif()))
    if (i.Idt == Element->Idt()) {
      Lap = i.StreetLap;
      return true;
    }
  return false;
}

bool TLayerStn::NearStreetLap(const TMapCoordF& At, double Distance, TStnLocation& Location) {
  Location = {};
  if (!StoreExists() || Distance <= 0) return false;
  Ref<IPileElement> best;
  double bestDist = Distance;
  FPileFile->ReadRect(pmNone, "", {1}, MakePileKinds({pkLine}), 0, Around(At, Distance), nullptr,
                      [&](const Ref<IPileElement>& E) {
                        Ref<IPileLine> l = QueryInterface<IPileLine>(E);
                        if (!l) return;
                        const double d = DistanceToPolyline(At, l->Description());
                        // Strictly nearer: of equally near laps the first read stays.
                        if (d < bestDist) {
                          bestDist = d;
                          best = E->Duplicate();
                        }
                      },
                      nullptr, false);
  if (!best) return false;
  TStreetLap lap;
  if (!LapOfElement(best, lap)) return false;
  Location = TStnLocation{best->Specif(), lap, 0};
  return true;
}

bool TLayerStn::NearCrossing(const TMapCoordF& At, double Distance, TStnLocation& Location) {
  Location = {};
  if (!StoreExists() || Distance <= 0) return false;
  std::int32_t best = 0;
  double bestDist = Distance;
  FPileFile->ReadRect(pmNone, "", {3}, MakePileKinds({pkPoint}), 0, Around(At, Distance), nullptr,
                      [&](const Ref<IPileElement>& E) {
                        double d = CoordDistance(At, E->Origin());
                        if (d < 1e-4) d = 0;
                        if (d < bestDist) {
                          bestDist = d;
                          best = E->Number();
                        }
                      },
                      nullptr, false);
  if (best == 0) return false;
  TCrossingRec rec;
  const Ref<ICrossingFile> crossings = CrossingFile(false);
  const std::int32_t main = crossings && crossings->ReadCrossing(best, rec) ? rec.MainStreetNumber : 0;
  Location = TStnLocation{main, TStreetLap{0, best}, 0};
  return true;
}

bool TLayerStn::NearStreetLapObj(const Ref<IGrfObject>& Obj, double Distance, TStnLocation& Location) {
  Location = {};
  if (!Obj || !StoreExists() || Distance <= 0) return false;
  const TLines contour = Obj->BasicContour();
  if (contour.empty()) return false;
  TMapRectF box{contour[0][0], contour[0][0], 0};
  for (const TDynCoordFArray& l : contour)
    for (const TMapCoordF& p : l) {
      box.P1 = {std::min(box.P1.Y, p.Y), std::min(box.P1.X, p.X)};
      box.P2 = {std::max(box.P2.Y, p.Y), std::max(box.P2.X, p.X)};
    }
  Ref<IPileElement> best;
  double bestDist = Distance;
  FPileFile->ReadRect(pmNone, "", {1}, MakePileKinds({pkLine}), 0, MapRectInflate(box, Distance, Distance), nullptr,
                      [&](const Ref<IPileElement>& E) {
                        Ref<IPileLine> l = QueryInterface<IPileLine>(E);
                        if (!l) return;
                        double d = bestDist;
                        for (const TDynCoordFArray& part : contour) d = std::min(d, StnPolylinesDistance(part, l->Description()));
                        if (d < bestDist) {
                          bestDist = d;
                          best = E->Duplicate();
                        }
                      },
                      nullptr, false);
  if (!best) return false;
  TStreetLap lap;
  if (!LapOfElement(best, lap)) return false;
  Location = TStnLocation{best->Specif(), lap, 0};
  return true;
}

Ref<IPileElement> TLayerStn::FindElement(std::uint16_t Level, std::uint8_t Kind, const TGrfIdt& Idt) {
  if (!StoreExists()) return nullptr;
  Ref<IPileElement> found;
  FPileFile->ReadRect(pmNone, "", {Level}, MakePileKinds({Kind}), 0, FPileFile->GlobalInfo().Rect, nullptr,
                      [&](const Ref<IPileElement>& E) {
                        if (!found && E->Idt() == Idt) found = E->Duplicate();
                      },
                      nullptr, false);
  return found;
}

TLines TLayerStn::LapPieces(const TGrfIdt& Idt) {
  TLines pieces;
  if (!StoreExists()) return pieces;
  FPileFile->ReadRect(pmNone, "", {1}, MakePileKinds({pkLine}), 0, FPileFile->GlobalInfo().Rect, nullptr,
                      [&](const Ref<IPileElement>& E) {
                        if (!(E->Idt() == Idt)) return;
                        if (Ref<IPileLine> l = QueryInterface<IPileLine>(E)) pieces.push_back(l->Description());
                      },
                      nullptr, false);
  return pieces;
}

bool TLayerStn::IdentityRect(const TGrfIdt& Idt, TMapRectF& Rect) {
  bool any = false;
  if (!StoreExists()) return false;
  FPileFile->ReadRect(pmNone, "", {Idt.Level}, MakePileKinds({pkPoint, pkLine, pkText}), 0, FPileFile->GlobalInfo().Rect,
                      nullptr,
                      [&](const Ref<IPileElement>& E) {
                        if (!(E->Idt() == Idt)) return;
                        Rect = any ? MapRectUnion(Rect, E->Rect()) : E->Rect();
                        any = true;
                      },
                      nullptr, false);
  return any;
}

Ref<IGrfObject> TLayerStn::LapObject(const TGrfIdt& Idt) {
  const TLines pieces = LapPieces(Idt);
  if (pieces.empty()) return nullptr;
  Ref<TObjLine> line = MakeRef<TObjLine>();
  line->SetElements(pieces);
  line->SetIdt(Idt);
  line->SetLayerType(ltStn);
  return line;
}

Ref<IGrfObject> TLayerStn::StreetLapObj(const TStreetLap& Lap) {
  TStreetLapRec rec;
  if (!StreetLapRec(Lap, rec)) return nullptr;
  Ref<IGrfObject> obj = LapObject(rec.Idt);
  if (!obj) return nullptr;
  // What a connection to the lap copies from it.
  obj->SetAppData("StreetNumber", std::to_string(rec.StreetNumber));
  obj->SetAppData("Crossing1", std::to_string(Lap.Crossing1));
  obj->SetAppData("Crossing2", std::to_string(Lap.Crossing2));
  for (const TStreetLapInfo& l : StreetLaps(rec.StreetNumber))
    if (l.StreetLap == Lap) obj->SetGid(l.GID);
  return obj;
}

Ref<IGrfObject> TLayerStn::CrossingObj(std::int32_t Number) {
  Ref<IPileElement> e = FindElement(3, pkPoint, TStnFixture::CrossingIdt(Number));
  Ref<IGrfObject> obj = e ? QueryInterface<IGrfObject>(e->AsGrfObject()) : nullptr;
  if (!obj) return nullptr;
  obj->SetLayerType(ltStn);
  // What a connection to the crossing copies from it.
  TCrossingRec rec;
  const Ref<ICrossingFile> crossings = CrossingFile(false);
  const std::int32_t main = crossings && crossings->ReadCrossing(Number, rec) ? rec.MainStreetNumber : 0;
  obj->SetAppData("MainStreetNumber", std::to_string(main));
  obj->SetAppData("CrossingNumber", std::to_string(Number));
  return obj;
}

float TLayerStn::CrossingDisplaySize(std::int32_t Kind) {
  Ref<ILayerStnCfg> cfg = GetCfg();
  Ref<IObjPointCfg> d = cfg ? cfg->GetCrossingDisplay(Kind) : nullptr;
  return d ? static_cast<float>(d->Height().Size) : 1.0f;
}

TStreetLapsInfo TLayerStn::StreetLaps(std::int32_t Number) {
  const Ref<IStreetLapFile> laps = StreetLapFile(false);
  return laps && Number != 0 ? laps->Streetlaps(Number) : TStreetLapsInfo{};
}

std::int32_t TLayerStn::StreetNumber(const TStreetLap& Lap) {
  TStreetLapRec rec;
  return StreetLapRec(Lap, rec) ? rec.StreetNumber : 0;
}

bool TLayerStn::StreetLapRec(const TStreetLap& Lap, TStreetLapRec& Rec) {
  const Ref<IStreetLapFile> laps = StreetLapFile(false);
  return laps && laps->ReadStreetlap(Lap, Rec);
}

bool TLayerStn::EditThrough(const char* Right, const std::function<bool(const std::string& Session)>& Record,
                            const char* WriteError, const std::vector<TGrfIdt>& Idts, const TPileModifyProc& Step) {
  if (!StnCanEdit(Right)) {
    MessageError("Úpravy uliční sítě nejsou povoleny.");
    return false;
  }
  // Without a drawing store only the record is written (in the tables' own session).
  Ref<IjivManager> jiv = TablesJIV();
  const bool drawing = StoreExists();
  const std::string sessionName = drawing ? FPileFile->FetchSessionName() : std::string();
  Ref<IjivSession> session = jiv ? jiv->SessionOpen(drawing ? sessionName : jiv->DefaultSession()) : nullptr;
  Ref<IjivDatabase> db = session ? session->DatabaseOpen(DatabaseName()) : nullptr;
  const bool own = db && !db->TransactionInProgress() && db->TransactionStart(false);
  if (!own) {
    MessageError(WriteError);
    return false;
  }
  const auto fail = [&](const std::string& Text) {
    db->TransactionRollback();
    // The store's caches may hold what was rolled back: it is read afresh.
    if (drawing) FPileFile->Close();
    MessageError(Text);
    return false;
  };
  try {
    if (!Record(sessionName)) return fail(WriteError);
    if (!drawing) {
      if (!db->TransactionCommit()) return fail(WriteError);
      return true;
    }
    // The whole extent of each identity: the store cuts a long lap at its tiles.
    std::vector<TMapRectF> rects;
    for (const TGrfIdt& idt : Idts)
      if (TMapRectF r; IdentityRect(idt, r)) rects.push_back(r);
    for (const TMapRectF& r : rects)
      if (FPileFile->Modify(pmNone, "", MapRectInflate(r, 1, 1), Step) == lrError) return fail(WriteError);
    if (!FPileFile->Flush()) return fail(WriteError);
  } catch (...) {
    db->TransactionRollback();
    if (drawing) FPileFile->Close();
    throw;
  }
  if (!db->TransactionCommit()) return fail(WriteError);
  return true;
}

namespace {
Ref<IStreamAdapter> NewData(std::vector<std::uint8_t> Bytes) {
  Ref<IStreamAdapter> s = BytesToIStream(std::move(Bytes));
  s->SetPosition(0);
  return s;
}
}  // namespace

bool TLayerStn::WriteStreetEdit(const TStreetRec& Rec) {
  std::vector<TGrfIdt> idts;
  for (const TStreetLapInfo& l : StreetLaps(Rec.StreetNumber)) idts.push_back(l.Idt);
  return EditThrough(
      "Tools\\Stn\\EditStreet",
      [&](const std::string& Session) {
        TJivError e;
        Ref<IStreetFile> f = TStreetFile::Open(Session, DatabaseName(), StreetTableName, 0, "", {}, e);
        TStreetRec r = Rec;
        return f && f->WriteStreet(r, true);
      },
      "Chyba při zápisu záznamu ulice", idts,
      [&](const Ref<IPileElement>& E, bool& Changed) {
        if (E->Kind() != pkText || std::find(idts.begin(), idts.end(), E->Idt()) == idts.end()) return;
        if (Ref<IPileText> t = QueryInterface<IPileText>(E)) {
          t->SetText(Rec.Name);
          Changed = true;
        }
      });
}

bool TLayerStn::WriteStreetLapEdit(const TStreetLapRec& Rec) {
  return EditThrough(
      "Tools\\Stn\\EditStreetLap",
      [&](const std::string& Session) {
        TJivError e;
        Ref<IStreetLapFile> f = TStreetLapFile::Open(Session, DatabaseName(), StreetLapTableName, 0, "", {}, e);
        TStreetLapRec r = Rec;
        return f && f->WriteStreetlap(r, true);
      },
      "Chyba při zápisu záznamu uličního úseku", {Rec.Idt},
      [&](const Ref<IPileElement>& E, bool& Changed) {
        if (!(E->Idt() == Rec.Idt)) return;
        if (E->Kind() == pkLine) {
          E->SetAppData(NewData(LapLineDataBytes({Rec.CommunicationClass, Rec.CommunicationType})));
          Changed = true;
        } else if (E->Kind() == pkText) {
          // The stored length is carried over as it was, all 32 bits of it.
          const std::vector<std::uint8_t> old = ElementData(E);
          if (old.size() < 4) {
            WriteLogFmt(mtWrn, "TLayerStn: popis %s bez délky úseku ponechán", E->Idt().ToString());
            return;
          }
          const std::uint32_t length = std::uint32_t(old[0]) | std::uint32_t(old[1]) << 8 |
                                       std::uint32_t(old[2]) << 16 | std::uint32_t(old[3]) << 24;
          E->SetAppData(NewData(LapLabelDataBytes({length, Rec.CommunicationNumber})));
          Changed = true;
        }
        // The arrows keep what they had.
      });
}

bool TLayerStn::WriteCrossingEdit(const TCrossingRec& Rec) {
  const TGrfIdt idt = Rec.Idt.Level == 3 ? Rec.Idt : TStnFixture::CrossingIdt(Rec.CrossingNumber);
  return EditThrough(
      "Tools\\Stn\\EditCrossing",
      [&](const std::string& Session) {
        TJivError e;
        Ref<ICrossingFile> f = TCrossingFile::Open(Session, DatabaseName(), CrossingTableName, 0, "", {}, e);
        TCrossingRec r = Rec;
        return f && f->WriteCrossing(r, true);
      },
      "Chyba při zápisu záznamu křižavatky", {idt},
      [&](const Ref<IPileElement>& E, bool& Changed) {
        if (E->Kind() != pkText || !(E->Idt() == idt)) return;
        if (Ref<IPileText> t = QueryInterface<IPileText>(E)) {
          t->SetText(Rec.Name);
          Changed = true;
        }
      });
}

void TLayerStn::EditCrossing(std::int32_t CrossingNumber, bool Edit) {
  const Ref<ICrossingFile> file = CrossingFile(true);
  TCrossingRec rec;
  if (!file || !file->ReadCrossing(CrossingNumber, rec)) return;
  const bool edit = Edit && StnCanEdit("Tools\\Stn\\EditCrossing");
  if (!TEditCrossingDlg::Execute(rec, edit) || !edit) return;
  WriteCrossingEdit(rec);
}

void TLayerStn::EditStreetLap(const TStreetLap& Lap, bool Edit) {
  const Ref<IStreetLapFile> file = StreetLapFile(true);
  TStreetLapRec rec;
  if (!file || !file->ReadStreetlap(Lap, rec)) return;
  const bool edit = Edit && StnCanEdit("Tools\\Stn\\EditStreetLap");
  if (!TEditStreetLapDlg::Execute(rec, edit) || !edit) return;
  WriteStreetLapEdit(rec);
}

void TLayerStn::EditStreet(std::int32_t Number, bool Edit) {
  const Ref<IStreetFile> file = StreetFile(true);
  TStreetRec rec;
  if (!file || !file->ReadStreet(Number, rec)) return;
  const bool edit = Edit && StnCanEdit("Tools\\Stn\\EditStreet");
  if (!TEditStreetDlg::Execute(rec, edit) || !edit) return;
  WriteStreetEdit(rec);
}

double TLayerStn::StreetLength(std::int32_t Number, TStreetLengthType LengthType) {
  const Ref<IStreetLapFile> laps = StreetLapFile(false);
  if (!laps) return 0;
  double total = 0;
  for (const TStreetLapInfo& l : laps->Streetlaps(Number)) {
    TStreetLapRec rec;
    if (!laps->ReadStreetlap(l.StreetLap, rec)) continue;
    // The inventory length counts only the laps marked for it; the map length every lap.
    if (LengthType == slInventory && !rec.StreetInventory) continue;
    total += LengthType == slMap ? rec.MapLength : rec.Length;
  }
  return total;
}

std::string TLayerStn::ObjectName(const std::string& TableName, const TGrfIdt& Idt) {
  switch (Idt.Level) {
    case 1:
      for (const TStreetLapInfo& l : StreetLaps(Idt.Specif))
        if (l.Idt == Idt) return "úsek " + StreetLapName(l.StreetLap, true);
      return "úsek";
    case 2:
      // The street's name even when its line cannot be built.
      return "ulice " + StreetName(Idt.Number, "");
    case 3:
      return "křižovatka " + CrossingName(Idt.Number, cncBoth);
    default:
      return TLayerStnRegister::ObjectName(TableName, Idt);
  }
}

void RegisterStnLayer() {
  RegisterLayerClass(ltStn, [] { return Ref<IViewLayer>(MakeRef<TLayerStn>()); });
}

}  // namespace korvi
