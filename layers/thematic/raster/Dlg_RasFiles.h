#pragma once
// TRasFilesDlg: "Tabulka připojených souborů rastrových snímků", the list of the images attached
// to the raster layer with their use switch, password mark, connection, resolution, size and
// extent. Its commands rebuild the list from the raster tables of the layer's database, attach a
// table by hand, detach tables, print the list and edit one image's display settings on its page.
// Changes go into the layer's configuration in memory (stored with the user's settings).
//
// TLayerRasActions: the layer's action module, the command "Rastrové snímky ..." in "Nástroje".

#include <QAction>

#include <map>
#include <string>
#include <vector>

#include "dbaccess/T_JIV.h"
#include "layers/thematic/raster/S_LayerRAS.h"
#include "shell/gui/MapGUI.h"
#include "ui/T_DlgCommands.h"
#include "ui/T_xForm.h"

class QLabel;
class QMenuBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

// The right that opens the dialog, and the key parts it is made of.
constexpr const char* RasTableRight = "Tools\\Ras\\Table";

// "Velikost": kilobytes below 1 000 000 bytes, megabytes below 1 000 000 000, gigabytes above,
// one decimal in the user's number format.
std::string RasFileSizeText(std::int64_t Size);

// What the dialog needs of the program around it; unset, the size is 0 and nothing is redrawn.
struct TRasFilesHooks {
  std::function<std::int64_t(const std::string& Database, const std::string& Table)> TableSize;
  // The layer display tool window shows the used images again.
  std::function<void()> LayerDisplayChanged;
};
TRasFilesHooks& RasFilesHooks();

struct TRasFileRow {
  std::string Name;
  bool Added = false;
  TJivError Error;
  double PixelSize = 0;
  std::int64_t Size = 0;
  TMapRectF Rect{};
};

class TRasFilesDlg : public TxForm {
public:
  // Checks the right, then shows the dialog over the layer's configuration.
  static bool Execute(const Ref<TLayerRasCfg>& Cfg);

  TRasFilesDlg(QWidget* Owner, const Ref<TLayerRasCfg>& Cfg);
  ~TRasFilesDlg() override;

  void FillTree();
  void UpdateActions();
  QAction* Command(const std::string& Name) const;
  QTreeWidget* Tree() const { return FTree; }
  QLabel* Status() const { return FStatus; }
  const TRasFileRow* Row(const std::string& Name) const;
  QTreeWidgetItem* Item(const std::string& Name) const;
  std::vector<std::string> Names() const;
  std::vector<std::string> ReportLines() const;

  void RefreshExecute();
  void InsertExecute();
  void RemoveExecute();
  void ReportExecute();
  void CfgExecute();
  void SetVisibility(int Mode);  // 0 toggle, 1 set, 2 clear

protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

private:
  void OpenRow(TRasFileRow& Row, const std::string& Password);
  void ShowRow(QTreeWidgetItem* Item, const TRasFileRow& Row);
  void AddItem(const TRasFileRow& Row, bool Checked);
  void SortRows();
  void FocusChanged();
  void ItemChanged(QTreeWidgetItem* Item, int Column);
  std::vector<std::string> SelectedNames() const;

  Ref<TLayerRasCfg> FCfg;
  QMenuBar* FMenu = nullptr;
  QTreeWidget* FTree = nullptr;
  QLabel* FStatus = nullptr;
  TDlgCommands FCommands;
  std::map<std::string, TRasFileRow> FRows;
  std::string FFocusedTable;
  bool FLoading = false;
  bool FShown = false;
};

class TLayerRasActions : public TMapActionModule {
public:
  static constexpr const char* StaticClassName = "TLayerRasActions";
  TLayerRasActions(QObject* Owner, TMapGUI* GUI, const Ref<TLayerRAS>& Layer);

  QAction* A_RasTable;

  void Activate() override;
  void UpdateActions() override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;
  void RasTableExecute();

private:
  TMapGUI* FGUI;
  // Not held: the layer outlives the GUI's modules of its log-in.
  TLayerRAS* FLayer;
};

// Registers the action module with the GUI manager of the log-in being made (once per manager,
// before it activates).
void RegisterRasActions(TLayerRAS& Layer);

}  // namespace korvi
