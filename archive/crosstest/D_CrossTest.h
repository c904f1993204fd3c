#pragma once
// The cross test of graphics and databases: a list of tests run over the objects of the vector
// layer's active file (all of them or the selected ones) and over the records of the primary table
// of each level with the record's graphic object. Each test answers an object or a record with a
// result and a fault text; the dialog lists the findings under the object's name, selects the
// found objects, or stores the repairs the tests made ("Opravit / smazat"), all writes of a run in
// one step of the change archive.
//
// An application offers its own tests with AddTest beside the framework's (AddGrfTests,
// AddDbTests, AddDocTests); each test's switch and options are kept in the configuration.

#include <QDialog>

#include <cstdint>
#include <functional>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/S_DbFile.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/T_GrfObject.h"
#include "ui/I_MapCfg.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;
class QVBoxLayout;
class QLabel;

namespace korvi {

class ILayerGrfApp;
class IGrfAppInterfaceEx;
class ISelectFile;

// What a test examines: a graphic object with its stored row (ttGrfRec), a graphic object (ttGrf),
// a record of a level's primary table with its object (ttDb), a document link (ttDoc).
enum TTestType : std::uint8_t { ttGrfRec, ttGrf, ttDb, ttDoc };
// What the repair of a test does: nothing (it only lists), repairs, deletes.
enum TTestActionType : std::uint8_t { taList, taRepair, taDelete };
// A test's answer: nothing found, a fault listed, repaired in the object or record handed in, or
// the object or record is to be deleted.
enum TTestResultType : std::uint8_t { trOk, trList, trRepair, trDelete };

// What a test is handed: the object (none for a record or link without one), its stored row for
// ttGrfRec, the record of the level's primary table for ttDb (its buffer may be changed by a
// repair), the document link for ttDoc, and whether the run repairs.
struct TCrossTestItem {
  Ref<IGrfObject> Obj;
  const TGrfFileRecBuf* GrfRec = nullptr;
  std::vector<std::uint8_t>* DbRec = nullptr;
  const TDocumentLinkRec* DocLink = nullptr;
  Ref<IDbFile> DbFile;
  std::uint16_t Level = 0;
  bool Repair = false;
  // A database test sets it when it changed the object too (stored beside the record).
  bool ObjChanged = false;
};

using TOnTestObject = std::function<TTestResultType(const std::string& TestName, TCrossTestItem& Item,
                                                    std::string& ErrorText, std::string& RepairText)>;
using TOnTestCfg = std::function<void(const Ref<IMapCfgStorage>& Cfg, const std::string& Section)>;
using TOnShowPanel = std::function<void(QWidget* Panel)>;

struct TCrossTest {
  TTestType TestType = ttGrf;
  std::string Name;
  std::string Description;
  std::string Hint;
  bool Use = false;
  TTestActionType ActionType = taList;
  TOnShowPanel OnShowPanel;
  TOnTestCfg OnLoadConfiguration;
  TOnTestCfg OnSaveConfiguration;
  TOnTestObject OnTestObject;
};

// Counts of one run, for the caller and the tests.
struct TCrossTestCounts {
  int Objects = 0;   // graphic objects examined
  int Records = 0;   // records examined
  int Links = 0;     // document links examined
  int Found = 0;     // findings listed
  int Repaired = 0;  // repairs and deletions stored
  int Failed = 0;    // repairs that could not be stored
};

class TCrossTestDlg : public QDialog {
  Q_OBJECT
public:
  // Without the caller's tests the framework's own are offered (graphic, database, documents).
  explicit TCrossTestDlg(QWidget* Parent = nullptr, bool AddFrameworkTests = true);
  ~TCrossTestDlg() override;

  // The dialog over the vector layer's active file; false when there is none.
  static bool Execute();

  void AddTest(TTestType TestType, const std::string& Name, const TOnTestObject& OnTestObject,
               const TOnTestCfg& OnSaveConfiguration, const TOnTestCfg& OnLoadConfiguration,
               const TOnShowPanel& OnShowPanel, TTestActionType ActionType, const std::string& Description,
               const std::string& Hint);
  // The framework's tests: of graphic objects (all, or the named ones in the order given), of the
  // primary databases, of the documents.
  void AddGrfTests();
  void AddGrfTests(const std::vector<std::string>& Names);
  void AddDbTests();
  void AddDocTests();

  // Builds the pages of the tests added (called by showEvent when not yet built).
  void BuildPages();
  // Runs the tests switched on; the findings go into the result list. With "Opravit / smazat" the
  // findings are listed first and the repairs and deletions follow only when the user confirms.
  void Test();

