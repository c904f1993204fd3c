#include "layers/cadastre/register/Fr_Iskn.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSplitter>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "base/R_Common.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/cadastre/register/Br_Iskn.h"
#include "layers/cadastre/register/R_CtiOsService.h"
#include "layers/cadastre/register/R_IsknTables.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {

std::size_t LineChars(const std::string& Text) {
  std::size_t n = 0;
  for (unsigned char c : Text) n += (c & 0xC0) != 0x80;
  return n;
}

std::string FillBlanks(int Count) { return Count > 0 ? std::string(static_cast<std::size_t>(Count), ' ') : std::string(); }

std::string Zeros(std::int64_t Value, int Digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", Digits, static_cast<long long>(Value));
  return buf;
}

bool InfoRight(const char* Key) {
  const Ref<ISysAdminMgr> admin = TablesSysAdmin();
  const Ref<IRightsMgr> rights = admin ? admin->Rights() : nullptr;
  return rights && rights->HasRight(Key);
}

std::string FieldText(const Ref<IjivTable>& T, const void* Rec, const char* Field) {
  try {
    const TjivValue v = T->GetValue(Rec, Field);
    return v.IsNull() || v.IsEmpty() ? std::string() : Trim(v.AsString());
  } catch (...) {
    return {};
  }
}

// The name line of an owner without its share: persons by their names (birth numbers only with
// their right), legal persons by their name and company number.
std::string OwnerName(const TIsknOwner& O, bool PrivateData) {
  const tOpSub& s = O.Sub;
  std::string name;
  if (s.CharOS_Kod == 1 || s.CharOS_Kod == 2) {
    name = tVlaParData::SestavitJmenoOpSub(s, false, true, false, !IsknBirthNumberRight(), false, true, O.Anonym);
  } else {
    name = " " + s.Nazev;
    if (O.Anonym && PrivateData && Trim(s.Nazev).empty()) name = IsknAnonymMarker;
    name += FillBlanks(std::max(58 - static_cast<int>(LineChars(name)), 2)) + "IČ: " + Zeros(s.ICO, 8);
  }
  if (s.Doplnek_ICO != 0) name += "-" + Zeros(s.Doplnek_ICO, 3);
  return name;
}

// The share placed so that it ends at column End; empty for none, 1/1 or a zero part.
std::string WithShare(const std::string& Line, const tVlaId& V, int End) {
  if (V.PodilCit == 0 || V.PodilJme == 0 || (V.PodilCit == 1 && V.PodilJme == 1)) return Line;
  const std::string share = std::to_string(V.PodilCit) + "/" + std::to_string(V.PodilJme);
  return Line + FillBlanks(End - static_cast<int>(LineChars(Line)) - static_cast<int>(LineChars(share))) + share;
}

std::string PartnerName(const tOpSub& P, bool Anonym) {
  return tVlaParData::SestavitJmenoOpSub(P, true, true, false, !IsknBirthNumberRight(), false, true, Anonym);
}

// Plain text as the extract's HTML: encoded, every blank a fixed one.
std::string HtmlFixed(const std::string& Plain) {
  std::string out;
  for (char c : HtmlEncode(Plain)) {
    if (c == ' ')
      out += "&nbsp;";
    else
      out += c;
  }
  return out;
}

std::string ExtractItem(const std::string& Caption, int Spaces, const std::string& Value) {
  std::string out = HtmlEncode(Caption) + "<b>";
  for (int i = 0; i < Spaces; ++i) out += "&nbsp;";
  return out + HtmlEncode(Value) + "</b>";
}

void ExtractItems(std::vector<std::string>& Out, const std::vector<std::pair<std::string, std::pair<int, std::string>>>& List) {
  for (std::size_t i = 0; i < List.size(); ++i) {
    if (i > 0) {
      Out.push_back("</p>");
      Out.push_back("<p>");
    }
    Out.push_back(ExtractItem(List[i].first, List[i].second.first, List[i].second.second));
  }
}

std::string DateCell(TDateTime Date) { return Date > 0 ? FormatDateTime("dd.mm.yyyy  hh:nn", Date) : std::string(); }

std::vector<std::string> RecordsTable(const tZapisRecs& Rows, const std::string& Heading) {
  std::vector<std::string> out = {"<p>", "<u>" + HtmlEncode(Heading) + "</u>", "</p>",
                                  "<table width=\"100%\" style=\"font-size: 13px\">", "<tr>",
                                  "<th width=\"110px\"><i>Datum zápisu</i></th>", "<th><i>Předmět</i></th>",
                                  "<th><i>Název</i></th>", "<th><i>Popis</i></th>", "<th><i>Oprávnění pro</i></th>",
                                  "<th><i>Typ právního vztahu</i></th>", "<th><i>Řízení</i></th>", "</tr>"};
  for (const tZapisRec& r : Rows) {
    out.push_back("<tr>");
    for (const std::string& cell : IsknZapisCells(r)) out.push_back("<td>" + HtmlEncode(cell) + "</td>");
    out.push_back("</tr>");
  }
  out.push_back("</table>");
  return out;
}

std::vector<tVlaId> SortedOwners(const std::string& TelId) {
  std::vector<tVlaId> ids = tVlaParData::GetVlaIds(TelId);
  tVlaParData::SortVlaID(ids, "30");
  return ids;
}

