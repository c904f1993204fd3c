#pragma once
// TfrmImportGrfToGrf: "Import z interního formátu do aktivního souboru", the wizard of the graphic
// import of another application file into the active file. Three pages: the source (local or on
// the server); the object kinds, the source's levels with objects (grouped by their sections) and
// the level of the active file each goes to, whether definitions come along and the style theme
// whose look the objects take; the numbering of the new objects and the answer to definitions the
// active file holds. A source level goes to its own number when that may be imported on, else to
// the lowest level that may; levels the active file lacks are added by the run.

#include <cstdint>
#include <string>
#include <vector>

#include "exchange/Ed_AppFileImport.h"
#include "exchange/ImportGrfToGrfController.h"

class QCheckBox;
class QComboBox;
class QMenu;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

class TfrmImportGrfToGrf : public TfrmAppFileImport {
  Q_OBJECT
public:
  TfrmImportGrfToGrf(QWidget* Owner, const std::string& aDatabaseName, const std::string& aTableName,
                     const std::string& aPassword);
  TfrmImportGrfToGrf(QWidget* Owner, Ref<TImportGrfToGrfController> Controller, TExchangeLayer Layer);
  ~TfrmImportGrfToGrf() override;

  TImportGrfToGrfController& Controller() { return *FController; }
  // The levels of the active file the rows may go to, by number.
  const tGrfLevelRecs& DestLevels() const { return FDestLevels; }

  QWidget* crPage2;
  QTreeWidget* trvSelectedLevels;
  QMenu* pmnSelectedLevels;
  QCheckBox* chbImportDefs;
  QCheckBox* chbApplyStyle;
  QComboBox* ThemeEdi;
  QWidget* crPage3;
  QRadioButton* CollisionDef0Edi;
  QRadioButton* CollisionDef1Edi;
  QRadioButton* CollisionDef2Edi;
  QRadioButton* CollisionDef3Edi;

  // The level tree's rows in order (group rows have source level 0).
  struct TLevelRow {
    std::uint16_t SrcLevel = 0;
    std::string Text;
    std::uint16_t DestLevel = 0;
    std::string DestName;
    std::int32_t Count = 0;
    bool Checked = false;
  };
  std::vector<TLevelRow> LevelRows() const;

  // The commands of the level tree's menu.
  void DefaultLevels();
  void AddNewLevel();
  void ChangeDestLevels();
  // The edited destination of a row: the number before the first blank, the name after it.
  void SetRowDest(QTreeWidgetItem* Row, const std::string& Text);

protected:
  bool LoadOptions(int PageIndex, bool& SkipPage) override;
  bool SaveOptions(int PageIndex, bool GoForward) override;
  // What the wizard asks besides the base's (tests answer them).
  virtual bool AskNewLevel(std::int32_t& Number, std::string& Name);
  virtual bool AskDestLevel(int& Index);

private:
  void Build();
  bool FillPage2();
  void FillLevels(const TGrfLevelLinks& Links, const std::vector<std::uint16_t>& Selected);
  void AddDestLevel(std::uint16_t Number, const std::string& Name);
  bool DestLevelExists(std::uint16_t Number) const;
  std::string DestLevelName(std::uint16_t Number) const;
  void SortDestLevels();
  bool PermittedDest(std::uint16_t Number) const;
  void ShowRowDest(QTreeWidgetItem* Row, std::uint16_t Number, const std::string& Name);

  Ref<TImportGrfToGrfController> FController;
  tGrfLevelRecs FSourceLevels;
  Ref<IGrfSystemInfo> FSourceSysInfo;
  Ref<IObjStyleThemes> FSourceTheme;
  tGrfLevelRecs FDestLevels;
  bool FFilling = false;
};

}  // namespace korvi
