// The framework's tests of the cross test: what each finds and what it repairs is in
// docs/archive.md. A test repairs only where the right form is beyond doubt (the stored
// rectangle, a missing global identifier, repeated points, a record whose object is gone); the
// others list.

#include <QDateTime>

#include <cmath>

#include "archive/crosstest/D_CrossTest.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/I_ObjServices.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_GrfStream.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

Ref<ILayerGrfApp> Layer() { return QueryInterface<ILayerGrfApp>(ObjLayerGrf()); }
Ref<IGrfAppInterfaceEx> App() {
  Ref<ILayerGrfApp> l = Layer();
  return l ? QueryInterface<IGrfAppInterfaceEx>(l->App()) : nullptr;
}
Ref<IGrfFile> ActiveFile() {
  Ref<IGrfFile> f;
  if (Ref<ILayerGrfApp> l = Layer()) l->ActiveFile(false, f);
  return f;
}

// The elements of a line or an area (none for other kinds); Area tells which.
std::vector<TDynCoordFArray> Elements(const Ref<IGrfObject>& Obj, bool& Area) {
  std::vector<TDynCoordFArray> r;
  Area = false;
  if (Ref<IGrfLine> l = QueryInterface<IGrfLine>(Obj)) {
    for (int i = 0; i < l->ElementCount(); ++i) r.push_back(l->GetElementCoords(i));
  } else if (Ref<IGrfArea> a = QueryInterface<IGrfArea>(Obj)) {
    Area = true;
    for (int i = 0; i < a->ElementCount(); ++i) r.push_back(a->GetElementCoords(i));
  }
  return r;
}
void SetElements(const Ref<IGrfObject>& Obj, const std::vector<TDynCoordFArray>& E) {
  if (Ref<IGrfLine> l = QueryInterface<IGrfLine>(Obj)) {
    for (std::size_t i = 0; i < E.size(); ++i) l->SetElementCoords(static_cast<int>(i), E[i]);
  } else if (Ref<IGrfArea> a = QueryInterface<IGrfArea>(Obj)) {
    for (std::size_t i = 0; i < E.size(); ++i) a->SetElementCoords(static_cast<int>(i), E[i]);
  }
}

// Points on the file's millimetre grid.
std::int64_t Mm(double Metres) { return std::llround(Metres * 1000.0); }
bool SamePoint(const TMapCoordF& A, const TMapCoordF& B) { return Mm(A.Y) == Mm(B.Y) && Mm(A.X) == Mm(B.X); }

// Orientation of C against the segment AB on the millimetre grid (exact in 64 bits for map extents).
int Orient(const TMapCoordF& A, const TMapCoordF& B, const TMapCoordF& C) {
  const __int128 v = static_cast<__int128>(Mm(B.Y) - Mm(A.Y)) * (Mm(C.X) - Mm(A.X)) -
                     static_cast<__int128>(Mm(B.X) - Mm(A.X)) * (Mm(C.Y) - Mm(A.Y));
  return v > 0 ? 1 : v < 0 ? -1 : 0;
}
bool OnSegment(const TMapCoordF& A, const TMapCoordF& B, const TMapCoordF& P) {
  return std::min(Mm(A.Y), Mm(B.Y)) <= Mm(P.Y) && Mm(P.Y) <= std::max(Mm(A.Y), Mm(B.Y)) &&
         std::min(Mm(A.X), Mm(B.X)) <= Mm(P.X) && Mm(P.X) <= std::max(Mm(A.X), Mm(B.X));
}
// Whether the segments AB and CD share a point.
bool Meet(const TMapCoordF& A, const TMapCoordF& B, const TMapCoordF& C, const TMapCoordF& D) {
  const int o1 = Orient(A, B, C), o2 = Orient(A, B, D), o3 = Orient(C, D, A), o4 = Orient(C, D, B);
  if (o1 != o2 && o3 != o4) return true;
  return (o1 == 0 && OnSegment(A, B, C)) || (o2 == 0 && OnSegment(A, B, D)) || (o3 == 0 && OnSegment(C, D, A)) ||
         (o4 == 0 && OnSegment(C, D, B));
}

// The segments of a chain (a ring closed back to its first point).
std::vector<std::pair<TMapCoordF, TMapCoordF>> Segments(const TDynCoordFArray& P, bool Ring) {
  std::vector<std::pair<TMapCoordF, TMapCoordF>> s;
  for (std::size_t i = 0; i + 1 < P.size(); ++i)
    if (!SamePoint(P[i], P[i + 1])) s.push_back({P[i], P[i + 1]});
  if (Ring && P.size() > 2 && !SamePoint(P.back(), P.front())) s.push_back({P.back(), P.front()});
  return s;
}

