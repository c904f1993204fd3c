#include "shell/gui/MapOMD.h"

namespace korvi {

TMapOMD::~TMapOMD() {
  // The modes end top first, as the log-out ends them.
  while (!FRunning.empty()) {
    Ref<IKernelOperatingMode> m = FRunning.back().Mode;
    FRunning.pop_back();
    if (m) m->Deactivate();
  }
}

void TMapOMD::RegisterMode(int Number, TOperatingModeFactory Factory) { FClasses[Number] = std::move(Factory); }

int TMapOMD::ActiveNumber() const { return FRunning.empty() ? 0 : FRunning.back().Number; }

Ref<IKernelOperatingMode> TMapOMD::RunningKernelMode() const { return FRunning.empty() ? nullptr : FRunning.back().Mode; }

std::vector<int> TMapOMD::RunningNumbers() const {
  std::vector<int> out;
  for (const TRunning& r : FRunning) out.push_back(r.Number);
  return out;
}

bool TMapOMD::ModeActivateNumber(int Number) {
  auto it = FClasses.find(Number);
  if (it == FClasses.end() || !it->second) return false;
  const int active = ActiveNumber();
  if (active == Number) return true;
  if (active > omdBasicMode && !ModeDeactivateNumber(active)) return false;
  Ref<IKernelOperatingMode> mode = it->second();
  if (!mode) return false;
  FRunning.push_back({Number, mode});
  FShift = false;
  if (OnShowDependedTools) OnShowDependedTools(Number);
  return true;
}

bool TMapOMD::ModeDeactivateNumber(int Number) {
  if (FRunning.empty() || FRunning.back().Number != Number) return true;
  Ref<IKernelOperatingMode> mode = FRunning.back().Mode;
  if (mode && !mode->CanDeactivate()) return false;
  FRunning.pop_back();
  FShift = false;
  if (mode) mode->Deactivate();
  if (OnHideDependedTools) OnHideDependedTools(Number);
  return true;
}

bool TMapOMD::Can(const std::string& Query) {
  Ref<IKernelOperatingMode> m = RunningKernelMode();
  return m && m->Can(Query);
}

std::string TMapOMD::UndoCaption() {
  Ref<IKernelOperatingMode> m = RunningKernelMode();
  return m ? m->UndoCaption() : std::string();
}

std::string TMapOMD::RedoCaption() {
  Ref<IKernelOperatingMode> m = RunningKernelMode();
  return m ? m->RedoCaption() : std::string();
}

void TMapOMD::Run(const std::string& Command) {
  if (Ref<IKernelOperatingMode> m = RunningKernelMode()) m->Run(Command);
}

void TMapOMD::Accept() {
  Ref<IKernelOperatingMode> m = RunningKernelMode();
  if (!m) return;
  m->Accept();
  ModeDeactivateNumber(ActiveNumber());
}

void TMapOMD::Clear() {
  if (Ref<IKernelOperatingMode> m = RunningKernelMode()) m->Clear();
}

std::string TMapOMD::Hint() {
  Ref<IKernelOperatingMode> m = RunningKernelMode();
  return m ? m->Hint() : std::string();
}

void TMapOMD::WindowPaint(IMapWindow* Window, const Ref<IMapCanvas>& Canvas) {
  // Bottom first: the active mode draws over those beneath it.
  std::vector<TRunning> running = FRunning;
  for (const TRunning& r : running)
    if (r.Mode) r.Mode->WindowPaint(Window, Canvas);
}

std::string TMapOMD::RunningModesStr() {
  std::string out;
  for (const TRunning& r : FRunning) {
    if (!out.empty()) out += " > ";
    out += std::to_string(r.Number);
  }
  return out;
}

}  // namespace korvi
