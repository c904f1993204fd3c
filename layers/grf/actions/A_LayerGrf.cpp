#include "layers/grf/actions/A_LayerGrf.h"
#include "layers/grf/actions/R_SqlQueryDoc.h"

#include <QAction>

#include "base/R_Hash.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_TemplateData.h"
#include "dbaccess/tables/S_Template.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/StringList.h"
#include "shell/gui/MapMenu.h"
#include "shell/gui/R_ShortCuts.h"

namespace korvi {

TOperatingModeTypes GrfEditModes() {
  // The editing modes that hide the selection's own look also disable the edits of the lists.
  return EditingModes();
}

namespace {

// The design-time commands in the module's order: name, category, caption, hint, shortcut.
struct TGrfActionRec {
  const char* Name;
  const char* Category;
  const char* Caption;
  const char* Hint;
  const char* ShortCut;
};

constexpr const char* CatTools = "Nástroje";
constexpr const char* CatActive = "Nástroje\\Aktivní soubor";
constexpr const char* CatExport = "Nástroje\\Aktivní soubor\\Exportovat";
constexpr const char* CatImport = "Nástroje\\Aktivní soubor\\Importovat";
constexpr const char* CatStyles = "Nástroje\\Styly";
constexpr const char* CatSelect = "Výběr";
constexpr const char* CatFind = "Vyhledat\\Aktivní soubor";
constexpr const char* CatLists = "Seznamy";

const TGrfActionRec GrfActions[49] = {
    {"A_GrfSelectBasic", CatSelect, "Zakladní výběr ...",
     "Výběr grafických objektů podle základních položek: druh, vrstva, status, založení, aktualizace", ""},
    {"A_GrfSelectGraphic", CatSelect, "Grafický výběr ...", "Výběr grafických objektů vymezením plochy", ""},
    {"A_GrfSelectInternalDb", CatSelect, "Výběr podle interních databází ...",
     "Výběr grafických objektů podle interní databáze", ""},
    {"A_GrfSelectExternalDb", CatSelect, "Výběr podle externích databází ...",
     "Výběr grafických objektů podle externí databáze", ""},
    {"A_GrfSelectLoad", CatSelect, "Nahrání výběru ...", "Nahrání výběru grafických objektů za souboru", ""},
    {"A_GrfSelectSave", CatSelect, "Uložení výběru ...", "Uložení výběru grafických objektů do souboru", ""},
    {"A_EditObjLevels", CatActive, "Grafické vrstvy ...", "Nastavení vrstev aktivního souboru", ""},
    {"A_EditObjStyles", CatStyles, "Definice stylů ...", "Definice stylů", ""},
    {"A_EditObjPalette", CatActive, "Paleta barev ...", "", ""},
    {"A_EditObjLinkTable", CatActive, "Definiční soubory ...", "", ""},
    {"A_EditDefs", CatActive, "Editor definic ...", "Definice bodových objektů, uživatelských čar a šraf", ""},
    {"A_EditGrfAttributes", CatActive, "Editace grafických atributů ...", "Hromadná editace grafických atributů",
     "Ctrl+H"},
    {"A_GrfFindObject", CatFind, "Grafické objekty ...", "Vyhledat grafické objekty", "F2"},
    {"A_EditCodeBook", CatTools, "Číselníky interních databází ...", "", ""},
    {"A_ShowFileInfo", CatActive, "Informace o souboru", "", ""},
    {"A_GrfBrwObject", CatLists, "Grafické objekty ...", "Seznam grafických objektů", ""},
    {"A_EditStyleObjPalette", CatStyles, "Paleta barev ...", "", ""},
    {"A_EditStyleObjLinkTable", CatStyles, "Definiční soubory ...", "", ""},
    {"A_GrfInfoTable", CatTools, "Aplikační soubory ...", "Tabulka připojených aplikačních  souborů", ""},
    {"A_EditStyleDefs", CatStyles, "Editor definic ...", "Definice bodových objektů, uživatelských čar a šraf", ""},
    {"A_GrfExportToDGN", CatExport, "do souboru DGN ...", "Exportovat do souboru DGN (Microstation CAD drawing file)",
     ""},
    {"A_GrfBrwDocuments", CatLists, "Dokumentace ...", "Místní úložiště dokumentace grafického souboru", ""},
    {"A_GrfExportToGrf", CatExport, "do souboru v interním formátu ...",
     "Export do souboru v interním formátu (pro jiný program Qeld)", ""},
    {"A_GrfImportFromDGN", CatImport, "grafiku ze souboru formátu DGN ...", "Import grafiky ze souboru ve formátu DGN",
     ""},
    {"A_GrfImportFromShp", CatImport, "grafiku ze souboru formátu Shapefile ...",
     "Import grafiky ze souboru ve formátu Shapefile", ""},
    {"A_GrfImportFromApp", CatImport, "kompletní import ze souboru aplikace ",
     "Kompletní import grafiky a databází ze souboru aplikace ", ""},
    {"A_GrfExportToShp", CatExport, "do souboru shapefile ...", "", ""},
    {"A_GrfUpdateDb", CatActive, "Editace interních databází ...", "Hromadná editace položek interních databází", ""},
    {"A_GrfSelectByGrfAttr", CatSelect, "Výběr podle grafických atributů ...", "", ""},
    {"A_GrfBrwLock", CatLists, "Zámky objektů ...", "Zámky grafických objektů", ""},
    {"A_EditObjLinkDbTable", CatActive, "Externí databáze ...", "", ""},
    {"A_GrfSelectByDocuments", CatSelect, "Výběr podle dokumentů ...",
     "Výběr grafických objektů podle dokumentace připojené k místnímu úložišti", ""},
    {"A_CrossTest", CatActive, "Křížový test ...", "Křížový test grafiky a databází", ""},
    {"A_GrfFindSelected", CatFind, "Vybrané objekty ...", "Vyhledat všechny vybrané grafické objekty", ""},
    {"A_EditObjFileAccess", CatActive, "Přístup k souboru ...", "Nastavení přístupových práv k souboru", ""},
    {"A_FastDelete", CatActive, "Rychlé odstranění objektů ...",
     "Rychlé odstranění objektů podle druhů a vrstev bez moznosti obnovy a archivace", ""},
    {"A_EditObjStyleThemes", CatStyles, "Témata stylů ...", "Deklarace témat stylů", ""},
    {"A_GrfBrwSql", CatLists, "Sql dotazování ...", "Seznam vyfiltrovaných položek v linkovanýh tabulkách", ""},
    {"A_GrfImportFromGrf", CatImport, "grafiku ze souboru v interním formátu ...",
     "Import grafiky ze souboru v interním formátu", ""},
    {"A_GrfSelectBySize", CatSelect, "Výběr podle výměry a délky ...",
     "Výběr podle výměry a délky grafických objektů ...", ""},
    {"A_GrfSelectByPlot", CatSelect, "Výběr podle vybraných parcel ...",
     "Výběr grafických objektů průnikem s vybranými parcelami", ""},
    {"A_EditObjLabelThemes", CatStyles, "Témata popisek ...", "Deklarace témat popisek", ""},
    {"A_EditObjLinkDocSite", CatActive, "Úložiště dokumentace ...", "", ""},
    {"A_Pelmo", CatTools, "Archiv dokumentace", "Archiv dokumentace společné pro všechny aplikace na serveru", ""},
    {"A_SyncTest", CatActive, "Test synchronizace ...", "", ""},
    {"A_CodeChanges", CatActive, "Aplikování číselníkových změn",
     "Ve všech zaregistrovaných databázích aktivního souboru \r\nbudou vykonány změny v číselníkových položkách, "
     "\r\nkteré byly dříve nahrány do souboru změn",
     ""},
    {"A_GrfFindDocument", CatFind, "Dokumenty ...", "Vyhledat objekty připojené k dokumentům", ""},
    {"A_GrfImportPointArray", CatImport, "bodové pole ...", "", ""},
    {"A_GrfSelectByDocLinks", CatSelect, "Výběr podle vazeb na dokumentaci ...",
     "Výběr grafických objektů podle vazeb na dokumentaci \r\numístěné v místním nebo ve připojených úložištích", ""},
};

// The rights tree. Conditions: 0 none, 'P' a primary database, 'D' a database, 'C' a code-book
// manager, 'N' the synchronisation module off, a number: that application module on.
struct TGrfRightRec {
  const char* Key;
  const char* Caption;
  TSystemGroup Group;
  int Module;  // 0 none, > 0 module on, -22 module 22 off
  char Cond;   // 0, 'P', 'D', 'C'
};

constexpr TSystemGroup U = sgUsers, A = sgAdministrators;
const TGrfRightRec GrfRights[] = {
    {"Select\\SelectBasic", "Výběr\\Základní výběr", U, 0, 0},
    {"Select\\SelectGraphic", "Výběr\\Grafický výběr", U, 0, 0},
    {"Select\\SelectBySize", "Výběr\\Velikost", U, 0, 0},
    {"Select\\SelectByPlot", "Výběr\\Dle parcel", U, 0, 0},
    {"Select\\SelectByGrfAttr", "Výběr\\Grafické atributy", U, 0, 0},
    {"Select\\SelectInternalDb", "Výběr\\Interní databáze", U, 0, 'P'},
    {"Select\\SelectByDocuments", "Výběr\\Dokumenty", U, gamDocuments, 0},
    {"Select\\SelectByDocLinks", "Výběr\\Vazby na dokumentaci", U, gamDocuments, 0},
    {"Select\\SelectLoad", "Výběr\\Nahrání výběru", U, 0, 0},
    {"Select\\SelectSave", "Výběr\\Uložení výběru", U, 0, 0},
    {"Tools\\Grf\\Files\\InfoTable", "Nástroje\\Aplikační soubory\\Správa souborů\\Tabulka připojených souborů", A, 0, 0},
    {"Tools\\Grf\\Files\\New", "Nástroje\\Aplikační soubory\\Správa souborů\\Vytvořit nový soubor", A, 0, 0},
    {"Tools\\Grf\\Files\\Delete", "Nástroje\\Aplikační soubory\\Správa souborů\\Smazat soubor", A, 0, 0},
    {"Tools\\Grf\\Files\\Rename", "Nástroje\\Aplikační soubory\\Správa souborů\\Přejmenovat soubor", A, 0, 0},
    {"Tools\\Grf\\Files\\Duplicate", "Nástroje\\Aplikační soubory\\Správa souborů\\Zkopírovat soubor", A, 0, 0},
    {"Tools\\Grf\\Files\\ChangePassword", "Nástroje\\Aplikační soubory\\Správa souborů\\Změna hesla souboru", A, 0, 0},
    {"Tools\\Grf\\Files\\Adopt", "Nástroje\\Aplikační soubory\\Správa souborů\\Přisvojení souboru", A, 0, 0},
    {"Tools\\Grf\\Files\\Db", "Nástroje\\Aplikační soubory\\Správa souborů\\Interní databáze", A, 0, 'D'},
    {"Tools\\Grf\\Files\\CodeChanges", "Nástroje\\Aplikační soubory\\Správa souborů\\Aplikovat číselníkové změny", A, 0,
     'D'},
    {"Tools\\Grf\\Files\\Pack", "Nástroje\\Aplikační soubory\\Správa souborů\\Stlačení souboru", A, 0, 0},
    {"Tools\\Grf\\Files\\RenewFileInfo", "Nástroje\\Aplikační soubory\\Správa souborů\\Přepočet informací", A, 0, 0},
    {"Tools\\Grf\\ActiveFile\\EditObjFileAccess", "Nástroje\\Aplikační soubory\\Aktivní soubor\\Přístup k souboru", A,
     0, 0},
    {"Tools\\Grf\\ActiveFile\\EditObjLevels", "Nástroje\\Aplikační soubory\\Aktivní soubor\\Grafické vrstvy", U, 0, 0},
    {"Tools\\Grf\\ActiveFile\\EditObjPalette", "Nástroje\\Aplikační soubory\\Aktivní soubor\\Paleta barev", U, 0, 0},
    {"Tools\\Grf\\ActiveFile\\EditObjLinkTable", "Nástroje\\Aplikační soubory\\Aktivní soubor\\Tabulka definičních souborů",
     A, 0, 0},
    {"Tools\\Grf\\ActiveFile\\EditObjLinkDbTable",
     "Nástroje\\Aplikační soubory\\Aktivní soubor\\Tabulka externích databází", A, 0, 0},
    {"Tools\\Grf\\ActiveFile\\EditObjLinkDocSite",
     "Nástroje\\Aplikační soubory\\Aktivní soubor\\Tabulka úložišť dokumentace", A, 0, 0},
    {"Tools\\Grf\\ActiveFile\\EditDefs", "Nástroje\\Aplikační soubory\\Aktivní soubor\\Definice", U, 0, 0},
    {"Tools\\Grf\\ActiveFile\\ShowFileInfo", "Nástroje\\Aplikační soubory\\Aktivní soubor\\Informace o souboru", U, 0, 0},
    {"Tools\\Grf\\ActiveFile\\EditGrfAttributes",
     "Nástroje\\Aplikační soubory\\Aktivní soubor\\Editace grafických atributů", U, 0, 0},
    {"Tools\\Grf\\ActiveFile\\GrfUpdateDb", "Nástroje\\Aplikační soubory\\Aktivní soubor\\Editace internich databází", U,
     0, 'P'},
    {"Tools\\Grf\\ActiveFile\\CodeChanges", "Nástroje\\Aplikační soubory\\Aktivní soubor\\Aplikace číselníkových změn", U,
     0, 'D'},
    {"Tools\\Grf\\ActiveFile\\FastDelete", "Nástroje\\Aplikační soubory\\Aktivní soubor\\Rychlé mazání", A,
     -gamSynchronization, 0},
    {"Tools\\Grf\\ActiveFile\\Export\\Grf", "Nástroje\\Aplikační soubory\\Aktivní soubor\\Export\\Interní formát", A,
     gamExportGrf, 0},
    {"Tools\\Grf\\ActiveFile\\Export\\DGN", "Nástroje\\Aplikační soubory\\Aktivní soubor\\Export\\DGN", A, gamExportDgn, 0},
    {"Tools\\Grf\\ActiveFile\\Export\\Shp", "Nástroje\\Aplikační soubory\\Aktivní soubor\\Export\\Shapefile", A,
     gamExportShp, 0},
    {"Tools\\Grf\\ActiveFile\\Export\\ExtractDocuments",
     "Nástroje\\Aplikační soubory\\Aktivní soubor\\Export\\Extrakce dokumentů do souborů", A, gamDocuments, 0},
    {"Tools\\Grf\\ActiveFile\\Import\\App", "Nástroje\\Aplikační soubory\\Aktivní soubor\\Import\\Aplikační data", A,
     gamImportGrf, 0},
    {"Tools\\Grf\\ActiveFile\\Import\\AddNewIdt",
     "Nástroje\\Aplikační soubory\\Aktivní soubor\\Import\\Přidávat nové identidfikátory bez kontroly unikátnosti", A,
     gamImportGrf, 0},
    {"Tools\\Grf\\ActiveFile\\Import\\Grf", "Nástroje\\Aplikační soubory\\Aktivní soubor\\Import\\Interní formát", A,
     gamImportGrf, 0},
    {"Tools\\Grf\\ActiveFile\\Import\\DGN", "Nástroje\\Aplikační soubory\\Aktivní soubor\\Import\\DGN", A, gamImportDgn, 0},
    {"Tools\\Grf\\ActiveFile\\Import\\Shp", "Nástroje\\Aplikační soubory\\Aktivní soubor\\Import\\Shapefile", A,
     gamImportShp, 0},
    {"Tools\\Grf\\ActiveFile\\Import\\PointArray", "Nástroje\\Aplikační soubory\\Aktivní soubor\\Import\\Bodové pole", A,
     gamImportPointArray, 0},
    {"Tools\\Grf\\ActiveFile\\CrossTest", "Nástroje\\Aplikační soubory\\Aktivní soubor\\Křížový test", A, 0, 0},
    {"Tools\\Grf\\ActiveFile\\SyncTest\\Show", "Nástroje\\Aplikační soubory\\Aktivní soubor\\Test synchronizace\\Prohlížet",
     A, gamSynchronization, 0},
    {"Tools\\Grf\\ActiveFile\\SyncTest\\Repair", "Nástroje\\Aplikační soubory\\Aktivní soubor\\Test synchronizace\\Opravit",
     A, gamSynchronization, 0},
    {"Tools\\Grf\\Styles\\EditObjStyleThemes", "Nástroje\\Aplikační soubory\\Soubor stylů\\Témata stylů", A,
     gamStyleThemes, 0},
    {"Tools\\Grf\\Styles\\EditObjLabelThemes", "Nástroje\\Aplikační soubory\\Soubor stylů\\Témata popisek", A,
     gamLabelThemes, 0},
    {"Tools\\Grf\\Styles\\EditObjStyles\\Edit", "Nástroje\\Aplikační soubory\\Soubor stylů\\Definice stylů\\Editovat", U, 0,
     0},
    {"Tools\\Grf\\Styles\\EditObjStyles\\SaveToDefault",
     "Nástroje\\Aplikační soubory\\Soubor stylů\\Definice stylů\\Uložit jako standard", A, 0, 0},
    {"Tools\\Grf\\Styles\\EditStyleObjPalette", "Nástroje\\Aplikační soubory\\Soubor stylů\\Paleta barev", U, 0, 0},
    {"Tools\\Grf\\Styles\\EditStyleObjLinkTable", "Nástroje\\Aplikační soubory\\Soubor stylů\\Tabulka definičních souborů",
     U, 0, 0},
    {"Tools\\Grf\\Styles\\EditStyleDefs", "Nástroje\\Aplikační soubory\\Soubor stylů\\Definice", U, 0, 0},
    {"Tools\\Grf\\CodeBook\\Show", "Nástroje\\Aplikační soubory\\Číselník\\Prohlížet", U, 0, 'C'},
    {"Tools\\Grf\\Pelmo\\Show", "Nástroje\\Aplikační soubory\\Archiv dokumentace\\Prohlížet", U, gamPelmo, 0},
    {"Tools\\Grf\\Pelmo\\Edit", "Nástroje\\Aplikační soubory\\Archiv dokumentace\\Editovat", U, gamPelmo, 0},
    {"Tools\\Grf\\Pelmo\\Create", "Nástroje\\Aplikační soubory\\Archiv dokumentace\\Zakládat", A, gamPelmo, 0},
    // The companies' rows come here (one Show and, unless read-only, one Edit per company).
    {nullptr, nullptr, U, 0, 0},
    {"Brw\\GrfObject", "Seznamy\\Grafické objekty", U, 0, 0},
    {"Brw\\GrfDb", "Seznamy\\Připojené databáze", U, 0, 0},
    {"Brw\\GrfDocuments", "Seznamy\\Dokumentace", U, gamDocuments, 0},
    {"Brw\\GrfLock\\View", "Seznamy\\Zámky\\Prohlížet", A, gamLocks, 0},
    {"Brw\\GrfLock\\UnlockAllUsers", "Seznamy\\Zámky\\Odemykat zámky všech uživatelů", A, gamLocks, 0},
    {"Brw\\GrfSql", "Seznamy\\Sql dotazování", A, gamSqlQuery, 0},
    {"Localization\\Grf\\Object", "Vyhledat\\Aplikační soubory\\Grafické objekty", U, 0, 0},
    {"Localization\\Grf\\Selected", "Vyhledat\\Aplikační soubory\\Vybrané objekty", U, 0, 0},
    {"Localization\\Grf\\Document", "Vyhledat\\Aplikační soubory\\Dokumenty", U, 0, 0},
    {"Localization\\Grf\\Db", "Vyhledat\\Aplikační soubory\\Připojené databáze", U, 0, 'D'},
};

// The guarded tools: right key under Tools\Grf\ActiveFile\, refusal text, file-access tool or
// action, which file's synchronisation is asked and with which check.
struct TGuardRec {
  const char* Name;
  const char* Key;
  const char* Refusal;
  TFileAccessTools Tool;
  TDBAction AnyAction;  // dbaNone: no per-action check
  bool WorkFile;        // the work file instead of the active one
  bool Check;
};
const TGuardRec Guards[] = {
    {"A_EditObjFileAccess", "EditObjFileAccess", "Nemáte oprávnění k editaci přístupu k aplikačnímu souboru", fanNone,
     dbaNone, false, true},
    {"A_EditObjLevels", "EditObjLevels", "Nemáte oprávnění k editaci vrstev aplikačního souboru", fanLevels, dbaNone,
     false, false},
    // The palette of the active file is edited: its own synchronisation is asked, not the work file's.
    {"A_EditObjPalette", "EditObjPalette", "Nemáte oprávnění k editaci palety aplikačního souboru", fanPalette, dbaNone,
     false, false},
    {"A_EditObjLinkTable", "EditObjLinkTable",
     "Nemáte oprávnění k editaci tabulky připojených souborů aplikačního souboru", fanLinkTable, dbaNone, false, false},
    {"A_EditObjLinkDbTable", "EditObjLinkDbTable",
     "Nemáte oprávnění k editaci tabulky externích databází aplikačního souboru", fanLinkDbTable, dbaNone, false, false},
    {"A_EditObjLinkDocSite", "EditObjLinkDocSite",
     "Nemáte oprávnění k editaci tabulky úložišť dokumentace aplikačního souboru", fanLinkDocSite, dbaNone, false,
     false},
    {"A_EditDefs", "EditDefs", "Nemáte oprávnění k editaci definic aplikačního souboru", fanDef, dbaNone, false, false},
    {"A_EditGrfAttributes", "EditGrfAttributes", "Nemáte oprávnění k hromadné editaci grqafických atributů", fanNone,
     dbaGrfEdit, false, false},
    {"A_GrfUpdateDb", "GrfUpdateDb", "Nemáte oprávnění k hromadné editaci databází", fanNone, dbaDbEdit, false, false},
    {"A_CodeChanges", "CodeChanges", "Nemáte oprávnění k aplikování číselníkových změn", fanNone, dbaNone, false, false},
    {"A_CrossTest", "CrossTest", "Nemáte oprávnění k provádění křížového testu", fanCrossTest, dbaNone, false, false},
};

// The right key of each design-time command whose visibility is one right (and its module).
struct TVisRec {
  const char* Name;
  const char* Key;
  int Module;  // 0 none, > 0 module on, -22 module 22 off
  char Cond;   // 0, 'P' a primary database
};
const TVisRec Visibility[] = {
    {"A_GrfSelectBasic", "Select\\SelectBasic", 0, 0},
    {"A_GrfSelectGraphic", "Select\\SelectGraphic", 0, 0},
    {"A_GrfSelectBySize", "Select\\SelectBySize", 0, 0},
    {"A_GrfSelectByGrfAttr", "Select\\SelectByGrfAttr", 0, 0},
    {"A_GrfSelectLoad", "Select\\SelectLoad", 0, 0},
    {"A_GrfSelectSave", "Select\\SelectSave", 0, 0},
    {"A_GrfSelectByPlot", "Select\\SelectByPlot", gamISKN, 0},
    {"A_GrfSelectInternalDb", "Select\\SelectInternalDb", 0, 'P'},
    {"A_GrfSelectByDocuments", "Select\\SelectByDocuments", gamDocuments, 0},
    {"A_GrfSelectByDocLinks", "Select\\SelectByDocLinks", gamDocuments, 0},
    // No part of the program selects by external databases: it has no opener and stays hidden.
    {"A_GrfSelectExternalDb", "Select\\SelectExternalDb", 0, 0},
    {"A_GrfInfoTable", "Tools\\Grf\\Files\\InfoTable", 0, 0},
    {"A_GrfImportPointArray", "Tools\\Grf\\ActiveFile\\Import\\PointArray", gamImportPointArray, 0},
    {"A_GrfExportToGrf", "Tools\\Grf\\ActiveFile\\Export\\Grf", gamExportGrf, 0},
    {"A_GrfExportToDGN", "Tools\\Grf\\ActiveFile\\Export\\DGN", gamExportDgn, 0},
    {"A_GrfExportToShp", "Tools\\Grf\\ActiveFile\\Export\\Shp", gamExportShp, 0},
    {"A_EditGrfAttributes", "Tools\\Grf\\ActiveFile\\EditGrfAttributes", 0, 0},
    {"A_GrfUpdateDb", "Tools\\Grf\\ActiveFile\\GrfUpdateDb", 0, 'P'},
    {"A_CodeChanges", "Tools\\Grf\\ActiveFile\\CodeChanges", 0, 'D'},
    {"A_FastDelete", "Tools\\Grf\\ActiveFile\\FastDelete", -gamSynchronization, 0},
    {"A_CrossTest", "Tools\\Grf\\ActiveFile\\CrossTest", 0, 0},
    {"A_SyncTest", "Tools\\Grf\\ActiveFile\\SyncTest\\Show", gamSynchronization, 0},
    {"A_EditObjFileAccess", "Tools\\Grf\\ActiveFile\\EditObjFileAccess", 0, 0},
    {"A_EditObjLevels", "Tools\\Grf\\ActiveFile\\EditObjLevels", 0, 0},
    {"A_EditObjPalette", "Tools\\Grf\\ActiveFile\\EditObjPalette", 0, 0},
    {"A_EditObjLinkTable", "Tools\\Grf\\ActiveFile\\EditObjLinkTable", 0, 0},
    {"A_EditObjLinkDbTable", "Tools\\Grf\\ActiveFile\\EditObjLinkDbTable", 0, 0},
    {"A_EditObjLinkDocSite", "Tools\\Grf\\ActiveFile\\EditObjLinkDocSite", 0, 0},
    {"A_EditDefs", "Tools\\Grf\\ActiveFile\\EditDefs", 0, 0},
    {"A_ShowFileInfo", "Tools\\Grf\\ActiveFile\\ShowFileInfo", 0, 0},
    {"A_EditObjStyleThemes", "Tools\\Grf\\Styles\\EditObjStyleThemes", gamStyleThemes, 0},
    {"A_EditObjLabelThemes", "Tools\\Grf\\Styles\\EditObjLabelThemes", gamLabelThemes, 0},
    {"A_EditObjStyles", "Tools\\Grf\\Styles\\EditObjStyles\\Edit", 0, 0},
    {"A_EditStyleObjPalette", "Tools\\Grf\\Styles\\EditStyleObjPalette", 0, 0},
    {"A_EditStyleObjLinkTable", "Tools\\Grf\\Styles\\EditStyleObjLinkTable", 0, 0},
    {"A_EditStyleDefs", "Tools\\Grf\\Styles\\EditStyleDefs", 0, 0},
    {"A_EditCodeBook", "Tools\\Grf\\CodeBook\\Show", gamCodebook, 0},
    {"A_Pelmo", "Tools\\Grf\\Pelmo\\Show", gamPelmo, 0},
    {"A_GrfBrwObject", "Brw\\GrfObject", 0, 0},
    {"A_GrfBrwDocuments", "Brw\\GrfDocuments", gamDocuments, 0},
    {"A_GrfBrwLock", "Brw\\GrfLock\\View", gamLocks, 0},
    {"A_GrfBrwSql", "Brw\\GrfSql", gamSqlQuery, 0},
    {"A_GrfFindObject", "Localization\\Grf\\Object", 0, 0},
    {"A_GrfFindSelected", "Localization\\Grf\\Selected", 0, 0},
    {"A_GrfFindDocument", "Localization\\Grf\\Document", 0, 0},
};

constexpr const char* SqlQueryKey = "SqlQuery";
constexpr const char* StylesTable = "Styles";
constexpr const char* PrivateStylesTable = "PrivateStyles";

}  // namespace

TLayerGrfActions::TLayerGrfActions(QObject* Owner, Ref<IGrfAppEnv> Env) : TMapActionModule(Owner), FEnv(std::move(Env)) {
  setObjectName(QString::fromLatin1(StaticClassName));
  for (const TGrfActionRec& r : GrfActions) Define(r.Name, r.Category, r.Caption, r.Hint, r.ShortCut);

  for (const TGuardRec& g : Guards) Connect(g.Name, [this, n = std::string(g.Name)] { GuardedTool(n); });
  Connect("A_SyncTest", [this] {
    if (!ModuleOn(gamSynchronization)) return;
    if (!HasRight("Tools\\Grf\\ActiveFile\\SyncTest\\Show"))
      return Warn("Nemáte oprávnění k provádění testu synchronizace");
    Ref<ILayerGrfApp> layer = FEnv ? FEnv->LayerGrf() : nullptr;
    Ref<IGrfAppInterfaceEx> app = App();
    if (!layer || !app) return;
    std::string msg;
    if (!app->FileAccessTool(layer->ActiveTableName(), fanSyncTest, msg)) return Warn(msg);
    bool exists = false;
    if (!Hooks.SyncTableExists || !Hooks.SyncTableExists(layer->ActiveDatabaseName(), layer->ActiveTableName(), exists, msg))
      return Warn(msg);
    if (!exists) return Warn("Tabulka " + layer->ActiveTableName() + " není předmětem sdílení");
    Open("A_SyncTest");
  });
  Connect("A_FastDelete", [this] {
    if (ModuleOn(gamSynchronization)) return Warn("Tato funkce není dovolena v režimu synchronizace");
    if (!HasRight("Tools\\Grf\\ActiveFile\\FastDelete")) return Warn("Nemáte oprávnění k rychlému mazání objektů");
    Ref<ILayerGrfApp> layer = FEnv ? FEnv->LayerGrf() : nullptr;
    Ref<IGrfAppInterfaceEx> app = App();
    if (!layer || !app) return;
    std::string msg;
    if (!app->FileAccessAnyAction(layer->ActiveTableName(), dbaDelete, msg)) return Warn(msg);
    Open("A_FastDelete");
  });
  // The style file's commands check their right again: a shortcut or a toolbar reaches them
  // whatever the menu shows.
  for (const char* n : {"A_EditStyleObjPalette", "A_EditStyleObjLinkTable", "A_EditStyleDefs"})
    Connect(n, [this, name = std::string(n)] {
      if (!StyleRight(name)) return;
      std::string msg;
      const std::string db = Hooks.LayerDatabase ? Hooks.LayerDatabase() : std::string();
      if (FEnv && !FEnv->SyncTableAccess(db, StylesTable, false, msg)) return Warn(msg);
      Open(name);
    });
  for (const char* n : {"A_EditObjStyles", "A_EditObjStyleThemes", "A_EditObjLabelThemes"})
    Connect(n, [this, name = std::string(n)] {
      if (StyleRight(name)) Open(name);
    });
  Connect("A_EditCodeBook", [this] {
    std::string db, table;
    if (!Hooks.CodeBookTable || !Hooks.CodeBookTable(db, table)) return Warn("Databázový číselník neincializován");
    std::string msg;
    if (FEnv && !FEnv->SyncTableAccess(db, table, false, msg)) return Warn(msg);
    Open("A_EditCodeBook");
  });
  Connect("A_GrfBrwSql", [this] { SqlBrowserExecute(); });
  Connect("A_GrfSelectGraphic", [this] { SelectGraphicExecute(); });
  // The rest open what their openers bring (the opener itself re-checks what it needs).
  for (const TGrfActionRec& r : GrfActions) {
    const std::string n = r.Name;
    bool own = n == "A_SyncTest" || n == "A_FastDelete" || n == "A_EditCodeBook" || n == "A_GrfBrwSql" ||
               n == "A_GrfSelectGraphic" ||
               n == "A_EditStyleObjPalette" || n == "A_EditStyleObjLinkTable" || n == "A_EditStyleDefs" ||
               n == "A_EditObjStyles" || n == "A_EditObjStyleThemes" || n == "A_EditObjLabelThemes";
    for (const TGuardRec& g : Guards) own = own || n == g.Name;
    if (!own) Connect(r.Name, [this, n] { Open(n); });
  }
}

TLayerGrfActions::~TLayerGrfActions() = default;

void TLayerGrfActions::Define(const char* Name, const char* Category, const char* Caption, const char* Hint,
                              const char* ShortCut) {
  QAction* a = AddAction(Name, Caption);
  a->setToolTip(QString::fromUtf8(*Hint ? Hint : Caption));
  a->setStatusTip(QString::fromUtf8(Hint));
  a->setProperty("Category", QString::fromUtf8(Category));
  if (*ShortCut) a->setShortcut(ShortCutToKeySequence(TextToShortCut(ShortCut)));
  FByName[Name] = a;
}

void TLayerGrfActions::Connect(const char* Name, std::function<void()> Handler) {
  QObject::connect(FByName.at(Name), &QAction::triggered, this, [Handler = std::move(Handler)] { Handler(); });
}

QAction* TLayerGrfActions::Action(const std::string& Name) const {
  auto it = FByName.find(Name);
  return it == FByName.end() ? nullptr : it->second;
}

bool TLayerGrfActions::HasOpener(const std::string& Name) const {
  // No part of the program selects by external databases: the command stays hidden, whatever
  // is set for it.
  if (Name == "A_GrfSelectExternalDb") return false;
  if (Name == "A_GrfBrwSql")
    return Hooks.ExecSql && Hooks.UniqueTableName && Hooks.CreateResultTable && Hooks.ShowSqlBrowser;
  if (Name == "A_GrfSelectGraphic") return Hooks.SelectGraphicDialog != nullptr;
  auto it = Hooks.Openers.find(Name);
  if (it != Hooks.Openers.end() && it->second) return true;
  auto p = LayerGrfProgramOpeners().find(Name);
  return p != LayerGrfProgramOpeners().end() && p->second;
}

void TLayerGrfActions::Open(const std::string& Name) {
  auto it = Hooks.Openers.find(Name);
  if (it != Hooks.Openers.end() && it->second) return it->second();
  auto p = LayerGrfProgramOpeners().find(Name);
  if (p != LayerGrfProgramOpeners().end() && p->second) p->second();
}

std::map<std::string, std::function<void()>>& LayerGrfProgramOpeners() {
  static std::map<std::string, std::function<void()>> openers;
  return openers;
}

Ref<IGrfAppInterfaceEx> TLayerGrfActions::App() const {
  Ref<ILayerGrfApp> layer = FEnv ? FEnv->LayerGrf() : nullptr;
  return layer ? QueryInterface<IGrfAppInterfaceEx>(layer->App()) : nullptr;
}

bool TLayerGrfActions::HasRight(const std::string& Path) const { return FEnv && FEnv->HasRight(Path); }

void TLayerGrfActions::Warn(const std::string& Text) const {
  if (Hooks.Warning) Hooks.Warning(Text);
}

void TLayerGrfActions::Fail(const std::string& Text) const {
  if (Hooks.Error) Hooks.Error(Text);
}

bool TLayerGrfActions::StyleRight(const std::string& Name) {
  struct TStyleRightRec {
    const char* Name;
    const char* Key;
    const char* Refusal;
  };
  static const TStyleRightRec Rights[] = {
      {"A_EditStyleObjPalette", "Tools\\Grf\\Styles\\EditStyleObjPalette", "Nemáte oprávnění k editaci palety souboru stylů"},
      {"A_EditStyleObjLinkTable", "Tools\\Grf\\Styles\\EditStyleObjLinkTable",
       "Nemáte oprávnění k editaci tabulky definičních souborů souboru stylů"},
      {"A_EditStyleDefs", "Tools\\Grf\\Styles\\EditStyleDefs", "Nemáte oprávnění k editaci definic souboru stylů"},
      {"A_EditObjStyles", "Tools\\Grf\\Styles\\EditObjStyles\\Edit", "Nemáte oprávnění k editaci definic stylů"},
      {"A_EditObjStyleThemes", "Tools\\Grf\\Styles\\EditObjStyleThemes", "Nemáte oprávnění k editaci témat stylů"},
      {"A_EditObjLabelThemes", "Tools\\Grf\\Styles\\EditObjLabelThemes", "Nemáte oprávnění k editaci témat popisek"},
  };
  for (const TStyleRightRec& r : Rights)
    if (Name == r.Name) {
      if (HasRight(r.Key)) return true;
      Warn(r.Refusal);
      return false;
    }
  return false;
}

void TLayerGrfActions::GuardedTool(const std::string& Name) {
  const TGuardRec* g = nullptr;
  for (const TGuardRec& r : Guards)
    if (Name == r.Name) g = &r;
  if (!g) return;
  if (!HasRight(std::string("Tools\\Grf\\ActiveFile\\") + g->Key)) return Warn(g->Refusal);
  Ref<ILayerGrfApp> layer = FEnv ? FEnv->LayerGrf() : nullptr;
  Ref<IGrfAppInterfaceEx> app = App();
  if (!layer || !app) return;
  std::string msg;
  if (g->Tool != fanNone && !app->FileAccessTool(layer->ActiveTableName(), g->Tool, msg)) return Warn(msg);
  if (g->AnyAction != dbaNone && !app->FileAccessAnyAction(layer->ActiveTableName(), g->AnyAction, msg))
    return Warn(msg);
  const std::string db = g->WorkFile ? layer->WorkDatabaseName() : layer->ActiveDatabaseName();
  const std::string table = g->WorkFile ? layer->WorkTableName() : layer->ActiveTableName();
  msg.clear();
  if (!FEnv->SyncTableAccess(db, table, g->Check, msg)) return Warn(msg);
  Open(Name);
}

void TLayerGrfActions::SetReasonHint(QAction* Action, const std::string& Reason) {
  if (!Action) return;
  Action->setStatusTip(QString::fromStdString(HintWithReason(Action->statusTip().toStdString(), Reason)));
}

// ---- rights -----------------------------------------------------------------------------------

void TLayerGrfActions::RegisterRights(const Ref<IRightsReg>& Rights) {
  if (!Rights) return;
  Ref<IGrfAppInterfaceEx> app = App();
  std::string cbDb, cbTable;
  const bool codeBook = Hooks.CodeBookTable && Hooks.CodeBookTable(cbDb, cbTable);
  for (const TGrfRightRec& r : GrfRights) {
    if (!r.Key) {
      if (!app) continue;
      for (int i = 0; i < app->CompanyCount(); ++i) {
        const TAppCompanyRec c = app->GetCompany(i);
        Rights->RegisterRight("Tools\\Grf\\Companies\\Show\\" + c.Name,
                              "Nástroje\\Aplikační soubory\\Číselníky firem\\Prohlížet\\" + c.Caption, sgUsers);
        if (!c.ReadOnly)
          Rights->RegisterRight("Tools\\Grf\\Companies\\Edit\\" + c.Name,
                                "Nástroje\\Aplikační soubory\\Číselníky firem\\Editovat\\" + c.Caption,
                                sgAdministrators);
      }
      continue;
    }
    if (r.Module > 0 && !ModuleOn(r.Module)) continue;
    if (r.Module < 0 && ModuleOn(-r.Module)) continue;
    if (r.Cond == 'P' && !(app && app->PrimaryDatabaseCount() > 0)) continue;
    if (r.Cond == 'D' && !(app && app->DatabaseCount() > 0)) continue;
    if (r.Cond == 'C' && !codeBook) continue;
    Rights->RegisterRight(r.Key, r.Caption, r.Group);
  }
  // The application's own rights (its object actions, its record items) come with the layer's:
  // a right nobody registers is held by administrators only.
  if (app) app->RegisterRights(Rights);
}

void TLayerGrfActions::RefreshRights(const Ref<IRightsMgr>& Rights) {
  FRights = Rights;
  auto H = [&](const std::string& Path) { return Rights && Rights->HasRight(Path); };
  Ref<IGrfAppInterfaceEx> app = App();
  for (const TVisRec& v : Visibility) {
    bool on = H(v.Key) && HasOpener(v.Name);
    if (v.Module > 0) on = on && ModuleOn(v.Module);
    if (v.Module < 0) on = on && !ModuleOn(-v.Module);
    if (v.Cond == 'P') on = on && app && app->PrimaryDatabaseCount() > 0;
    if (v.Cond == 'D') on = on && app && app->DatabaseCount() > 0;
    FByName.at(v.Name)->setVisible(on);
  }
  auto permitted = [&](TDBAction a) { return app && app->GetActionPermited(a); };
  struct {
    const char* Name;
    TDBAction Action;
    int Module;
    const char* Key;
  } const imports[] = {{"A_GrfImportFromApp", dbaAppImport, 0, "Tools\\Grf\\ActiveFile\\Import\\App"},
                       {"A_GrfImportFromGrf", dbaGrfImport, gamImportGrf, "Tools\\Grf\\ActiveFile\\Import\\Grf"},
                       {"A_GrfImportFromDGN", dbaDgnImport, gamImportDgn, "Tools\\Grf\\ActiveFile\\Import\\DGN"},
                       {"A_GrfImportFromShp", dbaShpImport, gamImportShp, "Tools\\Grf\\ActiveFile\\Import\\Shp"}};
  for (const auto& i : imports)
    FByName.at(i.Name)->setVisible(permitted(i.Action) && (i.Module == 0 || ModuleOn(i.Module)) && H(i.Key) &&
                                   HasOpener(i.Name));
  const bool companyFile = Hooks.CompanyTable && !Hooks.CompanyTable().empty();
  for (std::size_t i = 0; i < FCompany.size(); ++i)
    if (FCompany[i])
      FCompany[i]->setVisible(ModuleOn(gamCompany) && companyFile && Hooks.EditCompany &&
                              H("Tools\\Grf\\Companies\\Show\\" + FCompanyNames[i]));
  for (TDbAction& b : FBrw)
    if (b.Action) b.HasRight = H("Brw\\GrfDb") && Hooks.BrowseDatabase;
  for (TDbAction& l : FLoc)
    if (l.Action) l.HasRight = H("Localization\\Grf\\Db") && Hooks.FindByDatabase;
}

// ---- enabled states -----------------------------------------------------------------------------

void TLayerGrfActions::UpdateActions() {
  // The area mode of the graphic selection ended: its dialog opens again, with the area drawn.
  if (FSelectGraphicAutoRun) SelectGraphicExecute();
  Ref<ILayerGrfApp> layer = FEnv ? FEnv->LayerGrf() : nullptr;
  Ref<IGrfAppInterfaceEx> app = App();
  const bool busy = IsBusy();
  const bool editing = FEnv && (FEnv->RunningModes() & GrfEditModes()) != 0;
  const bool active = layer && layer->IsActiveFile();
  const bool ready = !busy && active && !editing;
  const bool quiet = !busy && !editing;
  const std::string db = layer ? layer->ActiveDatabaseName() : std::string();
  const std::string table = layer ? layer->ActiveTableName() : std::string();
  const std::string styleDb = Hooks.LayerDatabase ? Hooks.LayerDatabase() : std::string();

  // The synchronisation checks of the pass, each with its own text.
  std::string msgSTrue, msgSFalse, msgExists, msgStyle;
  const bool sTrue = FEnv && FEnv->SyncTableAccess(db, table, true, msgSTrue);
  const bool sFalse = FEnv && FEnv->SyncTableAccess(db, table, false, msgSFalse);
  bool exists = false;
  const bool existsOk = Hooks.SyncTableExists && Hooks.SyncTableExists(db, table, exists, msgExists);
  const bool notShared = existsOk && !exists;
  const bool shared = exists;
  const bool styleOk = FEnv && FEnv->SyncTableAccess(styleDb, StylesTable, false, msgStyle);

  std::string R;  // the text of the last check made
  auto vis = [&](const char* n) { return FByName.at(n)->isVisible(); };
  auto enable = [&](const char* n, bool e) { FByName.at(n)->setEnabled(vis(n) && e); };
  auto tool = [&](TFileAccessTools t) {
    R.clear();
    return app && app->FileAccessTool(table, t, R);
  };
  auto any = [&](TDBAction a) {
    R.clear();
    return app && app->FileAccessAnyAction(table, a, R);
  };
  auto accept = [&](TDBAction a) {
    R.clear();
    return app && app->AcceptAction(a, R);
  };
  // A row with a synchronisation check: its own checks run only while the terms before hold;
  // when they did not run, the reason is the row's synchronisation text.
  auto row = [&](const char* n, bool head, const std::string& syncMsg, const std::function<bool()>& own = nullptr) {
    bool e = vis(n) && head;
    R = syncMsg;
    if (e && own) e = own();
    FByName.at(n)->setEnabled(e);
    SetReasonHint(FByName.at(n), R);
  };

  for (const char* n : {"A_GrfSelectBasic", "A_GrfSelectGraphic", "A_GrfSelectBySize", "A_GrfSelectByPlot",
                        "A_GrfSelectByGrfAttr", "A_GrfSelectInternalDb", "A_GrfSelectExternalDb",
                        "A_GrfSelectByDocuments", "A_GrfSelectByDocLinks", "A_GrfSelectLoad"})
    enable(n, ready);
  enable("A_GrfSelectSave", ready && Hooks.SelectCount && Hooks.SelectCount() > 0);
  row("A_FastDelete", ready && notShared, msgExists, [&] { return tool(fanFastDelete); });
  enable("A_GrfInfoTable", quiet);
  for (auto [n, a] : {std::pair{"A_GrfImportFromApp", dbaAppImport}, std::pair{"A_GrfImportFromGrf", dbaGrfImport},
                      std::pair{"A_GrfImportFromDGN", dbaDgnImport}, std::pair{"A_GrfImportFromShp", dbaShpImport}}) {
    bool e = vis(n);
    if (e) e = accept(a);
    FByName.at(n)->setEnabled(e);
    SetReasonHint(FByName.at(n), R);
  }
  // The point-array import has no check of its own: its hint carries the last text.
  FByName.at("A_GrfImportPointArray")->setEnabled(vis("A_GrfImportPointArray"));
  SetReasonHint(FByName.at("A_GrfImportPointArray"), R);
  for (const char* n : {"A_GrfExportToGrf", "A_GrfExportToDGN", "A_GrfExportToShp"}) enable(n, ready);
  row("A_EditObjFileAccess", ready && sTrue, msgSTrue, nullptr);
  for (auto [n, t] : {std::pair{"A_EditObjLevels", fanLevels}, std::pair{"A_EditObjPalette", fanPalette},
                      std::pair{"A_EditObjLinkTable", fanLinkTable}, std::pair{"A_EditObjLinkDbTable", fanLinkDbTable},
                      std::pair{"A_EditObjLinkDocSite", fanLinkDocSite}, std::pair{"A_EditDefs", fanDef},
                      std::pair{"A_CrossTest", fanCrossTest}})
    row(n, ready && sFalse, msgSFalse, [&, t = t] { return tool(t); });
  enable("A_ShowFileInfo", ready);
  row("A_EditGrfAttributes", ready && sFalse, msgSFalse, [&] { return any(dbaGrfEdit); });
  row("A_GrfUpdateDb", ready && sFalse, msgSFalse, [&] { return any(dbaDbEdit); });
  row("A_CodeChanges", ready && sFalse, msgSFalse, nullptr);
  row("A_SyncTest", ready && shared, msgExists, [&] { return tool(fanSyncTest); });
  for (const char* n : {"A_EditObjStyleThemes", "A_EditObjLabelThemes", "A_EditStyleObjPalette",
                        "A_EditStyleObjLinkTable", "A_EditStyleDefs"})
    row(n, quiet && styleOk, msgStyle, nullptr);
  row("A_EditObjStyles", quiet, msgStyle, nullptr);
  {
    std::string cbMsg;
    bool cbOk = false;
    if (vis("A_EditCodeBook")) {
      std::string cbDb, cbTable;
      cbOk = Hooks.CodeBookTable && Hooks.CodeBookTable(cbDb, cbTable) && FEnv &&
             FEnv->SyncTableAccess(cbDb, cbTable, false, cbMsg);
    }
    row("A_EditCodeBook", cbOk && quiet, cbMsg, nullptr);
  }
  enable("A_Pelmo", quiet);
  for (const char* n : {"A_GrfBrwObject", "A_GrfBrwDocuments", "A_GrfBrwLock", "A_GrfBrwSql"}) enable(n, ready);
  if (const std::string companyTable = Hooks.CompanyTable ? Hooks.CompanyTable() : std::string(); !companyTable.empty()) {
    std::string cMsg;
    const bool cOk = FEnv && FEnv->SyncTableAccess(styleDb, companyTable, false, cMsg);
    for (QAction* c : FCompany)
      if (c) {
        c->setEnabled(c->isVisible() && cOk);
        SetReasonHint(c, cMsg);
      }
  } else {
    for (QAction* c : FCompany)
      if (c) c->setEnabled(false);
  }
  enable("A_GrfFindObject", ready);
  enable("A_GrfFindDocument", ready);
  enable("A_GrfFindSelected", ready && Hooks.SelectFileCount && Hooks.SelectFileCount() > 0);

  // The per-database commands follow the levels of the work file.
  Ref<INVLevels> levels = layer ? layer->WorkLevelObj() : nullptr;
  for (std::size_t i = 0; i < FBrw.size() && app; ++i) {
    const std::uint16_t level = app->GetDatabaseRec(static_cast<int>(i)).LevelNumber;
    const bool exists = levels && levels->GetLevelExists(level);
    if (QAction* b = FBrw[i].Action) {
      b->setVisible(FBrw[i].HasRight && exists);
      b->setEnabled(b->isVisible() && ready);
    }
    if (i < FLoc.size())
      if (QAction* l = FLoc[i].Action) {
        l->setVisible(FLoc[i].HasRight && exists);
        l->setEnabled(l->isVisible() && !busy && active);
      }
  }
}

// ---- menus --------------------------------------------------------------------------------------

void TLayerGrfActions::SetProperties() {
  if (FBuilt) return;
  FBuilt = true;
  BuildMenus();
  MigrateUserStyles();
}

void TLayerGrfActions::Activate() { SetProperties(); }

void TLayerGrfActions::SelectGraphicExecute() {
  FSelectGraphicAutoRun = false;
  Ref<ILayerGrfApp> layer = FEnv ? FEnv->LayerGrf() : nullptr;
  Ref<IGrfFile> file;
  if (!layer || !layer->ActiveFile(true, file) || !file || !Hooks.SelectGraphicDialog) {
    FSelectGraphicArea = nullptr;
    return;
  }
  // The area goes to the dialog once: a later opening without a drawing starts without one.
  const Ref<IGrfObject> area = std::move(FSelectGraphicArea);
  FSelectGraphicArea = nullptr;
  bool editArea = false;
  Hooks.SelectGraphicDialog(area, editArea);
  if (editArea && Hooks.SelectAreaMode)
    Hooks.SelectAreaMode(area, [this](bool Accepted, const Ref<IGrfObject>& Obj) { SelectGraphicAreaDone(Accepted, Obj); });
}

void TLayerGrfActions::SelectGraphicAreaDone(bool Accepted, const Ref<IGrfObject>& Obj) {
  FSelectGraphicAutoRun = true;
  FSelectGraphicArea = Accepted && Obj && Obj->Kind() == 3 ? Obj : nullptr;
}

void TLayerGrfActions::BuildMenus() {
  Ref<TMapMenuItem> root = Hooks.MainMenu ? Hooks.MainMenu() : nullptr;
  if (!root) return;
  const double B = 0;  // the vector layer's place among the layers' tools
  auto add = [](const Ref<TMapMenuItem>& Parent, double Pos, QAction* Action, const std::string& Tag = "") {
    if (!Parent) return Ref<TMapMenuItem>();
    Ref<TMapMenuItem> m = Parent->Add(mikItem, Tag.empty() && Action ? Action->objectName().toStdString() : Tag, Pos);
    if (Action) m->SetAction(Action);
    return m;
  };
  auto sep = [](const Ref<TMapMenuItem>& Parent, double Pos) {
    if (Parent) Parent->Add(mikSeparator, "", Pos);
  };
  auto A = [this](const char* n) { return FByName.at(n); };

  if (Ref<TMapMenuItem> sel = root->GetItem("SelectMnu")) {
    sep(sel, 10);
    add(sel, 11, A("A_GrfSelectBasic"));
    add(sel, 12, A("A_GrfSelectGraphic"));
    add(sel, 12.5, A("A_GrfSelectBySize"));
    add(sel, 13, A("A_GrfSelectByGrfAttr"));
    add(sel, 13.5, A("A_GrfSelectByPlot"));
    add(sel, 14, A("A_GrfSelectInternalDb"));
    add(sel, 14.5, A("A_GrfSelectByDocuments"));
    add(sel, 14.6, A("A_GrfSelectByDocLinks"));
    sep(sel, 20);
    add(sel, 21, A("A_GrfSelectLoad"));
    add(sel, 22, A("A_GrfSelectSave"));
  }

  if (Ref<TMapMenuItem> tools = root->GetItem("ToolsMnu")) {
    add(tools, B + 0.1, A("A_GrfInfoTable"));
    Ref<TMapMenuItem> activeFile = add(tools, B + 0.2, nullptr, "GrfActiveFile");
    activeFile->SetCaption("Aktivní soubor");
    Ref<TMapMenuItem> styles = add(tools, B + 0.3, nullptr, "GrfStyles");
    styles->SetCaption("Styly");
    sep(styles, -1);
    for (const char* n : {"A_EditObjLabelThemes", "A_EditObjStyleThemes", "A_EditObjStyles", "A_EditStyleObjPalette",
                          "A_EditStyleObjLinkTable", "A_EditStyleDefs"})
      add(styles, -1, A(n));
    if (ModuleOn(gamCodebook)) add(tools, B + 0.5, A("A_EditCodeBook"));
    add(tools, B + 0.6, A("A_Pelmo"));
    BuildCompanies(tools, B);
    sep(tools, B + 0.9);

    // The application's name completes the complete import's texts.
    const std::string appName = Hooks.AppName ? Hooks.AppName() : std::string();
    QAction* imp = A("A_GrfImportFromApp");
    imp->setText(imp->text() + QString::fromStdString(appName));
    imp->setStatusTip(imp->statusTip() + QString::fromStdString(appName));
    imp->setToolTip(imp->statusTip());
    sep(activeFile, -1);
    Ref<TMapMenuItem> import = add(activeFile, -1, nullptr, "GrfImport");
    import->SetCaption("Importovat");
    add(import, -1, imp);
    sep(import, -1);
    for (const char* n : {"A_GrfImportFromGrf", "A_GrfImportFromDGN", "A_GrfImportFromShp", "A_GrfImportPointArray"})
      add(import, -1, A(n));
    Ref<TMapMenuItem> exp = add(activeFile, -1, nullptr, "GrfExport");
    exp->SetCaption("Exportovat");
    add(exp, -1, A("A_GrfExportToGrf"), "GrfExportToGrf");
    add(exp, -1, A("A_GrfExportToDGN"), "GrfExportToDGN");
    add(exp, -1, A("A_GrfExportToShp"), "GrfExportToShp");
    sep(activeFile, -1);
    add(activeFile, -1, A("A_EditGrfAttributes"));
    add(activeFile, -1, A("A_GrfUpdateDb"), "GrfUpdateDb");
    for (const char* n : {"A_CodeChanges", "A_FastDelete", "A_CrossTest", "A_SyncTest"}) add(activeFile, -1, A(n));
    sep(activeFile, -1);
    for (const char* n : {"A_EditObjFileAccess", "A_EditObjLevels", "A_EditObjPalette", "A_EditObjLinkTable",
                          "A_EditObjLinkDbTable", "A_EditObjLinkDocSite", "A_EditDefs", "A_ShowFileInfo"})
      add(activeFile, -1, A(n));
  }

  Ref<TMapMenuItem> lists = root->GetItem("BrowsersMnu");
  if (lists) {
    lists->SetCaption("Seznamy");
    add(lists, 1.0, A("A_GrfBrwObject"));
    add(lists, 1.1, A("A_GrfBrwDocuments"));
    add(lists, 1.2, A("A_GrfBrwLock"));
    Ref<TMapMenuItem> sql = add(lists, 1.3, nullptr, "GrfSql");
    sql->SetCaption("SQL dotazování");
    TMapMenuItem* sqlItem = sql.get();
    sql->SetOnPopup([this, sqlItem](QMenu* Menu) { SqlQueryPopup(*sqlItem, Menu); });
    sql->SetOnVisible([this] { return FByName.at("A_GrfBrwSql")->isVisible(); });
    // The stored queries are listed when the submenu opens; until then it holds the wizard's item.
    SqlQueryPopup(*sqlItem);
    sep(lists, 1.4);
  }
  Ref<TMapMenuItem> find;
  if (Ref<TMapMenuItem> loc = root->GetItem("LocalizationMnu")) {
    find = add(loc, B, nullptr, "GRF");
    find->SetCaption("Aktivní soubor");
    for (const char* n : {"A_GrfFindObject", "A_GrfFindSelected", "A_GrfFindDocument"}) add(find, -1, A(n));
    sep(find, -1);
  }
  BuildDatabaseActions(lists, find);
}

// The company code books close "Nástroje", after the positioned commands of the reference,
// sharing and shared-application files (2e6 .. 2e6 + 20), so that no command above moves.
constexpr double CompanyToolsMenuPosition = 2e6 + 30;

void TLayerGrfActions::BuildCompanies(const Ref<TMapMenuItem>& Tools, double) {
  FCompany.clear();
  FCompanyNames.clear();
  Ref<IGrfAppInterfaceEx> app = App();
  if (!app || !Hooks.CompanyTable || Hooks.CompanyTable().empty()) return;
  const int count = app->CompanyCount();
  // Without a registered code book there is nothing to open: no empty submenu.
  if (count <= 0) return;
  FCompany.assign(count, nullptr);
  FCompanyNames.assign(count, "");
  Ref<TMapMenuItem> sub;
  if (count != 1) {
    sub = Tools->Add(mikItem, "Companies", CompanyToolsMenuPosition);
    sub->SetCaption("Číselníky firem");
  }
  for (int i = 0; i < count; ++i) {
    const TAppCompanyRec c = app->GetCompany(i);
    auto* a = new QAction(this);
    a->setObjectName(QString::fromStdString("A_Company_" + c.Name));
    a->setProperty("Category", QString::fromUtf8(count == 1 ? "Nástroje" : "Nástroje\\Číselníky firem"));
    a->setText(QString::fromStdString(count == 1 ? "Číselník firem - " + c.Caption + " ..." : c.Caption + " ..."));
    a->setData(i);
    QObject::connect(a, &QAction::triggered, this, [this, i] {
      Ref<IGrfAppInterfaceEx> app2 = App();
      if (!app2 || !Hooks.EditCompany) return;
      const TAppCompanyRec r = app2->GetCompany(i);
      const bool editable = !r.ReadOnly && HasRight("Tools\\Grf\\Companies\\Edit\\" + r.Name);
      Hooks.EditCompany(i, editable);
    });
    if (count == 1) {
      Ref<TMapMenuItem> item = Tools->Add(mikItem, "Companies", CompanyToolsMenuPosition);
      item->SetAction(a);
    } else {
      sub->Add(mikItem, a->objectName().toStdString(), -1)->SetAction(a);
    }
    FCompany[i] = a;
    FCompanyNames[i] = c.Name;
    FByName[a->objectName().toStdString()] = a;
    if (Hooks.RegisterAction) Hooks.RegisterAction(a);
  }
}

void TLayerGrfActions::BuildDatabaseActions(const Ref<TMapMenuItem>& Lists, const Ref<TMapMenuItem>& Find) {
  FBrw.clear();
  FLoc.clear();
  Ref<IGrfAppInterfaceEx> app = App();
  if (!app) return;
  const int count = app->DatabaseCount();
  FBrw.assign(count, {});
  FLoc.assign(count, {});
  for (int i = 0; i < count; ++i) {
    const TGrfAppDatabaseRec rec = app->GetDatabaseRec(i);
    if (rec.LevelNumber == 0) continue;
    const int k = app->GetLevelIndex(rec.LevelNumber);
    std::string name = k >= 0 ? app->GetLevelRec(k).Name : std::to_string(rec.LevelNumber);
    const double listPos = 2.0 + 0.1 * k;
    Ref<TMapMenuItem> listMenu = Lists, findMenu = Find;
    // Sections of a "\" path become submenus, shared by every name that begins with them.
    for (std::size_t slash; (slash = name.find('\\')) != std::string::npos;) {
      const std::string section = name.substr(0, slash);
      name = name.substr(slash + 1);
      const std::string hash = std::to_string(StrElfHash(section));
      if (listMenu) {
        Ref<TMapMenuItem> s = listMenu->GetItem("H" + hash);
        if (!s) {
          s = listMenu->Add(mikItem, "H" + hash, listPos);
          s->SetCaption(section);
        }
        listMenu = s;
      }
      if (findMenu) {
        Ref<TMapMenuItem> s = findMenu->GetItem("G" + hash);
        if (!s) {
          s = findMenu->Add(mikItem, "G" + hash, -1);
          s->SetCaption(section);
        }
        findMenu = s;
      }
    }
    const std::uint16_t level = rec.LevelNumber;
    auto* b = new QAction(this);
    b->setObjectName(QString::fromStdString("B" + std::to_string(level)));
    b->setText(QString::fromStdString(name + " ..."));
    b->setStatusTip(QString::fromStdString("Seznam objektů podle databáze z vrstvy " + name));
    b->setToolTip(b->statusTip());
    b->setProperty("Category", QString::fromUtf8("Seznamy\\Aplikační databáze"));
    if (!rec.ShortCut.empty()) b->setShortcut(ShortCutToKeySequence(TextToShortCut(rec.ShortCut)));
    QObject::connect(b, &QAction::triggered, this, [this, level] {
      if (Hooks.BrowseDatabase) Hooks.BrowseDatabase(level);
    });
    if (listMenu) listMenu->Add(mikItem, b->objectName().toStdString(), listPos)->SetAction(b);
    FBrw[i].Action = b;
    FByName[b->objectName().toStdString()] = b;
    if (Hooks.RegisterAction) Hooks.RegisterAction(b);

    auto* l = new QAction(this);
    l->setObjectName(QString::fromStdString("L" + std::to_string(level)));
    l->setText(QString::fromStdString(name + " ..."));
    l->setStatusTip(QString::fromStdString("Vyhledat objekt podle databáze z vrstvy " + name));
    l->setToolTip(l->statusTip());
    l->setProperty("Category", QString::fromUtf8("Vyhledat\\Aktivní soubor\\Aplikační databáze"));
    QObject::connect(l, &QAction::triggered, this, [this, level] {
      if (Hooks.FindByDatabase) Hooks.FindByDatabase(level);
    });
    if (findMenu) findMenu->Add(mikItem, l->objectName().toStdString(), -1)->SetAction(l);
    FLoc[i].Action = l;
    FByName[l->objectName().toStdString()] = l;
    if (Hooks.RegisterAction) Hooks.RegisterAction(l);
  }
}

void TLayerGrfActions::MigrateUserStyles() {
  if (!Hooks.TableExists || !Hooks.OpenStyleTable || !Hooks.ExecInTransaction) return;
  const std::string cfgDb = Hooks.CfgDatabase ? Hooks.CfgDatabase() : std::string();
  if (Hooks.TableExists(cfgDb, PrivateStylesTable)) return;
  std::string error;
  if (!Hooks.OpenStyleTable(cfgDb, PrivateStylesTable, error)) {
    Fail("Nelze otevřít uživatelské styly<br>Databáze: " + cfgDb + "<br>Tabulka: " + PrivateStylesTable + "<br>" + error);
    return;
  }
  // The user's own style files move from the layer's style table into the configuration
  // database: the originals go only once their copy is stored. Each step is a transaction of its
  // own database: the copy reads the style table under the configuration database's transaction,
  // which holds it against the deletion of the same session until it ends. A deletion that fails
  // leaves the originals beside their copy, which takes precedence over them.
  const std::string D = Hooks.LayerDatabase ? Hooks.LayerDatabase() : std::string();
  // A layer without a style table yet (a fresh installation) has no user styles to move.
  if (!Hooks.TableExists(D, StylesTable)) return;
  if (!Hooks.ExecInTransaction({{cfgDb, std::string("INSERT INTO ") + PrivateStylesTable + " SELECT * FROM " +
                                            SqlQuotedName(D) + "." + StylesTable +
                                            " WHERE (Kind = 132) and (Number > 0);"}},
                               error))
    return;
  Hooks.ExecInTransaction({{D, std::string("DELETE FROM ") + StylesTable + " WHERE (Kind = 132) and (Number > 0);"}},
                          error);
}

// ---- configuration ------------------------------------------------------------------------------

void TLayerGrfActions::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  FSqlQuery = TemplateLoadCfg(*Cfg, Section + "\\" + SqlQueryKey, tmSqlQuery, "");
}

void TLayerGrfActions::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  TemplateSaveCfg(*Cfg, Section + "\\" + SqlQueryKey, FSqlQuery);
}

}  // namespace korvi
