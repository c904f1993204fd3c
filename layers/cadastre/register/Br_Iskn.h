#pragma once
// The lists of the cadastre register: register parcels (the table "PAR" or a temporary list of
// parcels of its form), entitled subjects, title deeds, and the working table of documents and
// legal relations. Each is a list browser with the register's own commands; the parcel and
// title-deed lists restrict themselves to one cadastral area. The openers at the end prepare the
// tables with their calculated columns and the code books those need.

#include <QAction>
#include <QComboBox>
#include <QMenu>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbaccess/tables/F_Browser.h"
#include "layers/cadastre/register/R_IsknCalc.h"
#include "layers/cadastre/register/S_IsknParFile.h"
#include "layers/cadastre/register/S_JpvBrwFile.h"

namespace korvi {

// What the lists reach outside the register; a command whose hook is not set stays hidden.
struct TIsknBrowserHooks {
  // Shows the parcel's graphic object (its entity number) in the map.
  std::function<void(std::uint32_t IdEnt)> LocalizePlot;
  // Shows the register information of a parcel (its register id).
  std::function<void(const std::string& ParId)> ShowParInfo;
  // The owners' text length of the parcel layer's settings.
  std::function<std::uint16_t()> OwnerLen;
  // The present change time of the parcel drawing (0 without one): the register's links to the
  // drawing are trusted only while "GRF-INFO" holds it. Without the hook they are trusted.
  std::function<TDateTime()> PlotPileTime;
};
// Whether the links to the drawing of a listed table can be trusted (its "GRF-INFO" against the
// drawing's time); true for a source that is no table.
bool IsknGrfDataValid(const Ref<IjivDataSource>& DataSource, bool SameDay);
TIsknBrowserHooks& IsknBrowserHooks();

// The rights the lists ask.
inline constexpr const char* IsknActualJpvRight = "Tools\\Par\\ActualJPV";

// A list over a register table whose calculated columns the shared handler computes.
class TIsknBrowser : public TBrowserDlg {
public:
  explicit TIsknBrowser(QWidget* Owner = nullptr);
  // The area restriction's combo ("Katastr :"): the first item " - vše - " (0), then the
  // register's areas by name; its tag is the area in force.
  QComboBox* AreaCombo() const { return FCadCombo; }
  std::uint32_t AreaInForce() const { return FCadRange; }
  // Chooses the area (0 all); nothing when it is the one in force.
  void ChooseArea(std::uint32_t Code);
  bool FocusedRecord(std::vector<std::uint8_t>& Rec);
  std::string FocusedText(const char* Field);

protected:
  void AddAreaCombo();
  void FillAreaCombo();
  // The index on which the area restriction is offered.
  virtual bool AreaIndex(const std::string& Index) { return false; }
  virtual void ApplyAreaRange(const Ref<IjivDataSource>& DataSource) {}
  void RangeApply(const Ref<IjivDataSource>& DataSource) override;
  void LoadConfiguration(IMapCfgStorage& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStorage& Cfg, const std::string& Section) override;
  void UpdateActions() override;
  void showEvent(QShowEvent* Event) override;
  QAction* Tool(const char* Name, const char* Hint, int Image);
  virtual bool StoresArea() { return true; }

