#pragma once
// The exchange tests' kit: the tables' engine fixture with a source graphic file of points, an
// export controller that records the objects offered to it (and fails, stops or gives up where a
// test says), an import controller that records its runs, a selection of the source's objects,
// and a vector layer that answers as a test sets it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "exchange/ExportController.h"
#include "exchange/ImportController.h"
#include "layers/grf/tests/SelectFileDouble.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "rtl/Exceptions.h"
#include "ui/R_Progress.h"

namespace korvi::exchangetest {

// An export that writes nothing: it keeps the numbers offered, raises for the numbers in Failing,
// gives up at FatalAt and runs OnObject (a stop, a key press) for each object first.
class TRecordingExport : public TExportController {
public:
  TRecordingExport(const std::string& Db, const std::string& Table, const std::string& Password)
      : TExportController(Db, Table, Password) {
    FAction = dbaDgnExport;
  }
  std::vector<std::int32_t> Offered;
  std::set<std::int32_t> Failing;
  std::int32_t FatalAt = -1;
  std::string FinishText;
  int Finishes = 0;
  std::function<void(std::int32_t Number)> OnObject;

protected:
  void SaveObjectCallBack(const Ref<IGrfObject>& Obj) override {
    const std::int32_t n = Obj->Idt().Number;
    Offered.push_back(n);
    if (OnObject) OnObject(n);
    if (Failing.count(n)) throw Exception("Chybí definice bodu " + std::to_string(n));
    if (n == FatalAt) FatalObjectError("Cílový soubor je plný");
  }
  std::string FinishProcessing() override {
    ++Finishes;
    return FinishText;
  }
};

// A selection of some objects of a file: read back from the file itself, with the reader's
// progress so that a stop works as for the file.
class TSourceSelection : public TSelectFileDouble {
public:
  TSourceSelection(Ref<IGrfFile> File, std::vector<std::int32_t> Numbers)
      : FFile(std::move(File)), FNumbers(std::move(Numbers)) {}
  int Count() override { return static_cast<int>(FNumbers.size()); }
  Ref<ISelectFile> Duplicate() override {
    ++Duplicates;
    auto d = MakeRef<TSourceSelection>(FFile, FNumbers);
    d->IsDuplicate = true;
    Reads = d;
    return d;
  }
  TReadResult ReadObjects(TProgressMode Progress, const std::string& Caption, const std::string& Filter,
                          const TGrfReadProc& Proc) override {
    Mode = Progress;
    ReadCaption = Caption;
    ReadFilter = Filter;
    ProgressStart(Progress, Count(), Caption, "Chcete skutečně přerušit průběh?");
    struct TDone {
      ~TDone() { ProgressDone(); }
    } done;
    TReadResult r = lrOK;
    for (std::int32_t n : FNumbers) {
      if (Ref<IGrfObject> o = FFile->ObjectReadGrf(TGrfIdt::Make(1, 1, 0, n))) Proc(o);
      ProgressIncrement(1);
      if (ProgressInterrupted()) {
        r = lrAbort;
        break;
      }
    }
    return r;
  }
  int Duplicates = 0;
  bool IsDuplicate = false;
  Ref<TSourceSelection> Reads;  // the duplicate handed out last
  TProgressMode Mode = pmNone;
  std::string ReadCaption = "?", ReadFilter = "?";

private:
  Ref<IGrfFile> FFile;
  std::vector<std::int32_t> FNumbers;
};

// A vector layer whose active file, selection and permissions the test sets; the action
// brackets are written into Log.
struct TLayerScript {
  std::string ActiveDb, ActiveTable;
  Ref<ISelectFile> Selection;
  std::set<std::uint16_t> PermittedLevels;
  std::vector<std::string> Log;

  TExchangeLayer Layer() {
    TExchangeLayer l;
    l.IsActiveFile = [this](const std::string& Db, const std::string& Table) {
      return !ActiveTable.empty() && Db == ActiveDb && Table == ActiveTable;
    };
    l.SelectFile = [this] { return Selection; };
    l.BeginAction = [this](TDBAction A) { Log.push_back("begin " + std::to_string(A)); };
    l.EndAction = [this](TDBAction A) { Log.push_back("end " + std::to_string(A)); };
    l.LevelActionPermitted = [this](TDBAction A, std::uint16_t Level, const std::string& Table) {
      Log.push_back("permit " + std::to_string(A) + " " + std::to_string(Level) + " " + Table);
      return PermittedLevels.count(Level) > 0;
    };
    return l;
  }
};

// An import that records its runs; it raises when told to.
class TRecordingImport : public TImportController {
public:
  using TImportController::TImportController;
  int Runs = 0;
  bool Raise = false;
  bool HadDestFile = false;
  TProgressMode RunMode = pmNone;
  std::vector<std::string> Puts;
  bool HoldsDestFile() const { return FDestFile != nullptr; }

protected:
  void DoImport() override {
    ++Runs;
    RunMode = ProgressType();
    HadDestFile = FDestFile != nullptr;
    if (Raise) throw Exception("Zdroj je poškozen");
  }
  void PutSourceFileName(const std::string& Value) override {
    Puts.push_back("source " + Value);
    TImportController::PutSourceFileName(Value);
  }
  void PutDestTableName(const std::string& Value) override {
    Puts.push_back("table " + Value);
    TImportController::PutDestTableName(Value);
  }
};

// The tables' fixture with a source file "Zdroj" of Points points numbered 1 to Points on level 1
// (and "Tajny" with the password "heslo" when a test asks for it), and the session's
// configuration store in memory.
class ExchangeFixture : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    // As the program does before it reads a file: the levels and the palette are objects too.
    RegisterNVObjectClasses();
    Cfg = MakeRef<TMemCfgStorage>();
    Registry->SetCfg(MakeRef<TCfgMgr>(Cfg));
    std::string tag = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : tag)
      if (c == '/') c = '_';
    Scratch = (std::filesystem::temp_directory_path() /
               ("korvi-exchange-" + std::to_string(::getpid()) + "-" + tag))
                  .string();
    std::filesystem::create_directories(Scratch);
  }
  void TearDown() override {
    SetSilentMode(false);
    std::error_code ec;
    std::filesystem::remove_all(Scratch, ec);
    TablesFixture::TearDown();
  }
  void MakeSource(int Points, const std::string& Name = "Zdroj", const std::string& Password = "") {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", Name, Password, true, e);
    ASSERT_TRUE(f) << e.ToString();
    for (int i = 1; i <= Points; ++i) {
      auto p = MakeRef<TObjPoint>();
      p->SetOrigin(TMapCoordF{700000.0 + i, 1000000.0 + 2 * i});
      p->SetIdt(TGrfIdt::Make(1, 1, 0, i));
      ASSERT_TRUE(f->ObjectInsert(p, false)) << i;
    }
  }
  Ref<TMemCfgStorage> Cfg;
  // A folder of the test's own for source and destination files, outside the databases.
  std::string Scratch;
};

}  // namespace korvi::exchangetest
