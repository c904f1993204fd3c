#pragma once
// TfrmImportApp: "Import (kompletní) z aplikačního do aktivního souboru", the wizard of the
// complete import of another application file into the active file. Three pages: the source file;
// the object kinds and the source's levels (grouped by their sections, a level the user may not
// import on shown disabled) with whether documents and definitions come along; the answers to
// collisions of objects and of definitions and the numbering of objects added with a new number.

#include <cstdint>
#include <string>
#include <vector>

#include "exchange/Ed_AppFileImport.h"
#include "exchange/ImportAppController.h"

class QCheckBox;
class QMenu;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

inline constexpr const char* ImportAppNoKindText = AppImportNoKindText;
inline constexpr const char* ImportAppNoLevelText = AppImportNoLevelText;

class TfrmImportApp : public TfrmAppFileImport {
  Q_OBJECT
public:
  TfrmImportApp(QWidget* Owner, const std::string& aDatabaseName, const std::string& aTableName,
                const std::string& aPassword, TUsersInfoImport UsersInfo);
  TfrmImportApp(QWidget* Owner, Ref<TImportAppController> Controller, TExchangeLayer Layer);
  ~TfrmImportApp() override;

  TImportAppController& Controller() { return *FController; }

  QWidget* crPage2;
  QTreeWidget* trvSelectedLevels;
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

protected:
  bool LoadOptions(int PageIndex, bool& SkipPage) override;
  bool SaveOptions(int PageIndex, bool GoForward) override;

private:
  void Build();
  bool FillPage2();
  Ref<TImportAppController> FController;
};

}  // namespace korvi
