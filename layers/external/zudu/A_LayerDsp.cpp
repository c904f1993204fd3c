#include "layers/external/zudu/A_LayerDsp.h"

#include <algorithm>

#include "base/R_GlobalFlags.h"
#include "layers/external/zudu/Br_Zudu.h"
#include "layers/external/zudu/S_LayerDsp.h"
#include "shell/gui/MapMenu.h"
#include "shell/startup/MapInterface.h"

namespace korvi {

TLayerDspActions::TLayerDspActions(QObject* Owner, TMapGUI* GUI, TLayerDsp* Layer)
    : TMapActionModule(Owner), FGUI(GUI), FLayer(Layer) {
  setObjectName(QString::fromLatin1(StaticClassName));
  A_DspBrowser = AddAction("A_DspBrowser", "Seznam akcí ...", -1);
  A_DspBrowser->setToolTip(QString::fromUtf8("Seznam akcí ZUDU"));
  A_DspBrowser->setStatusTip(A_DspBrowser->toolTip());
  A_DspBrowser->setProperty("Category", QString::fromUtf8("Nástroje"));
  connect(A_DspBrowser, &QAction::triggered, this, [this] { TfrmBrZudu::Execute(FLayer); });
}

void TLayerDspActions::Activate() {
  TTbMainMenu* menu = FGUI ? FGUI->MainMenuBar() : nullptr;
  Ref<TMapMenuItem> tools = menu ? menu->GetItem("ToolsMnu") : nullptr;
  if (!tools) return;
  // Last in the menu: the commands of the modules activated before keep their places.
  Ref<TMapMenuItem> dsp = tools->Add(mikItem, "Dsp", -1);
  dsp->SetCaption("ZUDU");
  dsp->Add(mikItem, "DspBrowser", -1)->SetAction(A_DspBrowser);
}

void TLayerDspActions::UpdateActions() {
  A_DspBrowser->setEnabled(A_DspBrowser->isVisible() && !TestGlobalFlag(gfProcessRunning));
}

void TLayerDspActions::RegisterRights(const Ref<IRightsReg>& Rights) {
  if (!Rights) return;
  struct TRight {
    const char* Key;
    const char* Caption;
    TSystemGroup Group;
  };
  static const TRight rights[] = {
      {ZuduRightShowDat, "Nástroje\\ZUDU\\Akce\\Prohlížet záznam", sgGuests},
      {ZuduRightEditDat, "Nástroje\\ZUDU\\Akce\\Editovat záznam", sgAdministrators},
      {ZuduRightNew, "Nástroje\\ZUDU\\Akce\\Nová", sgAdministrators},
      {ZuduRightDelete, "Nástroje\\ZUDU\\Akce\\Smazat", sgAdministrators},
      {ZuduRightShowDoc, "Nástroje\\ZUDU\\Akce\\Prohlížet dokumentaci", sgGuests},
      {ZuduRightEditDoc, "Nástroje\\ZUDU\\Akce\\Editovat dokumentaci", sgAdministrators},
      {ZuduRightBrowser, "Nástroje\\ZUDU\\Seznam akcí", sgGuests},
      {"Tools\\Dsp\\Levels", "Nástroje\\ZUDU\\Vrstvy", sgAdministrators},
      {"Tools\\Dsp\\CodeFile", "Nástroje\\ZUDU\\Číselníky", sgAdministrators},
      {"Tools\\Dsp\\Palette", "Nástroje\\ZUDU\\Paleta", sgAdministrators},
      {"Tools\\Dsp\\Documents", "Nástroje\\ZUDU\\Dokumentace", sgAdministrators},
      {"Localization\\DspBrw", "Vyhledat\\Akce ZUDU", sgGuests},
  };
  for (const TRight& r : rights) Rights->RegisterRight(r.Key, r.Caption, r.Group);
}

void TLayerDspActions::RefreshRights(const Ref<IRightsMgr>& Rights) {
  A_DspBrowser->setVisible(!Rights || Rights->HasRight(ZuduRightBrowser));
}

void RegisterDspActions(TLayerDsp& Layer) {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
  if (!gui || gui->Active()) return;
  const auto& names = gui->RegisteredActionModules();
  if (std::find(names.begin(), names.end(), TLayerDspActions::StaticClassName) != names.end()) return;
  TMapGUI* g = gui.get();
  TLayerDsp* layer = &Layer;
  gui->RegisterActionModule(TLayerDspActions::StaticClassName,
                            [g, layer](QObject* Owner) { return new TLayerDspActions(Owner, g, layer); });
}

}  // namespace korvi
