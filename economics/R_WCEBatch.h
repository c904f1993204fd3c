#pragma once
// The batch setting of operating and capital events: one new event for every selected object of
// the chosen event levels, its values prepared once per level (a preset), the counts measured from
// the object's geometry or taken from its attribute record, and the totals optionally spread so
// that a requested amount is met over the levels, some of them locked at their exact prices.
// Kept apart from the dialogs so that the run can be tried on any table and any objects.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "economics/S_WCEHistoryFile.h"
#include "economics/T_WCE.h"

namespace korvi {

struct TPresetWCEHistoryRec {
  std::uint8_t WCEType = WCETypeOperating;
  TDateTime FinishDate = 0;
  TWCE_IdPriceRec IdPrice;
  TWCE_SpecifPriceRec SpecifPrice;
  std::string Pohyb;      // at most 20 characters
  std::string Performer;  // at most 50 characters
  std::int32_t SourceFinance = 0;
  std::int32_t LegislativeDoc = 0;
  std::string Comment;
};

struct TGlobalPresetWCEHistoryRec {
  TPresetWCEHistoryRec WCE;
  // The level's total of the last run that only determined the price.
  double Price = 0;
  // Kept out of the spreading: its objects are priced exactly by the price list.
  bool Lock = false;
};

// One row of the dialog's level list: the event level, whether it is chosen, and its preset.
struct TWCEBatchLayer {
  std::uint16_t Level = 0;
  std::string Name;
  bool Checked = false;
  TGlobalPresetWCEHistoryRec Preset;
};
using TWCEBatchLayers = std::vector<TWCEBatchLayer>;

// A selected object as the run needs it: its kind and measure (a line's length, an area's or a
// group's area), and what its attribute record gives a new event when it could be read.
struct TWCEBatchObject {
  TGrfIdt Idt;
  std::uint8_t Kind = 0;
  double Measure = 0;
  bool HasData = false;
  std::array<std::int32_t, 4> Values{};
  TWCE_CountUnitsMeasure Counts{};
  std::uint8_t Unit = twceUM_All;
};

class IGrfObject;

// A selected graphic object as the run measures it: a line by its length, an area or a group by its
// area (the group's members' areas summed), every other kind by nothing (it counts as one piece).
// The record's part (HasData and after) is the caller's.
TWCEBatchObject WCEBatchObjectOf(IGrfObject& O);

// May look at or change each new event before it is written; false leaves the object out.
using TModifySettingWCEHistoryFunc = std::function<bool(const TWCEBatchObject& Obj, TWCEHistoryRec& Data)>;

// What the run knows of the levels.
struct TWCEBatchLevels {
  std::function<bool(std::uint16_t Level)> EventLevel;
  std::function<bool(std::uint16_t Level)> SlopeLevel;
};

enum TWCEBatchMode : std::uint8_t {
  // Every chosen object written at its exact price.
  wbmWrite,
  // Nothing written: each level's total summed into its preset's Price.
  wbmDetermine,
  // Written with the unlocked levels' totals multiplied by the factor.
  wbmSpread,
};

enum TWCEBatchEnd : std::uint8_t { wbeCompleted, wbeInterrupted, wbeFailed };

struct TWCEBatchOptions {
  TWCEBatchMode Mode = wbmWrite;
  double Factor = 1;
  TWCEBatchLevels Levels;
  // Only without spreading.
  TModifySettingWCEHistoryFunc Hook;
  std::uint32_t User = 0;
  TDateTime Now = 0;
};

// The spreading factor: 0 when the locked levels alone cost more than requested; otherwise what
// brings the unlocked levels' sum to the requested amount less the locked ones (1 when the
// unlocked levels cost nothing).
double WCESpreadFactor(const TWCEBatchLayers& Layers, double Requested);

// The event the object gets from its level's preset, its counts and unit measured; false when the
// object is not one the run writes (its level unchosen or without events). Admissible is false
// when the price holds only for a code-book value the object's record does not have.
bool WCEBatchEvent(const TWCEBatchLayer& Layer, const TWCEBatchObject& Obj, const TWCEBatchLevels& Levels,
                   TWCEHistoryRec& Event, bool& Admissible);

// The chosen row of an object's level: the first checked row of that number, or null.
TWCEBatchLayer* WCEBatchLayerOf(TWCEBatchLayers& Layers, std::uint16_t Level);

// The run over the objects. Db may be null when only determining. Log gets the lines of the
// progress's message log (Kind: 0 message, 1 warning, 2 error). Stops between objects when
// Interrupted says so. Count is the objects processed, Written the events added.
//
// A spreading run rounds the objects' totals to the hundredth by their running sum, the unlocked
// levels' one sum and each locked level's own, so that rounding object by object does not drift
// the levels' sums away from the amounts they spread.
TWCEBatchEnd WCEBatchRun(IWCEHistoryFile* Db, TWCEBatchLayers& Layers, const TWCEBatchOptions& Options,
                         const std::vector<TWCEBatchObject>& Objects, const std::function<bool()>& Interrupted,
                         const std::function<void(int Kind, const std::string& Text)>& Log, int& Count, int& Written);

}  // namespace korvi