  std::vector<TCrossTest>& Tests() { return FTest; }
  const TCrossTestCounts& Counts() const { return FCounts; }
  std::vector<std::string> ResultLines() const { return FLines; }
  QPushButton* OkBtn() const { return FOkBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }
  QRadioButton* ListChk() const { return FListChk; }
  QRadioButton* SelectChk() const { return FSelectChk; }
  QRadioButton* RepairChk() const { return FRepairChk; }
  QRadioButton* SelectedObjsRad() const { return FSelectedRad; }
  QRadioButton* AllObjsRad() const { return FAllRad; }
  QTabWidget* PageControl() const { return FPages; }
  QPlainTextEdit* ResultMemo() const { return FResult; }
  // The check box of a test ("Use" + its name), none when unknown.
  QCheckBox* UseBox(const std::string& Name) const;

  // The section of the configuration that keeps the tests' switches and options.
  static const char* const CfgSection;

  // The active file's document links and store while a run lasts (none where the file has none).
  Ref<TDocumentLinkFile> FDocLinkFile;
  Ref<TDocumentSiteFile> FDocSiteFile;

  // The primary table of the level under test (the framework's and an application's tests share it).
  Ref<IDbFile> FDbFile;
  std::uint16_t FDbFileLevel = 0;
  bool FDbFileValid = false;

protected:
  void showEvent(QShowEvent* Event) override;
  void done(int Result) override;

private:
  void LoadConfiguration();
  void SaveConfiguration();
  void Line(const std::string& Text);
  // The name of an object as the layer shows it.
  std::string ObjName(const TGrfIdt& Idt);
  bool RunGrf(const Ref<IGrfFile>& File, const Ref<ISelectFile>& Sel, bool OnlySelected, int Mode);
  bool RunDb(const Ref<IGrfFile>& File, const Ref<ISelectFile>& Sel, bool OnlySelected, int Mode);
  void CloseDocFiles();
  bool RunDoc(const Ref<IGrfFile>& File, const Ref<ISelectFile>& Sel, bool OnlySelected, int Mode);
  // The primary table of the level, opened once per level.
  Ref<IDbFile> LevelDb(std::uint16_t Level);

  std::vector<TCrossTest> FTest;
  std::vector<std::string> FLines;
  std::vector<TGrfIdt> FFound;
  TCrossTestCounts FCounts;
  // The objects counted as examined: the graphic tests, the records' and the links' tests read
  // them, and each counts once.
  std::set<std::tuple<int, int, int, int>> FExamined;
  void Examined(const TGrfIdt& Idt);
  // One run of every kind of test in the mode (0 list, 1 select, 2 repair), in one archive step.
  void RunAll(const Ref<IGrfFile>& File, const Ref<ISelectFile>& Sel, bool OnlySelected, int Mode);
  void ClearResults();
  // The lock of an object for the length of its repair (none is taken when no repair is needed);
  // Held is false when another holds it, which is listed and counted as failed.
  class TRepairLock {
  public:
    TRepairLock(TCrossTestDlg& Dlg, const TGrfIdt& Idt, bool Needed);
    ~TRepairLock();
    TRepairLock(const TRepairLock&) = delete;
    TRepairLock& operator=(const TRepairLock&) = delete;
    bool Held = true;

  private:
    TCrossTestDlg& FDlg;
    TGrfIdt FIdt;
    Ref<ILockMgr> FLocks;
    bool FAcquired = false;
  };

protected:
  // The question before the repairs (tests answer it themselves).
  virtual bool ConfirmRepairs(const std::string& Text);
  Ref<ILayerGrfApp> FLayer;
  Ref<IGrfAppInterfaceEx> FApp;
  std::string FTableName;
  bool FBuilt = false;
  bool FArchiveOpen = false;
  std::string FDatabaseName;

  QTabWidget* FPages = nullptr;
  QVBoxLayout* FPageBox[3] = {nullptr, nullptr, nullptr};
  QLabel* FDocNote = nullptr;
  QRadioButton* FListChk = nullptr;
  QRadioButton* FSelectChk = nullptr;
  QRadioButton* FRepairChk = nullptr;
  QRadioButton* FSelectedRad = nullptr;
  QRadioButton* FAllRad = nullptr;
  QPlainTextEdit* FResult = nullptr;
  QLabel* FCountLbl = nullptr;
  QPushButton* FOkBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
  std::vector<QCheckBox*> FUse;

  void BeginArchive();
};

// Puts the dialog behind the vector layer's command "A_CrossTest" (the program calls it once at
// start-up).
void InstallCrossTest();

// The framework's graphic tests by name, in the order the dialog offers them.
const std::vector<std::string>& CrossTestGrfNames();

}  // namespace korvi
