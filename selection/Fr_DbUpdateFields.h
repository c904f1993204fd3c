#pragma once
// TDbUpdateFields: the editor rows of the bulk update of records. For one level of the active
// file it builds a panel with one row per field of the level's primary database that the
// application lets be updated in bulk: a value-state indicator ("VS_<level>_<field>"), the field's
// caption and an editor fitting the field's wizard kind ("ED_<level>_<field>", the time part of a
// date and time pair "TI_<level>_<field>"). It tracks which rows the user changed and writes the
// values of those rows into a record buffer of the level's database.
//
// Editors whose layer or manager the log-in does not have (streets, districts, cadastral areas,
// public lighting, companies without a company file) stay disabled with their row; a disabled
// editor writes nothing, even when its indicator is clicked to changed.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/T_SharedRecords.h"
#include "base/T_Wizard.h"
#include "dbaccess/T_JIV.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "rtl/DateTime.h"

class QScrollArea;
class QWidget;

namespace korvi {

class IDbFile;
class INVLevels;
class TValueState;

// What the editors need of the program beside the application interface.
struct TDbUpdateFieldSite {
  Ref<IGrfAppInterfaceEx> App;
  // The levels of the active file (the items of a level field).
  std::function<Ref<INVLevels>()> Levels;
  // Whether a layer of the kind is in the program (its pickers' editors are enabled).
  std::function<bool(TLayerType Layer)> LayerPresent;
  std::function<std::string(std::uint32_t User)> UserName;
  // The users manager's choice of a user; false when cancelled.
  std::function<bool(std::uint32_t& User)> SelectUser;
  // The active user and the server's time, written into the update user and time fields.
  std::function<std::uint32_t()> ActiveUser;
  std::function<TDateTime()> ServerTime;
  // The company register of a code book: a company's name, and the choice of one. Without them
  // the company fields stay disabled.
  std::function<std::string(const std::string& CodeBook, std::uint32_t Company)> CompanyName;
  std::function<bool(const std::string& CodeBook, std::uint32_t& Company, std::string& Name)> SelectCompany;
  // The check-list choice of the items of a code text field: the items' texts and whether each is
  // checked; false when cancelled. The run-time input dialog unless a test replaces it.
  std::function<bool(const std::string& Title, std::vector<std::pair<std::string, bool>>& Items)> CheckList;
  // The numbered choices of the layers' kinds (wtWard, wtDistrict, wtCadaster, wtSector,
  // wtRegion, wtTownship, wtVillage, wtStreet, wtStreetNumber, wtLgtCodeFile with its code file
  // in Params): the name of a number and the user's choice of one, starting at Number (true with
  // the number chosen). A kind's editor is enabled when both are set and LayerPresent answers for
  // the kind's layer (DbUpdateKindLayer).
  std::function<std::string(TWizardDataType Kind, const std::string& Params, std::int32_t Number)> NumberName;
  std::function<bool(TWizardDataType Kind, const std::string& Params, std::int32_t& Number)> ChooseNumber;
  // A street lap (wtCrossing1 with its partner field) and a road lap (wtJunction1) chosen on
  // their networks, starting at the lap given; true with the lap chosen.
  std::function<bool(TStreetLap& Lap)> ChooseStreetLap;
  std::function<bool(TRoadLap& Lap)> ChooseRoadLap;
  // The street a street lap belongs to (0 when the lap is unknown).
  std::function<std::int32_t(const TStreetLap& Lap)> LapStreet;
  // The street and road networks' lists: the names of the codes by their index
  // (wtStnCommunicationClass, wtStnStreetState, wtStnFunctionalClass, wtRdnRoadClass,
  // wtRdnJunctionCharacter) or lines of a value, "=" and a caption (wtStnProvider,
  // wtStnCommunicationType, wtStnBuildingType); empty where the program has none.
  std::function<std::vector<std::string>(TWizardDataType Kind)> NetworkList;
};

// The layer a kind's choice or list comes from (ltNone for a kind of no layer).
TLayerType DbUpdateKindLayer(TWizardDataType Kind);
// The program's own choices for the bulk updates (the layers and managers it carries): set once
// at its start and copied into the site of every bulk update the vector layer opens.
TDbUpdateFieldSite& DbUpdateProgramChoices();
// Copies the program's choices into Site, member by member, where the program has one.
void TakeDbUpdateProgramChoices(TDbUpdateFieldSite& Site);

// The numeric edit of a storage type: width, decimals and limits; Width 0 for no numeric edit.
struct TDbUpdateNumberSpec {
  int Width = 0;
  int Decimals = 0;
  double Min = 0;
  double Max = 0;
};
TDbUpdateNumberSpec DbUpdateNumberSpec(TjivFieldType Type);
// The width of the text edit of a character or string field of the given size; "wide" (the panel
// width less 186) for the text types.
int DbUpdateTextWidth(const TjivField& Field, int PanelWidth);
// Whether a field's value counts as not filled in for "Jen nevyplněné položky": 0 for the numeric,
// date and time types, the character 0 for the character types, the empty text for the string
// and text types (Null is empty for all of these); fields of other types are always written.
bool DbUpdateFieldEmpty(TjivFieldType Type, const TjivValue& Value);
// The stored form of the codes of a code text field: ";3;12;" (empty for no code).
std::string DbUpdateCodeText(const std::vector<std::int64_t>& Codes);
// A caption cut to fit Width pixels as Fits measures it, "..." appended when it was cut.
std::string DbUpdateFitCaption(const std::string& Caption, int Width,
                               const std::function<int(const std::string&)>& TextWidth);
// "value. caption" for a value of digits only, else the caption alone.
std::string DbUpdateItemText(const std::string& Value, const std::string& Caption);
// The items of a Params text "1=lípa,2=javor" as (value, caption) pairs.
std::vector<std::pair<std::string, std::string>> DbUpdateParamItems(const std::string& Params);

class TDbUpdateFields {
public:
  explicit TDbUpdateFields(TDbUpdateFieldSite Site);
  ~TDbUpdateFields();
  TDbUpdateFields(const TDbUpdateFields&) = delete;
  TDbUpdateFields& operator=(const TDbUpdateFields&) = delete;

