#pragma once
// Shared types of the application-server client and of our application server: client
// identifiers, platforms, message kinds, the connected-client record, the request numbers and the
// request encodings (little-endian integers, UTF-16 texts, Windows-1250 texts, versions and
// date-times as doubles).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/T_Common.h"
#include "rtl/DateTime.h"

namespace korvi {

using TCID = std::uint32_t;

enum TAppPlatform : std::uint8_t { apMap = 0, apWebMap = 1, apPortable = 2, apTool = 3, apShare = 4, apService = 5 };
// Czech display name of a platform; empty for an unknown value.
std::string AppPlatformName(std::uint8_t aPlatform);

enum TAscMsgType : std::uint8_t {
  mtNone = 0, mtHalt = 1, mtDialog = 2, mtApplication = 3, mtUpdateClients = 4, mtUpdateCache = 5,
  mtUpdateDigInfo = 6, mtUpdateSharing = 7, mtUpdateZudu = 8, mtUpdateCfg = 9, mtUpdateRights = 10,
  mtUpdateFileAccess = 11, mtSynchronization = 12, mtTransfer = 13, mtUpdateCodeBook = 14
};
constexpr int AscMsgTypeCount = 15;

// The client protocol version (major 4, minor 9).
constexpr std::uint16_t AppClientVersion = 4 * 256 + 9;
constexpr std::uint32_t AscRequestTimeout = 10000;

// The request numbers.
namespace ascreq {
constexpr std::uint32_t Disconnect = 4098, Logout = 4100, AppRecord = 4102, Login = 4103, Handshake = 4104,
                        Poll = 4112, PostMessage = 4113, ServerTime = 4114, TableTime = 4115, TableSize = 4116,
                        UpdateClients = 4117, PluginInfo = 4128, PluginExists = 4129, PluginList = 4130,
                        PluginStatistics = 4131, PluginMessageXml = 4132, PluginMessageStream = 4133,
                        GetKeyValue = 4144, SetKeyValue = 4145, SyncDownloadTableHead = 4164,
                        SyncDownloadTableRecs = 4165, SyncSendMsg = 4166, SyncDbHistory = 4168,
                        SyncUserInfoUpdate = 4169, UpdateVersion = 4176, AppIdentList = 4192, AppNameOf = 4193,
                        AppDbProxy = 4195, AppList = 4196, AppTitleOf = 4197, AppIdentOfDatabase = 4198,
                        SyncDownloadDocPart = 4208, SyncArchiveUpdate = 4209, SyncUniqueNumber = 4211,
                        SyncInfo = 4213;
// Our own: the users-info table kept with the server's accounts, for administrators (the page of
// the administration dialog with a server elsewhere): every record; one record written; one
// deleted by kind and number; the records brought up to date from the accounts.
constexpr std::uint32_t UsersInfoList = 4224, UsersInfoWrite = 4225, UsersInfoDelete = 4226,
                        UsersInfoUpload = 4227;
// Our own: the stored rights sets the logged-in user's rights are made of (the program with a
// server elsewhere judges its rights by them): the user's administrator flag, the user's own set,
// then each group of the user with its set.
constexpr std::uint32_t UserRightsSets = 4228;
// Whether a message number belongs to the application server (and not to the engine's catalogue).
constexpr bool IsAppRequest(std::uint32_t aMsg) { return aMsg >= 4096 && aMsg < 4352; }
}  // namespace ascreq

// The engine log-in of a session that works on an application server's data: the engine
// account's password, a line break and "appkey=" followed by the session key that the
// application log-in handed out. A line break never occurs in a password kept in a settings file.
std::string AscEngineLoginPassword(const std::string& aEnginePassword, const std::string& aSessionKey);
// Splits such a password; false, with aPassword the whole text and aKey empty, when it carries no key.
bool AscSplitEngineLoginPassword(const std::string& aText, std::string& aPassword, std::string& aKey);

// One connected client, as the client table lists it.
struct TClientData {
  TCID CID = 0;
  TVersion ClientVersion;
  std::string AppName;
  std::uint8_t AppPlatform = apMap;
  TVersion AppVersion;        // does not travel
  std::string DeviceId;       // does not travel
  std::string BindingIp;
  std::string DeviceName;
  std::string VersionInfo;
  TDateTime BuildTime = 0, ConnectTime = 0, LoginTime = 0, LastReceive = 0;
  std::uint32_t UserID = 0;
  std::string UserName;
};
using TClientDataTable = std::vector<TClientData>;

// One record of the users-info table: a user, group, server, firm or operator that
// synchronisation and several records refer to by number.
struct TUsersInfoRec {
  std::int64_t Kind = 0;
  std::int64_t ID = 0;
  std::string Name;
  std::string Description;
  std::int64_t Server = 0;
  std::int64_t Owner = 0;
  std::string AppName;
  TDateTime CreateTime = 0, UpdateTime = 0, DeleteTime = 0;
  friend bool operator==(const TUsersInfoRec&, const TUsersInfoRec&) = default;
};

// The users-info table: one record per kind and number. A failed read, write or delete raises.
class IUsersInfoFile {
public:
  virtual ~IUsersInfoFile() = default;
  // Every record, by kind and number.
  virtual std::vector<TUsersInfoRec> Records() = 0;
  virtual bool RecordExists(std::int64_t aKind, std::int64_t aID) = 0;
  // Inserts the record or replaces the one of its kind and number.
  virtual void RecordWrite(const TUsersInfoRec& aRec) = 0;
  virtual void RecordDelete(std::int64_t aKind, std::int64_t aID) = 0;
  // Has the server bring the records up to date from its accounts; false for a table that the
  // caller brings up to date itself (one in reach of the accounts).
  virtual bool ServerUpload() { return false; }
};

// One archived change of a record as a server's history reply carries it (request 4168): the
// step's caption, user, time and number, the originating server and its number of the step, the
// record's number in the step, the change's state (none, creation, deletion, edit) and the record
// before and after as the archive's XML texts (empty where there is none).
struct TAscDbHistoryLine {
  std::string GroupName;
  std::uint32_t User = 0;
  TDateTime UpdateTime = 0;
  std::int32_t GroupId = 0;
  std::uint32_t OriginalServerId = 0;
  std::uint32_t OriginalId = 0;
  std::int32_t Id = 0;
  std::uint8_t State = 0;
  std::string OldRec, NewRec;
  friend bool operator==(const TAscDbHistoryLine&, const TAscDbHistoryLine&) = default;
};
// The fewest bytes a line takes on the wire (empty texts).
constexpr std::size_t AscDbHistoryLineMinSize = 41;

// The reply of request 4168: the result byte, the lines, the message's type (1: error) and text.
struct TAscDbHistoryReply {
  bool Result = false;
  std::vector<TAscDbHistoryLine> Lines;
  std::uint8_t MsgType = 0;
  std::string Msg;
};

// Builds a request or reply body. Texts are given in UTF-8.
class TAscWriter {
public:
  std::vector<std::uint8_t> Data;
  void U8(std::uint8_t v) { Data.push_back(v); }
  void Bool(bool v) { U8(v ? 1 : 0); }
  void U16(std::uint16_t v);
  void U32(std::uint32_t v);
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void U64(std::uint64_t v);
  void Double(double v);
  void Version(TVersion v) { U16(v.AsWord()); }
  void DateTime(TDateTime v) { Double(v); }
  // 4-byte count of UTF-16 code units, then the units.
  void Utf16(std::string_view aUtf8);
  // 4-byte count of bytes, then the Windows-1250 bytes; characters it cannot hold become "?".
  void Ansi(std::string_view aUtf8);
  void Bytes(const void* aData, std::size_t aLen);
  void ClientData(const TClientData& aRec);
  void UsersInfo(const TUsersInfoRec& aRec);
  // An identity in its 11 stored bytes.
  void GrfIdt(const TGrfIdt& aIdt);
  void DbHistoryLine(const TAscDbHistoryLine& aLine);
  void DbHistoryReply(const TAscDbHistoryReply& aReply);
};

// Reads a request or reply body front to back. A read past the end gives zeros (or an empty
// text) and marks the reader Short; a text whose count runs past the end is read as empty.
class TAscReader {
public:
  TAscReader(const std::uint8_t* aData, std::size_t aLen) : rData(aData), rLen(aLen) {}
  explicit TAscReader(const std::vector<std::uint8_t>& aData) : TAscReader(aData.data(), aData.size()) {}
  std::uint8_t U8();
  bool Bool() { return U8() != 0; }
  std::uint16_t U16();
  std::uint32_t U32();
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::uint64_t U64();
  double Double();
  TVersion Version() { return TVersion(U16()); }
  TDateTime DateTime();
  std::string Utf16();
  // Zero bytes other than a last one become CR; a last zero byte ends the text.
  std::string Ansi();
  // An ISO date-time text ("yyyy-mm-ddThh:nn:ss"); 0 for a text of another form.
  TDateTime IsoDateTime();
  std::vector<std::uint8_t> Bytes(std::size_t aLen);
  TClientData ClientData();
  TUsersInfoRec UsersInfo();
  TGrfIdt GrfIdt();
  TAscDbHistoryLine DbHistoryLine();
  // A count past what the rest can hold is not believed: the lines end where the bytes do. False
  // for a reply that is short or carries bytes past its message.
  bool DbHistoryReply(TAscDbHistoryReply& aReply);
  std::size_t Left() const { return rLen - rPos; }
  bool Short() const { return rShort; }
  bool AtEnd() const { return rPos == rLen; }

private:
  bool Take(std::size_t aLen);
  const std::uint8_t* rData;
  std::size_t rLen;
  std::size_t rPos = 0;
  bool rShort = false;
};

// "yyyy-mm-ddThh:nn:ss".
std::string AscIsoText(TDateTime aValue);
TDateTime AscIsoValue(const std::string& aText);

}  // namespace korvi