// Writes the service's answers, and those for the partners of joint properties, into the register
// in one transaction (the service client's writer: subjects, ownership and relations re-pointed,
// company numbers unique); a failure is logged and leaves the register as it was.
void StoreAnswers(const std::vector<tOpSub>& Answers, const std::vector<tOpSub>& Partners) {
  std::string message;
  if (!Answers.empty() && !CtiOsStoreAnswers(Answers, Partners, message)) WriteLog(mtErr, "TfrIskn: " + message);
}

// The office's answers for the anonymised ones among Ids, asked in one request and written back.
// A joint property's answer names its partners by ids the register does not hold yet: their
// anonymised records are asked in a second request, or the partners would not show.
std::vector<tOpSub> CompleteFromService(const std::vector<std::string>& Ids) {
  std::vector<tOpSub> answers;
  if (!IsknInfoHooks().GetOSDetail) return answers;
  tLongIDs ask;
  for (const std::string& id : Ids)
    if (IsAnonymisedId(id) && std::find(ask.begin(), ask.end(), id) == ask.end()) ask.push_back(id);
  if (ask.empty()) return answers;
  answers = IsknInfoHooks().GetOSDetail(ask);
  std::vector<tOpSub> partners;
  if (!answers.empty())
    if (const tLongIDs more = CtiOsPartnersToAsk(answers, ask); !more.empty())
      partners = IsknInfoHooks().GetOSDetail(more);
  StoreAnswers(answers, partners);
  return answers;
}

// The answer given for the anonymised Id, when the office named the subject.
const tOpSub* AnswerFor(const std::vector<tOpSub>& Answers, const std::string& Id) {
  for (const tOpSub& a : Answers)
    if (a.Id_Zdroj == Id && !a.Id.empty()) return &a;
  return nullptr;
}

}  // namespace

TIsknInfoHooks& IsknInfoHooks() {
  static TIsknInfoHooks hooks;
  return hooks;
}

std::vector<TIsknOwner> IsknReadOwners(const std::vector<tVlaId>& Ids, bool PrivateData) {
  std::vector<TIsknOwner> out;
  const Ref<IjivTable> opsub = OpenIsknTable(btOPSUB, false, false);
  if (!opsub || Ids.empty()) return out;
  // The anonymised owners asked from the office's service in one request.
  std::vector<tOpSub> answers;
  if (PrivateData) {
    std::vector<std::string> owners;
    for (const tVlaId& v : Ids) owners.push_back(v.OpSub);
    answers = CompleteFromService(owners);
  }
  const Ref<IjivTable> typrav = OpenIsknTable(btTYPRAV, false, false);
  std::string lastType;
  bool first = true;
  for (const tVlaId& v : Ids) {
    TIsknOwner o;
    o.Vla = v;
    if (first || Trim(v.TyPrav) != lastType) o.TypeName = tIsknCodebook::GetText(btTYPRAV, typrav, "", Trim(v.TyPrav));
    first = false;
    lastType = Trim(v.TyPrav);
    o.Anonym = PrivateData && IsAnonymisedId(v.OpSub);
    bool found = false;
    if (o.Anonym)
      if (const tOpSub* a = AnswerFor(answers, v.OpSub)) {
        o.Sub = *a;
        o.Anonym = false;
        found = true;
      }
    if (!found) found = tVlaParData::GetOpSub(opsub, v.OpSub, o.Sub);
    if (!found) continue;
    if (o.Sub.CharOS_Kod == 1)
      for (const std::string* p : {&o.Sub.Id_je_1_partner_BSM, &o.Sub.Id_je_2_partner_BSM}) {
        tOpSub partner;
        if (!p->empty() && tVlaParData::GetOpSub(opsub, *p, partner)) o.Partners.push_back(partner);
      }
    out.push_back(std::move(o));
  }
  return out;
}

std::vector<TIsknOwnerLine> IsknOwnerLines(const std::vector<TIsknOwner>& Owners, bool PrivateData) {
  std::vector<TIsknOwnerLine> lines;
  if (Owners.empty()) return lines;
  const std::string header = " Název a adresa" + FillBlanks(43) + "Identifikátor" + FillBlanks(10) + "Podíl ";
  lines.push_back({TIsknOwnerLine::olHeader, header});
  std::string rule;
  for (std::size_t i = 0; i < LineChars(header) + 2; ++i) rule += "—";
  lines.push_back({TIsknOwnerLine::olRule, rule});
  for (std::size_t i = 0; i < Owners.size(); ++i) {
    const TIsknOwner& o = Owners[i];
    if (!o.TypeName.empty()) lines.push_back({TIsknOwnerLine::olType, o.TypeName});
    lines.push_back({TIsknOwnerLine::olName, WithShare(OwnerName(o, PrivateData), o.Vla, 86)});
    if (o.Sub.CharOS_Kod == 1) {
      for (const tOpSub& p : o.Partners) {
        const std::string name = PartnerName(p, o.Anonym);
        if (!Trim(name).empty()) lines.push_back({TIsknOwnerLine::olPartner, "   " + name});
      }
      if (o.Partners.size() == 2) {
        const std::string address = tVlaParData::SestavitAdresuOpSub(o.Partners[1]);
        if (!Trim(address).empty()) lines.push_back({TIsknOwnerLine::olAddress, "    " + address});
      }
    } else {
      const std::string address = tVlaParData::SestavitAdresuOpSub(o.Sub);
      if (!Trim(address).empty()) lines.push_back({TIsknOwnerLine::olAddress, "    " + address});
    }
    if (i + 1 < Owners.size()) lines.push_back({TIsknOwnerLine::olBlank, " "});
  }
  return lines;
}

