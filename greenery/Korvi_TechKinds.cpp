#include "greenery/Korvi_TechKinds.h"

#include <deque>

namespace korvi {

namespace {

using TT = TTechItemType;

TTechItem TechCode(const char* Field, const char* Label, const char* Book, bool Copy = true,
                   const char* Control = nullptr) {
  return {TT::Code, Field, Control ? Control : Field, Label, Book, 0, Control ? Control : Field, Copy, nullptr};
}

TTechItem TechCount(const char* Field, const char* Label, bool Copy) {
  return {TT::Count, Field, nullptr, Label, nullptr, 0, Field, Copy, nullptr};
}

TTechItem TechNum(const char* Field, const char* Label, const char* Unit, int Decimals, bool Copy,
                  const char* Group = nullptr) {
  return {TT::Number, Field, nullptr, Label, Unit, Decimals, Field, Copy, Group};
}

TTechItem TechDate(const char* Field, const char* Label) {
  return {TT::Date, Field, nullptr, Label, nullptr, 0, Field, true, nullptr};
}

// The area of the drawing in the group "Výměra".
TTechItem TechGrfArea() { return {TT::GrfArea, "Vymera", "edtVymera", "", "m2", 2, nullptr, false, "Výměra"}; }

// The length of the drawing beside the length measured in the field, in the group "Délka".
TTechItem TechGrfLength() { return {TT::GrfLength, "Delka", "edtDelka", "z grafiky", "m", 2, nullptr, false, "Délka"}; }
TTechItem TechDelkaMer() {
  return {TT::Number, "DelkaMer", "edtDelkaMer", "měřená ", "m", 2, "DelkaMer", false, "Délka"};
}

std::vector<TTechKindSpec> TechBuild() {
  std::vector<TTechKindSpec> r;
  const TTechItem vyska = TechNum("Vyska", "Výška : ", "m", 1, true);

  r.push_back({100, "Mobilní zeleň",
               {TechCode("Typ", "Typ výsadby :", "TYPMOBILNIZELEN"), TechCount("Pocet", "Počet : ", true),
                TechNum("Vymera", "Výměra : ", "m2", 2, true)},
               {{"Typ", "Typ mobilní zeleň"}, {"Pocet", "Počet kusů mobilní zeleně"}, {"Vymera", "Výměra mobilní zeleně"}},
               {"Udrzovatel", "Typ"}, false, false});

  r.push_back({111, "Cesty",
               {TechCode("Povrch", "Typ povrchu :", "POVRCHCESTA"), TechCode("Kategorie", "Kategorie :", "KATEGORIECESTA"),
                TechGrfArea()},
               {{"Povrch", "Typ povrchu cesty"}, {"Kategorie", "Kategorie cesty"}},
               {"Udrzovatel", "Kategorie", "Povrch"}, false, false});

  r.push_back({112, "Schodiště",
               {TechCount("PocetSchodu", "Počet schodů : ", true), TechNum("Delka", "Délka : ", "m", 2, true),
                TechGrfArea()},
               {{"PocetSchodu", "Počet schodů"}, {"Delka", "Délka"}},
               {"Udrzovatel"}, false, false});

  r.push_back({113, "Hřiště", {TechCode("Typ", "Bližší určení :", "TYPHRISTE"), TechGrfArea()},
               {{"Typ", "Typ hřiště"}}, {"Udrzovatel", "Typ"}, false, false});

  r.push_back({114, "Vodní plochy", {TechCode("Typ", "Bližší určení :", "TYPVODNIPLOCHY"), TechGrfArea()},
               {{"Typ", "Typ vodní plochy"}}, {"Udrzovatel", "Typ"}, false, false});

  r.push_back({115, "Opěrné zídky",
               {TechCode("Typ", "Typ zdiva :", "TYPOPERNEZIDKY"), TechGrfLength(), TechDelkaMer(),
                TechNum("Vymera", "Výměra : ", "m2", 2, false), vyska},
               {{"Typ", "Typ zdiva"}, {"DelkaMer", "Délka měřená"}, {"Vyska", "Výška"}, {"Vymera", "Výměra"}},
               {"Udrzovatel", "Typ"}, false, false});

  r.push_back({116, "Oplocení",
               {TechCode("Typ", "Typ  :", "TYPOPLOCENI"), TechGrfLength(), TechDelkaMer(), vyska},
               {{"Typ", "Typ oplocení"}, {"DelkaMer", "Délka měřená"}, {"Vyska", "Výška"}},
               {"Udrzovatel", "Typ"}, false, false});

  r.push_back({117, "Drobné stavby", {TechCode("Typ", "Typ stavby :", "TYPDROBNESTAVBY"), TechGrfArea()},
               {{"Typ", "Typ drobné stavby"}}, {"Udrzovatel", "Typ"}, false, false});

  r.push_back({118, "Závlaha", {TechGrfArea()}, {}, {"Udrzovatel"}, false, false});

  r.push_back({122, "Lavička", {TechCode("Typ", "Typ  :", "TYPLAVICKA")}, {{"Typ", "Typ lavičky"}},
               {"Udrzovatel", "Typ"}, false, false});
  r.push_back({123, "Jiné doplňky", {TechCode("Typ", "Typ  :", "TYPJINEDOPLNKY")}, {{"Typ", "Typ jiných doplňků"}},
               {"Udrzovatel", "Typ"}, false, false});
  r.push_back({124, "Zahradní hydrant", {TechCode("Typ", "Typ  :", "TYPZAHRADNIHYDRANT")},
               {{"Typ", "Typ zahradního hydrantu"}}, {"Udrzovatel", "Typ"}, false, false});

  r.push_back({125, "Rabátko",
               {TechCode("Vyuziti", "Využití :", "VYUZITIRABATKO"), TechCode("Zavlaha", "Závlaha :", "ZAVLAHARABATKO"),
                TechCode("TypHrana", "Typ hrany :", "TYPHRANARABATKO"),
                TechCode("TypMriz", "Typ mříže  :", "TYPMRIZRABATKO"), TechGrfArea()},
               {{"Vyuziti", "Využití rabátka"}, {"Zavlaha", "Závlaha rabátka"}, {"TypHrana", "Typ hrany rabátka"},
                {"TypMriz", "Typ mříže rabátka"}},
               {}, true, false});

  r.push_back({126, "Kácený strom",
               {{TT::Taxon, "Taxon", "edtTaxon", " Taxon ", nullptr, 0, "Taxon", true, nullptr},
                TechNum("ObvodKmene", "Obvod kmene : ", "cm", 1, true),
                {TT::Text, "InvCislo", "edtInvCislo", "Inv.číslo  :", nullptr, 0, "InvCislo", false, nullptr},
                TechCode("DuvodKaceni", "Důvod kácení :", "DUVODKACENISTROMU"),
                TechDate("DatumKaceniOd", "Datum kácení od : "), TechDate("DatumKaceniDo", "Datum kácení do : "),
                TechCode("NovaVysadba", "Nová výsadba :", "EXISTUJE"), TechDate("DatumNoveVysadby", "Datum nové výsadby : "),
                TechCode("NahradniVysadba", "Náhradní výsadba :", "EXISTUJE"),
                TechDate("DatumNahradniVysadby", "Datum náhradní výsadby : "),
                TechCode("PamatkoveChraneno", "Památkově chráněno :", "EXISTUJE"),
                {TT::Text, "Zadatel", "edtZadatel", "Žadatel :", nullptr, 0, "Zadatel", true, nullptr},
                TechCode("SouhlasVydal", "Souhlas vydal :", "SOUHLASKACENISTROMU")},
               {{"Taxon", "Taxon"}, {"ObvodKmene", "Obvod kmene"}, {"InvCislo", "Inventární číslo"},
                {"DuvodKaceni", "Důvod kácení"}, {"DatumKaceniOd", "Datum kácení od"},
                {"DatumKaceniDo", "Datum kácení do"}, {"NovaVysadba", "Nová výsadba"},
                {"DatumNoveVysadby", "Datum nové výsadby"}, {"NahradniVysadba", "Náhradní výsadba"},
                {"DatumNahradniVysadby", "Datum náhradní výsadby"}, {"PamatkoveChraneno", "Památkově chráněno"},
                {"Zadatel", "Žadatel"}, {"SouhlasVydal", "Kdo vydal souhlas"}},
               {"Udrzovatel"}, false, true});

  r.push_back({130, "Pískoviště", {TechGrfArea()}, {}, {"Udrzovatel"}, false, false});

  r.push_back({150, "Posyp", {TechCode("Typ", "Typ  :", "TYPPOSYP"), TechGrfLength(), TechDelkaMer()},
               {{"Typ", "Typ posypu"}, {"DelkaMer", "Délka měřená"}}, {"Udrzovatel", "Typ"}, false, false});

  // The record calls the method of collection "ZpSberu"; its controls and right keep the longer name.
  r.push_back({161, "Listí",
               {TechCode("ZpSberu", "Způsob sběru :", "ZPUSOBSBERU", true, "ZpusobSberu"),
                {TT::SlopeAreas, "Vymera", "edtVymera", " Výměry ", "m2", 2, nullptr, false, nullptr}},
               {{"ZpusobSberu", "Způsob sběru"}}, {"ZpSberu"}, false, true});

  // Numbers, counts and dates are named after their fields unless given.
  for (TTechKindSpec& s : r)
    for (TTechItem& i : s.Items)
      if (!i.Control) {
        static std::deque<std::string> names;  // the names live as long as the descriptions
        names.push_back((i.Type == TT::Date ? std::string("dt") : std::string("edt")) + i.Field);
        i.Control = names.back().c_str();
      }
  return r;
}

}  // namespace

const std::vector<TTechKindSpec>& KorviTechKindSpecs() {
  static const std::vector<TTechKindSpec> r = TechBuild();
  return r;
}

const TTechKindSpec* KorviTechKindSpec(std::uint16_t Level) {
  for (const TTechKindSpec& s : KorviTechKindSpecs())
    if (s.Level == Level) return &s;
  return nullptr;
}

}  // namespace korvi