  QComboBox* FCadCombo = nullptr;
  std::uint32_t FCadRange = 0;
  bool FSettings = false;
};

class TfrmBrIsknPar : public TIsknBrowser {
public:
  explicit TfrmBrIsknPar(QWidget* Owner = nullptr);
  void InfoBtnClick();
  void sbtFindClick();
  void sbtViewOneClick();
  void tbxRemoveClick();
  void Run(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards, const std::string& BrowserName,
           const std::string& ConfigName, const std::string& BrowserCaption) {
    InternalExecute(DataSource, Wizards, BrowserName, ConfigName, BrowserCaption);
  }
  bool Choose(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards, const std::string& BrowserName,
              const std::string& ConfigName, const std::string& BrowserCaption, void* Rec) {
    return InternalSelect(DataSource, Wizards, BrowserName, ConfigName, BrowserCaption, Rec);
  }
  QAction* InfoBtn;
  QAction* sbtFind;
  QAction* sbtViewOne;
  QAction* tbxRemove;
  // The list is "PAR" itself (the area restriction is offered and stored) or a temporary list.
  bool FSeleRange = true;
  Ref<IIsknParFile> FList;

protected:
  bool AreaIndex(const std::string& Index) override;
  void ApplyAreaRange(const Ref<IjivDataSource>& DataSource) override;
  void UpdateActions() override;
  bool StoresArea() override { return FSeleRange; }
  void showEvent(QShowEvent* Event) override;
  // The rows' links to the drawing can be trusted: "show in map" needs them.
  bool FValidGrData = true;
};

class TfrmBrIsknOpsub : public TIsknBrowser {
public:
  explicit TfrmBrIsknOpsub(QWidget* Owner = nullptr);
  void tbxParSubClick();
  QAction* tbxParSub;

protected:
  void UpdateActions() override;
};

class TfrmBrIsknTel : public TIsknBrowser {
public:
  explicit TfrmBrIsknTel(QWidget* Owner = nullptr);
  void tbxFindClick();
  void tbxParLVClick();
  void tbxOpSubClick();
  QAction* tbxFind;
  QAction* tbxParLV;
  QAction* tbxOpSub;

protected:
  bool AreaIndex(const std::string& Index) override;
  void ApplyAreaRange(const Ref<IjivDataSource>& DataSource) override;
  void UpdateActions() override;
};

class TfrmBrwJpv : public TIsknBrowser {
public:
  explicit TfrmBrwJpv(QWidget* Owner = nullptr);
  // Runs the list; ActualTbl tells whether the user asked for a full rebuild.
  void Run(const Ref<IJpvBrwFile>& File, const TWizardFields& Wizards, const std::string& Caption,
           const std::string& Name, bool& ActualTbl);
  void tbxInfoParClick();
  void tbxRefreshRecClick();
  void tbxRefreshTblClick();
  void sbtViewOneClick();
  QAction* tbxInfoPar;
  QAction* tbxRefresh;
  QAction* tbxRefreshRec;
  QAction* tbxRefreshTbl;
  QAction* sbtViewOne;

protected:
  void UpdateActions() override;
  void showEvent(QShowEvent* Event) override;

private:
  Ref<IJpvBrwFile> FFile;
  bool FActualRequest = false;
  bool FValidGrData = true;
};

// --- openers -----------------------------------------------------------------------------------
// A temporary in-memory list of the register parcels with these ids (in their order); nil when
// none of them is in the register or the list cannot be made.
Ref<IIsknParFile> MakeTempParTable(const std::vector<std::string>& Ids);
// The list of register parcels: "PAR" when the table name is empty, else the given list.
void BrowserIsknPlot(const Ref<IIsknParFile>& List, const std::string& Caption);
// A temporary list of parcels found by a search that measured how much of each it hit: the column
// "PRUNIK_VYMERA" shows what Hit answers for a parcel's id (false: nothing measured).
using TParHitLookup = std::function<bool(const std::string& Id, double& Area, std::int32_t& Street)>;
void BrowserIsknPlotSpecial(const Ref<IIsknParFile>& List, const std::string& Caption, const TParHitLookup& Hit);
void BrowserIsknPlot();
// The register's parcels in choice mode: true when the user chose one, with its "ID_ENT" and
// whether the register's links to the drawing are current.
bool SelectIsknPlot(const std::string& Caption, std::uint32_t& IdEnt, bool& Current);
void BrowserIsknSub();
void BrowserIsknTel();
// The documents and legal relations of parcels (0), buildings (1) or units (2), rebuilt first
// when the table is not current and the user agrees.
void BrowserIsknJpv(std::uint8_t ObjectKind);

// The handler of a register list's calculated columns over its code books.
TjivStoredProcedure IsknListHandler(const std::shared_ptr<TIsknCodeBooks>& Books, IjivDataSource* Source);

}  // namespace korvi
