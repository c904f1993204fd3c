#include "config/T_CfgReg.h"

#include <algorithm>

#include "rtl/Exceptions.h"

namespace korvi {

namespace {

// The page handed to a typed callback must speak the contract it was registered for.
template <class Frame, class Callback>
TOnActivateCfgFrame CfgRegTypedActivation(Callback OnActivate, const char* Contract) {
  if (!OnActivate) throw Exception(std::string("TCfgReg.RegisterFrame: chybí obsluha stránky ") + Contract);
  return [OnActivate = std::move(OnActivate), Contract](ICfgFrame* Page) {
    auto* typed = dynamic_cast<Frame*>(Page);
    if (!typed) throw Exception(std::string("Stránka konfigurace nepodporuje rozhraní ") + Contract);
    OnActivate(typed);
  };
}

}  // namespace

TRegisterFrames TCfgReg::RegFrames() {
  FReg.resize(static_cast<std::size_t>(FRegCount));
  return FReg;
}

void TCfgReg::Clear() {
  FReg.clear();
  FRegCount = 0;
}

void TCfgReg::RegisterFrame(const std::string& Section, const std::string& Description, const std::string& Caption,
                            TCfgFrameType FrameType, TOnActivateCfgFrame OnActivate) {
  if (FRegCount >= static_cast<int>(FReg.size())) FReg.resize(std::max<std::size_t>(16, FReg.size() * 2));
  TRegisterFrame& r = FReg[static_cast<std::size_t>(FRegCount)];
  r.Section = Section;
  r.Description = Description;
  r.Caption = Caption;
  r.FrameType = FrameType;
  r.OnActivate = std::move(OnActivate);
  ++FRegCount;
}

void TCfgReg::RegisterFrame(const std::string& Section, const std::string& Description, const std::string& Caption,
                            TOnActivateCfgUniFrame OnActivate) {
  RegisterFrame(Section, Description, Caption, cftUni,
                CfgRegTypedActivation<ICfgUniFrame>(std::move(OnActivate), "ICfgUniFrame"));
}

void TCfgReg::RegisterFrame(const std::string& Section, const std::string& Description, const std::string& Caption,
                            TOnActivateDrawIdentTreeFrame OnActivate) {
  RegisterFrame(Section, Description, Caption, cftDrawIdentTree,
                CfgRegTypedActivation<ICfgDrawIdentTreeFrame>(std::move(OnActivate), "ICfgDrawIdentTreeFrame"));
}

void TCfgReg::RegisterFrame(const std::string& Section, const std::string& Description, const std::string& Caption,
                            TOnActivateAttrListFrame OnActivate) {
  RegisterFrame(Section, Description, Caption, cftAttrList,
                CfgRegTypedActivation<ICfgAttrListFrame>(std::move(OnActivate), "ICfgAttrListFrame"));
}

}  // namespace korvi
