#include "greenery/Korvi_MaskRuns.h"

#include "dbaccess/T_JIV.h"
#include "greenery/Korvi_BioKindRun.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "greenery/Korvi_T_Db.h"
#include "greenery/Korvi_TechKindRun.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"

namespace korvi {

void TMaskRun::RegisterField(const std::string& Item, const std::string& Caption) {
  if (!Rights) return;
  const std::string level = std::to_string(FLevel);
  const std::string shortName = App ? App->GetLevelShortName(FLevel) : std::string();
  Rights->RegisterRight("AppDb\\" + level + "\\" + Item,
                        "Položky aplikační databáze\\" + level + " " + shortName + "\\" + Caption, sgUsers);
}

void TMaskRun::RegisterRights() {
  RegisterField("Comment", "Poznámka");
  RegisterField("ApplClib", "Schránka vybraných položek");
  RegisterField("Clipboard", "Schránka");
}

void TMaskRun::StyleFromDb(std::int32_t Theme, const void*, std::string& Text) {
  if (Theme == 0) Text.clear();
}

void TMaskRun::LabelFromDb(std::int32_t Theme, const void*, std::string& Text) {
  if (Theme == 0) Text.clear();
}

void TOblMaskRun::RegisterRights() {
  TMaskRun::RegisterRights();
  RegisterField("Oblast", "Oblast");
}

void TObjMaskRun::RegisterRights() {
  TUscMaskRun::RegisterRights();
  static const char* const items[][2] = {
      {"Spravce", "Správce"},         {"Udrzovatel", "Udržovatel"},
      {"Trida", "Intenzitní třída"},  {"Stav", "Stav"},
      {"DatumStav", "Stav k datu"},   {"Zamereni", "Způsob zaměření"},
      {"Porizeni", "Způsob pořízení"}, {"DatumVzniku", "Datum vzniku"},
      {"DatumKontroly", "Datum kontroly"},
  };
  for (const auto& i : items) RegisterField(i[0], i[1]);
}

void TBioMaskRun::RegisterRights() {
  TObjMaskRun::RegisterRights();
  RegisterField("Kontakt", "Kontakt s okolím");
  RegisterField("Defekty", "Defekty");
  RegisterField("Rusty", "Růsty");
}

void TStromRun::RegisterRights() {
  TBioMaskRun::RegisterRights();
  static const char* const items[][2] = {
      {"Typ", "Typ stromu"},
      {"Fyzio", "Fyziologický věk"},
      {"PrumerKoruny", "Průměr koruny"},
      {"Taxon", "Taxon"},
      {"Vyska", "Výška"},
      {"Koruna", "Nasazení koruny"},
      {"SadHodnota", "Sadovnická hodnota"},
      {"Tvarovani", "Tvarování"},
      {"ObvodKmene", "Obvod kmene"},
      {"Prislusnost", "Příslušnost"},
      {"InvCislo", "Inventární číslo"},
      {"Umisteni", "Umístění"},
      {"VstupKeKorenum", "Vstup ke kořenům"},
      {"Perspektiva", "Perspektiva dřevin"},
      {"Nalehavost", "Naléhavost zásahu"},
      {"TypZasahu", "Typy zásahů"},
      {"Vitalita", "Vitalita dřevin"},
      {"Bezpecnost", "Provozní bezpečnost"},
      {"Doporuceno", "Doporučený zásah"},
  };
  for (const auto& i : items) RegisterField(i[0], i[1]);
}

void TStromRun::StyleFromDb(std::int32_t Theme, const void* Rec, std::string& Text) {
  if (Theme != 0 || !Rec) return;
  Text = std::to_string(FLevel) + "\\" + std::to_string(KorviRecInt32(Rec, FLevel, "Udrzovatel")) + "\\" +
         std::to_string(KorviRecInt32(Rec, FLevel, "Tvarovani")) + "\\" +
         std::to_string(KorviRecInt32(Rec, FLevel, "Typ"));
}

void TStromRun::LabelFromDb(std::int32_t Theme, const void* Rec, std::string& Text) {
  if ((Theme != 0 && Theme != 1) || !Rec) return;
  const int at = KorviRecordOffset(KorviDatabase(FLevel)->Rec, "InvCislo");
  Text = JivSlotText(static_cast<const std::uint8_t*>(Rec) + at);
}

void TOblastRun::RegisterRights() {
  TMaskRun::RegisterRights();
  static const char* const items[][2] = {
      {"Cadaster", "Určení příslušnosti ke katastru"},
      {"District", "Určení příslušnosti k městské části"},
      {"Nazev", "Název oblasti"},
      {"EvidCislo", "Evidenční číslo oblasti"},
      {"Spravce", "Správce"},
      {"Udrzovatel", "Udržovatel"},
      {"Trida", "Intenzitní třída"},
      {"Pristup", "Přístup k zeleni"},
      {"Ochrana", "Stupeň ochrany památek"},
      {"DruhZelene", "Druh zeleně"},
      {"Vyznam", "Významnost v systému zeleně"},
      {"RokRealizace", "Rok realizace"},
      {"CenaRealizace", "Cena realizace"},
      {"Stav", "Celkový stav oblasti"},
      {"DatumStav", "Stav k datu"},
      {"Podklady", "Mapové podklady"},
      {"Zpracovatel", "Zpracovatel pasportu"},
      {"OchPamatek", "Ochrana památek"},
      {"OchPrirody", "Ochrana přírody"},
  };
  for (const auto& i : items) RegisterField(i[0], i[1]);
}

void TOblastRun::StyleFromDb(std::int32_t Theme, const void* Rec, std::string& Text) {
  if (Theme != 0 || !Rec) return;
  Text = std::to_string(FLevel) + "\\" + std::to_string(KorviRecInt32(Rec, FLevel, "Udrzovatel"));
}

void TOblastRun::LabelFromDb(std::int32_t Theme, const void* Rec, std::string& Text) {
  if ((Theme != 0 && Theme != 1) || !Rec) return;
  const int at = KorviRecordOffset(KorviDatabase(FLevel)->Rec, "Nazev");
  Text = JivSlotText(static_cast<const std::uint8_t*>(Rec) + at);
}

void TSvazitostRun::RegisterRights() {
  TMaskRun::RegisterRights();
  RegisterField("Sklon", "Sklon");
}

void TSvazitostRun::StyleFromDb(std::int32_t Theme, const void* Rec, std::string& Text) {
  if (Theme != 0 || !Rec) return;
  Text = std::to_string(FLevel) + "\\" + std::to_string(KorviRecInt32(Rec, FLevel, "Sklon"));
}

void TSvazitostRun::LabelFromDb(std::int32_t Theme, const void*, std::string& Text) {
  if (Theme == 0 || Theme == 1) Text.clear();
}

std::unique_ptr<TMaskRun> MaskRunForLevel(std::uint16_t Level) {
  switch (Level) {
    case 10: return std::make_unique<TOblastRun>();
    case 20: return std::make_unique<TSvazitostRun>();
    case 30: return std::make_unique<TStromRun>();
    default: break;
  }
  // The technical and special kinds.
  if (std::unique_ptr<TMaskRun> tech = KorviTechKindRun(Level)) return tech;
  return KorviBioKindRun(Level);
}

}  // namespace korvi
