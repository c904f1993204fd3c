#include "shell/gui/MapOMD.h"

#include <map>

namespace korvi {

namespace {

using TOmdQuery = bool (IMapOMD::*)();
using TOmdCommand = void (IMapOMD::*)();

const std::map<std::string, TOmdQuery>& Queries() {
  static const std::map<std::string, TOmdQuery> q = {
      {"CanUndo", &IMapOMD::CanUndo},           {"CanRedo", &IMapOMD::CanRedo},
      {"CanCutSelect", &IMapOMD::CanCutSelect}, {"CanCopySelect", &IMapOMD::CanCopySelect},
      {"CanPasteSelect", &IMapOMD::CanPasteSelect}, {"CanDeleteSelect", &IMapOMD::CanDeleteSelect},
      {"CanSelectAll", &IMapOMD::CanSelectAll}, {"CanUnselectAll", &IMapOMD::CanUnselectAll},
      {"CanInvertSelect", &IMapOMD::CanInvertSelect}, {"CanAccept", &IMapOMD::CanAccept},
      {"CanClear", &IMapOMD::CanClear}};
  return q;
}

const std::map<std::string, TOmdCommand>& Commands() {
  static const std::map<std::string, TOmdCommand> c = {
      {"Undo", &IMapOMD::Undo},           {"Redo", &IMapOMD::Redo},
      {"CutSelect", &IMapOMD::CutSelect}, {"CopySelect", &IMapOMD::CopySelect},
      {"PasteSelect", &IMapOMD::PasteSelect}, {"DeleteSelect", &IMapOMD::DeleteSelect},
      {"SelectAll", &IMapOMD::SelectAll}, {"UnselectAll", &IMapOMD::UnselectAll},
      {"InvertSelect", &IMapOMD::InvertSelect}};
  return c;
}

}  // namespace

int TKernelModesOMD::ActiveMode() {
  Ref<IMapOMD> omd = Omd();
  return omd ? static_cast<int>(omd->ActiveMode()) : 0;
}

bool TKernelModesOMD::ActiveModeShift() {
  Ref<IMapOMD> omd = Omd();
  return omd && omd->ActiveModeShift();
}

void TKernelModesOMD::SetActiveModeShift(bool Value) {
  if (Ref<IMapOMD> omd = Omd()) omd->SetActiveModeShift(Value);
}

bool TKernelModesOMD::Can(const std::string& Query) {
  Ref<IMapOMD> omd = Omd();
  auto it = Queries().find(Query);
  return omd && it != Queries().end() && (omd.get()->*(it->second))();
}

std::string TKernelModesOMD::UndoCaption() {
  Ref<IMapOMD> omd = Omd();
  return omd ? omd->UndoCaption() : std::string();
}

std::string TKernelModesOMD::RedoCaption() {
  Ref<IMapOMD> omd = Omd();
  return omd ? omd->RedoCaption() : std::string();
}

void TKernelModesOMD::Run(const std::string& Command) {
  Ref<IMapOMD> omd = Omd();
  auto it = Commands().find(Command);
  if (omd && it != Commands().end()) (omd.get()->*(it->second))();
}

void TKernelModesOMD::Accept() {
  if (Ref<IMapOMD> omd = Omd()) omd->Accept();
}

void TKernelModesOMD::Clear() {
  if (Ref<IMapOMD> omd = Omd()) omd->Clear();
}

bool TKernelModesOMD::ModeDeactivate(int Mode) {
  Ref<IMapOMD> omd = Omd();
  if (!omd || Mode <= omNone || Mode >= OperatingModeCount) return true;
  return omd->ModeDeactivate(static_cast<TOperatingModeType>(Mode));
}

bool TKernelModesOMD::EndRunningModes() {
  Ref<IMapOMD> omd = Omd();
  return !omd || omd->ModesDeactivate(AllOperatingModes);
}

}  // namespace korvi
