// The request catalogue at the engine server's command handler: a number it does not serve, an
// object the session does not have and an argument out of its range each get their own error,
// always before anything is done and always with an empty reply; a statement's failure alone
// keeps what the statement wrote.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxllStreams.h"
#include "engine/remote/nxrmCatalogue.h"
#include "engine/remote/tests/RemoteKit.h"
#include "engine/server/tests/ServerKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

std::vector<std::uint8_t> TypedBody(const std::function<void(TnxWriter&)>& aWrite) {
  TnxMemoryStream ms;
  {
    TnxWriter w(ms);
    aWrite(w);
    w.FlushBuffer();
  }
  return std::vector<std::uint8_t>(ms.Memory(), ms.Memory() + ms.Size());
}

std::vector<std::uint8_t> FixedID(std::uint32_t aID) {
  return {std::uint8_t(aID), std::uint8_t(aID >> 8), std::uint8_t(aID >> 16), std::uint8_t(aID >> 24)};
}

class HandlerCatalogue : public ::testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directories(Folder.Path + "/db");
    Handler = std::make_unique<TnxEngineCommandHandler>(E.Engine.get(), Folder.Path);
    Handler->SetUsers({TnxServerUser{kUser, nxHashPassword(kPassword, 1000), ""}});
    TnxLoginInfo l;
    l.UserName = kUser;
    l.Password = kPassword;
    std::uint32_t version = 0;
    ASSERT_EQ(Handler->bchAddSession(l, Session, version), 0u);
    // The database through the catalogue itself: its handle as the reply carries it.
    std::vector<std::uint8_t> reply;
    ASSERT_EQ(Serve(nxmsg::DatabaseOpen, OpenBody(omReadWrite), reply), 0u);
    TnxMemoryStream ms;
    ms.Write(reply.data(), static_cast<std::int64_t>(reply.size()));
    ms.Seek(0, soBeginning);
    TnxReader r(ms);
    ASSERT_TRUE(r.ReadBoolean());  // a transaction context of its own
    r.ReadInt64();
    Database = static_cast<std::uint32_t>(r.ReadInt64());
    ASSERT_NE(Database, 0u);
  }
  static std::vector<std::uint8_t> OpenBody(std::int32_t aOpenMode) {
    return TypedBody([&](TnxWriter& w) {
      w.WriteString("Path");
      w.WriteString("db");
      w.WriteInteger(std::int64_t(0));
      w.WriteInteger(aOpenMode);
      w.WriteInteger(std::int32_t(smShared));
      w.WriteInteger(std::int64_t(2000));
    });
  }
  TnxErrorCode Serve(std::uint32_t aMsg, const std::vector<std::uint8_t>& aBody, std::vector<std::uint8_t>& aReply) {
    // A reply left over from an earlier request must not pass for this one's.
    aReply.assign(3, 0xEE);
    return Handler->Serve(Session, aMsg, aBody, aReply);
  }
  TEngine E;
  TTempFolder Folder;
  std::unique_ptr<TnxEngineCommandHandler> Handler;
  std::uint32_t Session = 0;
  std::uint32_t Database = 0;
};

}  // namespace

TEST_F(HandlerCatalogue, EachRefusalHasItsOwnCodeAndAnEmptyReply) {
  constexpr std::uint32_t kNoObject = 0x7777;
  const std::uint32_t unservedOfDatabase = nxmsg::Timeout(nxmsg::DatabaseBlock) + 1;
  const std::uint32_t unservedOfCursor = nxmsg::CursorBlock + 0xA0;
  struct {
    const char* What;
    std::uint32_t Msg;
    std::vector<std::uint8_t> Body;
    TnxErrorCode Want;
  } cases[] = {
      {"a number outside the catalogue", 12345, FixedID(Database), DBIERR_NX_MSGUNKNOWN},
      {"the session's block beyond its messages", nxmsg::Free(nxmsg::SessionBlock), {}, DBIERR_NX_MSGUNKNOWN},
      {"a retired task request", nxmsg::TaskGetStatusOld, FixedID(Database), DBIERR_NX_MSGUNKNOWN},
      {"a database request of a number its family does not serve", unservedOfDatabase, FixedID(Database),
       DBIERR_NX_MSGUNKNOWN},
      // The object comes first: a handle that names nothing is refused as such, served number or not.
      {"the same number for no database", unservedOfDatabase, FixedID(kNoObject), DBIERR_INVALIDHNDL},
      {"a cursor's number not served, for no cursor", unservedOfCursor, FixedID(kNoObject), DBIERR_INVALIDHNDL},
      {"a cursor's number not served, for a database's handle", unservedOfCursor, FixedID(Database),
       DBIERR_INVALIDHNDL},
      {"an option of no database", nxmsg::Option(nxmsg::DatabaseBlock, nxmsg::OptGet),
       TypedBody([&](TnxWriter& w) {
         w.WriteInteger(std::int64_t(kNoObject));
         w.WriteString("X");
       }),
       DBIERR_INVALIDHNDL},
      {"a commit of no context", nxmsg::TransCommit, FixedID(kNoObject), DBIERR_INVALIDHNDL},
      {"a BLOB of no cursor", nxmsg::BlobGetLength, TypedBody([&](TnxWriter& w) { w.WriteInteger(std::int64_t(kNoObject)); }),
       DBIERR_INVALIDHNDL},
      {"an open mode out of range", nxmsg::DatabaseOpen, OpenBody(99), DBIERR_INVALIDPARAM},
      {"an alias of a client that may not set one", nxmsg::AliasAdd,
       TypedBody([&](TnxWriter& w) {
         w.WriteString("A");
         w.WriteString("db");
         w.WriteBoolean(false);
       }),
       DBIERR_NX_CAPABILITY},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> reply;
    EXPECT_EQ(Serve(c.Msg, c.Body, reply), c.Want) << c.What;
    EXPECT_TRUE(reply.empty()) << c.What;
  }
  // The session goes on serving after every refusal.
  std::vector<std::uint8_t> reply;
  EXPECT_EQ(Serve(nxmsg::GetPath, FixedID(Database), reply), 0u);
  EXPECT_FALSE(reply.empty());
}

TEST_F(HandlerCatalogue, OnlyAStatementKeepsWhatItWroteWhenItFails) {
  std::vector<std::uint8_t> reply;
  // A table that is not there: the open fails and says nothing more.
  EXPECT_NE(Serve(nxmsg::CursorOpen, TypedBody([&](TnxWriter& w) {
                    w.WriteInteger(std::int64_t(Database));
                    w.WriteString("Chybi");
                    w.WriteString("");
                    w.WriteInteger(std::int32_t(omReadWrite));
                    w.WriteInteger(std::int32_t(smShared));
                    w.WriteInteger(std::int64_t(2000));
                  }),
                  reply),
            0u);
  EXPECT_TRUE(reply.empty());
  // A statement that fails answers the phase it reached and what it wrote up to there.
  EXPECT_NE(Serve(nxmsg::StatementExecDirect, TypedBody([&](TnxWriter& w) {
                    w.WriteInteger(std::int64_t(Database));
                    w.WriteInteger(std::int64_t(2000));
                    w.WriteInteger(std::int32_t(stQuery));
                    w.WriteString("SELEKT * FROM Nic");
                    w.WriteInteger(std::int32_t(0));  // no parameters
                    w.WriteInteger(std::int32_t(omReadOnly));
                  }),
                  reply),
            0u);
  ASSERT_FALSE(reply.empty());
  EXPECT_NE(reply, std::vector<std::uint8_t>(3, 0xEE));
}
