#include "greenery/Korvi_AreaCards.h"

#include <algorithm>

#include "base/R_AreaQuery.h"
#include "base/R_Conv.h"
#include "base/R_Polyline.h"
#include "base/T_ISKN.h"
#include "dbaccess/T_JIV.h"
#include "greenery/Korvi_S_DbFile.h"
#include "greenery/Korvi_T_Db.h"
#include "greenery/Korvi_T_GrfAppInterface.h"
#include "greenery/Korvi_VymeryRun.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/T_HtmlReport.h"
#include "ui/T_Progress.h"

namespace korvi {

namespace {

constexpr std::uint16_t AreaLevel = 10;

std::string RecText(const void* Rec, const char* Field) {
  const TKorviDatabaseDef* def = KorviDatabase(AreaLevel);
  const int at = def ? KorviRecordOffset(def->Rec, Field) : -1;
  return at < 0 ? std::string() : JivSlotText(static_cast<const std::uint8_t*>(Rec) + at);
}

// The items of a protection list whose bit is set: one bit per position of the code book's first
// sixteen items, as the area mask stores them.
std::string ProtectionText(const char* Book, std::uint16_t Bits) {
  Ref<ICodeBookMgr> books = CurrentCodeBookMgr();
  if (!books) return {};
  std::string out;
  const int n = std::min<int>(books->GetTotalCount(Book), 16);
  for (int i = 0; i < n; ++i) {
    if (!((Bits >> i) & 1)) continue;
    if (!out.empty()) out += ", ";
    out += books->GetTextAtTotalPos(Book, i);
  }
  return out;
}

// An area to two decimals (halves to even), written as the reports write amounts.
std::string Measure(double Value) { return SummaryNumber(Value); }

}  // namespace

std::int32_t AppDataInt(const Ref<IGrfObject>& Obj, const std::string& Name) {
  int v = 0;
  return Obj && TryStrToInt(Obj->GetAppData(Name), v) ? v : 0;
}

std::string ParcelNumberOf(const Ref<IGrfObject>& Parcel) {
  TPlotNumber n;
  const std::int32_t tribe = AppDataInt(Parcel, "Tribe"), sap = AppDataInt(Parcel, "Sap"),
                     part = AppDataInt(Parcel, "Part");
  n.Make(tribe < 0 ? 0u : static_cast<std::uint32_t>(tribe), sap < 0 || sap > 65535 ? 0 : static_cast<std::uint16_t>(sap),
         part < 0 || part > 255 ? 0 : static_cast<std::uint8_t>(part));
  return n.ToString();
}

std::string LandTypeNameOf(const std::vector<TKorviLandType>* Types, std::int32_t Code, double Today) {
  if (!Types) return {};
  for (const TKorviLandType& t : *Types)
    if (t.Kod == Code) return t.Nazev + (t.PlatnostDo != 0 && t.PlatnostDo < Today ? "#" : "");
  return {};
}

TLines OutlineOf(const Ref<IGrfObject>& Obj) {
  return Obj && Obj->Kind() == 3 ? Obj->BasicContour() : TLines{};
}

Ref<IGrfObject> CutToOutline(const Ref<IGrfObject>& Obj, const TLines& Outline) {
  if (!Obj) return nullptr;
  switch (Obj->Kind()) {
    case 1:
    case 9: return PointInLines(Obj->Origin(), Outline) ? Obj : nullptr;
    case 2: {
      Ref<IObjLine> line = QueryInterface<IObjLine>(Obj);
      if (!line) return nullptr;
      TLines inside = LinesAreaCrossing(line->Elements(), Outline, iloIntersection);
      if (inside.empty()) return nullptr;
      Ref<IGrfObject> cut = Obj->DuplicateGrf();
      QueryInterface<IObjLine>(cut)->SetElements(inside);
      return cut;
    }
    case 3: {
      Ref<IObjArea> area = QueryInterface<IObjArea>(Obj);
      if (!area) return nullptr;
      TLines inside = AreasCrossing(area->Elements(), Outline, iaoIntersection);
      if (inside.empty()) return nullptr;
      Ref<IGrfObject> cut = Obj->DuplicateGrf();
      QueryInterface<IObjArea>(cut)->SetElements(inside);
      return cut;
    }
    default: return nullptr;
  }
}

TAreaCardsRun::TAreaCardsRun(TSummaryRun& Summary, IHtmlReport& Report) : FS(Summary), FR(Report) {}

std::string TAreaCardsRun::Code(const char* Book, std::int32_t Value) {
  return HtmlEncode(FS.Texts.CodeText(Book, Value));
}

void TAreaCardsRun::Cell(const std::string& Text) { FR.Add("  <td class=\"clear\">" + Text + "</td>"); }

void TAreaCardsRun::ReportOblasti(std::int32_t Number) {
  if (!FObl) return;
  const std::string filter = Number >= 0 ? "(Number=" + IntToStr(Number) + ")" : std::string();
  FObl->ReadRecords(pmNone, "Report oblastí", filter, false, rdForward, [this](void* Rec) {
    // The end of the run (a failed parcel search or the user's interrupt) ends the read silently.
    if (!AreaCard(Rec)) throw EAbort("");
  });
}

bool TAreaCardsRun::AreaCard(const void* Rec) {
  FParcelsFailed = false;
  const std::string nazev = RecText(Rec, "Nazev");
  const TGrfIdt idt = DbRecIdt(Rec);
  if (FS.FP) FS.FP->PutCaption("Oblast - " + nazev);
  const std::string name = HtmlEncode(nazev);
  const auto half = [&](const std::string& Text) { FR.Add("  <td width=\"50%\" class=\"clear\">" + Text + "</td>"); };
  const auto whole = [&](const std::string& Text) {
    FR.Add("  <td width=\"50%\" class=\"clear\" colspan=\"2\">" + Text + "</td>");
  };
  FR.Add("<h2 align=\"center\">Oblast: " + name + "</h2>");
  FR.Add("<div><table width=\"100%\">");
  FR.Add("<tr>");
  const std::int32_t district = KorviRecInt32(Rec, AreaLevel, "District");
  half("1. Městská část: " + HtmlEncode(Parcels && district != 0 ? Parcels->DistrictName(district) : std::string()));
  half("2. Číselný kód: " + IntToStr(idt.Number));
  FR.Add("</tr>");
  FR.Add("<tr>");
  half("3. Název oblasti: <b>" + name + "</b>");
  half("4. Evidenční číslo plochy: " + HtmlEncode(RecText(Rec, "EvidCis")));
  FR.Add("</tr>");
  FR.Add("</table>");
  if (SearchParcels) {
    FR.Add("<br>");
    FR.Add("<div></div>");
    FR.Add("<table width=\"100%\">");
    FR.Add("<tr>");
    Cell("4.1. Katastr");
    Cell("4.2. Čísla parcelní");
    Cell("4.3. Vlastník");
    Cell("4.4. Druh pozemku");
    Cell("4.5. Výměra [m<sup>2</sup>]");
    FR.Add("</tr>");
    Ref<IGrfObject> area = FG ? FG->ObjectReadGrf(idt) : nullptr;
    if (area) {
      AreaParcels(area);
    } else {
      FR.Add("<tr>");
      FR.Add("  <td class=\"clear\" colspan=\"5\">Grafický objekt oblasti nenalezen!</td>");
      FR.Add("</tr>");
    }
    FR.Add("</table>");
    FR.Add("<br>");
  }
  FR.Add("<table width=\"100%\">");
  FR.Add("<tr>");
  half("5. Správce: " + Code("SPRAVCE", KorviRecInt32(Rec, AreaLevel, "Spravce")));
  half("6. Druh zeleně: " + Code("DRUHZELENE", KorviRecInt32(Rec, AreaLevel, "DruhZelene")));
  FR.Add("</tr>");
  FR.Add("<tr>");
  half("7. Udržovatel: " + Code("UDRZOVATEL", KorviRecInt32(Rec, AreaLevel, "Udrzovatel")));
  half("8. Význam v syst. zeleně: " + Code("VYZNAMNOST", KorviRecInt32(Rec, AreaLevel, "Vyznam")));
  FR.Add("</tr>");
  FR.Add("</table>");
  FR.Add("<div></div>");
  FR.Add("<table width=\"100%\">");
  FR.Add("<tr>");
  half("9. Rok realizace: " + IntToStr(KorviRecInt32(Rec, AreaLevel, "RokRealiz")));
  half("10. Cena realizace: " + FormatNumber(KorviRecDouble(Rec, AreaLevel, "CenaRealiz"), 3, false) + " Kč");
  FR.Add("</tr>");
  FR.Add("<tr>");
  whole("11-14. Ochrana památek: " +
        HtmlEncode(ProtectionText("OCHRANAPAMATEK", static_cast<std::uint16_t>(KorviRecInt32(Rec, AreaLevel, "OchPamatek")))));
  FR.Add("</tr>");
  FR.Add("<tr>");
  whole("15-19. Ochrana přírody: " +
        HtmlEncode(ProtectionText("OCHRANAPRIRODY", static_cast<std::uint16_t>(KorviRecInt32(Rec, AreaLevel, "OchPrirody")))));
  FR.Add("</tr>");
  FR.Add("<tr>");
  half("20. Celkový stav plochy: " + Code("STAVOBLASTI", KorviRecInt32(Rec, AreaLevel, "Stav")));
  half("22. Zpracovatel pasportu: " + Code("ZPRACOVATEL", KorviRecInt32(Rec, AreaLevel, "Zpracovatel")));
  FR.Add("</tr>");
  FR.Add("<tr>");
  half("21. Mapové podklady: " + Code("PODKLADY", KorviRecInt32(Rec, AreaLevel, "Podklady")));
  FR.Add("  <td width=\"50%\" class=\"clear\"></td>");
  FR.Add("</tr>");
  FR.Add("</table></div>");
  FR.Add("<hr>");
  if (!FParcelsFailed && PrintSummary) {
    FS.FSum.Clear();
    FS.Summary("Oblast - " + nazev, idt.Number, -1, -1, -2, false);
    FS.SummaryReport(FR);
  }
  if (FS.FP) FS.FP->Increment(1);
  const bool interrupted = FS.Interrupted || (FS.FP && FS.FP->FetchInterrupted());
  return !FParcelsFailed && !interrupted;
}

void TAreaCardsRun::AreaParcels(const Ref<IGrfObject>& Area) {
  std::vector<Ref<IGrfObject>> lots;
  if (!Parcels || !Parcels->GetObjectLots(Area, lots)) FParcelsFailed = true;
  if (FParcelsFailed && FS.FP) FS.FP->AddMsgToLog("Vyhledávání parcel oblasti se nezdařilo");
  const TLines outline = OutlineOf(Area);
  double total = 0;
  if (lots.empty()) {
    FR.Add("<tr>");
    FR.Add("  <td class=\"clear\" colspan=\"5\">Nenalezena žádná parcela!</td>");
    FR.Add("</tr>");
  } else if (!FLandTypesOpen) {
    FLandTypesOpen = Parcels->LandTypes(FLandTypes);
  }
  for (const Ref<IGrfObject>& p : lots) {
    std::int32_t druPoz = 0;
    std::int64_t telId = 0;
    const bool registered = Parcels->ParcelRecord(p, druPoz, telId);
    const double a = AreasCrossingSize(OutlineOf(p), outline, iaoIntersection);
    total += a;
    std::vector<std::string> owners = registered ? Parcels->Owners(telId) : std::vector<std::string>{};
    if (owners.empty()) owners.push_back("??");
    FR.Add("<tr>");
    Cell(HtmlEncode(Parcels->CadasterName(AppDataInt(p, "CadNumber"))));
    Cell(ParcelNumberOf(p));
    Cell(HtmlEncode(owners[0]));
    Cell(HtmlEncode(LandTypeNameOf(FLandTypesOpen ? &FLandTypes : nullptr, druPoz, Today)));
    Cell(Measure(a));
    FR.Add("</tr>");
    for (std::size_t i = 1; i < owners.size(); ++i) {
      FR.Add("<tr>");
      Cell("");
      Cell("");
      Cell(HtmlEncode(owners[i]));
      Cell("");
      Cell("");
      FR.Add("</tr>");
    }
  }
  FR.Add("<tr>");
  FR.Add("  <td class=\"clear\" colspan=\"3\"></td>");
  Cell("Výměra parcel");
  Cell(Measure(total));
  FR.Add("</tr>");
  FR.Add("<tr>");
  FR.Add("  <td class=\"clear\" colspan=\"3\"></td>");
  Cell("Výměra oblasti");
  FR.Add("  <td class=\"clear\"><b>" + Measure(LinesAreaSize(outline)) + "</b></td>");
  FR.Add("</tr>");
}

bool TAreaCardsRun::ParcelsReport(const Ref<IGrfObject>& Territory) {
  if (!Territory || !Parcels || !FG) return false;
  std::vector<Ref<IGrfObject>> lots;
  if (!Parcels->SelectObjectLots(Territory, lots)) return false;
  if (FS.FP) FS.FP->Execute("Sestavuji sumář", "", true);
  FDb = nullptr;
  FDbLevel = 0;
  FS.SOblast = FS.SSpravce = FS.SUdrzovatel = true;
  FS.STrida = false;
  for (const Ref<IGrfObject>& p : lots) {
    FPar = p;
    FParOutline = OutlineOf(p);
    LParc = ParcelNumberOf(p);
    if (FS.FP) FS.FP->PutCaption("Parcela - " + LParc);
    FS.FSum.Clear();
    TMapRectF rect = p->Rect(0);
    rect.Angle = 0;
    bool stopped = false;
    FG->ReadObjectsRect(pmNone, "", TGrfKinds{1, 2, 3, 9}, SummaryLevels(), roLevel, rect, "", TMapSpread{},
                        [&](const Ref<IGrfObject>& O) {
                          if (stopped) return;
                          ParcelObject(O);
                          if (FS.FP && FS.FP->FetchInterrupted()) stopped = true;
                        });
    FR.Add("<h2>Sumarizace za parcelu: " + HtmlEncode(Parcels->CadasterName(AppDataInt(p, "CadNumber"))) + " - " +
           LParc + "</h2>");
    if (FS.FSum.Empty()) {
      FR.Add("<p>Nenalezeny žádné objekty</p>");
      FR.Add("<hr>");
    } else {
      FS.SummaryReport(FR);
    }
    if (stopped) {
      FR.Add("<p>Přerušeno uživatelem</p>");
      break;
    }
  }
  FDb = nullptr;
  FPar = nullptr;
  return true;
}

void TAreaCardsRun::ParcelObject(const Ref<IGrfObject>& Obj) {
  if (!Obj) return;
  const TGrfIdt idt = Obj->Idt();
  if (!IsSummaryLevel(idt.Level)) return;
  Ref<IGrfObject> cut = CutToOutline(Obj, FParOutline);
  if (!cut) return;
  TCarryRec carry;
  if (VypocetVymer && LevelIn(SlopeLevels(), idt.Level)) VypocetVymer(cut, carry);
  if (idt.Level != FDbLevel) {
    FDbLevel = idt.Level;
    FDb = FS.App() ? FS.App()->PrimaryActiveDatabase(idt.Level, false, false) : nullptr;
    if (FS.FP) FS.FP->PutCaption("Parcela - " + LParc + " - " + FS.Texts.LevelShortName(idt.Level));
  }
  if (!FDb) return;
  std::vector<std::uint8_t> rec(FDb->RecordSize(), 0);
  if (!FDb->Read(idt, rec.data(), false)) return;
  TSumarryRec line;
  line.LevelGroupe = IsBiologicalLevel(idt.Level) ? 0 : 1;
  line.Level = idt.Level;
  line.Trida = KorviRecInt32(rec.data(), idt.Level, "Trida");
  double amounts[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  if (IsCountLevel(idt.Level)) {
    amounts[0] = 1;
  } else if (LevelIn(SlopeLevels(), idt.Level)) {
    for (int i = 0; i < 3; ++i) {
      amounts[i] = carry.Svz[i];
      amounts[3 + i] = carry.Svz2[i];
      amounts[6 + i] = carry.Svz3[i];
    }
  } else if (IsLengthLevel(idt.Level)) {
    // Lines of the length levels carry the length of their parts on the parcel.
    Ref<IObjLine> line2 = QueryInterface<IObjLine>(cut);
    amounts[0] = line2 ? LinesLength(line2->Elements()) : 0;
  } else {
    // The other area levels carry the area of their part on the parcel.
    amounts[0] = LinesAreaSize(OutlineOf(cut));
  }
  FS.AddLevelLines(line, idt.Level, rec.data(), amounts);
  if (FS.FP) FS.FP->Increment(1);
}

}  // namespace korvi