std::vector<std::string> IsknOwnersHtml(const std::vector<TIsknOwner>& Owners, bool PrivateData) {
  std::vector<std::string> out;
  if (Owners.empty()) return out;
  std::string head = "<th><i>Název a adresa";
  for (int i = 0; i < 53; ++i) head += "&nbsp;";
  head += "Identifikace";
  for (int i = 0; i < 8; ++i) head += "&nbsp;";
  head += "Podíl</i></th>";
  out = {"<font face=\"courier new\">", "<table>", "<tr>", head, "</tr>"};
  for (const TIsknOwner& o : Owners) {
    out.push_back("<tr>");
    out.push_back("<td>");
    if (!o.TypeName.empty())
      out.push_back("<font color=\"#3300cc\"><font size=\"2\"><b>" + HtmlEncode(o.TypeName) + "</b><br></font></font>");
    // The extract's name line is the box's, with its share ending at column 81.
    out.push_back("<font color=\"#000000\"><b><font size=\"2\">&nbsp;" +
                  HtmlFixed(WithShare(OwnerName(o, PrivateData), o.Vla, 81)) + "</font></b></font>");
    out.push_back("<font size=\"2\">");
    if (o.Sub.CharOS_Kod == 1) {
      for (const tOpSub& p : o.Partners) out.push_back("<br><i>&nbsp;&nbsp;&nbsp;&nbsp;" + HtmlFixed(PartnerName(p, o.Anonym)) + "</i>");
      if (!o.Partners.empty()) {
        const std::string address = tVlaParData::SestavitAdresuOpSub(o.Partners.back());
        if (!Trim(address).empty()) out.push_back("<br>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;" + HtmlEncode(address));
      }
    } else {
      const std::string address = tVlaParData::SestavitAdresuOpSub(o.Sub);
      if (!Trim(address).empty()) out.push_back("<br>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;" + HtmlEncode(address));
    }
    out.push_back("</font>");
    out.push_back("</td>");
    out.push_back("</tr>");
  }
  out.push_back("</table>");
  out.push_back("</font>");
  return out;
}

std::vector<std::string> IsknZapisCells(const tZapisRec& R) {
  std::string who = R.Opravneni.Subjekt;
  if (!who.empty() && !R.Opravneni.Adresa.empty()) who += ", ";
  who += R.Opravneni.Adresa;
  if (!who.empty() && !R.Opravneni.ID.empty()) who += ", ";
  who += R.Opravneni.ID;
  std::string rizeni = R.RizeniLst;
  if (!rizeni.empty() && !R.RizeniJpv.empty()) rizeni += ", ";
  rizeni += R.RizeniJpv;
  return {DateCell(R.Datum_Vzniku), R.Predmet, R.Nazev, R.Popis, who, R.Listina, rizeni};
}

std::string IsknLVCaption(std::int32_t LV) { return "na listu vlastnictví " + std::to_string(LV); }

std::string IsknOwnerCount(std::size_t Count) { return "( vlastníků: " + std::to_string(Count) + " )"; }

