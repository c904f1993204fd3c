#include "greenery/Korvi_T_GrfAppInterface.h"

#include <algorithm>

namespace korvi {

namespace {

// The permitted actions of a level, by groups: S the common object actions, W the asset events,
// R the reminders, J split and join, D a free drawing level, U the maintenance-area actions.
TDBActions ActionGroups(const std::string& Groups) {
  TDBActions r;
  for (char g : Groups) {
    switch (g) {
      case 'S':
        r |= DbActions({dbaCreate, dbaPresetCreate, dbaGrfEdit, dbaPlaceLabel, dbaStnConnect, dbaCopy, dbaDelete,
                        dbaLots, dbaListLots, dbaArchive, dbaInfo, dbaDbShow, dbaDbHistory, dbaDbEdit,
                        dbaExternalDbShow, dbaDocumentsShow, dbaDocumentsEdit, dbaAppImport, dbaGrfImport,
                        dbaGrfExport, dbaShpExport, dbaDgnExport});
        break;
      case 'W': r |= DbActions({dbaShowWCEWorking, dbaEditWCEWorking, dbaShowWCECapital, dbaEditWCECapital}); break;
      case 'R': r |= DbActions({dbaShowREM, dbaEditREM}); break;
      case 'J': r |= DbActions({dbaApp1, dbaApp7}); break;
      case 'D':
        r |= DbActions({dbaCreate, dbaAutoCreate, dbaPresetCreate, dbaDropper, dbaGrfEdit, dbaEquidistant,
                        dbaDuplicate, dbaTran, dbaAlign, dbaPlaceLabel, dbaCut, dbaCopy, dbaAppPaste, dbaGrfPaste,
                        dbaDelete, dbaGroup, dbaUngroup, dbaConvert, dbaLots, dbaListLots, dbaReduce, dbaArchive,
                        dbaInfo, dbaAppImport, dbaGrfImport, dbaShpImport, dbaDgnImport, dbaGrfExport,
                        dbaShpExport, dbaDgnExport, dbaLock, dbaUnlock});
        break;
      case 'U': r |= DbActions({dbaApp2, dbaApp3, dbaApp4, dbaApp5, dbaApp6}); break;
      default: break;
    }
  }
  return r;
}

TGrfAppLevelRec L(const char* Section, std::uint16_t Number, const char* Name, TDroKinds Kinds,
                  bool AllowEditAttributes, bool AllowMoreElements, TGrfAppStreetLapMode StreetLap,
                  TGrfAppTextLabelMode TextLabel, const char* Style, const char* Groups) {
  TGrfAppLevelRec r;
  r.Section = Section;
  r.Number = Number;
  r.Name = Name;
  r.Kinds = Kinds;
  r.AllowEditAttributes = AllowEditAttributes;
  r.AllowMoreElements = AllowMoreElements;
  r.StreetLap = StreetLap;
  r.Address = adNone;
  r.TextLabel = TextLabel;
  // A default style is the style key of a record whose codes are all 0: the level and its codes joined by "\".
  r.Style = Style;
  r.DefaultScaleRange = TMapScaleRange{0, 10000};
  r.PermitActions = ActionGroups(Groups);
  return r;
}

TDbActionRec Action(const char* Name, const char* Caption, std::int32_t Icon, std::int32_t IconCheck,
                    TDBActionCountTest CountTest, TDBActionLevelCountTest LevelCountTest, TDroKinds Kinds,
                    TDbActionFileAcces FileAcces, TDbActionAddTo AddTo) {
  TDbActionRec r;
  r.Name = Name;
  r.Caption = Caption;
  r.Mode = damButton;
  r.Icon = Icon;
  r.IconCheck = IconCheck;
  r.CountTest = CountTest;
  r.LevelTest = dalWork;
  r.LevelCountTest = LevelCountTest;
  r.Kinds = Kinds;
  r.KindCountTest = dakcNone;
  r.FileAcces = FileAcces;
  r.AddTo = AddTo;
  return r;
}

}  // namespace

const TGrfAppLevelSectionRecs& KorviSections() {
  static const TGrfAppLevelSectionRecs r{{"KORVI", "Aplikační vrstvy", ""}, {"UDRZBA", "Údržba", ""}};
  return r;
}

const TGrfAppLevelRecs& KorviLevels() {
  static const TGrfAppLevelRecs r{
    L("KORVI", 10, "Oblast", DroKinds({3}), false, true, rlNone, tlAuto, "10\\0", "SRJ"),
    L("KORVI", 20, "Svažitost", DroKinds({3}), false, true, rlNone, tlNone, "20\\0", "SR"),
    L("KORVI", 30, "Biologické\\Solitérní strom", DroKinds({1}), false, false, rlAutoCross, tlAuto, "30\\0\\0\\0", "SWR"),
    L("KORVI", 40, "Biologické\\Skupina stromů", DroKinds({3}), false, true, rlAutoCross, tlAuto, "40\\0\\0\\0", "SWRJ"),
    L("KORVI", 50, "Biologické\\Solitérní keř", DroKinds({1}), false, false, rlAutoCross, tlAuto, "50\\0\\0\\0", "SWR"),
    L("KORVI", 60, "Biologické\\Skupina keřů", DroKinds({3}), false, true, rlAutoCross, tlAuto, "60\\0\\0\\0", "SWRJ"),
    L("KORVI", 61, "Biologické\\Živý plot tvarovaný", DroKinds({3}), false, true, rlAutoCross, tlAuto, "61\\0\\0", "SWRJ"),
    L("KORVI", 62, "Biologické\\Mlazina", DroKinds({3}), false, true, rlAutoCross, tlAuto, "62\\0\\0", "SWRJ"),
    L("KORVI", 70, "Biologické\\Intenzivní plochy", DroKinds({3}), false, true, rlAutoCross, tlAuto, "70\\0\\0\\0", "SWRJ"),
    L("KORVI", 73, "Biologické\\Produkční plocha", DroKinds({3}), false, true, rlAutoCross, tlAuto, "73\\0\\0", "SWRJ"),
    L("KORVI", 80, "Biologické\\Trávník", DroKinds({3}), false, true, rlAutoCross, tlAuto, "80\\0\\0\\0", "SWRJ"),
    L("KORVI", 90, "Biologické\\Ostatní plochy", DroKinds({3}), false, false, rlAutoCross, tlAuto, "90\\0\\0", "SWRJ"),
    L("KORVI", 100, "Technické\\Mobilní zeleň", DroKinds({1}), false, true, rlAutoCross, tlAuto, "100\\0\\0", "SWR"),
    L("KORVI", 111, "Technické\\Cesta, zpev.plocha", DroKinds({3}), false, true, rlAutoCross, tlAuto, "111\\0\\0\\0", "SWRJ"),
    L("KORVI", 112, "Technické\\Schodiště", DroKinds({3}), false, true, rlAutoCross, tlAuto, "112\\0", "SWRJ"),
    L("KORVI", 113, "Technické\\Hřiště", DroKinds({3}), false, true, rlAutoCross, tlAuto, "113\\0\\0", "SWRJ"),
    L("KORVI", 114, "Technické\\Vodní plocha", DroKinds({3}), false, true, rlAutoCross, tlAuto, "114\\0\\0", "SWRJ"),
    L("KORVI", 115, "Technické\\Opěrná zídka", DroKinds({2}), false, false, rlAutoCross, tlAuto, "115\\0\\0", "SWR"),
    L("KORVI", 116, "Technické\\Oplocení, zábradlí", DroKinds({2}), false, false, rlAutoCross, tlAuto, "116\\0\\0", "SWR"),
    L("KORVI", 117, "Technické\\Drobná stavba", DroKinds({3}), false, true, rlAutoCross, tlAuto, "117\\0\\0", "SWRJ"),
    L("KORVI", 118, "Technické\\Závlaha plošná", DroKinds({3}), false, true, rlAutoCross, tlAuto, "118\\0", "SWRJ"),
    L("KORVI", 122, "Technické\\Lavička", DroKinds({1}), false, false, rlAutoCross, tlNone, "122\\0\\0", "SWR"),
    L("KORVI", 123, "Technické\\Jiné doplňky", DroKinds({1}), false, false, rlAutoCross, tlNone, "123\\0\\0", "SWR"),
    L("KORVI", 124, "Technické\\Zahradní hydrant", DroKinds({1}), false, false, rlAutoCross, tlNone, "124\\0\\0", "SWR"),
    L("KORVI", 125, "Technické\\Rabátko", DroKinds({3, 9}), true, false, rlAutoCross, tlAuto, "", "SWRJ"),
    L("KORVI", 126, "Speciální\\Kácený strom", DroKinds({1}), false, false, rlAutoCross, tlAuto, "126\\0", "SR"),
    L("KORVI", 130, "Technické\\Pískoviště", DroKinds({3}), false, true, rlAutoCross, tlAuto, "130\\0", "SWRJ"),
    L("KORVI", 140, "Biologické\\Aleje", DroKinds({2}), false, true, rlAutoCross, tlAuto, "140\\0\\0", "SWR"),
    L("KORVI", 141, "Biologické\\Podrost stromořadí", DroKinds({3}), false, true, rlAutoCross, tlAuto, "141\\0\\0", "SWRJ"),
    L("KORVI", 142, "Biologické\\Stromořadí", DroKinds({3}), false, true, rlAutoCross, tlAuto, "142\\0\\0", "SWRJ"),
    L("KORVI", 150, "Speciální\\Trasy posypu", DroKinds({2}), false, true, rlAutoCross, tlAuto, "150\\0\\0", "S"),
    L("KORVI", 161, "Speciální\\Listí", DroKinds({3}), false, true, rlAutoCross, tlAuto, "161\\0", "SWRJ"),
    L("KORVI", 160, "Pomocné\\Pomocná kresba", AllDroKinds, true, true, rlNone, tlNone, "", "DR"),
    L("UDRZBA", 210, "Údržba\\Plochy oblastí údržby", DroKinds({3}), true, true, rlNone, tlNone, "", "DRU"),
  };
  return r;
}

const TAppCompanyRecs& KorviCompanies() {
  // One code book of the firms the greenery deals with, in the table of the company register;
  // its numbers are given by the register, and nothing beyond the name is required by default.
  static const TAppCompanyRecs r = [] {
    TAppCompanyRec c;
    c.Name = "Company";
    c.Caption = "Firmy";
    c.ReadOnly = false;
    c.IDEditable = false;
    return TAppCompanyRecs{c};
  }();
  return r;
}

const TGrfAppCodeBookRecs& KorviCodeBooks() {
  struct TRow {
    const char* Name;
    const char* Caption;
  };
  // Every book takes any code, has no levels and may be edited; its caption is its group, "\"
  // and its own caption. The books ending in POP are the labels of their partner books.
  static const TRow rows[] = {
    {"STAV", "Společné\\Stav"},
    {"ZDRAVSTAV", "Společné\\Zdravotní stav"},
    {"SPRAVCE", "Společné\\Správce"},
    {"UDRZOVATEL", "Společné\\Udržovatel"},
    {"TRIDA", "Společné\\Intenzitní třída"},
    {"ZAMERENI", "Společné\\Způsob zaměření"},
    {"PORIZENI", "Společné\\Způsob pořízení"},
    {"KONTAKT", "Společné\\Kontakt s okolím"},
    {"DEFEKTY", "Společné\\Defekty"},
    {"RUSTY", "Společné\\Růsty"},
    {"EXISTUJE", "Společné\\Existuje"},
    {"PRISTUP", "Oblast\\Přístup k zeleni"},
    {"OCHRANA", "Oblast\\Stupeň ochrany památek"},
    {"DRUHZELENE", "Oblast\\Druh zeleně"},
    {"VYZNAMNOST", "Oblast\\Významnost v systému zeleně"},
    {"STAVOBLASTI", "Oblast\\Celkový stav oblasti"},
    {"OCHRANAPAMATEK", "Oblast\\Ochrana památek"},
    {"OCHRANAPRIRODY", "Oblast\\Ochrana přírody"},
    {"PODKLADY", "Oblast\\Mapové podklady"},
    {"ZPRACOVATEL", "Oblast\\Zpracovatel"},
    {"SVAZITOST", "Svažitost\\Svažitost"},
    {"TYPSTROMU", "Strom\\Typ stromu"},
    {"FYZIO", "Strom\\Fyziologický věk"},
    {"TVAROVANI", "Strom\\Tvarování koruny"},
    {"PRISLUSNOSTSTROMU", "Strom\\Příslušnost stromu"},
    {"UMISTENISTROMU", "Strom\\Umístění stromu"},
    {"VSTUPKEKORENUM", "Strom\\Vstup ke kořenům"},
    {"PerspektivaStrom", "Strom\\Perspektiva dřevin"},
    {"NalehavostStrom", "Strom\\Naléhavost zásahu"},
    {"TypZasahuStrom", "Strom\\Typy zásahů"},
    {"VitalitaStrom", "Strom\\Vitalita dřevin"},
    {"BezpecnostStrom", "Strom\\Provozní bezpečnost"},
    {"DoporucenoStrom", "Strom\\Doporučený zásah"},
    {"LISTATRAVNIKU", "Trávník\\Lišta trávníku"},
    {"LISTATRAVNIKUPOP", "Trávník\\Popiska lišty trávníku"},
    {"TYPTRAVNIKU", "Trávník\\Typ trávníku"},
    {"TYPTRAVNIKUPOP", "Trávník\\Popiska typu trávníku"},
    {"TYPSKPSTROMU", "Skupiny stromů\\Typ skupiny stromu"},
    {"TYPSKPSTROMUPOP", "Skupiny stromů\\Popiska typu skupiny stromu"},
    {"ZAPOJSKPSTROMU", "Skupiny stromů\\Zapojení skupiny stromu"},
    {"TYPSKPKERU", "Skupiny keřů\\Typ skupiny keřů"},
    {"TYPSKPKERUPOP", "Skupiny keřů\\Popiska typu skupiny keřů"},
    {"ZVYSENEZAHONY", "Skupiny keřů\\Zvýšené záhony"},
    {"SPECSKPKERU", "Skupiny keřů\\Specifikace skupiny keřů"},
    {"TYPKERE", "Keř\\Typ keře"},
    {"PUDOPOKRYVKERE", "Keř\\Půdopokryvnost keře"},
    {"DUVODKACENISTROMU", "Kácený strom\\Důvod kácení stromu"},
    {"SOUHLASKACENISTROMU", "Kácený strom\\Souhlas s kacením stromu"},
    {"TYPZIVEPLOTY", "Živý plot\\Typ živého plotu"},
    {"TYPZIVEPLOTYPOP", "Živý plot\\Popiska typu živého plotu"},
    {"TYPINTPLOCHY", "Intenzivní plochy\\Typ intenzivní plochy"},
    {"TYPINTPLOCHYPOP", "Intenzivní plochy\\Popiska typu intenzivní plochy"},
    {"TYPMLAZINA", "Mlazina\\Typ mlaziny"},
    {"TYPPRODUKCNIPLOCHA", "Produkční plochy\\Typ produkční plochy"},
    {"TYPOSTATNIPLOCHY", "Ostatní plochy\\Typ ostatních ploch"},
    {"TYPMOBILNIZELEN", "Mobilní zeleň\\Typ výsadby mobilní zeleně"},
    {"TYPALEJE", "Aleje\\Typ aleje"},
    {"OKOLI", "Aleje\\Okolí"},
    {"TYPSTROMORADI", "Stromořadí\\Typ stromořadí"},
    {"TVAROVANISTROMORADI", "Stromořadí\\Tvarování stromořadí"},
    {"TYPPODROSTU", "Podrost\\Typ podrostu"},
    {"VYUZITIRABATKO", "Rabátko\\Využití rabátka"},
    {"ZAVLAHARABATKO", "Rabátko\\Závlaha rabátka"},
    {"TYPHRANARABATKO", "Rabátko\\Typ hrany rabátka"},
    {"TYPMRIZRABATKO", "Rabátko\\Typ mříže rabátka"},
    {"POVRCHCESTA", "Cesty\\Typ povrchu cesty"},
    {"POVRCHCESTAPOP", "Cesty\\Popiska pro typ povrchu cesty"},
    {"KATEGORIECESTA", "Cesty\\Kategorie cesty"},
    {"KATEGORIECESTAPOP", "Cesty\\Popiska pro kategorie cesty"},
    {"TYPHRISTE", "Hřiště\\Typ hřiště"},
    {"TYPVODNIPLOCHY", "Vodní plochy\\Typ vodní plochy"},
    {"TYPOPERNEZIDKY", "Opěrné zídky\\Typ zdiva opěrné zídky"},
    {"TYPOPLOCENI", "Oplocení\\Typ oplocení"},
    {"TYPDROBNESTAVBY", "Drobné stavby\\Typ drobné stavby"},
    {"TYPLAVICKA", "Lavičky\\Typ lavičky"},
    {"TYPJINEDOPLNKY", "Jiné doplňky\\Typ jiných doplňků"},
    {"TYPZAHRADNIHYDRANT", "Zahradní hydrant\\Typ zahradního hydrantu"},
    {"TYPPOSYP", "Posyp\\Typ posypu"},
    {"ZPUSOBSBERU", "Listí\\Způsob sběru"},
    {"ZPUSOBSBERUPOP", "Listí\\Popiska způsobu sběru"},
  };
  static const TGrfAppCodeBookRecs r = [] {
    TGrfAppCodeBookRecs v;
    for (const TRow& row : rows) v.push_back(TGrfAppCodeBookRec{row.Name, "", row.Caption, 0, 0, 0, false});
    return v;
  }();
  return r;
}

const TGrfAppCodeFixedItemRecs& KorviFixedItems() {
  static const TGrfAppCodeFixedItemRecs r{{"KONTAKT", 0, 0, "neurčeno", std::nullopt}};
  return r;
}

const std::vector<TKorviActionRec>& KorviActions() {
  const TDbActionAddTo MOP = atMenu | atObjects | atPopup;
  static const std::vector<TKorviActionRec> r{
      {dbaApp1, Action("A_Split", "Rozdělit objekt na více dílů", 207, 303, dacOne, dalcNone, DroKinds({2, 3}),
                       dafReadWrite, MOP)},
      {dbaApp2, Action("A_InfoUdrzba", "Prohlížení záznamu oblasti údržby", 359, 0, dacOne, dalcNone, 0,
                       dafReadOnly, MOP | atIdentWindow)},
      {dbaApp3, Action("A_EditUdrzba", "Editace záznamu oblasti údržby", 358, 0, dacOne, dalcNone, 0,
                       dafReadWrite, MOP)},
      {dbaApp4, Action("A_EditUdrzbaOp", "Editace záznamu operací údržby", 380, 0, dacOne, dalcNone, 0,
                       dafReadWrite, MOP)},
      {dbaApp5, Action("A_ActiveUdrzba", "Nastavit oblast údržby jako aktivní", 383, 0, dacOne, dalcNone, 0,
                       dafReadOnly, MOP)},
      {dbaApp6, Action("A_ChangeObjectToActiveUdrzba", "Změna příslušnosti plochy do aktivní údržby", 384, 0,
                       dacOne, dalcNone, 0, dafReadWrite, MOP)},
      {dbaApp7, Action("A_Join", "Sloučit objekty", 206, 302, dacMore, dalcOneLevel, DroKinds({2, 3}), dafReadWrite,
                       MOP)},
  };
  return r;
}

const TKorviCfgRec& KorviDefaultCfg() {
  static const TKorviCfgRec r{true, "Udrzba"};
  return r;
}

const std::vector<SummaryRowRec>& SummaryRows() {
  static const std::vector<SummaryRowRec> r{
      {80, "Trávník", uArea, "Typ", "", ""},
      {70, "Intenzivní plochy", uArea, "Typ", "", ""},
      {60, "Skupina keřů", uArea, "Spec", "Typ", "Fyzio"},
      {40, "Skupina stromů", uArea, "", "Typ", "Fyzio"},
      {50, "Soliterní keře", uCount, "Typ", "Fyzio", ""},
      {30, "Soliterní stromy", uCount, "Typ", "Fyzio", ""},
      {61, "Živé ploty tvarované", uArea, "Typ", "", ""},
      {62, "Mlazina", uArea, "Typ", "", ""},
      {73, "Produkční plochy", uArea, "Typ", "", ""},
      {141, "Podrost stromořadí", uArea, "Typ", "", ""},
      {90, "Ostatní plochy", uArea, "Typ", "", ""},
      {140, "Alej", uLength, "Typ", "", ""},
      {142, "Stromořadí", uArea, "Typ", "Fyzio", ""},
      {125, "Rabátko", uArea, "Vyuziti", "", ""},
      {111, "Cesty a zpevněné plochy", uArea, "Kategorie", "Povrch", ""},
      {112, "Schodiště", uArea, "", "", ""},
      {113, "Hřiště", uArea, "Typ", "", ""},
      {114, "Vodní plochy", uArea, "Typ", "", ""},
      {115, "Zídky , opěrné zdi", uLength, "Typ", "", ""},
      {116, "Oplocení", uLength, "Typ", "", ""},
      {117, "Drobné stavby", uArea, "Typ", "", ""},
      {100, "Mobilní zeleň", uCount, "Typ", "", ""},
      {122, "Lavičky", uCount, "Typ", "", ""},
      {123, "Jiné doplňky", uCount, "Typ", "", ""},
      {118, "Závlaha stabilní plošná", uArea, "", "", ""},
      {124, "Zahradní hydrant, postřikovač", uCount, "Typ", "", ""},
      {130, "Pískoviště", uArea, "", "", ""},
      {150, "Posyp", uLength, "Typ", "", ""},
      {161, "Listí", uArea, "", "", ""},
  };
  return r;
}

const TKorviSettingRec& ImportBodPoleSetting() {
  static const TKorviSettingRec r{"ImportBodPole", "true"};
  return r;
}

const std::array<const char*, 5> TridaTexts{"neurčeno", "I", "II", "III", "IV"};
const std::array<const char*, 2> AnoNeTexts{"Ne", "Ano"};
const std::array<const char*, 2> SvazitostTexts{"1:5 - 1:2", "1:2 - 1:1"};
const std::array<const char*, 3> PrislusnostTexts{"nepřísluší", "stromořadí", "alej"};

const std::vector<std::uint16_t>& DbLevels() {
  static const std::vector<std::uint16_t> r{10,  20,  30,  126, 40,  50,  60,  80,  61,  70,  62,
                                            73,  90,  100, 140, 142, 141, 125, 111, 112, 113, 114,
                                            115, 116, 117, 118, 122, 123, 124, 130, 150, 161};
  return r;
}

const std::vector<std::uint16_t>& ObjectLevels() {
  static const std::vector<std::uint16_t> r = [] {
    std::vector<std::uint16_t> v;
    for (std::uint16_t l : DbLevels())
      if (l != 10 && l != 20) v.push_back(l);
    return v;
  }();
  return r;
}

const std::vector<std::uint16_t>& SlopeLevels() {
  static const std::vector<std::uint16_t> r{40, 60, 61, 62, 70, 73, 80, 90, 141, 161};
  return r;
}

const std::vector<std::uint16_t>& PlantedLevels() {
  static const std::vector<std::uint16_t> r{30, 40, 50, 60, 61, 62, 70, 73, 80, 90, 140, 141, 142};
  return r;
}

bool LevelIn(const std::vector<std::uint16_t>& Levels, std::uint16_t Level) {
  return std::find(Levels.begin(), Levels.end(), Level) != Levels.end();
}

}  // namespace korvi
