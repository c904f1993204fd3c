#pragma once
// The definitions dialogs' tests: graphic files on the embedded engine with point, line and hatch
// definitions, the registry with a real graphic-object cache, answers to message boxes, and
// xmllint against the definitions file's schema.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <set>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "cmake/ProgramPaths.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFFile.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/tests/LayerRegistryKit.h"
#include "objects/R_ObjFactory.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjHatchDef.h"
#include "objects/nonvisual/T_ObjLineDef.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "objects/nonvisual/tests/NVDefKit.h"
#include "ui/R_Msg.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/T_MultiProgressDlg.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi::defstest {

// A definition of the kind with Count lines (a different colour each) and a name.
inline Ref<IObjDef> MakeDef(std::uint8_t Kind, std::int32_t Number, const std::string& Name, int Count = 1) {
  Ref<IObjDef> d = QueryInterface<IObjDef>(CreateMapObjectByKind(Kind));
  d->SetIdt(TGrfIdt::Make(Kind, 0, 0, Number));
  d->SetLayerType(ltGrf);
  d->PutName(Name);
  for (int i = 0; i < Count; ++i)
    d->ObjectAdd(nvtest::DefLine({{-1.0 - i, -1.0}, {1.0 + i, 0.5 * i}}, i + 1));
  if (auto p = QueryInterface<INVPointDef>(Ref<IInterface>(d))) {
    p->CalcBounds();
    if (Count > 0) p->SetParameter("barva", {{0, akLineColor}});
  }
  return d;
}

// The XML text of an object's element, for comparing a definition with its copy.
inline std::string ElementText(const Ref<IMapObject>& Obj) {
  Ref<IXmlDocument> doc = Obj ? Obj->SaveToXMLDoc() : nullptr;
  std::string text;
  if (doc) doc->SaveToXml(text);
  return text;
}

// The comparable part of a definition: its element without the history (stamped when written).
inline std::string PayloadText(const Ref<IMapObject>& Obj) {
  std::string t = ElementText(Obj);
  const std::size_t a = t.find("<history");
  const std::size_t b = t.find("</history>");
  if (a != std::string::npos && b != std::string::npos) t.erase(a, b + 10 - a);
  return t;
}

// "ok", xmllint's complaint, or "skip" when xmllint is missing.
inline std::string ValidateDefsFile(const std::string& File) {
  if (std::system("command -v xmllint > /dev/null 2>&1") != 0) return "skip";
  const std::string cmd = std::string("xmllint --noout --relaxng ") + KORVI_TEST_DATA +
                          "/../../../nonvisual/map-definitions.rng " + File + " 2>&1";
  std::string result;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) result += buf;
    if (::pclose(p) == 0) result = "ok";
  }
  return result;
}

