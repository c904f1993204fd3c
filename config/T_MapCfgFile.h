#pragma once
// The configuration table "Config" on the database contract: one row per user (0 is the
// standard configuration) holding the settings store and the desktop store as BLOBs, with the
// row's history. The manager opens it for each use and closes it after.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/I_CfgServices.h"
#include "dbaccess/I_JIV.h"

namespace korvi {

extern const TjivFields MapCfgFileFields;
extern const TjivIndices MapCfgFileIndices;
constexpr std::int32_t MapCfgFileRecordSize = 36;

// Where the table lives and what its rows are stamped with: the application-server client's
// configuration database on a session of the database manager, the application's owner and
// name (checked at opening), the server's time and the active user.
struct TMapCfgFileSource {
  Ref<IjivManager> Manager;
  std::string Session;
  std::string Database;
  std::uint32_t AppOwner = 0;
  std::string AppName;
  std::function<TDateTime()> ServerTime;
  std::function<std::uint32_t()> ActiveUser;
};

class TMapCfgFile : public virtual IMapCfgFile, public virtual TInterfacedObject {
public:
  // The table, made when missing and restructured when its definition differs; none when it
  // cannot be opened (another table of that name, no session), after the table's error box
  // with ShowMsg. Error tells why.
  static Ref<TMapCfgFile> Open(const TMapCfgFileSource& Source, bool ShowMsg, std::string* Error = nullptr);
  ~TMapCfgFile() override;

  bool Read(std::uint32_t UserID, const Ref<IMapCfgStore>& Cfg, const Ref<IMapCfgStore>& Dyn) override;
  bool Write(std::uint32_t UserID, const Ref<IMapCfgStore>& Cfg, const Ref<IMapCfgStore>& Dyn) override;
  bool Delete(std::uint32_t UserID) override;
  bool Exists(std::uint32_t UserID) override;
  std::string LastErrorText() override;
  void Close() override;

private:
  TMapCfgFile(TMapCfgFileSource Source, Ref<IjivTable> Table);
  bool Find(std::uint32_t UserID, std::vector<std::uint8_t>& Rec, bool WithBlobs);

  TMapCfgFileSource FSource;
  Ref<IjivTable> FTable;
};

// The manager's opener over a source (TMapCfgFile::Open for every use).
TCfgFileOpener MapCfgFileOpener(TMapCfgFileSource Source);

}  // namespace korvi
