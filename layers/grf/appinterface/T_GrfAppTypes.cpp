#include "layers/grf/appinterface/T_GrfAppTypes.h"

namespace korvi {

TDBActions DbActions(std::initializer_list<TDBAction> Actions) {
  TDBActions R;
  for (TDBAction A : Actions) R.set(A);
  return R;
}

TDroKinds DroKinds(std::initializer_list<int> Kinds) {
  TDroKinds R = 0;
  for (int K : Kinds) R = static_cast<TDroKinds>(R | (1u << K));
  return R;
}

std::string DroKindName(int Kind) {
  static const std::array<const char*, 9> Names = {"Bod",   "Linie",   "Plocha",  "Text",  "Elipsa",
                                                   "Kóta", "Obrázek", "Skupina", "Oblouk"};
  return Kind >= 1 && Kind <= 9 ? Names[static_cast<std::size_t>(Kind - 1)] : std::string();
}

std::string FileAccessToolName(TFileAccessTools Tool) {
  static const std::array<const char*, 11> Names = {"",
                                                    "Vrstvy",
                                                    "Paleta",
                                                    "Tabulka připojených souborů",
                                                    "Tabulka externích databází",
                                                    "Tabulka úložišť dokumentů",
                                                    "Definice objektu",
                                                    "Křížový test",
                                                    "Obnova z archivu",
                                                    "Test synchronizace",
                                                    "Rychlé mazání objektů"};
  return Tool < Names.size() ? Names[Tool] : std::string();
}

namespace {

constexpr TDbActionAddTo MOP = atMenu | atObjects | atPopup;
constexpr TDbActionAddTo MOIBP = atMenu | atObjects | atIdentWindow | atBrowser | atPopup;
constexpr TDbActionAddTo MOBP = atMenu | atObjects | atBrowser | atPopup;

TDbActionRec Def(const char* Name, const char* Caption, int Icon, int IconCheck, const char* ShortCut,
                 TDBActionCountTest Count, TDBActionLevelTest Level, TDroKinds Kinds, TDbActionFileAcces Access,
                 TDbActionAddTo AddTo, bool Share = false, bool Portable = false) {
  TDbActionRec R;
  R.Name = Name;
  R.Caption = Caption;
  R.Icon = Icon;
  R.IconCheck = IconCheck;
  R.ShortCut = ShortCut;
  R.CountTest = Count;
  R.LevelTest = Level;
  R.Kinds = Kinds;
  R.FileAcces = Access;
  R.AddTo = AddTo;
  R.Share = Share;
  R.Portable = Portable;
  return R;
}

std::array<TDbActionRec, DbActionCount> BuiltInDefs() {
  std::array<TDbActionRec, DbActionCount> T{};
  const TDroKinds Any = 0;
  const auto RW = dafReadWrite;
  const auto R = dafReadOnly;
  T[dbaCreate] = Def("A_Create", "Tvorba objektu", 43, 281, "Ctrl+O", dacNone, dalActive, Any, RW, MOP);
  T[dbaAutoCreate] = Def("A_AutoCreate", "Automatická tvorba", 340, 477, "", dacMaxOne, dalAll, DroKinds({2, 3, 5, 9}), RW, MOP);
  T[dbaPresetCreate] = Def("A_PresetCreate", "Přednastavená tvorba", 0, 0, "", dacNone, dalAll, Any, RW, 0);
  T[dbaCreateByStn] = Def("A_CreateByStn", "Tvorba podle uliční sítě", 337, 376, "", dacNone, dalActive, Any, RW, MOP);
  T[dbaDropper] = Def("A_GrfDropper", "Přenos atributů", 561, 562, "", dacNone, dalNone, Any, RW, atMenu | atObjects);
  T[dbaGrfEdit] = Def("A_GrfEdit", "Grafická editace", 44, 282, "Ctrl+E", dacOne, dalWork, Any, RW, MOP);
  T[dbaEquidistant] = Def("A_Equidistant", "Ekvidistanta", 250, 293, "Ctrl+Q", dacOne, dalWork, DroKinds({2, 3, 5, 9}), RW, MOP);
  T[dbaDuplicate] = Def("A_Duplicate", "Duplikovat", 80, 300, "Ctrl+D", dacMore, dalWork, Any, RW, MOP);
  T[dbaTran] = Def("A_Tran", "Transformace", 56, 285, "Ctrl+T", dacMore, dalWork, Any, RW, MOP);
  T[dbaAlign] = Def("A_Align", "Zarovnat", 552, 553, "Ctrl+J", dacMoreThanOne, dalWork, Any, RW, MOP);
  T[dbaPlaceLabel] = Def("A_PlaceLabel", "Editace textové popisky", 151, 290, "Shift+Ctrl+P", dacMore, dalWork,
                         DroKinds({1, 2, 3, 5, 7, 8, 9}), RW, MOP);
  T[dbaStnConnect] = Def("A_StnConnect", "Přesměrovat na jiný uliční úsek", 152, 291, "Shift+Ctrl+U", dacMore, dalWork, Any, RW, MOP);
  T[dbaAdrConnect] = Def("A_AdrConnect", "Změna adresy", 363, 364, "Shift+Ctrl+A", dacMore, dalWork, Any, RW, MOP);
  T[dbaRdnConnect] = Def("A_RdnConnect", "Přesměrovat na jiný silniční úsek", 152, 291, "Shift+Ctrl+S", dacMore, dalWork, Any, RW, MOP);
  T[dbaLgtConnect] = Def("A_LgtConnect", "Přesměrovat na jiné světelné zařízení", 492, 493, "Shift+Ctrl+L", dacMore, dalWork, Any, RW, MOP);
  T[dbaCut] = Def("A_GrfCut", "Vyjmout", 77, 0, "Ctrl+X", dacMore, dalWork, Any, RW, atPopup);
  T[dbaCopy] = Def("A_GrfCopy", "Kopírovat", 78, 0, "Ctrl+C", dacMore, dalWork, Any, R, atIdentWindow | atPopup);
  T[dbaAppPaste] = Def("A_AppPaste", "Vložit", 79, 0, "Ctrl+V", dacNone, dalNone, Any, RW, atPopup);
  T[dbaGrfPaste] = Def("A_GrfPaste", "Vložit do aktivní vrstvy", 79, 0, "Shift+Ctrl+V", dacNone, dalActive, Any, RW, atPopup);
  T[dbaDelete] = Def("A_GrfDelete", "Vymazat", 155, 0, "Del", dacMore, dalWork, Any, RW, atObjects | atBrowser | atPopup, false, true);
  T[dbaGroup] = Def("A_Group", "Seskupit do skupiny", 270, 0, "Ctrl+S", dacMore, dalActive, Any, RW, MOP);
  T[dbaUngroup] = Def("A_Ungroup", "Rozpustit vybrané skupiny", 271, 0, "Shift+Ctrl+R", dacMore, dalWork, DroKinds({8}), RW, MOP);
  T[dbaConvert] = Def("A_Convert", "Konvertovat vybrané objekty na skupiny složené z elementárních druhů", 272, 0, "",
                      dacMore, dalWork, Any, RW, MOP);
  T[dbaLots] = Def("A_Lots", "Hledání zasažených parcel", 306, 0, "", dacMore, dalWork, DroKinds({1, 2, 3, 4, 5, 7, 9}), R, MOIBP);
  T[dbaListLots] = Def("A_ListLots", "Seznam objektů rozpadlých podle zasažených parcel", 537, 0, "", dacMore, dalWork,
                       DroKinds({1, 2, 3, 5, 9}), R, MOIBP);
  T[dbaReduce] = Def("A_Reduce", "Redukce vrcholů", 194, 0, "", dacMore, dalWork, DroKinds({2, 3, 8}), RW, MOP);
  T[dbaArchive] = Def("A_Archive", "Archiv změn", 467, 0, "", dacMore, dalWork, Any, R, MOBP);
  T[dbaInfo] = Def("A_Info", "Informace o grafice", 40, 0, "", dacMore, dalNone, Any, R, MOIBP, true, true);
  T[dbaDbShow] = Def("A_DbShow", "Prohlížení databáze", 131, 0, "Shift+Ctrl+I", dacOne, dalWork, Any, R, MOIBP, true, true);
  T[dbaDbHistory] = Def("A_DbHistory", "Historie databáze", 269, 0, "Shift+Ctrl+H", dacOne, dalWork, Any, R, MOIBP, true);
  T[dbaDbEdit] = Def("A_DbEdit", "Editace databáze", 133, 0, "Shift+Ctrl+E", dacOne, dalWork, Any, RW, MOBP, false, true);
  T[dbaDbUpdate] = Def("A_DbUpdate", "Hromadná editace databáze", 133, 0, "", dacMoreThanOne, dalWork, Any, RW, MOBP, false, true);
  T[dbaExternalDbShow] = Def("A_ExternalDbShow", "Prohlížení externích databází", 305, 0, "", dacOne, dalWork, Any, R, MOIBP);
  T[dbaExternalDbShow].Mode = damSubMenu;
  T[dbaDocumentsShow] = Def("A_DocShow", "Prohlížení dokumentace", 137, 0, "Shift+Ctrl+J", dacMore, dalWork, Any, R, MOIBP, true);
  T[dbaDocumentsEdit] = Def("A_DocEdit", "Editace dokumentace", 138, 0, "Shift+Ctrl+O", dacMore, dalWork, Any, RW, MOBP);
  T[dbaSituation] = Def("A_Situation", "Situační detail", 275, 0, "Shift+Ctrl+S", dacMore, dalWork, Any, RW, MOP);
  T[dbaReport] = Def("A_Report", "Tisková sestava", 42, 0, "", dacMore, dalWork, Any, R, MOP);
  T[dbaReport].Mode = damSubMenu;
  T[dbaReport].LevelCountTest = dalcOneLevel;
  T[dbaAppImport] = Def("A_AppImport", "Import aplikace", 0, 0, "", dacNone, dalAll, Any, RW, 0);
  T[dbaGrfImport] = Def("A_GrfImport", "Import grafiky", 0, 0, "", dacNone, dalAll, Any, RW, 0);
  T[dbaShpImport] = Def("A_ShpImport", "Import shapefile", 0, 0, "", dacNone, dalAll, Any, RW, 0);
  T[dbaDgnImport] = Def("A_DgnImport", "Import dgn", 0, 0, "", dacNone, dalAll, Any, RW, 0);
  T[dbaGrfExport] = Def("A_GrfExport", "Export grafiky", 0, 0, "", dacNone, dalAll, Any, R, 0);
  T[dbaShpExport] = Def("A_ShpExport", "Export shp", 0, 0, "", dacNone, dalAll, Any, R, 0);
  T[dbaDgnExport] = Def("A_DgnExport", "Export dgn", 0, 0, "", dacNone, dalAll, Any, R, 0);
  T[dbaLock] = Def("A_Lock", "Zamknout objekty", 252, 0, "", dacMore, dalWork, Any, RW, MOBP);
  T[dbaUnlock] = Def("A_Unlock", "Odemknout objekty", 255, 0, "", dacMore, dalWork, Any, RW, MOBP);
  T[dbaShowWCEWorking] = Def("A_ShowWCEWorking", "Prohlížení provozních událostí", 335, 0, "", dacOne, dalWork, Any, R, MOIBP, true);
  T[dbaEditWCEWorking] = Def("A_EditWCEWorking", "Editace provozních událostí", 334, 0, "", dacOne, dalWork, Any, RW, MOBP);
  T[dbaShowWCECapital] = Def("A_ShowWCECapital", "Prohlížení kapitálových událostí", 333, 0, "", dacOne, dalWork, Any, R, MOIBP, true);
  T[dbaEditWCECapital] = Def("A_EditWCECapital", "Editace kapitálových událostí", 332, 0, "", dacOne, dalWork, Any, RW, MOBP);
  T[dbaShowPE] = Def("A_ShowPE", "Prohlížení majetkové evidence", 574, 0, "", dacOne, dalWork, Any, R, MOIBP, true);
  T[dbaEditPE] = Def("A_EditPE", "Editace majetkové evidence", 575, 0, "", dacOne, dalWork, Any, RW, MOBP);
  T[dbaShowREM] = Def("A_ShowREM", "Prohlížení připomínek", 604, 0, "", dacOne, dalWork, Any, R, MOIBP, true);
  T[dbaEditREM] = Def("A_EditREM", "Editace připomínek", 607, 0, "", dacOne, dalWork, Any, RW, MOBP);
  return T;
}

std::array<TDbActionRec, DbActionCount>& DefTable() {
  static std::array<TDbActionRec, DbActionCount> Table = BuiltInDefs();
  return Table;
}

}  // namespace

TDbActionRec& DbActionDef(TDBAction Action) { return DefTable().at(Action); }

void ResetDbActionDefs() { DefTable() = BuiltInDefs(); }

const TDBActions& DefaultPermitActions() {
  static const TDBActions Set = DbActions(
      {dbaCreate, dbaAutoCreate, dbaPresetCreate, dbaDropper, dbaGrfEdit, dbaEquidistant, dbaDuplicate, dbaTran,
       dbaAlign, dbaPlaceLabel, dbaCut, dbaCopy, dbaAppPaste, dbaGrfPaste, dbaDelete, dbaGroup, dbaUngroup,
       dbaConvert, dbaLots, dbaListLots, dbaReduce, dbaArchive, dbaInfo, dbaExternalDbShow, dbaDocumentsShow,
       dbaDocumentsEdit, dbaAppImport, dbaGrfImport, dbaShpImport, dbaDgnImport, dbaGrfExport, dbaShpExport,
       dbaDgnExport, dbaLock, dbaUnlock, dbaShowREM, dbaEditREM});
  return Set;
}

TGrfAppLevelRec DefaultLevelRec(std::uint16_t Number) {
  TGrfAppLevelRec R;
  R.Number = Number;
  R.Kinds = AllDroKinds;
  R.AllowEditAttributes = true;
  R.AllowEditParams = false;
  R.AllowEditLabelText = true;
  R.AllowMoreElements = true;
  R.PermitActions = DefaultPermitActions();
  return R;
}

TOperatingModeTypes BusyOperatingModes() {
  TOperatingModeTypes S = 0;
  for (TOperatingModeType M :
       {omMeasureDistance, omIdent, omEquidistantLine, omIntersection, omInterpolation, omDropper, omPrint,
        omCutOut, omGrfTran, omGrfAlign, omStnConnect, omAdrConnect, omRdnConnect, omLgtConnect, omGrfLabel,
        omCreateByStn, omSelectArea, omDbUpdate})
    S |= ModeBit(M);
  for (int M = omEditPoint; M <= omEditGroup; ++M) S |= ModeBit(static_cast<TOperatingModeType>(M));
  for (int M = omConnect; M <= omViewCurve; ++M) S |= ModeBit(static_cast<TOperatingModeType>(M));
  return S;
}

}  // namespace korvi
