#pragma once
// Automatic creation along a chainage, without its window: the rules (what to generate), the
// stations of the chainage along the guide line and the marks of each rule at the stations, the
// operations of the dialog "Automatická tvorba" on them, the template data (the rules only) and
// the result document (rules, chainage range, stations, marks), and what the vector layer
// generates from a result document at one station of one rule.
//
// Everything here works on plain values, so the dialog, the vector layer's generation, the tests
// and the fuzz target share one reader and one set of rules of the data.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/T_Common.h"
#include "base/T_Coord.h"
#include "base/T_Xml.h"
#include "rtl/Exceptions.h"

namespace korvi {

// TPlacement (base/T_Common.h): plCenter, plLeft, plRight, plBoth; their texts
// "doprostřed", "vlevo", "vpravo", "vpravo i vlevo".
std::string_view PlacementName(TPlacement Value);

enum TSignType : std::uint8_t { stStart, stStop };

struct TAutoCreateRule {
  std::uint16_t Level = 0;  // 0: none chosen yet
  std::uint8_t Kind = 1;    // 1 point, 2 line, 3 area
  TPlacement Placement = plCenter;
  double Distance = 0;  // metres from the guide line
  double Width = 0;     // metres, the band of an area
  friend bool operator==(const TAutoCreateRule&, const TAutoCreateRule&) = default;
};

struct TAutoCreateSign {
  int RuleIndex = 0;
  int StatIndex = 0;
  TSignType SignType = stStart;
  friend bool operator==(const TAutoCreateSign&, const TAutoCreateSign&) = default;
};

// Template data or a result document that the rules of the data refuse: a kind outside 1 to 3, a
// placement above 3, a level beyond a level number, a number that is no finite value, a mark whose
// rule or station the text does not hold, or a text that is no document of automatic creation.
class EAutoCreateData : public Exception {
public:
  using Exception::Exception;
};

// The root name of the template data and of the result document.
inline constexpr const char* AutoCreateRootName = "AutoCreate";

// A level as the dialog offers it.
struct TAutoCreateLevel {
  std::uint16_t Number = 0;
  std::string ShortName;  // without the number
  std::uint16_t Kinds = 0;  // bit k set: kind k allowed (TDroKinds)
};

// The levels of the work file: those that permit automatic creation (in the levels object's
// order) and the short name of any number ("???" for one the levels object does not hold).
struct TAutoCreateLevels {
  std::vector<TAutoCreateLevel> Offered;
  std::function<std::string(std::uint16_t Number)> ShortName;
  const TAutoCreateLevel* Find(std::uint16_t Number) const;
  std::string NameOf(std::uint16_t Number) const;
};

// Where the dialog's check before confirming sends the focus.
struct TAutoCreateCheck {
  std::string Text;
  int Column = 0;  // grid column: rule n is column n
  int Row = 0;     // 0..4 the rule rows, 5 the first station row
};

// The decision of a chainage correction.
enum TStatDimDecision { sdKeep, sdRecalculate, sdAsk };

// One row of rules, stations and marks: the dialog's model.
class TAutoCreateData {
public:
  std::vector<TAutoCreateRule> Rule;
  TDynCoordFArray Line;
  double StatStart = 0;
  double StatStop = 0;
  std::vector<double> Stat;
  std::vector<TAutoCreateSign> Sign;

  // --- marks ---
  bool HasSign(int RuleIndex, int StatIndex, TSignType Type) const;
  // Sets or clears one mark; a (rule, station, type) triple is held at most once.
  void PutSign(int RuleIndex, int StatIndex, TSignType Type, bool Value);
  bool StationMarked(int StatIndex) const;

  // --- loading ---
  // Stations [0, the line's length to 0.001] and no marks.
  void ResetStations();
  // One rule per offered level that has a kind of 1, 2, 3 (the first of them), on the line, at
  // distance and width 0.
  void DefaultRules(const TAutoCreateLevels& Levels);
  // The template data: its rules (default rules when it holds none), then the stations reset.
  // Refused data throws EAutoCreateData and leaves everything as it was.
  void SetTemplateData(const std::string& Data, const TAutoCreateLevels& Levels);
  // The rules as the template data document and its text; the whole result document.
  Ref<IXmlDocument> TemplateDocument(const TAutoCreateLevels& Levels) const;
  std::string GetTemplateData(const TAutoCreateLevels& Levels) const;
  Ref<IXmlDocument> ResultDocument(const TAutoCreateLevels& Levels) const;