  // Called whenever a row's changed mark may have changed (the dialog's Start button).
  std::function<void()> OnChanged;
  // "Jen nevyplněné položky": only fields still empty in a record are written.
  std::function<bool()> OnlyEmpty;
  // The width of the dialog's panel (the "wide" editors take it less 186).
  int PanelWidth = 420;

  // The level's rows in a scroll box inside Parent; none without a database. Values and Differ
  // are the first record's values and the difference marks of the records read (empty when no
  // record was read).
  QScrollArea* CreateLevelPanel(QWidget* Parent, std::uint16_t Level, int DbIndex, const Ref<IDbFile>& Db,
                                const TjivValues& Values, const std::vector<bool>& Differ);
  // Some row of the level is marked changed.
  bool LevelChanged(std::uint16_t Level) const;
  // Writes the values of the level's changed rows into Buffer; true when anything was written.
  // After a write the update user and update time fields get the active user and the server time.
  bool ApplyValues(void* Buffer, std::uint16_t Level, const Ref<IDbFile>& Db, int DbIndex);
  // Widens every resizable editor of every level by Delta pixels (negative: narrower).
  void Widen(int Delta);

  // The row's controls (none when the row was not built).
  TValueState* Indicator(std::uint16_t Level, int Field) const;
  QWidget* Editor(std::uint16_t Level, int Field) const;
  QWidget* TimeEditor(std::uint16_t Level, int Field) const;
  // The caption the row's label shows.
  std::string RowCaption(std::uint16_t Level, int Field) const;

  // The row's editor changed: its indicator is marked changed.
  void EditorChanged(std::uint16_t Level, int Field);

  struct TRow;

private:
  TRow* Row(std::uint16_t Level, int Field) const;
  void BuildEditor(TRow& R, QWidget* Box, int& RowIndex, const TWizardField& Wizard, const TjivField& Field,
                   const TjivValue* Initial, const TjivValue* NextInitial);
  bool Present(TWizardDataType Kind) const;

  TDbUpdateFieldSite FSite;
  std::map<std::pair<std::uint16_t, int>, std::unique_ptr<TRow>> FRows;
};

}  // namespace korvi
