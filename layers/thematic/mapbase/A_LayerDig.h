#pragma once
// TLayerDigActions: the map base's commands in "Nástroje\Mapový podklad" (the file table, the
// palette and the levels) and the map base's rights. A command whose dialog the program does
// not carry has no opener and stays hidden. The deletion of map-base files has a handler and no
// command of the menu.

#include <QAction>

#include <functional>
#include <string>
#include <vector>

#include "layers/thematic/mapbase/S_LayerDIG.h"
#include "shell/gui/MapGUI.h"
#include "ui/T_xForm.h"

namespace korvi {

constexpr const char* DigInfoRight = "Tools\\Dig\\Info";
constexpr const char* DigPaletteRight = "Tools\\Dig\\Palette";
constexpr const char* DigLevelsRight = "Tools\\Dig\\Levels";
constexpr const char* DigFilesImportRight = "Tools\\Dig\\Files\\Import";
constexpr const char* DigFilesExportRight = "Tools\\Dig\\Files\\Export";
constexpr const char* DigFilesDeleteRight = "Tools\\Dig\\Files\\Delete";

// What the commands open; the start-up of the program sets them, the tests set doubles.
struct TDigActionHooks {
  std::function<bool(TLayerDIG* Layer)> FileTable;
  // The palette editor of a pile table's palette (layer kind, database, password, table).
  std::function<bool(TLayerType, const std::string&, const std::string&, const std::string&)> Palette;
  std::function<bool(TLayerDIG* Layer)> Levels;
  // The deletion's choice of pile tables of a database and its question (key, text); unset, the
  // table chooser and the map message log ask.
  std::function<bool(const std::string& Database, std::vector<TJivFullName>& Tables)> ChooseFiles;
  std::function<bool(const std::string& Key, const std::string& Text)> Confirm;
};
TDigActionHooks& DigActionHooks();

class TLayerDigActions : public TMapActionModule {
public:
  static constexpr const char* StaticClassName = "TLayerDigActions";
  TLayerDigActions(QObject* Owner, TMapGUI* GUI, TLayerDIG* Layer);

  QAction* A_DigInfo;
  QAction* A_DigPalette;
  QAction* A_DigLevels;

  void Activate() override;
  void UpdateActions() override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;

  void A_DigInfoExecute();
  void A_DigPaletteExecute();
  void A_DigLevelsExecute();
  // Deletes the map-base files the user chooses, after a question; the layer checks the right.
  void A_DigDeleteExecute();

private:
  TMapGUI* FGUI;
  // Not held: the layer outlives the GUI's modules of its log-in.
  TLayerDIG* FLayer;
};

// Registers the action module with the GUI manager of the log-in being made (once per manager,
// before it activates).
void RegisterDigActions(TLayerDIG& Layer);

}  // namespace korvi