// Whether a chain meets itself anywhere but at the joints of neighbouring segments.
bool SelfCrossing(const TDynCoordFArray& P, bool Ring) {
  // A line that ends where it began meets itself there as a ring does, which is no crossing.
  if (!Ring && P.size() > 3 && SamePoint(P.front(), P.back())) Ring = true;
  const auto s = Segments(P, Ring);
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      const bool neighbours = j == i + 1 || (Ring && i == 0 && j == n - 1);
      if (neighbours) {
        // Neighbours share their joint; they cross only when one folds back over the other.
        const auto& a = s[i];
        const auto& b = s[j];
        const TMapCoordF& far = j == i + 1 ? b.second : b.first;
        const TMapCoordF& from = j == i + 1 ? a.first : a.second;
        const TMapCoordF& joint = j == i + 1 ? a.second : a.first;
        if (Orient(from, joint, far) == 0 && (OnSegment(from, joint, far) || OnSegment(joint, far, from))) return true;
        continue;
      }
      if (Meet(s[i].first, s[i].second, s[j].first, s[j].second)) return true;
    }
  return false;
}
bool ChainsMeet(const TDynCoordFArray& P, const TDynCoordFArray& Q) {
  for (const auto& a : Segments(P, true))
    for (const auto& b : Segments(Q, true))
      if (Meet(a.first, a.second, b.first, b.second)) return true;
  return false;
}

using TGrfCheck = std::function<TTestResultType(TCrossTestItem&, std::string&, std::string&)>;

struct TGrfTestDef {
  const char* Name;
  TTestType Type;
  TTestActionType Action;
  const char* Description;
  const char* Hint;
  TGrfCheck Check;
};