TIsknParInfo IsknFillParcelInfo(const tPar& P, bool PrivateData) {
  TIsknParInfo I;
  I.Id = P.ID;
  I.PrivateData = PrivateData;
  // Territory.
  I.Katastr = I.Obec = I.Okres = " ??";
  if (const Ref<IjivTable> katuze = OpenIsknTable(btKATUZE, false, false)) {
    std::vector<std::uint8_t> rec;
    if (tIsknCodebook::GetRecord(btKATUZE, katuze, rec, std::to_string(P.Katuze_Kod))) {
      I.Katastr = std::to_string(P.Katuze_Kod) + "  " + FieldText(katuze, rec.data(), "NAZEV");
      const std::string obceKod = FieldText(katuze, rec.data(), "OBCE_KOD");
      katuze->RecordNull(rec.data());
      if (const Ref<IjivTable> obce = OpenIsknTable(btOBCE, false, false)) {
        std::vector<std::uint8_t> o;
        if (!obceKod.empty() && tIsknCodebook::GetRecord(btOBCE, obce, o, obceKod)) {
          I.Obec = obceKod + "  " + FieldText(obce, o.data(), "NAZEV");
          const std::string okres = FieldText(obce, o.data(), "OKRESY_KOD");
          obce->RecordNull(o.data());
          const std::string name = tIsknCodebook::GetText(btOKRESY, nullptr, "", okres);
          if (!name.empty()) I.Okres = FillBlanks(6 - static_cast<int>(okres.size())) + okres + "  " + name;
        }
      }
    } else {
      katuze->RecordNull(rec.data());
    }
  }
  // The parcel.
  TPlotNumber number;
  number.Make(static_cast<std::uint32_t>(P.Kmenove_Cislo_Par), P.Poddeleni_Cisla_Par, P.Dil_Parcely);
  I.CisPar = number.ToString();
  I.DruhCisl = ParcelKindName(P.Druh_Cislovani_Par) + " ";
  I.Vymera = std::to_string(P.Vymera_Parcely) + " m2";
  const std::string zpurvy = tIsknCodebook::GetText(btZPURVY, nullptr, "", std::to_string(P.Zpurvy_Kod));
  if (!zpurvy.empty()) I.Vymera += ", " + zpurvy;
  I.DruhPoz = tIsknCodebook::GetText(btDRUPOZ, nullptr, "", std::to_string(P.DruPozKod));
  I.Ochrana = GetZpochrText(nullptr, P.ID, false);
  I.Tel_Id = P.Tel_Id;
  GetTelNumber(nullptr, P.Tel_Id, I.LVPar);
  I.Building = P.Ident_Bud == 'a';
  tBud bud;
  if (!I.Building) {
    I.Vyuziti = P.ZpVypa_Kod == 0 ? "-" : tIsknCodebook::GetText(btZPVYPO, nullptr, "", std::to_string(P.ZpVypa_Kod));
  } else if (GetBudRec(nullptr, P.Bud_Id, bud)) {
    GetTelNumber(nullptr, bud.Tel_Id, I.LVBud);
    I.BudTel_ID = bud.Tel_Id;
    I.Vyuziti = I.LVBud == I.LVPar ? "-" : "budova na LV " + std::to_string(I.LVBud);
  }
  I.List = GetMapSheetName(nullptr, P.Maplis_Kod);
  I.Rizeni = GetRizeniText(nullptr, P.Rizeni_ID_Vzniku);
  I.ParOwners = IsknReadOwners(SortedOwners(P.Tel_Id), PrivateData);
  // The building.
  if (I.Building) {
    const std::string cast = bud.CasObce_Kod == 0 ? std::string()
                                                  : tIsknCodebook::GetText(btCASOBC, nullptr, "", std::to_string(bud.CasObce_Kod));
    I.CastOb = (cast.empty() ? std::string() : cast + ", ") +
               (bud.Cislo_Domovni == 0 ? std::string("bez čp/če") : "č.p. " + std::to_string(bud.Cislo_Domovni));
    I.TypBud = tIsknCodebook::GetText(btTYPBUD, nullptr, "", std::to_string(bud.TypBud_Kod));
    I.VyuzBud = tIsknCodebook::GetText(btZPVYBU, nullptr, "", std::to_string(bud.ZpVybu_Kod));
    I.ParBud = P.toParStr();
    if (I.LVPar != I.LVBud) I.ParBud += "  LV " + std::to_string(I.LVPar);
    I.OchrBud = GetZpochrText(nullptr, bud.Id, true);
    I.RizBud = GetRizeniText(nullptr, bud.Rizeni_ID_Vzniku);
    I.BudOwners = I.LVPar == I.LVBud ? I.ParOwners : IsknReadOwners(SortedOwners(bud.Tel_Id), PrivateData);
  }
  // The legal relations: only for a user with their right, and only relations of this parcel.
  if (InfoRight(IsknDocRight)) {
    const Ref<IjivTable> jpvTable = OpenIsknTable(btJPV, false, false);
    std::vector<tJPV> jpv = jpvTable ? GetJpvRecs(jpvTable, P.ID, 0) : std::vector<tJPV>();
    UniqueJpvTypes(jpv);
    AddJpvOfOpSub(jpvTable, jpv);
    UniqueJpvTypes(jpv);
    SortJpvByDate(jpv);
    const Ref<IjivTable> opsub = OpenIsknTable(btOPSUB, false, false);
    const Ref<IjivTable> typrav = OpenIsknTable(btTYPRAV, false, false);
    const bool rc = IsknBirthNumberRight();
    // The anonymised beneficiaries asked from the office as the owners are.
    std::vector<tOpSub> answers;
    if (PrivateData) {
      std::vector<std::string> beneficiaries;
      for (const tJPV& j : jpv) beneficiaries.push_back(j.OpSub_ID_Pro);
      answers = CompleteFromService(beneficiaries);
    }
    for (const tJPV& j : jpv) {
      tZapisRec z;
      z.TypRav_Kod = j.TypRav_Kod;
      z.Datum_Vzniku = j.Datum_Vzniku;
      z.Popis = j.Popis_Pravniho_Vztahu.substr(0, 200);
      tOpSub s;
      const tOpSub* named = PrivateData ? AnswerFor(answers, j.OpSub_ID_Pro) : nullptr;
      if (named) s = *named;
      if (named || (!j.OpSub_ID_Pro.empty() && opsub && tVlaParData::GetOpSub(opsub, j.OpSub_ID_Pro, s))) {
        z.Opravneni.Adresa = Trim(tVlaParData::SestavitAdresuOpSub(s));
        z.Opravneni.Subjekt = Trim(tVlaParData::SestavitJmenoOpSub(s, false, false, false, true, false, true, PrivateData));
        z.Opravneni.ID = GetOpSubIdent(s, rc);
      }
      std::string name;
      std::int32_t tpr = 0;
      if (typrav && tIsknCodebook::GetTypJpv(typrav, Trim(j.TypRav_Kod), name, tpr)) {
        z.Nazev = name.substr(0, 60);
        z.Predmet_Kod = tpr;
      }
      z.Predmet = tIsknCodebook::GetText(btTYPPRE, nullptr, "", std::to_string(z.Predmet_Kod)).substr(0, 60);
      (z.Predmet_Kod >= 3 && z.Predmet_Kod <= 18 ? I.ZapisVla : I.ZapisJiny).push_back(std::move(z));
    }
    I.Records = !jpv.empty();
  }
  return I;
}

