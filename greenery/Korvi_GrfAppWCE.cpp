// The asset-event set-up of the greenery application (with application module 7 only) and the
// asset-event data of one object taken from its attribute record.
#include <initializer_list>

#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_T_Db.h"

namespace korvi {

namespace {

TGrfAppCodeBookRec EventBook(const std::string& Name, const std::string& Caption) {
  TGrfAppCodeBookRec r;
  r.Name = Name;
  r.Caption = Caption;
  return r;
}

// Where an object's quantity comes from.
enum TQuantity : std::uint8_t { qItem, qSlopeAreas, qField };

struct TWCELevelData {
  std::initializer_list<std::uint16_t> Levels;
  std::initializer_list<const char*> Codes;  // the fields of the code values, in linkage order
  TQuantity Quantity;
  const char* Field;  // for qField
  tWCE_UnitMeasure Unit;
};

const TWCELevelData WCELevelData[] = {
    {{30}, {"Typ", "Fyzio", "Tvarovani"}, qItem, "", twceUM_Item},
    {{50}, {"Typ", "Fyzio", "PudoPokryv"}, qItem, "", twceUM_Item},
    {{40}, {"Typ", "Fyzio", "Zapojeni"}, qSlopeAreas, "", twceUM_SquareMeter},
    {{60}, {"Typ", "Spec", "Fyzio", "Zahon"}, qSlopeAreas, "", twceUM_SquareMeter},
    {{61, 62, 73, 90, 141}, {"Typ"}, qSlopeAreas, "", twceUM_SquareMeter},
    {{70}, {"Typ", "Zahon"}, qSlopeAreas, "", twceUM_SquareMeter},
    {{80}, {"Typ", "Lista"}, qSlopeAreas, "", twceUM_SquareMeter},
    {{161}, {"ZpSberu"}, qSlopeAreas, "", twceUM_SquareMeter},
    // A mobile planting, a bench, another accessory or a hydrant is one item whatever its count.
    {{100, 122, 123, 124}, {"Typ"}, qItem, "", twceUM_Item},
    {{111}, {"Povrch", "Kategorie"}, qField, "Vymera", twceUM_SquareMeter},
    {{112, 118, 130}, {}, qField, "Vymera", twceUM_SquareMeter},
    {{113, 114, 117}, {"Typ"}, qField, "Vymera", twceUM_SquareMeter},
    {{115, 116, 150}, {"Typ"}, qField, "DelkaMer", twceUM_Meter},
    {{125}, {"Vyuziti", "Zavlaha", "TypHrana", "TypMriz"}, qField, "Vymera", twceUM_SquareMeter},
    {{140}, {"Typ", "Fyzio", "Tvarovani", "Okoli"}, qField, "DelkaMer", twceUM_Meter},
    {{142}, {"Typ", "Fyzio", "Tvarovani", "Okoli"}, qField, "VymeraMer", twceUM_SquareMeter},
};

const TWCELevelData* WCEDataOf(std::uint16_t Level) {
  for (const TWCELevelData& d : WCELevelData)
    for (std::uint16_t l : d.Levels)
      if (l == Level) return &d;
  return nullptr;
}

}  // namespace

void TKorviGrfAppInterface::SetUpWCE() {
  // A new log-in declares afresh what the previous one declared.
  WCELevels.reset();
  WCESlopePriceLevels.reset();
  UdrzbaLevels.reset();
  WCELevelTable.clear();
  UdrzbaLevelTable.clear();
  for (std::uint16_t l : {40, 60, 61, 62, 70, 73, 80, 90, 141, 161}) WCESlopePriceLevels.set(l);
  for (std::uint16_t l : {30, 40, 50, 60, 61, 62, 70, 73, 80, 90, 140, 141, 142, 100, 111, 112, 113, 114, 115, 116,
                          117, 118, 122, 123, 124, 125, 130, 150, 161})
    WCELevels.set(l);
  for (std::uint16_t l : {30, 40, 50, 60, 61, 62, 70, 73, 80, 90, 140, 141, 142}) UdrzbaLevels.set(l);
  TGrfAppCodeBookRecs books;
  for (const TGrfAppLevelRec& l : KorviLevels()) {
    if (!LevelInSet(WCELevels, l.Number)) continue;
    WCELevelTable.push_back({l.Number, l.Name});
    if (LevelInSet(UdrzbaLevels, l.Number)) UdrzbaLevelTable.push_back({l.Number, l.Name});
    const std::string number = std::to_string(l.Number);
    const std::string caption = "PKU\\\"" + l.Name + "\"";
    books.push_back(EventBook("PRO_" + number, caption + " - provozní události"));
    books.push_back(EventBook("KAP_" + number, caption + " - kapitálové události"));
  }
  books.push_back(EventBook("PKUZDROJFINANCOVANI", "PKU\\Zdroj financování PKU"));
  books.push_back(EventBook("PKUTYPLEGISLATIV", "PKU\\Typ legislativního dokumentu"));
  RegisterCodeBooks(books);
  FillWCELinkage();
  if (RegisterWCEActions) RegisterWCEActions();
}

void TKorviGrfAppInterface::FillWCELinkage() {
  WCELinkageTable = {
      {30, {"TYPSTROMU", "FYZIO", "TVAROVANI"}},
      {50, {"TYPKERE", "FYZIO", "PUDOPOKRYVKERE"}},
      {40, {"TYPSKPSTROMU", "FYZIO", "ZAPOJSKPSTROMU"}},
      {60, {"TYPSKPKERU", "SPECSKPKERU", "FYZIO"}},
      {80, {"TYPTRAVNIKU", "LISTATRAVNIKU"}},
      {61, {"TYPZIVEPLOTY"}},
      {70, {"TYPINTPLOCHY", "ZVYSENEZAHONY"}},
      {62, {"TYPMLAZINA"}},
      {73, {"TYPPRODUKCNIPLOCHA"}},
      {90, {"TYPOSTATNIPLOCHY"}},
      {100, {"TYPMOBILNIZELEN"}},
      {140, {"TYPALEJE", "FYZIO", "TVAROVANI", "OKOLI"}},
      {142, {"TYPSTROMORADI", "FYZIO", "TVAROVANI", "OKOLI"}},
      {141, {"TYPPODROSTU"}},
      {125, {"VYUZITIRABATKO", "ZAVLAHARABATKO", "TYPHRANARABATKO", "TYPMRIZRABATKO"}},
      {111, {"POVRCHCESTA", "KATEGORIECESTA"}},
      {112, {}},
      {113, {"TYPHRISTE"}},
      {114, {"TYPVODNIPLOCHY"}},
      {115, {"TYPOPERNEZIDKY"}},
      {116, {"TYPOPLOCENI"}},
      {117, {"TYPDROBNESTAVBY"}},
      {118, {}},
      {122, {"TYPLAVICKA"}},
      {123, {"TYPJINEDOPLNKY"}},
      {124, {"TYPZAHRADNIHYDRANT"}},
      {130, {}},
      {150, {"TYPPOSYP"}},
      {161, {"ZPUSOBSBERU"}},
  };
}

bool TKorviGrfAppInterface::GetDataForWCEFromDbRec(const void* Rec, tWCE_ValuesCodebook* ValuesCodebook,
                                                   TWCE_CountUnitsMeasure* CountUnitsMeasure,
                                                   tWCE_UnitMeasure* UnitMeasure) {
  if (!Rec) return false;
  const std::uint16_t level = DbRecIdt(Rec).Level;
  const TWCELevelData* d = WCEDataOf(level);
  if (!d) return false;
  if (ValuesCodebook) {
    std::size_t i = 0;
    for (const char* field : d->Codes) (*ValuesCodebook)[i++] = KorviRecInt32(Rec, level, field);
  }
  if (CountUnitsMeasure) {
    switch (d->Quantity) {
      case qItem: (*CountUnitsMeasure)[0] = 1.0; break;
      case qField: (*CountUnitsMeasure)[0] = KorviRecDouble(Rec, level, d->Field); break;
      case qSlopeAreas:
        for (int i = 0; i < 3; ++i)
          (*CountUnitsMeasure)[static_cast<std::size_t>(i)] = KorviRecDouble(Rec, level, "Svaz" + std::to_string(i + 1));
        break;
    }
  }
  if (UnitMeasure) *UnitMeasure = d->Unit;
  return true;
}

}  // namespace korvi
