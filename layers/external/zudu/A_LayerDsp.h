#pragma once
// TLayerDspActions: the construction actions' commands in the main menu ("Nástroje\ZUDU") and the
// rights of the layer's commands, registered with the GUI manager when the layer is activated.

#include <QAction>

#include <cstdint>
#include <functional>
#include <string>

#include "base/T_Common.h"
#include "shell/gui/MapGUI.h"
#include "ui/T_xForm.h"

namespace korvi {

class IGrfObject;
class TLayerDsp;

class TLayerDspActions : public TMapActionModule {
public:
  static constexpr const char* StaticClassName = "TLayerDspActions";
  TLayerDspActions(QObject* Owner, TMapGUI* GUI, TLayerDsp* Layer);

  QAction* A_DspBrowser;
  QAction* A_DspLevels;
  QAction* A_DspFind;
  QAction* A_DspPalette;
  QAction* A_DspCodeFile;
  QAction* A_DspDocumentation;

  void Activate() override;
  void UpdateActions() override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;

  // "Akce ZUDU ...": an action picked in the list's select mode is shown in the map.
  void FindExecute();
  // "Paleta ...": the palette editor of the actions' pile table; a changed palette is drawn at once.
  void PaletteExecute();
  // "Správa číselníku ...": the kinds of survey ("Druh zaměření") of the layer's code table.
  void CodeFileExecute();
  // "Dokumentace ...": the actions' document store, editable with the right to edit documents;
  // its documents name actions, which the store asks the layer about.
  void DocumentationExecute();

protected:
  // The pick, the drawing's show in the map and the message (the tests answer them).
  virtual bool SelectAction(std::int32_t& Action);
  virtual void LocalizeAction(const std::string& Caption, const Ref<IGrfObject>& Group);
  virtual void ShowInfo(const std::string& Text);
  // The document store browser (the tests record what it is asked and ask it back).
  virtual void ExecuteDocumentStore(const std::string& Session, const std::string& Database, const std::string& Table,
                                    bool Editable, const std::function<Ref<IGrfObject>(const TGrfIdt&)>& OnGetObject,
                                    const std::function<bool(const TGrfIdt&)>& OnExistObject);

private:
  TMapGUI* FGUI;
  // Not held: the layer outlives the GUI's modules of its log-in.
  TLayerDsp* FLayer;
};

// Registers the action module with the GUI manager of the log-in being made (once per manager).
void RegisterDspActions(TLayerDsp& Layer);

}  // namespace korvi
