#pragma once
// The process-control manager: times long map processes (redraws, identification, printing, text
// search) layer by layer, counts the objects each layer handled, keeps the user interface alive
// while they run and carries the user's request to abort them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mapview/I_ProcessControl.h"

namespace korvi {

class IHtmlReport;

struct TProcessLayerRec {
  std::string Name;
  std::int32_t Count = 0;
  double Time = 0;  // seconds
};

// Called on each display update; it may set the abort flag.
using TOnProcessUpdate = std::function<void(bool& Abort)>;

class TProcessControlMgr : public virtual IProcessControlMgr, public virtual TInterfacedObject {
public:
  using TClock = std::chrono::steady_clock;

  TProcessControlMgr();
  ~TProcessControlMgr() override;

  // A run is in progress and the user asked to stop.
  bool Abort() override { return FRunning && FAbort; }
  void SetAbort(bool Value) override { FAbort = Value; }
  bool Running() override { return FRunning; }
  std::string ActiveLayerName() const { return FLayerName; }
  std::int32_t LayerCount() const { return FLayerCount; }
  std::int64_t TotalCount() const;
  double TotalTime() const;
  const std::string& Title() const { return FTitle; }
  const std::vector<TProcessLayerRec>& Layers() const { return FLayers; }
  // The flag as the user left it, also after the run (the timing table says so).
  bool AbortRequested() const { return FAbort; }
  TOnProcessUpdate OnUpdate() const { return FOnUpdate; }
  void SetOnUpdate(TOnProcessUpdate Value) { FOnUpdate = std::move(Value); }

  void Start(const std::string& Title) override;
  void StartLayer(const std::string& LayerName) override;
  void Increment(int Step) override;
  void Stop() override;
  void DisplayUpdating() override;

  // The timing table of the last run ("Časový průběh") into Report.
  void InfoReport(IHtmlReport& Report) const;
  // Shows the timing table.
  void Info();

  // What a display update does besides the callback: the tool window's controls and the pending
  // messages of the application (where the user's Esc arrives). Replaceable for tests.
  std::function<void()> OnRefreshDisplay;
  // Display updates made so far (each one processes the pending messages).
  int DisplayUpdates() const { return FDisplayUpdates; }

  // The least time between two display updates that are not forced.
  static constexpr std::chrono::milliseconds RefreshInterval{100};

private:
  void FinishLayer();
  void RefreshProgress(bool Force);
  // The update callback and the count of a display update, whoever processes the messages.
  void ShowProgress();

  std::string FTitle;
  std::vector<TProcessLayerRec> FLayers;
  std::string FLayerName;
  std::int32_t FLayerCount = 0;
  TClock::time_point FLayerStartTime{};
  bool FLayerTimed = false;
  bool FAbort = false;
  bool FRunning = false;
  bool FCursorSet = false;
  TOnProcessUpdate FOnUpdate;
  TClock::time_point FLastUpdate{};
  int FDisplayUpdates = 0;
};

// The texts of the timing table: counts as plain integers, times with at most three decimals.
std::string ProcessTimeText(double Seconds);

}  // namespace korvi
