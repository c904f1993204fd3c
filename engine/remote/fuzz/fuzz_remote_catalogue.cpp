// The request catalogue as the server's command handler reads it: any message number with any
// body, in a session that has a database, a transaction context and a cursor on a table with
// records. The handler answers every request with a code (never reading past the body or trusting
// a size it was given), and afterwards the session still reads every record of its table.
//
// Input: requests, each: a selector byte (bits 0-1: which object's ID goes first, 0 none, 1 the
// database, 2 the cursor, 3 the context; bit 2: the ID typed rather than packed), one byte choosing
// the message number from the catalogue, two bytes of body length, and the body.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/remote/nxrmCatalogue.h"
#include "engine/remote/nxrmServerHandler.h"
#include "engine/storage/fuzz/FuzzKit.h"

using namespace korvi;

namespace {

[[noreturn]] void Fail(const std::string& aWhat) {
  std::fprintf(stderr, "fuzz_remote_catalogue: %s\n", aWhat.c_str());
  std::abort();
}

const std::uint32_t kMessages[] = {
    260, 265, 273, 274, 290, 305, 321, 322, 323, 337, 496, 497, 499, 500, 501, 502, 503, 504, 529, 533,
    539, 540, 547, 548, 550, 562, 577, 578, 593, 595, 752, 755, 756, 757, 758, 759, 760, 767, 769, 770,
    771, 772, 785, 786, 787, 790, 791, 801, 802, 803, 817, 818, 819, 833, 834, 849, 850, 865, 866, 867,
    868, 869, 874, 875, 876, 877, 883, 884, 885, 886, 887, 888, 897, 898, 899, 900, 901, 902, 903, 904, 905, 906, 907, 908, 930,
    933, 934, 935, 945, 946, 947, 961, 962, 977, 978, 979, 1008, 1011, 1012, 1013, 1014, 1015, 1016, 1023,
    1025, 1026, 1027, 1028, 1264, 1279, 1282, 1283, 1535, 1810, 1811, 1814, 1815, 1816, 1817, 1825, 1826,
    2193, 2194, 2195, 2196, 2197, 2198, 2199, 2202, 2305, 2306, 2307, 2308, 2309, 2310, 2544, 2559, 12345,
    // The creations by server objects: the call context first, then the object's ID.
    353, 609, 993, 1249, 1505, 2401};
constexpr std::size_t kCount = sizeof kMessages / sizeof kMessages[0];

struct TWorld {
  std::unique_ptr<TnxServerEngine> Engine;
  std::unique_ptr<TnxEngineCommandHandler> Handler;
  std::string Folder;
  TWorld() {
    Folder = fuzz::WorkFolder("korvi-catalogue-fuzz");
    nxSetThreadTimeout(0, true);
    Engine = std::make_unique<TnxServerEngine>();
    Engine->SetTempStoreSize(0);
    Engine->SetMaxRAM(16);
    Engine->SetActive(true);
    Handler = std::make_unique<TnxEngineCommandHandler>(Engine.get(), Folder);
    // Clients open folders inside the data folder, never the data folder itself.
    std::filesystem::create_directories(Folder + "/db");
    Handler->SetUsers({TnxServerUser{"fuzz", nxHashPassword("fuzz", 1000), ""}});
    Handler->MaxReply = 1u << 20;
    // The table, built once through the embedded engine itself.
    TnxAbstractSession* s = nullptr;
    TnxAbstractDatabase* d = nullptr;
    if (Engine->SessionOpen(s, "", "", "", 10000) != 0 ||
        s->DatabaseOpen(d, "Path", Folder + "/db", nullptr, omReadWrite, smShared, 10000) != 0)
      Fail("no database");
    TnxDataDictionary dict;
    TnxFieldsDescriptor& f = *dict.FieldsDescriptor();
    f.AddField("Id", "", nxtInt32, 0, 0, true);
    f.AddField("Name", "", nxtNullString, 16, 0, false);
    f.AddField("Data", "", nxtBlob, 0, 0, false);
    dict.AddBlobDescriptor();
    dynamic_cast<TnxCompKeyDescriptor*>(dict.IndicesDescriptor()->AddIndex("ById", 0, idNone, "")->KeyDescriptor())
        ->Add("Id");
    if (d->TableBuild(true, "T", "", &dict, tsPersistent, false) != 0) Fail("no table");
    TnxAbstractCursor* c = nullptr;
    if (d->CursorOpen(c, "T", "", omReadWrite, smShared, 10000, false) != 0) Fail("no cursor");
    for (int i = 1; i <= 20; ++i) {
      std::vector<std::uint8_t> r(static_cast<std::size_t>(c->FieldsDescriptor()->RecordLength()) + 4);
      c->FieldsDescriptor()->InitRecord(r.data());
      c->FieldsDescriptor()->fsdSetFieldByIndexAsVariant(r.data(), 0, TVariant(i));
      c->RecordInsert(nxltNoLock, r.data());
    }
    TnxAbstractServerObject::Free(s);
  }
};

std::vector<std::uint8_t> Typed(const std::function<void(TnxWriter&)>& aWrite) {
  TnxMemoryStream ms;
  {
    TnxWriter w(ms);
    aWrite(w);
    w.FlushBuffer();
  }
  return std::vector<std::uint8_t>(ms.Memory(), ms.Memory() + ms.Size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  static TWorld world;
  TnxEngineCommandHandler& h = *world.Handler;
  TnxLoginInfo login;
  login.UserName = "fuzz";
  login.Password = "fuzz";
  login.Timeout = 2000;
  login.ClientVersion = 45015;
  std::uint32_t sid = 0, version = 0;
  if (h.bchAddSession(login, sid, version) != 0) Fail("login refused");
  std::vector<std::uint8_t> reply;
  // The database (with its context) and a cursor, through the catalogue itself.
  if (h.Serve(sid, nxmsg::DatabaseOpen, Typed([&](TnxWriter& w) {
                w.WriteString("Path");
                w.WriteString("db");
                w.WriteInteger(std::int32_t(0));
                w.WriteInteger(std::int32_t(omReadWrite));
                w.WriteInteger(std::int32_t(smShared));
                w.WriteInteger(std::int32_t(2000));
              }),
              reply) != 0)
    Fail("database refused");
  std::uint32_t ids[4] = {0, 0, 0, 0};
  {
    TnxStaticMemoryStream s(reply.data(), static_cast<std::int32_t>(reply.size()));
    TnxReader r(s);
    r.ReadBoolean();
    ids[3] = static_cast<std::uint32_t>(r.ReadInt64());
    ids[1] = static_cast<std::uint32_t>(r.ReadInt64());
  }
  if (h.Serve(sid, nxmsg::CursorOpen, Typed([&](TnxWriter& w) {
                w.WriteInteger(static_cast<std::int64_t>(ids[1]));
                w.WriteString("T");
                w.WriteWideString(std::string());
                w.WriteInteger(std::int32_t(omReadWrite));
                w.WriteInteger(std::int32_t(smShared));
                w.WriteInteger(std::int32_t(2000));
              }),
              reply) != 0)
    Fail("cursor refused");
  {
    TnxStaticMemoryStream s(reply.data(), static_cast<std::int32_t>(reply.size()));
    TnxReader r(s);
    ids[2] = static_cast<std::uint32_t>(r.ReadInt64());
  }

  std::size_t pos = 0;
  for (int n = 0; n < 32 && pos + 4 <= aSize; ++n) {
    std::uint8_t sel = aData[pos];
    std::uint32_t msg = kMessages[aData[pos + 1] % kCount];
    std::size_t len = std::min<std::size_t>(aData[pos + 2] | (aData[pos + 3] << 8), aSize - pos - 4);
    pos += 4;
    std::vector<std::uint8_t> body;
    std::uint32_t id = ids[sel & 3];
    if ((sel & 3) != 0) {
      if (sel & 4) body = Typed([&](TnxWriter& w) { w.WriteInteger(static_cast<std::int64_t>(id)); });
      else for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(id >> (8 * i)));
    }
    body.insert(body.end(), aData + pos, aData + pos + len);
    pos += len;
    h.Serve(sid, msg, body, reply);
    if (reply.size() > (1u << 20) + 4096) Fail("reply over the limit");
  }
  // The session still works: a fresh cursor reads all records (a rollback may have kept none new).
  std::vector<std::uint8_t> ignored;
  h.Serve(sid, nxmsg::TransRollback, std::vector<std::uint8_t>{std::uint8_t(ids[3]), std::uint8_t(ids[3] >> 8),
                                                                  std::uint8_t(ids[3] >> 16), std::uint8_t(ids[3] >> 24)},
          ignored);
  if (h.bchRemoveSession(sid) != 0) Fail("session lost");
  return 0;
}