std::vector<std::string> IsknExtractPieces(const TIsknParInfo& I) {
  // The pieces nest as HTML wants them (every opened element closed, headings outside paragraphs),
  // so the page reads alike in every browser and printer.
  std::vector<std::string> out = {"<h1>Výpis parcely</h1>", "<h2><u><b>Území</b></u></h2>", "<hr>", "<p>"};
  ExtractItems(out, {{"Okres: ", {2, I.Okres}}, {"Obec: ", {4, I.Obec}}, {"Katastr: ", {2, I.Katastr}}});
  out.insert(out.end(), {"</p>", "<hr>", "<h2><u><b>Parcela</b></u></h2>", "<hr>", "<p>"});
  ExtractItems(out, {{"Číslo parcely: ", {5, I.DruhCisl + I.CisPar}},
              {"Výměra: ", {12, I.Vymera}},
              {"Druh pozemku: ", {2, I.DruhPoz}},
              {"Ochrana: ", {12, I.Ochrana}},
              {"Využití pozemku: ", {2, I.Vyuziti}},
              {"List mapy: ", {10, I.List}},
              {"Řízení vzniku: ", {5, I.Rizeni}}});
  out.insert(out.end(), {"</p>", "<br>", "<p>", ExtractItem("Oprávněné osoby: ", 2, IsknLVCaption(I.LVPar)), "</p>"});
  for (const std::string& s : IsknOwnersHtml(I.ParOwners, I.PrivateData)) out.push_back(s);
  if (I.Building) {
    out.insert(out.end(), {"<hr>", "<h2><u><b>Budova</b></u></h2>", "<hr>", "<p>"});
    ExtractItems(out, {{"Část obce, budova: ", {1, I.CastOb}},
                {"Typ budovy: ", {11, I.TypBud}},
                {"Využití budovy: ", {7, I.VyuzBud}},
                {"Ochrana: ", {17, I.OchrBud}},
                {"Na parcele: ", {14, I.ParBud}},
                {"Řízení vzniku: ", {11, I.RizBud}}});
    out.insert(out.end(), {"</p>", "<br>", "<p>", ExtractItem("Oprávněné osoby: ", 2, IsknLVCaption(I.LVBud)), "</p>"});
    for (const std::string& s : IsknOwnersHtml(I.BudOwners, I.PrivateData)) out.push_back(s);
  }
  out.push_back("<hr>");
  if (!I.ZapisVla.empty() || !I.ZapisJiny.empty()) {
    out.insert(out.end(), {"<h2><u><b>Zápisy</b></u></h2>", "<hr>"});
    if (!I.ZapisVla.empty())
      for (const std::string& s : RecordsTable(I.ZapisVla, "Omezení vlastnického práva")) out.push_back(s);
    if (!I.ZapisVla.empty() && !I.ZapisJiny.empty()) out.push_back("<br>");
    if (!I.ZapisJiny.empty())
      for (const std::string& s : RecordsTable(I.ZapisJiny, "Jiné zápisy")) out.push_back(s);
    out.push_back("<hr>");
  }
  return out;
}

// --- the frame ---------------------------------------------------------------------------------

