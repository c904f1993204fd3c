// What the embedded engine reads back from files and streams it does not control: the engine's
// and the alias handler's settings streams, a folder's number file "nxTrans.cfg" and a table's
// "$TableName" stream. The first byte of an input chooses the reader, the second carries flags,
// the rest is what it reads.
//
//   0  the engine's settings stream (into an engine that is not running)
//   1  the alias handler's settings stream
//   2  "nxTrans.cfg" of a new folder (flag 1: a table file lies beside it), opened as a database
//   3  "$TableName" of a table, opened afterwards with the table names verified
//
// A reader may refuse what it reads, with an exception or a code; it must not crash, leak or
// leave the engine unable to go on. The folder's number must stay in the range a folder can reach.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/server/nxsrAliasHandler.h"
#include "engine/server/nxsrServerEngine.h"
#include "engine/storage/fuzz/FuzzKit.h"

using namespace korvi;

namespace {

namespace fs = std::filesystem;

[[noreturn]] void FailSettings(const std::string& aWhat) {
  std::fprintf(stderr, "fuzz_server_settings: %s\n", aWhat.c_str());
  std::abort();
}

struct TSettingsWorld {
  std::string Dir;
  std::string Tables;
  std::unique_ptr<TnxServerEngine> Engine;
  std::uint64_t Counter = 0;

  TSettingsWorld() {
    Dir = fuzz::WorkFolder("korvi-server-fuzz");
    Tables = Dir + "/tables";
    fs::create_directories(Tables);
    nxSetThreadTimeout(0, true);
    Engine = std::make_unique<TnxServerEngine>();
    Engine->SetTempStoreSize(0);
    Engine->SetMaxRAM(16);
    Engine->SetOptions(nxOption(seoVerifyTableNames));
    Engine->SetActive(true);
    TnxAbstractSession* s = Session();
    TnxServerDatabase* db = Database(s, Tables);
    TnxDataDictionary d;
    d.FieldsDescriptor()->AddField("Id", "", nxtInt32, 0, 0, true);
    d.FieldsDescriptor()->AddField("Name", "", nxtNullString, 20, 0, false);
    if (db->TableBuild(false, "Names", "", &d, tsPersistent, false) != 0) FailSettings("the table cannot be built");
    TnxAbstractServerObject::Close(s);
    Engine->seCloseInactiveTables();
  }

  TnxAbstractSession* Session() {
    TnxAbstractSession* s = nullptr;
    if (Engine->SessionOpen(s, "", "", "", 10000) != 0) FailSettings("no session");
    return s;
  }