  // --- rule cells (rows 0 level, 1 kind, 2 placement, 3 distance, 4 width) ---
  // The texts of the cell's drop-down list and the index of the rule's present value in it
  // (0 when it is not there).
  std::vector<std::string> CellItems(int RuleIndex, int Row, const TAutoCreateLevels& Levels, int& Current) const;
  // Stores a text picked in the cell's list.
  void StoreCell(int RuleIndex, int Row, const std::string& Text, const TAutoCreateLevels& Levels);
  // The next item of the cell's list, after the last the first.
  void CycleCell(int RuleIndex, int Row, const TAutoCreateLevels& Levels);
  // The cell's text as the grid shows it.
  std::string CellText(int RuleIndex, int Row, const TAutoCreateLevels& Levels) const;

  // --- marks at stations ---
  // A press on the station cell of a rule: Stop false works with start marks, true with stop marks.
  void ToggleSign(int RuleIndex, int StatIndex, bool Stop);
  void SelectRule(int RuleIndex);
  void DeselectRule(int RuleIndex);

  // --- stations ---
  // False when V (to 0.001) is not strictly inside the range or is already a station.
  bool AddStation(double V);
  // The series V, V + R, ... up to the end; refusals skipped. Without a repeat the one station.
  int AddStationSeries(double V, double Repeat);
  // The stations of the inner vertices of the line.
  int AddLineVertexStations();
  // An inner station; its marks move to the neighbours as a segment needs.
  void DeleteStation(int StatIndex);
  int DeleteEmptyStations();
  void ClearStations();
  // The correction of the range: whether all stations are recalculated, kept or the user asked.
  TStatDimDecision StatDimDecision(double NewStart, double NewStop) const;
  void StatDim(double NewStart, double NewStop, bool Recalculate);

  // --- rules ---
  void RuleAdd();
  void RuleInsert(int At);
  void RuleDelete(int At);
  void RuleClear();

  // False with the warning and the focus when the dialog may not be confirmed.
  bool CheckForOk(TAutoCreateCheck& Check) const;
};

// Reads a result document (or template data: no range, stations or marks) of automatic creation
// as the generation does: missing values take their defaults (StatStop the length of Line).
// Throws EAutoCreateData for data the rules refuse, also for a root of another name.
void ReadAutoCreateDocument(const Ref<IXmlNode>& Root, const TDynCoordFArray& Line, TAutoCreateData& Data);
// The data text parsed; throws EAutoCreateData when it is no XML.
Ref<IXmlDocument> AutoCreateDocumentFromText(const std::string& Text);

// One object to generate.
struct TAutoCreateItem {
  int RuleIndex = 0;
  int StatIndex = 0;
  std::uint8_t Kind = 0;
  std::uint16_t Level = 0;
  int Side = 0;  // -1, 0, +1
  double Stat1 = 0, Stat2 = 0;
  double Width = 0, Distance = 0;
  TMapCoordF Origin;    // a point's place
  float Rotation = 0;   // a point's direction towards the line
  TDynCoordFArray Coords;  // a line's or an area's element
};

// The sides a placement puts objects on, in the order -1, 0, +1.
std::vector<int> PlacementSides(TPlacement Placement);
// The distance from the line's start of a station value.
double StationDistance(const TAutoCreateData& Data, double LineLength, double Station);
// The objects of one rule at one station: none without a start mark there; a line or area from
// the station to the rule's next stop mark (empty coordinates when there is none).
std::vector<TAutoCreateItem> AutoCreateItemsAt(const TAutoCreateData& Data, const TDynCoordFArray& Line,
                                               int RuleIndex, int StatIndex);

}  // namespace korvi