namespace {

QLabel* ValueLabel(QWidget* Parent, const char* Name) {
  auto* l = new QLabel(Parent);
  l->setObjectName(Name);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

QTextEdit* OwnerBox(QWidget* Parent, const char* Name) {
  auto* e = new QTextEdit(Parent);
  e->setObjectName(Name);
  e->setReadOnly(true);
  e->setLineWrapMode(QTextEdit::NoWrap);
  QFont f(QStringLiteral("Courier New"), 10);
  f.setStyleHint(QFont::Monospace);
  e->setFont(f);
  return e;
}

QTableWidget* RelGrid(QWidget* Parent, const char* Name, int Tag) {
  auto* g = new QTableWidget(Parent);
  g->setObjectName(Name);
  g->setProperty("Tag", Tag);
  g->setColumnCount(7);
  QStringList head;
  for (const char* h : {"Datum zápisu", "Předmět", "Název", "Popis", "Oprávnění pro", "Typ právního vztahu", "Řízení"})
    head << QString::fromUtf8(h);
  g->setHorizontalHeaderLabels(head);
  g->setWordWrap(true);
  g->verticalHeader()->setVisible(false);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->horizontalHeader()->setStretchLastSection(true);
  // A caption longer than the default width ("Typ právního vztahu") would show cut at both ends.
  for (int c = 0; c < g->columnCount(); ++c)
    g->setColumnWidth(c, std::max(g->columnWidth(c), g->horizontalHeader()->sectionSizeHint(c)));
  return g;
}

}  // namespace

TfrIskn::TfrIskn(QWidget* Parent) : TxFrame(Parent) {
  setObjectName(QStringLiteral("frIskn"));
  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout();
  auto* pnlUzemi = new QGroupBox(QString::fromUtf8("Území"), this);
  pnlUzemi->setObjectName(QStringLiteral("pnlUzemi"));
  auto* uz = new QFormLayout(pnlUzemi);
  lblOkres = ValueLabel(pnlUzemi, "lblOkres");
  lblObec = ValueLabel(pnlUzemi, "lblObec");
  lblKatastr = ValueLabel(pnlUzemi, "lblKatastr");
  uz->addRow(QString::fromUtf8("Okres :"), lblOkres);
  uz->addRow(QString::fromUtf8("Obec :"), lblObec);
  uz->addRow(QString::fromUtf8("Katastr :"), lblKatastr);
  top->addWidget(pnlUzemi, 1);
  auto* date = new QVBoxLayout();
  lblDataKeDniCapt = new QLabel(QString::fromUtf8("Data ke dni :"), this);
  lblDataKeDni = ValueLabel(this, "lblDataKeDni");
  lblDataKeDni->setText(QStringLiteral("---"));
  date->addWidget(lblDataKeDniCapt);
  date->addWidget(lblDataKeDni);
  date->addStretch();
  top->addLayout(date);
  root->addLayout(top);

  pgcData = new QTabWidget(this);
  pgcData->setObjectName(QStringLiteral("pgcData"));
  // "Parcela".
  sbxParcela = new QWidget(pgcData);
  auto* pl = new QVBoxLayout(sbxParcela);
  auto* attrs = new QGridLayout();
  lblDruhCisl = ValueLabel(sbxParcela, "lblDruhCisl");
  sttCisPar = ValueLabel(sbxParcela, "sttCisPar");
  sttList = ValueLabel(sbxParcela, "sttList");
  sttDruhPoz = ValueLabel(sbxParcela, "sttDruhPoz");
  sttOchrana = ValueLabel(sbxParcela, "sttOchrana");
  sttVyuziti = ValueLabel(sbxParcela, "sttVyuziti");
  sttVymera = ValueLabel(sbxParcela, "sttVymera");
  sttRizeni = ValueLabel(sbxParcela, "sttRizeni");
  const std::pair<const char*, QLabel*> parRows[] = {
      {"Číslo parcely :", sttCisPar}, {"Výměra :", sttVymera},     {"Druh pozemku :", sttDruhPoz},
      {"Ochrana :", sttOchrana},      {"Využití pozemku :", sttVyuziti}, {"List mapy :", sttList},
      {"Řízení vzniku :", sttRizeni}};
  attrs->addWidget(lblDruhCisl, 0, 0, 1, 2);
  int row = 1;
  for (const auto& [caption, label] : parRows) {
    attrs->addWidget(new QLabel(QString::fromUtf8(caption), sbxParcela), row, 0);
    attrs->addWidget(label, row++, 1);
  }
  attrs->setColumnStretch(1, 1);
  pl->addLayout(attrs);
  auto* own = new QHBoxLayout();
  lblListVl = ValueLabel(sbxParcela, "lblListVl");
  lblPocVlPar = ValueLabel(sbxParcela, "lblPocVlPar");
  sbtLVPar = new QPushButton(QString::fromUtf8("Parcely listu vlastnictví"), sbxParcela);
  sbtLVPar->setObjectName(QStringLiteral("sbtLVPar"));
  own->addWidget(new QLabel(QString::fromUtf8("Oprávněné osoby"), sbxParcela));
  own->addWidget(lblListVl);
  own->addWidget(lblPocVlPar);
  own->addStretch();
  own->addWidget(sbtLVPar);
  pl->addLayout(own);
  redVlast = OwnerBox(sbxParcela, "redVlast");
  pl->addWidget(redVlast, 1);
  pgcData->addTab(sbxParcela, QString::fromUtf8("Parcela"));
  // "Budova".
  sbxBudova = new QWidget(pgcData);
  auto* bl = new QVBoxLayout(sbxBudova);
  auto* battrs = new QGridLayout();
  sttCastOb = ValueLabel(sbxBudova, "sttCastOb");
  sttVyuzBud = ValueLabel(sbxBudova, "sttVyuzBud");
  sttParBud = ValueLabel(sbxBudova, "sttParBud");
  sttTypBud = ValueLabel(sbxBudova, "sttTypBud");
  sttRizBud = ValueLabel(sbxBudova, "sttRizBud");
  sttOchrBud = ValueLabel(sbxBudova, "sttOchrBud");
  const std::pair<const char*, QLabel*> budRows[] = {
      {"Část obce, budova :", sttCastOb}, {"Typ budovy :", sttTypBud}, {"Využití budovy :", sttVyuzBud},
      {"Ochrana :", sttOchrBud},          {"Na parcele :", sttParBud}, {"Řízení vzniku :", sttRizBud}};
  row = 0;
  for (const auto& [caption, label] : budRows) {
    battrs->addWidget(new QLabel(QString::fromUtf8(caption), sbxBudova), row, 0);
    battrs->addWidget(label, row++, 1);
  }
  battrs->setColumnStretch(1, 1);
  bl->addLayout(battrs);
  auto* bown = new QHBoxLayout();
  lblVlBud = ValueLabel(sbxBudova, "lblVlBud");
  lblPocVlBud = ValueLabel(sbxBudova, "lblPocVlBud");
  sbtLVBud = new QPushButton(QString::fromUtf8("Parcely listu vlastnictví"), sbxBudova);
  sbtLVBud->setObjectName(QStringLiteral("sbtLVBud"));
  bown->addWidget(new QLabel(QString::fromUtf8("Oprávněné osoby"), sbxBudova));
  bown->addWidget(lblVlBud);
  bown->addWidget(lblPocVlBud);
  bown->addStretch();
  bown->addWidget(sbtLVBud);
  bl->addLayout(bown);
  redBud = OwnerBox(sbxBudova, "redBud");
  bl->addWidget(redBud, 1);
  pgcData->addTab(sbxBudova, QString::fromUtf8("Budova"));
  // "Zápisy".
  sbxJPV = new QWidget(pgcData);
  auto* jl = new QVBoxLayout(sbxJPV);
  auto* split = new QSplitter(Qt::Vertical, sbxJPV);
  split->setObjectName(QStringLiteral("splZapis"));
  auto* pnlJPV = new QGroupBox(QString::fromUtf8("Omezení vlastnického práva"), split);
  auto* l1 = new QVBoxLayout(pnlJPV);
  grdJPV = RelGrid(pnlJPV, "grdJPV", 1);
  l1->addWidget(grdJPV);
  auto* pnlJine = new QGroupBox(QString::fromUtf8("Jiné zápisy"), split);
  pnlJine->setObjectName(QStringLiteral("pnlJine"));
  auto* l2 = new QVBoxLayout(pnlJine);
  grdList = RelGrid(pnlJine, "grdList", 2);
  l2->addWidget(grdList);
  jl->addWidget(split);
  pgcData->addTab(sbxJPV, QString::fromUtf8("Zápisy"));
  root->addWidget(pgcData, 1);

  auto* bottom = new QHBoxLayout();
  urlRen = new QPushButton(QString::fromUtf8("Katastr nemovitostí na internetu"), this);
  urlRen->setObjectName(QStringLiteral("urlRen"));
  urlRen->setFlat(true);
  sbtTisk = new QPushButton(QString::fromUtf8("Tisk výpisu parcely"), this);
  sbtTisk->setObjectName(QStringLiteral("sbtTisk"));
  sbtZavrit = new QPushButton(QString::fromUtf8("Zavřít"), this);
  sbtZavrit->setObjectName(QStringLiteral("sbtZavrit"));
  bottom->addWidget(urlRen);
  bottom->addStretch();
  bottom->addWidget(sbtTisk);
  bottom->addWidget(sbtZavrit);
  root->addLayout(bottom);

  connect(sbtTisk, &QPushButton::clicked, this, [this] { sbtTiskClick(); });
  connect(sbtLVPar, &QPushButton::clicked, this, [this] { sbtLVBud1Click(1); });
  connect(sbtLVBud, &QPushButton::clicked, this, [this] { sbtLVBud1Click(2); });
  connect(urlRen, &QPushButton::clicked, this, [this] { urlRenClick(); });
}

void TfrIskn::NaplnitVlastniky(QTextEdit* RichEdt, const std::vector<TIsknOwner>& Owners, std::uint16_t& PocetVlas,
                               bool aPrivateData) {
  PocetVlas = static_cast<std::uint16_t>(Owners.size());
  RichEdt->clear();
  QTextCursor c(RichEdt->document());
  bool first = true;
  for (const TIsknOwnerLine& line : IsknOwnerLines(Owners, aPrivateData)) {
    QTextCharFormat f;
    f.setForeground(Qt::black);
    switch (line.Style) {
      case TIsknOwnerLine::olHeader: f.setFontItalic(true); break;
      case TIsknOwnerLine::olType: f.setFontWeight(QFont::Bold); f.setForeground(QColor(0x33, 0x00, 0xcc)); break;
      case TIsknOwnerLine::olName: f.setFontWeight(QFont::Bold); break;
      case TIsknOwnerLine::olPartner: f.setFontItalic(true); break;
      default: break;
    }
    if (!first) c.insertBlock();
    first = false;
    c.insertText(QString::fromStdString(line.Text), f);
  }
  RichEdt->moveCursor(QTextCursor::Start);
}

void TfrIskn::FillGrid(QTableWidget* Grid, const tZapisRecs& Rows) {
  Grid->clearContents();
  Grid->setRowCount(std::max<int>(static_cast<int>(Rows.size()), 1));
  for (int r = 0; r < static_cast<int>(Rows.size()); ++r) {
    const std::vector<std::string> cells = IsknZapisCells(Rows[static_cast<std::size_t>(r)]);
    for (int c = 0; c < 7; ++c)
      Grid->setItem(r, c, new QTableWidgetItem(QString::fromStdString(" " + cells[static_cast<std::size_t>(c)])));
  }
  Grid->resizeRowsToContents();
}

void TfrIskn::DoOnShowFrame() {
  sbtTisk->setEnabled(InfoRight(IsknPrintParRight));
  urlRen->setEnabled(IsknInfoHooks().InfoParURL && !Trim(IsknInfoHooks().InfoParURL()).empty());
  QApplication::setOverrideCursor(Qt::WaitCursor);
  pgcData->setCurrentIndex(0);
  try {
    FInfo = IsknFillParcelInfo(FInPar, FPrivateData);
    FLoaded = true;
  } catch (...) {
    FInfo = TIsknParInfo();
    FLoaded = false;
  }
  QApplication::restoreOverrideCursor();
  ShowInfo();
  if (FInfo.Building && FBuilding) pgcData->setCurrentWidget(sbxBudova);
  if (sbtZavrit->isVisible()) sbtZavrit->setFocus();
}

void TfrIskn::ShowInfo() {
  const auto set = [](QLabel* L, const std::string& T) { L->setText(QString::fromStdString(T)); };
  set(lblOkres, FInfo.Okres);
  set(lblObec, FInfo.Obec);
  set(lblKatastr, FInfo.Katastr);
  set(lblDruhCisl, FInfo.DruhCisl);
  set(sttCisPar, FInfo.CisPar);
  set(sttVymera, FInfo.Vymera);
  set(sttDruhPoz, FInfo.DruhPoz);
  set(sttOchrana, FInfo.Ochrana);
  set(sttVyuziti, FInfo.Vyuziti);
  set(sttList, FInfo.List);
  set(sttRizeni, FInfo.Rizeni);
  set(lblListVl, IsknLVCaption(FInfo.LVPar));
  std::uint16_t count = 0;
  NaplnitVlastniky(redVlast, FInfo.ParOwners, count, FInfo.PrivateData);
  set(lblPocVlPar, IsknOwnerCount(count));
  pgcData->setTabVisible(pgcData->indexOf(sbxBudova), FInfo.Building);
  set(sttCastOb, FInfo.CastOb);
  set(sttTypBud, FInfo.TypBud);
  set(sttVyuzBud, FInfo.VyuzBud);
  set(sttParBud, FInfo.ParBud);
  set(sttOchrBud, FInfo.OchrBud);
  set(sttRizBud, FInfo.RizBud);
  set(lblVlBud, FInfo.Building ? IsknLVCaption(FInfo.LVBud) : std::string());
  NaplnitVlastniky(redBud, FInfo.Building ? FInfo.BudOwners : std::vector<TIsknOwner>(), count, FInfo.PrivateData);
  set(lblPocVlBud, IsknOwnerCount(count));
  pgcData->setTabVisible(pgcData->indexOf(sbxJPV), FInfo.Records);
  FillGrid(grdJPV, FInfo.ZapisVla);
  FillGrid(grdList, FInfo.ZapisJiny);
}

void TfrIskn::DoOnHideFrame() { FLoaded = false; }

void TfrIskn::sbtTiskClick() {
  if (!FLoaded) return;
  Ref<THtmlReport> report = MakeRef<THtmlReport>("Výpis parcely");
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (const std::string& piece : IsknExtractPieces(FInfo)) report->Add(piece);
  QApplication::restoreOverrideCursor();
  report->Show();
}

void TfrIskn::sbtLVBud1Click(int Tag) {
  if (!FLoaded) return;
  std::string tel = FInfo.Tel_Id;
  std::int32_t lv = FInfo.LVPar;
  if (Tag == 2 && FInfo.LVBud != FInfo.LVPar) {
    tel = FInfo.BudTel_ID;
    lv = FInfo.LVBud;
  }
  const tLongIDs ids = GetParIdsOfTel(nullptr, tel);
  if (ids.empty()) {
    MessageInfo("Na listu vlastnictví nebyly nalezeny parcely.");
    return;
  }
  const Ref<IIsknParFile> list = MakeTempParTable(ids);
  if (!list) {
    MessageError("Chyba založení dočasného souboru parcel !");
    return;
  }
  BrowserIsknPlot(list, "Parcely listu vlastnictví:  " + std::to_string(lv));
}

void TfrIskn::urlRenClick() {
  if (!FLoaded || !IsknInfoHooks().InfoParURL) return;
  std::string url = Trim(IsknInfoHooks().InfoParURL());
  // The template holds one "%s" for the register id; the id is the only text put in.
  const std::size_t p = url.find("%s");
  if (p != std::string::npos) url.replace(p, 2, QUrl::toPercentEncoding(QString::fromStdString(FInfo.Id)).toStdString());
  if (url.size() > 2047) url.resize(2047);
  if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(url)))) QApplication::beep();
}

