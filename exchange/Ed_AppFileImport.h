#pragma once
// TfrmAppFileImport: what the wizards of the two imports from another application file share.
// The source page chooses how the source is reached ("Typ připojení": "Lokální", a file of this
// computer by its path, or "Síťové", a graphic file of the server chosen in the table dialog,
// whose password comes along); each connection type keeps its own last source while the user
// switches between them. The kinds page opens the source and lists the kinds it holds; its level
// tree groups the levels by the sections of their names.

#include <QtCore/qnamespace.h>

#include <functional>
#include <string>

#include "exchange/AppFileImport.h"
#include "exchange/Ed_Import.h"
#include "layers/grf/GrfSystemInfo.h"
#include "objects/nonvisual/T_ObjLevels.h"

class QComboBox;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

inline constexpr const char* AppImportNoKindText = "Vyberte prosím druh(y) objektu(ů) pro import.";
inline constexpr const char* AppImportNoLevelText = "Vyberte prosím vrstvu(y) pro import objektů.";
inline constexpr const char* AppImportNoSysInfoText = "Zdrojový soubor neobsahuje systémové informace!";
inline constexpr const char* AppImportNoObjectsText = "Zdrojový soubor neobsahuje žádné grafické objekty.";
inline constexpr const char* AppImportNoLevelsText = "Zdrojový soubor neobsahuje tabulku vrstev.";

class TfrmAppFileImport : public TfrmActiveFileImport {
  Q_OBJECT
public:
  TfrmAppFileImport(QWidget* Owner, Ref<TAppFileImportController> Controller, TExchangeLayer Layer);
  ~TfrmAppFileImport() override;

  // Controls, by their design names.
  QComboBox* cmbSourceConnectionType;
  QTreeWidget* trvSelectedKinds = nullptr;
  QMenu* pmnSelectedKinds = nullptr;

  // "Vybrat vše" (Checked) and "Vyprázdnit výběr" of a tree: "Vybrat vše" checks only the rows the
  // user may check; group rows follow their levels.
  static void CheckAll(QTreeWidget* Tree, bool Checked);

protected:
  // The source page filled from the controller and taken back (going on only to a local file that
  // exists or to a server's table named).
  void LoadAppSourcePage();
  bool SaveAppSourcePage(bool GoForward);
  // Local: the open dialog (the password is forgotten); network: the table dialog.
  std::string AskSourceFileName(const std::string& Typed) override;
  std::string SourceFileFilter() const override;
  // The server's graphic file, chosen with its password; false when the user cancels.
  virtual bool AskSourceTable(TJivFullName& Table);

  // The kinds tree of the kinds page with its menu.
  QTreeWidget* NewKindsTree(QWidget* Parent);
  // A menu of a tree with "Vybrat vše" and "Vyprázdnit výběr", opened by the right button; further
  // items may be added to it.
  QMenu* CheckMenu(QTreeWidget* Tree, const char* Name);
  // The source opened for the kinds page, with its system information and levels; none after the
  // page's message. The kinds tree is filled, checked as the controller's kinds.
  Ref<IGrfFile> OpenPageSource(Ref<IGrfSystemInfo>& Info, Ref<INVLevels>& Levels);
  TByteSet CheckedKinds() const;
  // The objects of a level in the source (kinds 1 to 9).
  static std::int32_t LevelObjectCount(const Ref<IGrfSystemInfo>& Info, std::uint16_t Level);
  // The row under which a level of that name goes: its sections as group rows (shared with the
  // levels of the same section before it, tri-state, unchecked); Leaf is the name's last part.
  static QTreeWidgetItem* SectionParent(QTreeWidget* Tree, const std::string& Name, std::string& Leaf);
  static constexpr int LevelRole = Qt::UserRole;
  // Every row of a tree, parents before their children.
  static void ForAllRows(QTreeWidget* Tree, const std::function<void(QTreeWidgetItem*)>& F);

private:
  Ref<TAppFileImportController> FAppController;
  std::string FSecondSourceFileName;
  int FShownConnection = 0;
};

}  // namespace korvi