  static TnxServerDatabase* Database(TnxAbstractSession* aSession, const std::string& aPath) {
    TnxAbstractDatabase* d = nullptr;
    TnxErrorCode r = aSession->DatabaseOpen(d, "Path", aPath, nullptr, omReadWrite, smShared, 10000);
    if (r != 0) FailSettings("the folder " + aPath + " does not open: " + std::to_string(r));
    return static_cast<TnxServerDatabase*>(d);
  }
};

TSettingsWorld& SettingsWorld() {
  static TSettingsWorld w;
  return w;
}

void Fill(TnxMemoryStream& aStream, const std::uint8_t* aData, std::size_t aSize) {
  if (aSize) aStream.WriteBuffer(aData, static_cast<std::int64_t>(aSize));
  aStream.SetPosition(0);
}

void EngineSettings(const std::uint8_t* aData, std::size_t aSize) {
  const TnxJournalEngineClass* journal = nxJournalEngineClass();
  {
    TnxServerEngine e;
    TnxMemoryStream ms;
    Fill(ms, aData, aSize);
    try {
      TnxReader r(ms);
      e.LoadSettingsFromStream(r);
    } catch (const std::exception&) {
    }
  }
  nxSetJournalEngineClass(journal);
}

void AliasSettings(const std::uint8_t* aData, std::size_t aSize) {
  TnxSimpleAliasHandler h;
  TnxMemoryStream ms;
  Fill(ms, aData, aSize);
  try {
    TnxReader r(ms);
    h.LoadSettingsFromStream(r);
  } catch (const std::exception&) {
  }
  std::vector<TnxAliasDescriptor> list;
  h.GetList(list);
}

void FolderNumber(std::uint8_t aFlags, const std::uint8_t* aData, std::size_t aSize) {
  TSettingsWorld& w = SettingsWorld();
  std::string folder = w.Dir + "/f" + std::to_string(++w.Counter);
  fs::create_directories(folder);
  {
    std::FILE* f = std::fopen((folder + "/nxTrans.cfg").c_str(), "wb");
    if (!f) FailSettings("nxTrans.cfg cannot be written");
    if (aSize) std::fwrite(aData, 1, aSize, f);
    std::fclose(f);
  }
  if (aFlags & 1) fs::copy_file(w.Tables + "/Names.nx1", folder + "/Names.nx1");
  TnxAbstractSession* s = w.Session();
  TnxServerDatabase* db = TSettingsWorld::Database(s, folder);
  TnxLSN loaded = db->Folder()->TransManager()->LoadedLSN();
  if (loaded < 1 || loaded > (TnxLSN(1) << 60)) FailSettings("the folder's number " + std::to_string(loaded) + " was believed");
  TnxAbstractServerObject::Close(s);
  w.Engine->seCloseInactiveFolders();
  std::error_code ec;
  fs::remove_all(folder, ec);
}

TnxErrorCode TableName(const std::uint8_t* aData, std::size_t aSize) {
  TSettingsWorld& w = SettingsWorld();
  {
    TnxAbstractSession* s = w.Session();
    TnxServerDatabase* db = TSettingsWorld::Database(s, w.Tables);
    TnxServerBaseTable* t = nullptr;
    bool ro = false;
    if (db->sdGetTable(t, "Names", "", false, ro, true) != 0) FailSettings("the table does not open");
    if (db->TransactionStart(false, false) != 0) FailSettings("no transaction");
    TnxServerTransaction* trans = db->ServerTransContext()->Transaction();
    if (trans->stLockTable(t->Root(), true, false, nullptr, DBIERR_FILELOCKED) != 0) FailSettings("the table is not locked");
    TnxMemoryStream ms;
    Fill(ms, aData, aSize);
    if (t->Root()->StreamEngine()->WriteNamedStream(trans, "$TableName", ms) != 0) FailSettings("the stream is not written");
    if (db->TransactionCommit() != 0) FailSettings("the commit failed");
    TnxAbstractServerObject::Close(s);
  }
  w.Engine->seCloseInactiveTables();
  TnxAbstractSession* s = w.Session();
  TnxServerDatabase* db = TSettingsWorld::Database(s, w.Tables);
  TnxServerBaseTable* t = nullptr;
  bool ro = false;
  TnxErrorCode r = db->sdGetTable(t, "Names", "", false, ro, false);
  if (r != 0 && r != DBIERR_INVALIDTABLENAME) FailSettings("the table answers " + std::to_string(r));
  TnxAbstractServerObject::Close(s);
  w.Engine->seCloseInactiveTables();
  return r;
}

// The stored name of the table as its stream holds it.
TnxErrorCode StoredName(const std::string& aName) {
  TnxMemoryStream ms;
  {
    TnxWriter w(ms);
    w.WriteString(aName);
  }
  return TableName(static_cast<const std::uint8_t*>(ms.Memory()), static_cast<std::size_t>(ms.Size()));
}

}  // namespace

// The readers are reached: a table whose stored name differs is refused, its own name is not.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SettingsWorld();
  if (StoredName("Other") != DBIERR_INVALIDTABLENAME) FailSettings("a wrong stored name was not noticed");
  if (StoredName("names") != 0) FailSettings("the table's own name was refused");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  if (aSize < 2) return 0;
  std::uint8_t mode = aData[0] % 4, flags = aData[1];
  aData += 2;
  aSize -= 2;
  nxSetThreadTimeout(0, true);
  switch (mode) {
    case 0: EngineSettings(aData, aSize); break;
    case 1: AliasSettings(aData, aSize); break;
    case 2: FolderNumber(flags, aData, aSize); break;
    default: TableName(aData, aSize); break;
  }
  return 0;
}
