#pragma once
// TfrmImportApp: "Import (kompletní) z aplikačního do aktivního souboru", the wizard of the
// complete import of another application file into the active file. Three pages: the source file;
// the object kinds and the source's levels (grouped by their sections, a level the user may not
// import on shown disabled) with whether documents and definitions come along; the answers to
// collisions of objects and of definitions and the numbering of objects added with a new number.

#include <cstdint>
#include <string>
#include <vector>

#include "exchange/Ed_Import.h"
#include "exchange/ImportAppController.h"

class QCheckBox;
class QMenu;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

inline constexpr const char* ImportAppNoKindText = "Vyberte prosím druh(y) objektu(ů) pro import.";
inline constexpr const char* ImportAppNoLevelText = "Vyberte prosím vrstvu(y) pro import objektů.";
inline constexpr const char* ImportAppNoSysInfoText = "Zdrojový soubor neobsahuje systémové informace!";
inline constexpr const char* ImportAppNoObjectsText = "Zdrojový soubor neobsahuje žádné grafické objekty.";
inline constexpr const char* ImportAppNoLevelsText = "Zdrojový soubor neobsahuje tabulku vrstev.";

class TfrmImportApp : public TfrmActiveFileImport {
  Q_OBJECT
public:
  TfrmImportApp(QWidget* Owner, const std::string& aDatabaseName, const std::string& aTableName,
                const std::string& aPassword, TUsersInfoImport UsersInfo);
  TfrmImportApp(QWidget* Owner, Ref<TImportAppController> Controller, TExchangeLayer Layer);
  ~TfrmImportApp() override;

  TImportAppController& Controller() { return *FController; }

  QWidget* crPage2;
  QTreeWidget* trvSelectedKinds;
  QTreeWidget* trvSelectedLevels;
  QMenu* pmnSelectedKinds;
  QMenu* pmnSelectedLevels;
  QCheckBox* chbImportDocuments;
  QCheckBox* chbImportDefs;
  QWidget* crPage3;
  QRadioButton* Collision0Edi;
  QRadioButton* Collision1Edi;
  QRadioButton* Collision2Edi;
  QRadioButton* Collision3Edi;
  QRadioButton* CollisionDef0Edi;
  QRadioButton* CollisionDef1Edi;
  QRadioButton* CollisionDef2Edi;
  QRadioButton* CollisionDef3Edi;

  // The source's levels with objects, as the level tree shows them (group rows have level 0).
  struct TLevelRow {
    std::uint16_t Level = 0;
    std::string Text;
    bool Enabled = false;
    bool Checked = false;
  };
  std::vector<TLevelRow> LevelRows() const;
  // "Vybrat vše" (Checked) and "Vyprázdnit výběr" of a tree: "Vybrat vše" checks only the rows the
  // user may check.
  static void CheckAll(QTreeWidget* Tree, bool Checked);

protected:
  bool LoadOptions(int PageIndex, bool& SkipPage) override;
  bool SaveOptions(int PageIndex, bool GoForward) override;
  std::string SourceFileFilter() const override;

private:
  void Build();
  bool FillPage2();
  Ref<TImportAppController> FController;
};

}  // namespace korvi