// A folder of its own for files of a test.
class TTempDir {
public:
  TTempDir() {
    FDir = std::filesystem::temp_directory_path() /
           ("korvi-defs-" + std::to_string(::getpid()) + "-" + std::to_string(++Counter()));
    std::filesystem::create_directories(FDir);
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::permissions(FDir, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(FDir, ec);
  }
  std::string File(const std::string& Name) const { return (FDir / Name).string(); }
  const std::filesystem::path& Path() const { return FDir; }

private:
  static int& Counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path FDir;
};

inline std::string ReadAll(const std::string& File) {
  std::ifstream in(File, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& File, const std::string& Text) {
  std::ofstream out(File, std::ios::binary);
  out << Text;
}

// Answers every message box with the buttons given in order (by caption; once they are used up,
// "OK" or "Ne") and keeps each box's text.
class TBoxAnswers : public QObject {
public:
  explicit TBoxAnswers(std::vector<QString> Buttons = {}) : FButtons(std::move(Buttons)) {
    connect(&FTimer, &QTimer::timeout, this, [this] { Answer(); });
    FTimer.start(10);
  }
  std::vector<std::string> Texts;

private:
  void Answer() {
    auto* box = dynamic_cast<TAniDialog*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box == FLast) return;
    const QString want = FNext < FButtons.size() ? FButtons[FNext] : QString();
    for (QPushButton* b : {box->OKBtn, box->NoBtn, box->CancelBtn})
      if (b->isVisible() && (b->text() == want || (want.isEmpty() && (b->text() == "OK" || b->text() == "Ne")))) {
        ++FNext;
        FLast = box;
        Texts.push_back(box->Text());
        QTest::mouseClick(b, Qt::LeftButton);
        return;
      }
  }
  std::vector<QString> FButtons;
  std::size_t FNext = 0;
  QTimer FTimer;
  QPointer<TAniDialog> FLast;
};

// Closes the shared progress when it waits at its end with messages, and keeps them.
class TProgressEnd : public QObject {
public:
  TProgressEnd() {
    connect(&FTimer, &QTimer::timeout, this, [this] {
      auto* p = qobject_cast<TMultiProgressDlg*>(QApplication::activeModalWidget());
      if (!p || !p->ReportBtn->isVisible() || p->InterruptBtn->isVisible()) return;
      for (const auto& m : p->Messages()) Messages.push_back(m.second);
      QTest::mouseClick(p->sbtClose, Qt::LeftButton);
    });
    FTimer.start(10);
  }
  std::vector<std::string> Messages;

private:
  QTimer FTimer;
};

// The lock manager's stand-in: the numbers in Locked are locked by another user.
class TLockDouble : public virtual ILockMgr, public virtual TInterfacedObject {
public:
  std::set<std::int32_t> Locked;
  void Activate() override {}
  void Deactivate() override {}
  TLockType Info(const std::string&, const std::string&, const TGrfIdt&, TLockRec&) override { return ltUnlocked; }
  bool Unlocked(const std::string&, const std::string&, const TGrfIdt& Idt, bool) override {
    return !Locked.count(Idt.Number);
  }
  bool Acquire(const std::string&, const std::string&, const TGrfIdt&, const std::string&, bool) override { return true; }
  bool Release(const std::string&, const std::string&, const TGrfIdt&) override { return true; }
  bool AcquirePermanent(const std::string&, const std::string&, const TGrfIdt&, const std::string&, TDateTime) override {
    return true;
  }
  bool AcquirePermanent(const std::string&, const std::string&, const TGrfIdt&, const std::string&, TDateTime,
                        std::uint32_t) override {
    return true;
  }
  bool ReleasePermanent(const std::string&, const std::string&, const TGrfIdt&, bool) override { return true; }
  std::string LastMsg() override { return {}; }
  void Clear(const std::string&, const std::string&, const TGrfIdt&, const TGrfIdt&) override {}
};

// The database tools' stand-in: its lock manager.
class TDbToolsDouble : public virtual IDbToolsMgr, public virtual IDbToolsLocks, public virtual TInterfacedObject {
public:
  Ref<ICodeBookMgr> CodeBookMgr() override { return nullptr; }
  Ref<ILockMgr> LockMgr() override { return Locks; }
  Ref<ILockMgr> Locks;
};

// The registry of the layers' tests with the database tools beside it.
class TDefsRegistry : public layertest::TLayerTestRegistry {
public:
  TDefsRegistry() : Tools(MakeRef<TDbToolsDouble>()) { SetDbTools(Ref<IDbToolsMgr>(Tools)); }
  Ref<TDbToolsDouble> Tools;
};

// The engine's tables with the registry of the object model: a real graphic-object cache.
class DefsFixture : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    RegisterNVObjectClasses();
    Reg = MakeRef<TDefsRegistry>();
    Reg->SetJIV(Mgr);
    Reg->SetASC(Asc);
    Reg->SetSysAdmin(SysAdmin);
    Reg->SetArchive(Archive);
    Cache = MakeRef<TGrfCache>();
    Cache->Activate();
    Reg->Cache = Ref<IGRFCache>(Cache);
    SetMapInterface(Reg);
    // The dialogs' remembered values live in the per-user store.
    Store = MakeRef<TMemCfgStorage>();
    SetRegistryCfgStorage(Store);
  }
  void TearDown() override {
    if (Cache) Cache->SetPreviewDef(nullptr);
    SetRegistryCfgStorage(nullptr);
    SetMapInterface(nullptr);
    Reg = nullptr;
    Cache = nullptr;
    TablesFixture::TearDown();
  }
  Ref<IGrfFile> OpenFile(const std::string& Table = "Zelen", bool Create = true) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", Table, "", Create, e);
    EXPECT_TRUE(f) << e.ToString();
    return f;
  }
  // The definitions of a kind stored in the file: number and name, in number order.
  std::vector<std::pair<std::int32_t, std::string>> Stored(const Ref<IGrfFile>& F, std::uint8_t Kind) {
    std::vector<std::pair<std::int32_t, std::string>> out;
    F->ReadObjects(pmNone, "", TGrfIdt::Make(Kind, 0, 0, INT32_MIN), TGrfIdt::Make(Kind, 0, 0, INT32_MAX), "",
                   TMapReadProc([&](const Ref<IMapObject>& O) {
                     auto d = QueryInterface<IObjDef>(O);
                     out.emplace_back(O->Number(), d ? d->FetchName() : std::string("?"));
                   }));
    return out;
  }
  TJivFullName Name(const std::string& Table = "Zelen") { return TJivFullName::Make("DATA", Table, ""); }

  Ref<TDefsRegistry> Reg;
  Ref<TMemCfgStorage> Store;
  Ref<TGrfCache> Cache;
};

}  // namespace korvi::defstest