// --- the dialog --------------------------------------------------------------------------------

TfrmIskn::TfrmIskn(QWidget* Owner) : TxForm(Owner) {
  setObjectName(QStringLiteral("frmIskn"));
  setWindowTitle(QString::fromUtf8("Výpis parcely z ISKN"));
  auto* l = new QVBoxLayout(this);
  frIskn = new TfrIskn(this);
  l->addWidget(frIskn);
  resize(860, 620);
  connect(frIskn->sbtZavrit, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

void TfrmIskn::AfterShow() { frIskn->DoOnShowFrame(); }

void TfrmIskn::Execute(const tPar& aPar, const std::string& DateDat, bool PrivateData, bool aBuilding,
                       bool EnabledLV) {
  TxForm::ExecuteInstance(
      [&]() -> TxForm* {
        auto* f = new TfrmIskn(MainForm());
        f->frIskn->FInPar = aPar;
        f->frIskn->FPrivateData = PrivateData;
        f->frIskn->FBuilding = aBuilding;
        f->frIskn->sbtLVPar->setEnabled(EnabledLV);
        f->frIskn->sbtLVBud->setEnabled(EnabledLV);
        f->frIskn->lblDataKeDni->setText(QString::fromStdString(DateDat));
        return f;
      },
      "TfrmIskn");
}

bool TfrmIskn::ExecuteId(const std::string& Id, bool aBuilding, bool EnabledLV) {
  tPar par;
  TjivTableInfo info;
  if (Id.empty() || !IsknParReadByIdInfo(Id, par, info)) {
    MessageWarning("Záznam parcely nebyl nalezen !");
    return false;
  }
  Execute(par, IsknDataDate(info), IsAnonymisedInfo(info), aBuilding, EnabledLV);
  return true;
}

}  // namespace korvi
