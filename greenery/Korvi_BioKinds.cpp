#include "greenery/Korvi_BioKinds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

#include "greenery/Korvi_T_Db.h"
#include "greenery/Korvi_TaxonyFrame.h"
#include "ui/crNumericEdit.h"

namespace korvi {

namespace {

using TI = TKindItemType;

TKindItem Code(const char* Field, const char* Label, const char* Book, bool Copy = true,
               const char* Control = nullptr, const char* Right = nullptr) {
  return {TI::Code, Field, Control ? Control : Field, Label, Book, 0, Right ? Right : Field, Copy, nullptr};
}

TKindItem Count(const char* Field, const char* Control, const char* Label, const char* Right, bool Copy = true) {
  return {TI::Count, Field, Control, Label, nullptr, 0, Right, Copy, nullptr};
}

TKindItem Num(const char* Field, const char* Label, const char* Unit, int Decimals, bool Copy = true,
              const char* Group = nullptr) {
  return {TI::Number, Field, nullptr, Label, Unit, Decimals, Field, Copy, Group};
}

TKindItem Inv() { return {TI::Text, "InvCislo", "edtInvCislo", "Inv.číslo  :", nullptr, 0, "InvCislo", false, nullptr}; }

const TKindAreaRow Net{"čistá ", "Vymera", "Svaz", ""};

const TKindRight Taxony{"Taxony", "Zastoupení taxonů"};
const TKindRight Typ(const char* Caption) { return {"Typ", Caption}; }
const TKindRight Fyzio{"Fyzio", "Fyziologický věk"};
const TKindRight Vyska{"Vyska", "Výška"};
const TKindRight Koruna{"Koruna", "Nasazení koruny"};
const TKindRight SadHodnota{"SadHodnota", "Sadovnická hodnota"};
const TKindRight ZapojSkupiny{"ZapojSkupiny", "Zapojení skupiny"};
const TKindRight InvCislo{"InvCislo", "Inventární číslo"};
const TKindRight PocetStromu{"PocetStromu", "Počet stromů"};

std::vector<TKindSpec> Build() {
  std::vector<TKindSpec> r;
  const TKindItem vyska = Num("Vyska", "Výška : ", "m", 1);
  const TKindItem koruna = Num("Koruna", "Nasazení koruny : ", "m", 1);
  const TKindItem sad = Num("SadHodnota", "Sadovnická hodnota : ", nullptr, 1);
  // The record calls the value of a group's closure "ZapojSkup"; its control and right keep the
  // longer name.
  const TKindItem zapoj{TI::Number, "ZapojSkup", "edtZapojSkupiny", "Hodnota zapoj.skupiny : ", nullptr, 1,
                        "ZapojSkupiny", true, nullptr};

  r.push_back({40, "Skupina stromů",
               {Code("Typ", "Typ :", "TYPSKPSTROMU"), Code("Fyzio", "Věk :", "FYZIO"),
                Code("Zapojeni", "Zapojení :", "ZAPOJSKPSTROMU"),
                Count("Pocet", "edtPocetStromu", "Počet stromů : ", "PocetStromu"), vyska, koruna, sad, zapoj, Inv()},
               8,
               {Net, {"s keři", "VymeraK", "SvazK", "K"}, {"s trávníky", "VymeraT", "SvazT", "T"}},
               TKindTaxa::Main,
               {Typ("Typ SkpStromu"), Fyzio, {"Zapojeni", "Zapojení skupiny"}, PocetStromu, Vyska, Koruna, SadHodnota,
                ZapojSkupiny, InvCislo, Taxony},
               {"Udrzovatel", "Fyzio", "Zapojeni"}});

  r.push_back({50, "Solitérní keř",
               {Code("Typ", "Typ :", "TYPKERE"), Code("Fyzio", "Věk :", "FYZIO"),
                Num("PrumerKoruny", "Průměr koruny : ", "m", 1),
                {TI::Taxon, "Taxon", "edtTaxon", " Taxon ", nullptr, 0, "Taxon", true, nullptr}, vyska, koruna, sad,
                Code("PudoPokryv", "Půdopokryvnost :", "PUDOPOKRYVKERE"), Inv()},
               9,
               {},
               TKindTaxa::None,
               {Typ("Typ keře"), Fyzio, {"PrumerKoruny", "Průměr koruny"}, {"Taxon", "Taxon"}, Vyska, Koruna, SadHodnota,
                {"PudoPokryv", "Půdopokryvnost"}, InvCislo},
               {"Udrzovatel", "Typ", "Fyzio"}});

  r.push_back({60, "Skupina keřů",
               {Code("Typ", "Typ :", "TYPSKPKERU"), Code("Fyzio", "Věk :", "FYZIO"),
                Code("Zahon", "Záhon :", "ZVYSENEZAHONY"), Code("Spec", "Specifikace :", "SPECSKPKERU"), vyska, koruna,
                sad, zapoj, Inv()},
               8,
               {Net, {"pod stromy", "VymeraS", "SvazS", "S"}},
               TKindTaxa::Main,
               {Typ("Typ skupiny keřů"), Fyzio, {"Zahon", "Zvýšené záhony"}, {"Spec", "Bližší specifikace"}, Vyska,
                Koruna, SadHodnota, ZapojSkupiny, InvCislo, Taxony},
               {"Udrzovatel", "Spec", "Fyzio"}});

  r.push_back({61, "Živé ploty",
               {Code("Typ", "Typ :", "TYPZIVEPLOTY"), vyska, Num("Delka", "Délka : ", "m", 1),
                Num("Sirka", "Šířka : ", "m", 1),
                {TI::CutArea, "PlochaOrezu", "edtPlochaOrezu", "Plocha ořezu : ", "m2", 2, "PlochaOrezu", false, nullptr},
                sad},
               6,
               {Net},
               TKindTaxa::Page,
               {Typ("Typ živého plotu"), Vyska, {"Delka", "Délka"}, {"Sirka", "Šířka"}, {"PlochaOrezu", "Plocha ořezu"},
                SadHodnota, Taxony},
               {"Udrzovatel", "Typ"}});

  r.push_back({62, "Mlazina", {Code("Typ", "Typ :", "TYPMLAZINA"), vyska}, 2, {Net}, TKindTaxa::None,
               {Typ("Typ mlaziny"), Vyska}, {"Udrzovatel", "Typ"}});

  r.push_back({70, "Intenzivní plochy",
               {Code("Typ", "Typ :", "TYPINTPLOCHY"), Code("Zahon", "Záhony :", "ZVYSENEZAHONY", true, "Zahony", "Zahony")},
               2, {Net}, TKindTaxa::Page,
               {Typ("Typ intenzivních ploch"), {"Zahony", "Zvýšené záhony"}, Taxony},
               {"Udrzovatel", "Typ"}});

  r.push_back({73, "Produkční plocha", {Code("Typ", "Typ kultury :", "TYPPRODUKCNIPLOCHA")}, 1, {Net},
               TKindTaxa::None, {Typ("Typ produkční plochy")}, {"Udrzovatel", "Typ"}});

  r.push_back({80, "Trávník",
               {Code("Lista", "Lišta :", "LISTATRAVNIKU"), Code("Typ", "Typ :", "TYPTRAVNIKU")},
               2,
               {Net, {"pod stromy, keři", nullptr, "SvazSK", "SK"}},
               TKindTaxa::None,
               {Typ("Typ trávníku"), {"Lista", "Lišta trávníku"}},
               {"Spravce", "Udrzovatel", "Typ"}});

  r.push_back({90, "Ostatní plochy", {Code("Typ", "Typ :", "TYPOSTATNIPLOCHY")}, 1, {Net}, TKindTaxa::None,
               {Typ("Typ ostatních ploch")}, {"Udrzovatel", "Typ"}});

  r.push_back({140, "Alej",
               {Code("Typ", "Typ :", "TYPALEJE"), Code("Fyzio", "Věk :", "FYZIO"),
                Code("Tvarovani", "Tvarování :", "TVAROVANI"), Code("Okoli", "Okolí :", "OKOLI"),
                Count("Pocet", "edtPocetStromu", "Počet stromů : ", "PocetStromu"),
                {TI::Graphic, "Delka", "edtDelka", "z grafiky", "m", 2, nullptr, false, "délka"},
                {TI::Number, "DelkaMer", "edtDelkaMer", "měřená ", "m", 2, "DelkaMer", false, "délka"},
                {TI::Number, "Vymera", "edtVymera", "Výměra : ", "m2", 2, "Vymera", false, nullptr}, vyska},
               9,
               {},
               TKindTaxa::Main,
               {Typ("Typ aleje"), Fyzio, {"Tvarovani", "Tvarování"}, {"Okoli", "Okoli"}, PocetStromu,
                {"DelkaMer", "Délka měřená"}, Vyska, {"Vymera", "Výměra měřená"}, Taxony},
               {"Udrzovatel", "Typ"}});

  r.push_back({141, "Podrost", {Code("Typ", "Typ :", "TYPPODROSTU")}, 1, {Net}, TKindTaxa::None,
               {Typ("Typ podrostu")}, {"Udrzovatel", "Typ"}});

  r.push_back({142, "Stromoradi",
               {Code("Typ", "Typ :", "TYPSTROMORADI"), Code("Fyzio", "Věk :", "FYZIO"),
                Code("Tvarovani", "Tvarování :", "TVAROVANISTROMORADI"), Code("Okoli", "Okolí :", "OKOLI"),
                Count("PocetStromu", "edtPocetStromu", "Počet stromů : ", "PocetStromu"),
                Count("PocetRad", "edtPocetRad", "Počet řad : ", "PocetRad"), sad,
                {TI::Graphic, "VymeraGr", "edtVymeraGr", "z grafiky", "m2", 2, nullptr, false, "výměra"},
                {TI::Number, "VymeraMer", "edtVymeraMer", "měřená ", "m2", 2, "VymeraMer", false, "výměra"}, vyska},
               10,
               {},
               TKindTaxa::Main,
               {Typ("Typ stromořadí"), Fyzio, {"Tvarovani", "Tvarování"}, {"Okoli", "Okolí"}, PocetStromu,
                {"PocetRad", "Počet řad"}, SadHodnota, Vyska, {"VymeraMer", "Výměra měřená"}, Taxony},
               {"Udrzovatel", "Typ"}});

  // Numbers are named after their fields unless given; a number's right is its field's.
  for (TKindSpec& s : r)
    for (TKindItem& i : s.Items)
      if (!i.Control) {
        static std::deque<std::string> names;  // the names live as long as the descriptions
        names.push_back(std::string("edt") + i.Field);
        i.Control = names.back().c_str();
      }
  return r;
}

int KindFieldAt(std::uint16_t Level, const char* Field) {
  const TKorviDatabaseDef* def = KorviDatabase(Level);
  return def ? KorviRecordOffset(def->Rec, Field) : -1;
}

}  // namespace

const std::vector<TKindSpec>& KorviKindSpecs() {
  static const std::vector<TKindSpec> r = Build();
  return r;
}

const TKindSpec* KorviKindSpec(std::uint16_t Level) {
  for (const TKindSpec& s : KorviKindSpecs())
    if (s.Level == Level) return &s;
  return nullptr;
}

double HedgeCutArea(double Length, double Width, double Height) {
  const double area = Length * Width + 2 * Length * Height + 2 * Width * Height;
  return std::nearbyint(area * 100) / 100;  // the default rounding mode: halves to even
}

// At the field's own width, as every typed accessor of the register's records.
std::uint16_t KorviRecWord(const void* Rec, std::uint16_t Level, const char* Field) {
  return static_cast<std::uint16_t>(KorviRecInt32(Rec, Level, Field));
}

void KorviSetRecWord(void* Rec, std::uint16_t Level, const char* Field, std::uint16_t Value) {
  KorviSetRecInt32(Rec, Level, Field, Value);
}

std::vector<tZastoupeniTaxonuRec> KorviRecShares(const void* Rec, std::uint16_t Level) {
  std::vector<tZastoupeniTaxonuRec> r;
  const int at = KindFieldAt(Level, "Taxony");
  if (at < 0) return r;
  const int count = std::min<int>(KorviRecWord(Rec, Level, "PocTaxonu"), TaxonShareCount);
  const auto* p = static_cast<const std::uint8_t*>(Rec) + at;
  for (int i = 0; i < count; ++i, p += TaxonShareSize) {
    tZastoupeniTaxonuRec s;
    std::memcpy(&s.Cislo, p, sizeof s.Cislo);
    s.Zastoupeni = p[4];
    r.push_back(s);
  }
  return r;
}

void KorviSetRecShares(void* Rec, std::uint16_t Level, const std::vector<tZastoupeniTaxonuRec>& Shares) {
  const int at = KindFieldAt(Level, "Taxony");
  if (at < 0) return;
  const int count = std::min<int>(static_cast<int>(Shares.size()), TaxonShareCount);
  auto* p = static_cast<std::uint8_t*>(Rec) + at;
  std::memset(p, 0, TaxonShareCount * TaxonShareSize);
  for (int i = 0; i < count; ++i, p += TaxonShareSize) {
    std::memcpy(p, &Shares[static_cast<std::size_t>(i)].Cislo, sizeof(std::int32_t));
    p[4] = Shares[static_cast<std::size_t>(i)].Zastoupeni;
  }
  KorviSetRecWord(Rec, Level, "PocTaxonu", static_cast<std::uint16_t>(count));
}

}  // namespace korvi