TTestResultType KindLevel(TCrossTestItem& I, std::string& Err, std::string&) {
  const TGrfIdt idt = I.Obj->Idt();
  if (Ref<IGrfFile> f = ActiveFile()) {
    Ref<INVLevels> levels = QueryInterface<INVLevels>(f->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
    if (levels && levels->LevelCount() > 0 && !levels->GetLevelExists(idt.Level)) {
      Err = Format("vrstva %d není v souboru definována", static_cast<int>(idt.Level));
      return trList;
    }
  }
  if (Ref<IGrfAppInterfaceEx> app = App(); app && app->GetLevelExists(idt.Level)) {
    const TDroKinds kinds = app->GetLevel(idt.Level).Kinds;
    if (kinds != 0 && (kinds & KindBit(idt.Kind)) == 0) {
      Err = Format("druh objektu %d není na vrstvě %d povolen", static_cast<int>(idt.Kind), static_cast<int>(idt.Level));
      return trList;
    }
  }
  return trOk;
}

TTestResultType RectTest(TCrossTestItem& I, std::string& Err, std::string& Rep) {
  if (!I.GrfRec) return trOk;
  const TMapRectF r = I.Obj->Rect(0);
  std::uint32_t y1, x1, y2, x2;
  try {
    y1 = MetresToStored(r.P1.Y);
    x1 = MetresToStored(r.P1.X);
    y2 = MetresToStored(r.P2.Y);
    x2 = MetresToStored(r.P2.X);
  } catch (const Exception&) {
    Err = "obdélník objektu leží mimo rozsah souřadnic";
    return trList;
  }
  const TGrfFileRecBuf& s = *I.GrfRec;
  if (s.RectY1 == y1 && s.RectX1 == x1 && s.RectY2 == y2 && s.RectX2 == x2) return trOk;
  Err = "uložený obdélník nesouhlasí s objektem";
  Rep = "obdélník opraven";
  // The object's own rectangle is written when the object is stored again.
  return trRepair;
}

TTestResultType StyleTest(TCrossTestItem& I, std::string& Err, std::string&) {
  Ref<IGrfAppInterfaceEx> app = App();
  if (!app) return trOk;
  for (const TGrfStyle& s : I.Obj->Styles())
    if (s.Theme != 0 && !app->GetStyleThemeExists(s.Theme)) {
      Err = Format("styl \"%s\" patří neznámému tématu stylů %d", s.Style, static_cast<int>(s.Theme));
      return trList;
    }
  return trOk;
}

TTestResultType LabelTest(TCrossTestItem& I, std::string& Err, std::string&) {
  Ref<IGrfAppInterfaceEx> app = App();
  for (const TGrfLabel& l : I.Obj->Labels()) {
    if (app && l.Theme != 0 && !app->GetLabelThemeExists(l.Theme)) {
      Err = Format("popis patří neznámému tématu popisů %d", static_cast<int>(l.Theme));
      return trList;
    }
    if (!std::isfinite(l.Move.Y) || !std::isfinite(l.Move.X) || !std::isfinite(l.Rotation)) {
      Err = "popis má neplatnou polohu";
      return trList;
    }
  }
  return trOk;
}

TTestResultType DefsTest(TCrossTestItem& I, std::string& Err, std::string&) {
  Ref<IGrfFile> f = ActiveFile();
  if (!f) return trOk;
  struct TPair {
    TGrfAttrKind Link, Number;
    TGrfKind DefKind;
    const char* What;
  };
  static const TPair pairs[] = {{akPointDefLink, akPointDefNumber, 134, "bodová"},
                                {akLineCustomDefLink, akLineCustomDefNumber, 135, "liniová"},
                                {akFillingCustomDefLink, akFillingCustomDefNumber, 136, "šrafovací"}};
  const TGrfAttrKinds kinds = I.Obj->AttrKinds();
  for (const TPair& p : pairs) {
    if (!kinds.test(p.Number)) continue;
    // Definitions of linked files are found through the link table; only the file's own are checked.
    if (!I.Obj->GetAttributeByKind(p.Link).AsString().empty()) continue;
    const TVariant v = I.Obj->GetAttributeByKind(p.Number);
    if (v.IsEmpty() || v.IsNull()) continue;
    const std::int32_t n = v.AsInteger();
    if (n == 0) continue;
    if (!f->ObjectExists(p.DefKind, 0, 0, n)) {
      Err = Format("%s definice %d v souboru neexistuje", std::string(p.What), static_cast<int>(n));
      return trList;
    }
  }
  return trOk;
}

TTestResultType DisplayTest(TCrossTestItem& I, std::string& Err, std::string&) {
  if (!I.Obj->BodyDraw() && !I.Obj->LabelDraw()) {
    Err = "objekt se nezobrazuje: vypnuto kreslení těla i popisu";
    return trList;
  }
  return trOk;
}

TTestResultType DescriptionTest(TCrossTestItem& I, std::string& Err, std::string&) {
  if (!I.Obj->EntityExist(gtDescription)) {
    Err = "objekt nemá popis geometrie";
    return trList;
  }
  return trOk;
}

TTestResultType HistoryTest(TCrossTestItem& I, std::string& Err, std::string&) {
  const THistoryRec h = I.Obj->History();
  // A day ahead allows for clocks of the clients that differ.
  const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 86400000.0 + 25569.0;
  if (h.CreationTime <= 0)
    Err = "chybí čas vytvoření";
  else if (h.UpdateTime != 0 && h.UpdateTime < h.CreationTime)
    Err = "čas změny je před časem vytvoření";
  else if (h.CreationTime > now + 1 || h.UpdateTime > now + 1)
    Err = "čas vytvoření nebo změny je v budoucnosti";
  return Err.empty() ? trOk : trList;
}

TTestResultType BodyTest(TCrossTestItem& I, std::string& Err, std::string&) {
  bool area = false;
  const auto e = Elements(I.Obj, area);
  if (!QueryInterface<IGrfLine>(I.Obj) && !QueryInterface<IGrfArea>(I.Obj)) return trOk;
  if (e.empty()) {
    Err = "objekt nemá žádný prvek";
    return trList;
  }
  for (std::size_t i = 0; i < e.size(); ++i) {
    std::size_t distinct = 0;
    for (std::size_t k = 0; k < e[i].size(); ++k)
      if (k == 0 || !SamePoint(e[i][k], e[i][k - 1])) ++distinct;
    if (area && distinct > 1 && SamePoint(e[i].front(), e[i].back())) --distinct;
    if (distinct < (area ? 3u : 2u)) {
      Err = Format("prvek %d má málo bodů (%d)", static_cast<int>(i + 1), static_cast<int>(distinct));
      return trList;
    }
  }
  return trOk;
}

TTestResultType GidTest(TCrossTestItem& I, std::string& Err, std::string& Rep) {
  if (I.Obj->Gid() != 0) return trOk;
  Err = "chybí grafický identifikátor";
  Rep = "přidělen";
  I.Obj->SetGid(CallWideResult());
  return trRepair;
}

TTestResultType CrossingAreaTest(TCrossTestItem& I, std::string& Err, std::string&) {
  bool area = false;
  const auto e = Elements(I.Obj, area);
  if (!area) return trOk;
  for (std::size_t i = 0; i < e.size(); ++i) {
    if (SelfCrossing(e[i], true)) {
      Err = Format("hranice prvku %d kříží sama sebe", static_cast<int>(i + 1));
      return trList;
    }
    for (std::size_t j = i + 1; j < e.size(); ++j)
      if (ChainsMeet(e[i], e[j])) {
        Err = Format("hranice prvků %d a %d se protínají", static_cast<int>(i + 1), static_cast<int>(j + 1));
        return trList;
      }
  }
  return trOk;
}

TTestResultType RemDuplPointsTest(TCrossTestItem& I, std::string& Err, std::string& Rep) {
  bool area = false;
  auto e = Elements(I.Obj, area);
  int removed = 0;
  bool keepable = true;
  for (auto& el : e) {
    TDynCoordFArray out;
    for (const TMapCoordF& p : el)
      if (out.empty() || !SamePoint(out.back(), p)) out.push_back(p);
      else ++removed;
    if (out.size() < (area ? 3u : 2u)) keepable = false;
    el = std::move(out);
  }
  if (removed == 0) return trOk;
  Err = Format("opakované body: %d", removed);
  // An element that would be left too short is a fault of its body, not of its points.
  if (!keepable) return trList;
  Rep = "odstraněny";
  SetElements(I.Obj, e);
  return trRepair;
}

TTestResultType IntersectionTest(TCrossTestItem& I, std::string& Err, std::string&) {
  bool area = false;
  const auto e = Elements(I.Obj, area);
  if (area) return trOk;
  for (std::size_t i = 0; i < e.size(); ++i)
    if (SelfCrossing(e[i], false)) {
      Err = Format("prvek %d protíná sám sebe", static_cast<int>(i + 1));
      return trList;
    }
  return trOk;
}

TTestResultType MultiElementsTest(TCrossTestItem& I, std::string& Err, std::string&) {
  bool area = false;
  const auto e = Elements(I.Obj, area);
  if (e.size() < 2) return trOk;
  Ref<IGrfAppInterfaceEx> app = App();
  const std::uint16_t level = I.Obj->Level();
  if (app && app->GetLevelExists(level) && app->GetLevel(level).AllowMoreElements) return trOk;
  Err = Format("objekt má %d prvků, vrstva povoluje jen jeden", static_cast<int>(e.size()));
  return trList;
}

TTestResultType PrimaryDatabaseTest(TCrossTestDlg& Dlg, TCrossTestItem& I, std::string& Err, std::string&) {
  Ref<IGrfAppInterfaceEx> app = App();
  const std::uint16_t level = I.Obj->Level();
  if (!app || !app->GetPrimaryDatabaseExists(level)) return trOk;
  if (!Dlg.FDbFileValid || Dlg.FDbFileLevel != level) {
    Dlg.FDbFileLevel = level;
    Dlg.FDbFileValid = true;
    Dlg.FDbFile = app->PrimaryActiveDatabase(level, false, false);
  }
  if (!Dlg.FDbFile) {
    Err = "neexistuje databázový soubor";
    return trList;
  }
  if (Dlg.FDbFile->Exists(I.Obj->Idt())) return trOk;
  // Which values a new record should hold is the application's to say: the framework lists.
  Err = "nenalezen záznam databáze";
  return trList;
}

const std::vector<TGrfTestDef>& GrfTestDefs() {
  static const std::vector<TGrfTestDef> defs = {
      {"GrfKindlevel", ttGrf, taList, "Druh a vrstva", "Test druhu objektu a existence jeho vrstvy", KindLevel},
      {"GrfRect", ttGrfRec, taRepair, "Obdélník objektu", "Opraví uložený obdélník podle objektu", RectTest},
      {"GrfStyle", ttGrf, taList, "Styly", "Test témat stylů objektu", StyleTest},
      {"GrfLabel", ttGrf, taList, "Popisy", "Test témat a polohy popisů objektu", LabelTest},
      {"GrfDefs", ttGrf, taList, "Definice", "Test existence bodových, liniových a šrafovacích definic", DefsTest},
      {"GrfDisplay", ttGrf, taList, "Zobrazení", "Test objektů, které se nezobrazují", DisplayTest},
      {"GrfDescription", ttGrf, taList, "Popis geometrie", "Test existence popisu geometrie objektu", DescriptionTest},
      {"GrfHistory", ttGrf, taList, "Historie", "Test časů vytvoření a změny objektu", HistoryTest},
      {"GrfBody", ttGrf, taList, "Tělo objektu", "Test prvků linií a ploch bez dostatku bodů", BodyTest},
      {"GrfGid", ttGrf, taRepair, "Grafický identifikátor", "Přidělí chybějící grafický identifikátor", GidTest},
      {"GrfCrossingArea", ttGrf, taList, "Křížení ploch", "Test hranic ploch, které kříží samy sebe", CrossingAreaTest},
      {"GrfRemDuplPoints", ttGrf, taRepair, "Opakované body", "Odstraní opakované body linií a ploch", RemDuplPointsTest},
      {"GrfIntersection", ttGrf, taList, "Protnutí linií", "Test linií, které protínají samy sebe", IntersectionTest},
      {"GrfMultiElements", ttGrf, taList, "Více prvků", "Test objektů o více prvcích na vrstvách, které je nepovolují",
       MultiElementsTest},
  };
  return defs;
}

}  // namespace

