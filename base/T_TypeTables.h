#pragma once
// The constant tables of the type units that many subsystems read: the outlines of the system's
// table schemas, and the caption lists of enumerations.
//
// A table's schema (its fields, indices and browser columns) belongs to the subsystem that owns
// the table. Here each table has its outline: the owner, the number of fields, the field names
// as far as they are fixed for everyone, the indices with their keys where they tell the key, and
// the number of browser columns. The owning subsystem registers its full schema with
// RegisterTableSchema, which holds it to the outline, and every other subsystem reads it with
// FindTableSchema. Default records of the tables (the default lock, file, display, snap, hint,
// layer configuration and document records) are declared by the subsystems that give their
// values.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/T_JIV.h"
#include "base/T_SharedRecords.h"
#include "base/T_Wizard.h"

namespace korvi {

struct TIndexOutline {
  std::string_view Name;
  std::string_view Definition;  // the key fields, empty where the outline does not fix them
};

struct TTableSchemaOutline {
  std::string_view Key;    // the table's key in the registry
  std::string_view Owner;  // the subsystem that opens the table and gives its schema
  int FieldCount = 0;
  std::vector<std::string_view> FieldNames;  // in field order: all of them, or the first ones
  int IndexCount = 0;
  std::vector<TIndexOutline> Indices;        // those the outline names
  int ColumnCount = -1;                      // -1: the table has no fixed browser column list
};

// Every outlined table.
const std::vector<TTableSchemaOutline>& TableSchemaOutlines();
const TTableSchemaOutline* FindTableSchemaOutline(std::string_view Key);

// A table's full schema.
struct TTableSchema {
  TjivFields Fields;
  TjivIndices Indices;
  TWizardFields Columns;  // one column per field in field order, when the table has them
};

// Registers the owning subsystem's schema of an outlined table. A schema that does not agree with
// the outline (counts, field names in their order, the keys of the named indices, the columns) or
// a key without outline is refused with an error naming the difference. Registering again
// replaces the schema.
void RegisterTableSchema(std::string_view Key, const TTableSchema& Schema);
// The registered schema, or none while the owner has not registered it.
const TTableSchema* FindTableSchema(std::string_view Key);

// ---------------------------------------------------------------------------------------------
// Caption lists, by the subsystem that shows them.

// Map operating modes.
inline constexpr std::array<std::string_view, 8> PositionSourceCaptions = {
    "neznámý", "kliknutím", "na mřížku", "přesné zadání", "GPS pozice", "GPS zadání",
    "Geodetická funkce", "Senzor pozice"};
inline constexpr std::array<std::string_view, 8> SnapKindCaptions = {
    "na bod", "na nejbližší bod", "na střed úsečky", "na čáru", "na křížení", "na střed objektu",
    "konstrukce křížení", "interpolace"};
inline constexpr std::array<std::string_view, 5> SnapToleranceCaptions = {
    "velmi přesná", "přesná", "normální", "široká", "nejširší"};
inline constexpr std::array<std::string_view, 3> TouchGestureCaptions = {
    "tažení", "zvětšování", "natáčení"};

// Collision questions.
inline constexpr std::array<std::string_view, 3> CollisionRenumberCaptions = {
    "Přepsat", "Přeskočit", "Přečíslovat"};  // the archive and the collision dialog
inline constexpr std::array<std::string_view, 2> CollisionDeleteCaptions = {"Smazat", "Nechat"};
inline constexpr std::array<std::string_view, 3> CollisionRenameCaptions = {
    "Přepsat", "Přeskočit", "Přejmenovat"};
inline constexpr std::array<std::string_view, 2> CollisionAppendCaptions = {"Připojit", "Přeskočit"};
inline constexpr std::array<std::string_view, 2> CollisionCopyCaptions = {"Zkopírovat", "Přeskočit"};
inline constexpr std::array<std::string_view, 3> CollisionDocumentCaptions = {
    "Přepsat", "Připojit původní", "Přidat jako nový"};  // on loading a document

// Remembered answers of the configuration manager; each list begins with "Dotázat se".
inline constexpr std::array<std::string_view, 4> RememberDocumentCaptions = {
    "Dotázat se", "Přepsat vždy", "Připojit původní vždy", "Přidat nový vždy"};
inline constexpr std::array<std::string_view, 3> RememberShrinkCaptions = {
    "Dotázat se", "Zmenšit vždy", "Nechat vždy"};
inline constexpr std::array<std::string_view, 4> RememberDuplicateCaptions = {
    "Dotázat se", "Původní vždy", "Přeskočit vždy", "Zdvojit vždy"};
inline constexpr std::array<std::string_view, 3> RememberDeleteCaptions = {
    "Dotázat se", "Smazat vždy", "Nechat vždy"};
inline constexpr std::array<std::string_view, 4> RememberRenameCaptions = {
    "Dotázat se", "Přepsat vždy", "Přeskočit vždy", "Přejmenovat vždy"};
inline constexpr std::array<std::string_view, 2> RememberExecuteCaptions = {
    "Dotázat se", "Provést vždy"};
inline constexpr std::array<std::string_view, 3> RememberOverwriteCaptions = {
    "Dotázat se", "Přepsat vždy", "Přeskočit vždy"};
inline constexpr std::array<std::string_view, 3> RememberCopyCaptions = {
    "Dotázat se", "Zkopírovat vždy", "Přeskočit vždy"};
inline constexpr std::array<std::string_view, 3> RememberAppendCaptions = {
    "Dotázat se", "Připojit vždy", "Přeskočit vždy"};

// Document types, indexed by TDocumentType (dtUnknown ... dtAudio).
inline constexpr std::array<std::string_view, DocumentTypeCount> DocumentTypeNames = {
    "None", "Picture", "Doc", "Xls", "Pdf", "Video", "Txt", "Rtf", "Html", "Calibration", "Url",
    "Audio"};
inline constexpr std::array<std::string_view, DocumentTypeCount> DocumentTypeCaptions = {
    "Nepodporovaný dokument", "Obrázek", "Dokument aplikace Word", "Soubor aplikace Excel",
    "Soubor Adobe PDF", "Video soubor", "Textový soubor", "Soubor RTF", "Soubor Html",
    "Kalibrace videa", "Odkaz na adresu url", "Audio soubor"};
inline constexpr std::array<std::string_view, DocumentTypeCount> DocumentTypeFilterCaptions = {
    "Všechny dokumenty", "Obrázky", "Dokumenty aplikace Word", "Soubory aplikace Excel",
    "Soubory Adobe PDF", "Video soubory", "Textové soubory", "Soubory RTF", "Soubory Html",
    "Kalibrace videa", "Odkaz na www", "Audio soubory"};
inline constexpr std::array<std::string_view, DocumentTypeCount> DocumentTypeShortCaptions = {
    "???", "Obr.", "Word", "Excel", "PDF", "Video", "Text", "RTF", "Web", "Kalibrace", "Url",
    "Audio"};
inline constexpr std::array<std::string_view, DocumentTypeCount> DocumentTypeFileMasks = {
    "*.*",
    "*.jpg;*.jpeg;*.bmp;*.png;*.gif;*.jpe;*.jfif;*.tiff;*.tif;*.wmf;*.emf;*.ico",
    "*.docx;*.docm;*.doc;*.dotx;*.dotm;*.dot",
    "*.xlsx;*.xlsm;*.xlsb;*.xls;*.xlam;*.xla;*.xll;*.xltx;*.xltm;*.xlt;*.xlw;*.xlm",
    "*.pdf",
    "*.mpeg;*.mpg;*.m1v;*.mp2;*.mp4;*.mpa;*.mpe;*.ifo;*.vob;*.avi;*.wmv;*.flv",
    "*.txt;*.csv",
    "*.rtf",
    "*.htm;*.html;*.mht;*.mhtml",
    "*.cal",
    "*.url",
    "*.mp3;*.mid;*.wav"};
inline constexpr std::array<std::string_view, DocumentTypeCount> DocumentTypeDefaultExts = {
    ".bin", ".jpg", ".docx", ".xlsx", ".pdf", ".mpeg", ".txt", ".rtf", ".htm", ".cal", ".url",
    "mp3"};
inline constexpr std::array<std::string_view, 3> VideoPlayerCaptions = {
    "Windows Media Player", "RealPlayer", "QuickTime Player"};
inline constexpr std::array<std::string_view, 3> VideoPlayerShortNames = {"WMPV", "RPV", "QTPV"};

// Picture kinds, indexed by the image format numbers.
inline constexpr std::array<std::string_view, 10> PictureKindMimeTypes = {
    "image/unknown", "image/bmp", "image/png", "image/gif", "image/jpeg", "image/tiff",
    "image/wmf", "image/emf", "image/exif", "image/icon"};
inline constexpr std::array<std::string_view, 10> PictureKindNames = {
    "Prázdný", "Bitmap", "Png", "Gif", "Jpeg", "Tiff", "Wmf", "Emf", "Exif", "Icon"};
inline constexpr std::array<std::string_view, 10> PictureKindCaptions = {
    "neznámý", "Rastrový obrázek", "Png obrázek", "Gif obrázek", "Jpeg obrázek", "Tiff obrázek",
    "Windows metafile", "Rozšířený windows metafile", "Soubor formátu Exif", "Ikona"};
inline constexpr std::array<std::string_view, 10> PictureKindExts = {
    ".*", ".bmp", ".png", ".gif", ".jpg", ".tif", ".wmf", ".emf", ".exif", ".ico"};
inline constexpr std::array<std::string_view, 10> PictureKindOpenMasks = {
    "*.*", "*.bmp", "*.png", "*.gif", "*.jpg;*.jpeg;*.jpe;*.jfif", "*.tif;*.tiff", "*.wmf",
    "*.emf", "*.exif", "*.ico"};
// The save-dialog filter entries of the picture kinds belong to the picture subsystem, which
// gives them all (they run from "Unknown| *.*|" to "Icons (*.ico)|*.ico|").

// Graphic object display.
inline constexpr std::array<std::string_view, 3> LinePatternFitCaptions = {
    "oříznutá", "přizpůsobená", "natažená"};

// Roads.
inline constexpr std::array<std::string_view, 6> RoadClassNames = {"Uwn", "D", "R", "I", "II", "III"};
inline constexpr std::array<std::string_view, 6> RoadClassCaptions = {
    "Nezařazeno", "Dálnice", "Rychlostní silnice", "Silnice I. třídy", "Silnice II. třídy",
    " Silnice III. třídy"};
inline constexpr std::array<std::string_view, 15> JunctionCharacterNames = {
    "0", "U", "R", "M", "N", "1", "2", "3", "4", "5", "6", "7", "8", "9", "H"};
inline constexpr std::array<std::string_view, 15> JunctionCharacterCaptions = {
    "Nezadáno", "Křižovatka úrovňová", "Křižovatka úrovňová bez křížení", "Křižovatka mimoúrovňová",
    "Křižovatka mimoúrov. bez křížení", "Zač/konec komunikace", "Zač/konec přívozu",
    "Zač/konec nevybudov. u.", "Zač/konec vojenského prostoru", "Státní hranice",
    "Zač/konec směrového rozdělení", "Bod jednoznačnosti", "Bod/změna počtu doprav. směrů",
    "Jiný bod", "Hranice okresu"};

// Printing.
inline constexpr std::array<std::string_view, 3> PrintDecorationNames = {"Map", "Rose", "Scale"};
inline constexpr std::array<std::string_view, 3> PrintDecorationCaptions = {
    "Tisková oblast", "Směrová růžice", "Měřítko"};

// Sounds of the configuration.
inline constexpr std::array<std::string_view, 2> SoundModeCaptions = {"bez zvuku", "pípnutí"};
inline constexpr std::array<std::string_view, 4> SoundSourceCaptions = {
    "bez zvuku", "systémové", "aplikační", "pípnutí"};

// Application-server plugins.
inline constexpr std::array<std::string_view, 9> PluginResultCaptions = {
    "OK", "Chyba v pluginu při obsluze požadavku", "Spojení se serverem nenavázáno",
    "Chyba spojení se serverem", "Plugin není aktivní", "Obslužná rutina pluginu nebyla nalezena",
    "Výjimka při obsluze požadavku", "Neočekávaná chyba", "Plugin nenalezen"};
inline constexpr std::array<std::string_view, 4> UserChangeCaptions = {
    "", "Přidání", "Editace", "Odebrání"};

// View manager.
inline constexpr std::array<std::string_view, 3> ViewPartNames = {"clip", "visibility", "tools"};
inline constexpr std::array<std::string_view, 3> ViewPartCaptions = {"výřez", "viditelnost", "nástroje"};

// Object file access.
inline constexpr std::array<std::string_view, 3> FileAccessKindNames = {"action", "tool", "app"};
inline constexpr std::array<std::string_view, 3> FileAccessKindCaptions = {
    "Akce objektu", "Nástroje", "Aplikační práva"};
inline constexpr std::array<std::string_view, 11> ApplicationRightCaptions = {
    "", "Vrstvy", "Paleta", "Tabulka připojených souborů", "Tabulka externích databází",
    "Tabulka úložišť dokumentů", "Definice objektu", "Křížový test", "Obnova z archivu",
    "Test synchronizace", "Rychlé mazání objektů"};

// Address points.
inline constexpr std::array<std::string_view, 5> DescriptiveNumberKindCaptions = {
    "popisné", "evidenční", "zástavby", "dočasné", "areálové"};

// Layers.
inline constexpr std::array<std::string_view, 3> WaterKindCaptions = {
    "Říční toky", "Říčky, potoky", "Jezera, rybníky"};
inline constexpr std::array<std::string_view, 3> WaterKindGenitives = {
    "říčních toků", "říček, potoků", "jezer, rybníků"};
inline constexpr std::array<std::string_view, 3> WaterKindNames = {"River", "Brook", "Lake"};
inline constexpr std::array<std::string_view, 2> WaterLevelNames = {"G", "U"};
inline constexpr std::array<std::string_view, 2> WaterLevelCaptions = {
    "Povrchové vedení", "Zakryté vedení"};
inline constexpr std::array<std::string_view, 3> GreeneryKindCaptions = {
    "Les", "Louky, sady, zahrady", "Hospodářská půda"};
inline constexpr std::array<std::string_view, 3> GreeneryKindGenitives = {
    "lesů", "luk, sadů, zahrad", "hospodářské půdy"};
inline constexpr std::array<std::string_view, 3> GreeneryKindNames = {"Wood", "Greenery", "Field"};
inline constexpr std::array<std::string_view, 6> MapSheetScaleCaptions = {
    "1:50000 (setice)", "1:5000", "1:2000", "1:1000", "1:500", "1:250"};
inline constexpr std::array<std::string_view, 6> MapSheetScaleNames = {
    "1:50000", "1:5000", "1:2000", "1:1000", "1:500", "1:250"};
inline constexpr std::array<std::string_view, 3> RasterQualityCaptions = {
    "rychlé", "normální", "kvalitní"};
inline constexpr std::array<std::string_view, 2> LightingConfigCaptions = {"společná", "vlastní"};
inline constexpr std::array<std::string_view, 2> VillageKindCaptions = {
    "obce", "obce s rozšířenou působností"};

// Parcels.
inline constexpr std::array<std::string_view, 18> LandUseCaptions = {
    "neurčeno", "hospodářská půda", "les (les pro generalizovanou mapu)",
    "louky, sady, zahrady (zeleň pro generalizovanou mapu)", "zeleň v zástavbě",
    "vodní plochy, močály", "zástavba", "komunikace", "letiště, přístavy", "rekreační plochy",
    "ostatní", "železnice", "chyby", "chodníky", "opěrné a protihlukové zdi", "kolektory",
    "terénní plochy, skály", "mosty a lávky"};
inline constexpr std::array<std::string_view, 7> ParcelHitCaptions = {
    "každá zasažená", "když zasaženo alespoň 1% plochy", "když zasaženo alespoň 10% plochy",
    "když zasaženo alespoň 50% plochy", "když zasaženo alespoň 90% plochy",
    "když zasaženo alespoň 99% plochy", "když zasažena celá plocha"};

// Asset economics.
inline constexpr std::array<std::string_view, 3> FundingCaptions = {
    "Neurčeno", "Běžné prostředky", "Kapitálové prostředky"};
inline constexpr std::array<std::string_view, 2> ExpenseKindCaptions = {"Provozní", "Kapitálová"};
inline constexpr std::array<std::string_view, 5> PriceUnitCaptions = {
    "[m, m2, ks]", "[m]", "[m2]", "[ks]", "[min]"};

// Video passport.
inline constexpr std::array<std::string_view, 10> VideoImportErrorCaptions = {
    "", "nesprávná délka názvu", "chybné číslo úseku", "neexistující úsek", "nekorektní datum",
    "chyba zápisu záznamu", "objekt uličního úseku nenalezen", "chyba zápisu objektu úseku",
    "chyba uložení video souboru", "chyba zpracování kalibračního spouboru"};
inline constexpr std::array<std::string_view, 2> VideoViewerCaptions = {
    "Aplikační", "Windows media player"};
inline constexpr std::array<std::string_view, 2> VideoTimeUnitNames = {"ms", "fr"};

// Change archive: the stored-procedure captions.
inline constexpr std::array<std::string_view, 4> ArchiveProcedureCaptions = {
    "", "založit", "smazat", "upravit"};

// Graphic object table of the vector layer: the sort captions of the layer's configuration.
inline constexpr std::array<std::string_view, 2> GrfSortCaptions = {"Vrstvy, druhy", "Druhy, vrstvy"};

// The application shell's table of the 75 database actions (TDbActionRec) and the main menu
// toolbar's 12 entries are given by the shell together with the records they consist of.
constexpr int DbActionCount = 75;
constexpr int MainMenuToolbarEntryCount = 12;

}  // namespace korvi