const std::vector<std::string>& CrossTestGrfNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> r;
    for (const TGrfTestDef& d : GrfTestDefs()) r.push_back(d.Name);
    r.push_back("GrfPrimaryDatabase");
    return r;
  }();
  return names;
}

void TCrossTestDlg::AddGrfTests() { AddGrfTests(CrossTestGrfNames()); }

void TCrossTestDlg::AddGrfTests(const std::vector<std::string>& Names) {
  for (const std::string& n : Names) {
    if (n == "GrfPrimaryDatabase") {
      AddTest(ttGrf, n,
              [this](const std::string&, TCrossTestItem& I, std::string& E, std::string& R) {
                return PrimaryDatabaseTest(*this, I, E, R);
              },
              nullptr, nullptr, nullptr, taList, "Primární databáze", "Test existence záznamu v primární databázi");
      continue;
    }
    for (const TGrfTestDef& d : GrfTestDefs())
      if (n == d.Name) {
        const TGrfCheck check = d.Check;
        AddTest(d.Type, d.Name,
                [check](const std::string&, TCrossTestItem& I, std::string& E, std::string& R) {
                  return I.Obj ? check(I, E, R) : trOk;
                },
                nullptr, nullptr, nullptr, d.Action, d.Description, d.Hint);
      }
  }
}

void TCrossTestDlg::AddDbTests() {
  AddTest(ttDb, "DbGrfObject",
          [](const std::string&, TCrossTestItem& I, std::string& E, std::string& R) {
            if (I.Obj) return trOk;
            E = "nenalezen grafický objekt";
            R = "smazáno";
            return trDelete;
          },
          nullptr, nullptr, nullptr, taDelete, "Grafický objekt", "Odstraní záznam, ke kterému není grafický objekt");
  AddTest(ttDb, "DbIdt",
          [](const std::string&, TCrossTestItem& I, std::string& E, std::string&) {
            const TGrfIdt idt = DbRecIdt(I.DbRec->data());
            if (idt.Kind >= 1 && idt.Kind <= 9 && idt.Level == I.Level) return trOk;
            E = Format("chybná identita záznamu (druh %d, vrstva %d)", static_cast<int>(idt.Kind), static_cast<int>(idt.Level));
            return trList;
          },
          nullptr, nullptr, nullptr, taList, "Identita záznamu", "Test druhu a vrstvy v identitě záznamu");
}

void TCrossTestDlg::AddDocTests() {
  AddTest(ttDoc, "DocXLinkExists",
          [this](const std::string&, TCrossTestItem& I, std::string& E, std::string& R) {
            // Links into other stores are not examined: this file's store is the one opened.
            if (!I.DocLink || !I.DocLink->Doc.Site.empty() || !FDocSiteFile) return trOk;
            if (FDocSiteFile->Exists(I.DocLink->Doc.Id)) return trOk;
            E = Format("dokument %d nenalezen", static_cast<int>(I.DocLink->Doc.Id));
            R = "smazáno";
            return trDelete;
          },
          nullptr, nullptr, nullptr, taDelete, "Vazba s dokumenty", "Odebere vazbu na nenalezený dokument");
  AddTest(ttDoc, "DocXObject",
          [](const std::string&, TCrossTestItem& I, std::string& E, std::string& R) {
            if (!I.DocLink || I.Obj) return trOk;
            E = "neexistuje objekt " + GrfIdtText(I.DocLink->Idt);
            R = "smazáno";
            return trDelete;
          },
          nullptr, nullptr, nullptr, taDelete, "Vazba s objekty", "Odebere vazbu na nenalezený objekt");
}

}  // namespace korvi
