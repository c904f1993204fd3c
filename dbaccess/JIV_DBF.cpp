#include "dbaccess/JIV_DBF.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "base/R_Common.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace fs = std::filesystem;

namespace {

std::string CurrentMessage() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "neznámá chyba";
  }
}

// The error number of a refused open: each reason its own, so that a caller can tell a table in
// use from one whose files are missing or damaged.
TjivErrorNumber DbfOpenErrorNumber(TDbfErrorKind Kind) {
  switch (Kind) {
    case dekCannotOpen: return jivTblCannotOpen;
    case dekNotDbase: return jivTblNotDbase;
    case dekDamagedHeader: return jivTblHeaderDamaged;
    case dekMemoMissing: return jivTblMemoMissing;
    case dekMemoForeign: return jivTblMemoUnknown;
    case dekMemoDamaged: return jivTblCannotReadBlob;
    case dekInUse: case dekOther: break;
  }
  return jivTblOpened;
}

// The value of "LanguageId" in a comma text of name=value settings.
std::string LanguageIdOf(const std::string& Params) {
  TStringList list;
  list.SetCommaText(Params);
  for (int i = 0; i < list.Count(); ++i) {
    const std::string& item = list[i];
    const std::size_t eq = item.find('=');
    if (eq != std::string::npos && SameText(Trim(item.substr(0, eq)), "LanguageId"))
      return Trim(item.substr(eq + 1));
  }
  return {};
}

std::uint8_t LdidOfParams(const std::string& Params) {
  return SameText(LanguageIdOf(Params), "Ascii") ? DbfLdidAnsi : DbfLdidCzech;
}

// The dBase field a layer field is written to when a table is created; false for types that
// dBase files do not hold.
bool DbfFieldOf(const TjivField& f, TDbfField& d) {
  d.Name = f.Name;
  d.Decimals = 0;
  switch (f.DataType) {
    case jivBoolean: d.Type = 'L'; d.Size = 1; return true;
    case jivByte: case jivWord16: d.Type = 'N'; d.Size = 5; return true;
    case jivInt8: case jivInt16: d.Type = 'N'; d.Size = 6; return true;
    case jivInt32: d.Type = 'N'; d.Size = 11; return true;
    case jivWord32: case jivInt64: d.Type = 'N'; d.Size = 20; return true;
    case jivSingle: case jivDouble: case jivExtended: d.Type = 'N'; d.Size = 20; d.Decimals = 8; return true;
    case jivDate: d.Type = 'D'; d.Size = 8; return true;
    // dBase III/IV has no time kinds: times and date-times are kept as ISO-like text, which
    // every reader shows as it stands.
    case jivTime: d.Type = 'C'; d.Size = 8; return true;
    case jivDateTime: d.Type = 'C'; d.Size = 19; return true;
    case jivUniString: case jivAnsiString: d.Type = 'C'; d.Size = f.DataSize; return true;
    case jivUniText: case jivAnsiText: d.Type = 'M'; d.Size = 10; return true;
    default: return false;
  }
}

// The layer type of a dBase field when a table is opened; false for kinds not exposed.
bool LayerTypeOf(const TDbfField& d, std::uint8_t version, TjivFieldType& t) {
  const bool fox = version == 0x30 || version == 0x31 || version == 0x32 || version == 0xF5 || version == 0xFB;
  switch (d.Type) {
    case 'C': t = jivUniString; return true;
    case 'N':
      if (d.Decimals > 0) t = jivDouble;
      else if (d.Size <= 4) t = jivInt16;
      else if (d.Size <= 9) t = jivInt32;
      else if (d.Size <= 18) t = jivInt64;
      else t = jivDouble;
      return true;
    case 'F': case 'O': case 'Y': t = jivDouble; return true;
    case 'L': t = jivBoolean; return true;
    case 'D': t = jivDate; return true;
    case 'T': case '@': t = jivDateTime; return true;
    case 'M': t = jivUniText; return true;
    case 'B': t = fox ? jivDouble : jivBlob; return true;
    case 'G': case 'P': t = jivPicture; return true;
    case 'I': t = jivInt32; return true;
    case '+': t = jivAutoInc; return true;
    default: return false;
  }
}

// Date-time texts of character fields: "yyyy-mm-dd hh:nn:ss", "yyyy-mm-dd", "hh:nn:ss",
// "yyyymmdd", or the Czech forms.
bool ParseDateTimeText(const std::string& s, TDateTime& v) {
  const std::string t = Trim(s);
  if (t.empty()) return false;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
  auto num = [&](std::size_t pos, std::size_t len, int& out) {
    return pos + len <= t.size() && TryStrToInt(t.substr(pos, len), out);
  };
  TDateTime date = 0, time = 0;
  if (t.size() >= 10 && t[4] == '-' && t[7] == '-') {
    if (!num(0, 4, y) || !num(5, 2, mo) || !num(8, 2, d) || !TryEncodeDate(y, mo, d, date)) return false;
    if (t.size() == 10) {
      v = date;
      return true;
    }
    if (t.size() < 19 || (t[10] != ' ' && t[10] != 'T') || !num(11, 2, h) || !num(14, 2, mi) ||
        !num(17, 2, se) || !TryEncodeTime(h, mi, se, 0, time))
      return false;
    v = date + time;
    return true;
  }
  if (t.size() == 8 && t[2] == ':' && t[5] == ':') {
    if (!num(0, 2, h) || !num(3, 2, mi) || !num(6, 2, se) || !TryEncodeTime(h, mi, se, 0, time)) return false;
    v = time;
    return true;
  }
  if (t.size() == 8 && std::all_of(t.begin(), t.end(), ::isdigit)) {
    if (!num(0, 4, y) || !num(4, 2, mo) || !num(6, 2, d)) return false;
    return TryEncodeDate(y, mo, d, v);
  }
  return TryStrToDateTime(t, v);
}

TVariant ToVariant(const TjivValue& v) {
  if (!v.IsStream()) return v.Variant();
  TIStreamAdapter in(v.Stream());
  const std::int64_t pos = in.Position();
  in.SetPosition(0);
  TBytes bytes(static_cast<std::size_t>(in.Size()));
  if (!bytes.empty()) in.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  in.SetPosition(pos);
  return TVariant(std::move(bytes));
}

bool IsPlainFileName(const std::string& Name) {
  if (Name.empty() || Name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
  if (Name.find("..") != std::string::npos) return false;
  return Name != ".";
}

// A file of a folder found without regard to case when the exact name does not exist.
std::string FindFileNoCase(const fs::path& Folder, const std::string& FileName) {
  std::error_code ec;
  const fs::path exact = Folder / FileName;
  if (fs::exists(exact, ec)) return exact.string();
  for (const auto& e : fs::directory_iterator(Folder, ec))
    if (SameText(e.path().filename().string(), FileName)) return e.path().string();
  return exact.string();
}

// An empty file holds the name of a table that is about to be made (TableReserve); making or
// opening the table with its fields writes the table over it.
bool IsReservation(const std::string& File) {
  struct stat st {};
  return ::stat(File.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

}  // namespace

void RegisterJivDBF() {
  TjivSession::Register(stDBF, [](const Ref<IjivManager>& Mgr, const std::string& Name,
                                  TjivConnectionType ConnectionType, const std::string& Host,
                                  std::uint16_t Port, const std::string& User,
                                  const std::string& Password, const std::string& TablePassword,
                                  const std::string& Params) -> Ref<TjivSession> {
    return Ref<TjivSession>(new TjivDBFSession(Mgr, Name, ConnectionType, Host, Port, User, Password,
                                               TablePassword, Params));
  });
}

// --- session ---

TjivDBFSession::TjivDBFSession(const Ref<IjivManager>& Mgr, const std::string& Name,
                               TjivConnectionType ConnectionType, const std::string& Host,
                               std::uint16_t Port, const std::string& User,
                               const std::string& Password, const std::string& TablePassword,
                               const std::string& Params)
    : TjivSession(Mgr, Name, ConnectionType, Host, Port, User, Password, TablePassword, Params) {
  FType = stDBF;
}

Ref<TjivDatabase> TjivDBFSession::NewDatabase(const std::string& Name) {
  return Ref<TjivDatabase>(new TjivDBFDatabase(Ref<IjivSession>(this), Name));
}

bool TjivDBFSession::DatabaseCreate(const std::string& Name, const std::vector<TVariant>& Params) {
  FLastError = EmptyJivError;
  try {
    if (Params.empty()) {
      FLastError = TJivError::Make(jivError, 0, Name);
    } else {
      const std::string path = VarToStr(Params[0]);
      std::error_code ec;
      if (path.empty() || !fs::is_directory(path, ec)) {
        FLastError = TJivError::Make(jivConnInvalidParams, 0, path);
      } else {
        const std::string key = AnsiUpperCase(Name);
        if (FDbList.count(key))
          FLastError = TJivError::Make(jivDbInvalidName, 0, Name);
        else
          FDbList[key] = path;
      }
    }
  } catch (...) {
    FLastError = TJivError::Make(jivError, 0, CurrentMessage());
  }
  return FLastError.Number == jivNone;
}

bool TjivDBFSession::DatabaseDelete(const std::string& Name) {
  FLastError = EmptyJivError;
  FDbList.erase(AnsiUpperCase(Name));
  return true;
}

void TjivDBFSession::DatabaseList(TStringList& List) {
  FLastError = EmptyJivError;
  List.Clear();
  for (const auto& [name, path] : FDbList) List.Add(name);
}

bool TjivDBFSession::DatabaseExists(const std::string& Name) {
  FLastError = EmptyJivError;
  return FDbList.count(AnsiUpperCase(Name)) > 0;
}

void TjivDBFSession::DatabaseInfo(const std::string& Name, TStringList& Info) {
  FLastError = EmptyJivError;
  Info.Clear();
  auto it = FDbList.find(AnsiUpperCase(Name));
  if (it != FDbList.end()) Info.Add("Path=" + it->second);
}

bool TjivDBFSession::ValidTableName(const std::string& TableName) { return IsPlainFileName(TableName); }

bool TjivDBFSession::ProcessRequest(int MsgID, int Timeout, const void* RequestData,
                                    int RequestDataLen, Ref<IStream>& Reply, TJivError& Error) {
  Reply = nullptr;
  Error = jivNotSupported;
  FLastError = jivNotSupported;
  return false;
}

// --- database ---

TjivDBFDatabase::TjivDBFDatabase(const Ref<IjivSession>& Session, const std::string& Name)
    : TjivDatabase(Session, Name), FDbName(AnsiUpperCase(Name)) {
  std::error_code ec;
  if (!Session->DatabaseExists(Name) && fs::is_directory(Name, ec)) {
    if (!Session->DatabaseCreate(Name, {TVariant(Name)})) throw EjivException(jivDbUnknown, 0, Name);
  }
  TStringList info;
  Session->DatabaseInfo(Name, info);
  FPath = info.Values("Path");
  if (FPath.empty()) throw EjivException(jivDbUnknown, 0, Name);
}

std::string TjivDBFDatabase::TableFileName(const std::string& Name) const {
  if (!IsPlainFileName(Name)) throw EjivException(jivTblInvalidName, 0, Name);
  fs::path file(Name);
  file.replace_extension(".dbf");
  return FindFileNoCase(fs::path(FPath), file.filename().string());
}

Ref<TjivTable> TjivDBFDatabase::NewTable(const std::string& Name, const std::string& Password,
                                         const TjivFields& Fields, const TjivIndices& Indices,
                                         const TjivTableInfo& TableInfo,
                                         TjivTableOpenOptions OpenOptions,
                                         const TjivStoredProcedure& StoredProc,
                                         const TjivBeforeRestructureProcedure& BeforeRestructure) {
  return Ref<TjivTable>(new TjivDBFTable(Ref<IjivDatabase>(this), Name, Password, Fields, Indices,
                                         TableInfo, OpenOptions, StoredProc));
}

Ref<TjivQuery> TjivDBFDatabase::NewQuery(const std::string& Passwords, const std::string& Query,
                                         int Timeout) {
  throw EjivException(jivNotSupported, 0, "SQL");
}

bool TjivDBFDatabase::TableCreate(const std::string& Name, const std::string& Password,
                                  const TjivFields& Fields, const TjivIndices& Indices,
                                  const TjivTableInfo& TableInfo, bool CanOverwrite,
                                  const std::string& Params) {
  FLastError = EmptyJivError;
  try {
    const std::string file = TableFileName(Name);
    std::error_code ec;
    const bool exists = fs::exists(file, ec) && !IsReservation(file);
    if (exists && !CanOverwrite) throw EjivException(jivTblCreate, 0, Name);
    const std::uint8_t ldid = LdidOfParams(Params);
    TDbfFields dfields;
    for (const auto& f : Fields) {
      if (f.Mode != fmData) continue;  // calculated fields are not stored
      TDbfField d;
      if (!DbfFieldOf(f, d))
        throw EjivException(jivTblInvalidFieldDef, 0,
                            Format("Datový typ %s není podporován", JivFieldTypeName(f)));
      if (d.Type == 'C' && (d.Size < 1 || d.Size > 254))
        throw EjivException(jivTblInvalidFieldDef, 0,
                            Format("Textové pole %s musí mít délku 1 až 254 znaků", f.Name));
      const std::string stored = DbfEncode(f.Name, DbfCodePageForNewFile(ldid));
      if (stored.empty() || stored.size() > 10)
        throw EjivException(jivTblInvalidFieldDef, 0,
                            Format("Jméno pole %s musí mít 1 až 10 znaků", f.Name));
      for (const auto& other : dfields)
        if (AnsiSameText(other.Name, f.Name))
          throw EjivException(jivTblInvalidFieldDef, 0, Format("Pole %s je uvedeno dvakrát", f.Name));
      dfields.push_back(d);
    }
    if (dfields.empty()) throw EjivException(jivTblInvalidFieldDef, 0, Name);
    if (exists && TDbf::FileInUse(file)) throw EjivException(jivTblOpened, 0, Name);
    try {
      TDbf::CreateTable(file, dfields, ldid);
      TDbf check;  // the new table opens
      check.Open(file, true, false);
    } catch (const EDbfError& e) {
      throw EjivException(jivTblCreate, 0, e.Message());
    }
  } catch (const EjivException& e) {
    FLastError = e.Error();
  } catch (...) {
    FLastError = TJivError::Make(jivTblCreate, 0, CurrentMessage());
  }
  return FLastError.Number == jivNone;
}

bool TjivDBFDatabase::TableRestructure(const std::string&, const std::string&, const TjivFields&,
                                       const TjivIndices&, TVersion, const std::string&) {
  FLastError = jivNotSupported;
  return false;
}

bool TjivDBFDatabase::TableDelete(const std::string& Name) {
  FLastError = EmptyJivError;
  try {
    const std::string file = TableFileName(Name);
    std::error_code ec;
    if (!fs::exists(file, ec)) return false;
    if (TDbf::FileInUse(file)) {
      FLastError = TJivError::Make(jivTblOpened, 0, Name);
      return false;
    }
    const std::string memo = TDbf::MemoFileName(file);
    fs::path cpg(file);
    cpg.replace_extension(".cpg");
    if (!fs::remove(file, ec)) {
      FLastError = TJivError::Make(jivError, 0, ec.message());
      return false;
    }
    fs::remove(memo, ec);
    fs::remove(FindFileNoCase(cpg.parent_path(), cpg.filename().string()), ec);
    return true;
  } catch (const EjivException& e) {
    FLastError = e.Error();
  } catch (...) {
    FLastError = TJivError::Make(jivError, 0, CurrentMessage());
  }
  return false;
}

bool TjivDBFDatabase::TablePack(const std::string&, const std::string&) {
  FLastError = jivNotSupported;
  return false;
}

bool TjivDBFDatabase::TableEmpty(const std::string& Name, const std::string& Password) {
  FLastError = EmptyJivError;
  try {
    TDbf t;
    t.Open(TableFileName(Name), false, true);
    t.Zap();
    return true;
  } catch (const EjivException& e) {
    FLastError = e.Error();
  } catch (...) {
    FLastError = TJivError::Make(jivError, 0, CurrentMessage());
  }
  return false;
}

void TjivDBFDatabase::TableList(TStringList& List) {
  FLastError = EmptyJivError;
  List.Clear();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(FPath, ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name[0] == '.') continue;  // hidden files
    if (!e.is_regular_file(ec)) continue;
    if (!SameText(e.path().extension().string(), ".dbf")) continue;
    List.Add(name);
  }
}

bool TjivDBFDatabase::TableReserve(const std::string& Name) {
  FLastError = EmptyJivError;
  try {
    const std::string file = TableFileName(Name);
    // Created exclusively: of two callers at the same moment only one gets the name.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    if (errno == EEXIST) return false;
    throw EjivException(jivTblCreate, 0, Format("%s: %s", file, std::strerror(errno)));
  } catch (const EjivException& e) {
    FLastError = e.Error();
    return false;
  }
}

bool TjivDBFDatabase::TableExists(const std::string& Name) {
  FLastError = EmptyJivError;
  try {
    std::error_code ec;
    return fs::exists(TableFileName(Name), ec);
  } catch (const EjivException& e) {
    FLastError = e.Error();
    return false;
  }
}

bool TjivDBFDatabase::TableRename(const std::string&, const std::string&) {
  FLastError = jivNotSupported;
  return false;
}

bool TjivDBFDatabase::TableChangePassword(const std::string&, const std::string&, const std::string&) {
  FLastError = jivNotSupported;
  return false;
}

bool TjivDBFDatabase::TableDuplicate(const std::string& OldName, const std::string& NewName,
                                     const std::string& OldPassword, const std::string& NewPassword) {
  FLastError = EmptyJivError;
  try {
    const std::string from = TableFileName(OldName);
    const std::string to = TableFileName(NewName);
    std::error_code ec;
    if (!fs::exists(from, ec)) throw EjivException(jivTblUnknown, 0, OldName);
    if (fs::exists(to, ec) && TDbf::FileInUse(to)) throw EjivException(jivTblOpened, 0, NewName);
    {
      TDbf src;  // readable, and not written by an exclusive holder meanwhile
      src.Open(from, true, false);
    }
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    // The memo file goes along with its own kind; a memo file of the old target goes.
    const std::string memoFrom = TDbf::MemoFileName(from);
    for (const char* ext : {".dbt", ".fpt"}) {
      fs::path old(to);
      old.replace_extension(ext);
      fs::remove(FindFileNoCase(old.parent_path(), old.filename().string()), ec);
    }
    if (fs::exists(memoFrom, ec)) {
      fs::path memoTo(to);
      memoTo.replace_extension(fs::path(memoFrom).extension());
      fs::copy_file(memoFrom, memoTo, fs::copy_options::overwrite_existing);
    }
    fs::path cpgFrom(from), cpgTo(to);
    cpgFrom.replace_extension(".cpg");
    cpgTo.replace_extension(".cpg");
    if (fs::exists(cpgFrom, ec))
      fs::copy_file(cpgFrom, cpgTo, fs::copy_options::overwrite_existing);
    else
      fs::remove(cpgTo, ec);
    return true;
  } catch (const EjivException& e) {
    FLastError = e.Error();
  } catch (...) {
    FLastError = TJivError::Make(jivError, 0, CurrentMessage());
  }
  return false;
}

bool TjivDBFDatabase::TransactionStart(bool) {
  FLastError = jivNotSupported;
  return false;
}
bool TjivDBFDatabase::TransactionCommit() {
  FLastError = jivNotSupported;
  return false;
}
void TjivDBFDatabase::TransactionRollback() { FLastError = jivNotSupported; }
void TjivDBFDatabase::TransactionMarkCorrupted() { FLastError = jivNotSupported; }
bool TjivDBFDatabase::TransactionInProgress() {
  FLastError = jivNotSupported;
  return false;
}

bool TjivDBFDatabase::TableInfo(const std::string& Table, const std::string&, TjivTableInfo& Info) {
  FLastError = EmptyJivError;
  try {
    TDbf t;
    t.Open(TableFileName(Table), true, false);
    Info = EmptyJivTableInfo;
    Info.RecordSize = t.RecordSize();
    return true;
  } catch (const EjivException& e) {
    FLastError = e.Error();
  } catch (...) {
    FLastError = TJivError::Make(jivTblUnknown, 0, CurrentMessage());
  }
  return false;
}

bool TjivDBFDatabase::TableParams(const std::string& Table, const std::string&, std::string& Params) {
  FLastError = EmptyJivError;
  Params.clear();
  try {
    TDbf t;
    t.Open(TableFileName(Table), true, false);
    if (t.LanguageId() == DbfLdidAnsi) Params = "LanguageId=Ascii";
    return true;
  } catch (const EjivException& e) {
    FLastError = e.Error();
  } catch (...) {
    FLastError = TJivError::Make(jivTblUnknown, 0, CurrentMessage());
  }
  return false;
}

// --- table ---

TjivDBFTable::TjivDBFTable(const Ref<IjivDatabase>& Database, const std::string& Name,
                           const std::string& Password, const TjivFields& Fields,
                           const TjivIndices& Indices, const TjivTableInfo& TableInfo,
                           TjivTableOpenOptions OpenOptions, const TjivStoredProcedure& StoredProc)
    : TjivTable(Database, Name, Password, StoredProc) {
  auto* db = dynamic_cast<TjivDBFDatabase*>(Database.get());
  if (!db) throw EjivException(jivDbUnknown, 0, Name);
  FFileName = db->TableFileName(Name);
  const bool readOnly = OpenOptions.Contains(ooReadOnly);
  const bool exclusive = OpenOptions.Contains(ooExclusive) || OpenOptions.Contains(ooTemporary);
  if (readOnly) FStateOptions.Include(soReadOnly);
  if (exclusive) FStateOptions.Include(soExclusive);
  if (OpenOptions.Contains(ooTemporary)) FStateOptions.Include(soTemporary);

  std::error_code ec;
  if (!fs::exists(FFileName, ec) || IsReservation(FFileName)) {
    // A missing table (or one whose name is only reserved) is made from the caller's
    // definitions; without any there is nothing to make it from.
    bool anyData = false;
    for (const auto& f : Fields) anyData = anyData || f.Mode == fmData;
    if (!anyData) throw EjivException(jivTblUnknown, 0, Name);
    std::string params;
    const std::string lang = LanguageIdOf(TableInfo.Comment);
    if (SameText(lang, "Latin2") || SameText(lang, "Ascii")) params = "LanguageId=" + lang;
    if (!Database->TableCreate(Name, "", Fields, Indices, TableInfo, OpenOptions.Contains(ooCanCreate), params))
      throw EjivException(jivTblCreate, 0, Database->LastErrorStr());
    FStateOptions.Include(soCreated);
    FFileName = db->TableFileName(Name);
  }
  try {
    FTable.Open(FFileName, readOnly, exclusive);
  } catch (const EDbfError& e) {
    throw EjivException(DbfOpenErrorNumber(e.Kind()), 0, e.Message());
  }

  // The field list from the file: the caller's definition of a field (by name, else at the same
  // place among the caller's stored fields) gives its type and caption.
  TjivFields given;
  for (const auto& f : Fields)
    if (f.Mode == fmData) given.push_back(f);
  int offset = 0;
  int exposed = 0;
  const TDbfFields& dfields = FTable.Fields();
  for (std::size_t i = 0; i < dfields.size(); ++i) {
    TjivFieldType t;
    if (!LayerTypeOf(dfields[i], FTable.Version(), t)) continue;
    const TjivField* def = nullptr;
    bool byName = false;
    for (const auto& g : given)
      if (AnsiSameText(g.Name, dfields[i].Name)) {
        def = &g;
        byName = true;
        break;
      }
    if (!def && exposed < static_cast<int>(given.size())) def = &given[static_cast<std::size_t>(exposed)];
    TjivFieldInfo fi;
    fi.Def.Name = dfields[i].Name;
    fi.Def.Caption = byName && !def->Caption.empty() ? def->Caption : dfields[i].Name;
    fi.Def.DataType = def ? def->DataType : t;
    fi.Def.DataSize = static_cast<std::uint16_t>(dfields[i].Size);
    fi.Def.Mode = fmData;
    fi.Index = exposed;
    fi.LogIndex = exposed;
    fi.PhyIndex = static_cast<int>(i);
    fi.PhyOffset = dfields[i].Offset;
    fi.PhySize = dfields[i].Size;
    fi.LogSize = fi.Def.DataType == jivByteArray ? dfields[i].Size : JivTypeDataSize(fi.Def.DataType);
    fi.LogOffset = offset;
    fi.XmlName = JivXmlName(fi.Def.Name);
    offset += fi.LogSize;
    if (JivIsBlobType(fi.Def.DataType)) FHasBlobs = true;
    FFields.push_back(std::move(fi));
    ++exposed;
  }
  FTable.First();
}

TjivDBFTable::~TjivDBFTable() {
  const bool temporary = FStateOptions.Contains(soTemporary);
  Ref<IjivDatabase> db = FDatabase;
  const std::string name = FName;
  TjivDBFTable::Close();
  if (temporary && db) db->TableDelete(name);
}

void TjivDBFTable::Close() {
  ClearPending();
  TjivDataSource::Close();
  FTable.Close();
  FLocked = false;
}

char TjivDBFTable::FieldKind(int Field) const {
  if (Field < 0 || Field >= static_cast<int>(FFields.size())) return 0;
  const int p = FFields[Field].PhyIndex;
  return p >= 0 && p < static_cast<int>(FTable.Fields().size()) ? FTable.Fields()[p].Type : 0;
}

void TjivDBFTable::CursorChanged() {
  if (!FOnCursorChange) return;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(std::max(GetRecordSize(), 1)), 0);
  const bool saved = FExceptionOnError;
  FExceptionOnError = false;
  const bool ok = FTable.HasRecord() && RecordRead(rec.data(), true);
  FExceptionOnError = saved;
  FOnCursorChange(ok ? rec.data() : nullptr);
  RecordNull(rec.data());
}

// --- values ---

TjivValue TjivDBFTable::CurrentValue(const TjivFieldInfo& F) {
  if (!FTable.HasRecord()) return TjivValue::Null();
  const TVariant v = FTable.GetFieldValue(F.PhyIndex);
  if (v.IsNull() || v.IsEmpty()) return TjivValue::Null();
  try {
    switch (F.Def.DataType) {
      case jivBoolean: return TjivValue(v.AsBoolean());
      case jivAutoInc: return TjivValue(static_cast<std::uint32_t>(v.AsInt64()));
      case jivByte: return TjivValue(static_cast<std::uint8_t>(v.AsInt64()));
      case jivWord16: return TjivValue(static_cast<std::uint16_t>(v.AsInt64()));
      case jivWord32: return TjivValue(static_cast<std::uint32_t>(v.AsInt64()));
      case jivInt8: return TjivValue(static_cast<signed char>(v.AsInt64()));
      case jivInt16: return TjivValue(static_cast<std::int16_t>(v.AsInt64()));
      case jivInt32: return TjivValue(static_cast<std::int32_t>(v.AsInt64()));
      case jivInt64: return TjivValue(static_cast<long long>(v.AsInt64()));
      case jivSingle: case jivDouble: case jivExtended: return TjivValue(v.AsDouble());
      case jivDate: case jivTime: case jivDateTime: {
        TDateTime d = 0;
        if (v.IsString()) {
          if (!ParseDateTimeText(v.AsString(), d)) return TjivValue::Null();
        } else {
          d = v.AsDateTime();
        }
        if (F.Def.DataType == jivDate) d = std::clamp(d, -657434.0, 2958465.99999);
        return TjivValue::FromDate(d);
      }
      case jivByteArray: return TjivValue(v.AsBytes());
      case jivBlob:
      case jivPicture: {
        const TBytes b = v.AsBytes();
        Ref<IStreamAdapter> s = NewMemoryIStream();
        if (!b.empty()) s->GetStream()->WriteBuffer(b.data(), static_cast<std::int64_t>(b.size()));
        s->SetPosition(0);
        return TjivValue(Ref<IStream>(s));
      }
      case jivUniChar:
      case jivAnsiChar: {
        const std::string s = v.AsString();
        std::size_t pos = 0;
        if (s.empty()) return TjivValue(std::string());
        Utf8Next(s, pos);
        return TjivValue(s.substr(0, pos));
      }
      case jivUniString: case jivUniText: case jivAnsiString: case jivAnsiText:
        if (v.VarType() == varDate) return TjivValue(DateTimeToStr(v.AsDateTime()));
        return TjivValue(v.AsString());
      default: return TjivValue::Null();
    }
  } catch (...) {
    return TjivValue::Null();
  }
}

TjivValue TjivDBFTable::GetTrueValue(const void* Rec, int Field) {
  if (Rec) return TjivDataSource::GetTrueValue(Rec, Field);
  if (Field < 0 || Field >= GetFieldCount())
    throw Exception(Format("TjivTable.GetValue: Index out of bounds (%d)", Field));
  if (FFields[Field].Ignore) return TjivValue::Null();
  return CurrentValue(FFields[Field]);
}

void TjivDBFTable::SetValue(void* Rec, int Field, const TjivValue& Value) {
  if (Rec) {
    TjivDataSource::SetValue(Rec, Field, Value);
    return;
  }
  if (Field < 0 || Field >= GetFieldCount())
    throw Exception(Format("TjivTable.SetValue: Index out of bounds (%d)", Field));
  const TjivFieldInfo& f = FFields[Field];
  if (f.Ignore) throw Exception(Format("TjivTable.SetValue: Cannot set non-data field (%s)", f.Def.Name));
  if (f.PhyIndex < 0 || f.PhyIndex >= static_cast<int>(FTable.Fields().size()) || Field > 255) return;
  const auto key = static_cast<std::uint16_t>(Field);
  if (FRecValue.count(key))
    throw EjivException(jivTblCannotWriteRecord, 0, Format("Hodnota pole %s je již nastavena", f.Def.Name));
  FRecValue.emplace(key, Value);
}

void TjivDBFTable::PutField(const TjivFieldInfo& F, const TjivValue& Value) {
  const char kind = FTable.Fields()[F.PhyIndex].Type;
  const TjivFieldType t = F.Def.DataType;
  if (kind == '+') return;  // numbered by the file
  if (Value.IsNull() || Value.IsEmpty()) {
    FTable.SetFieldValue(F.PhyIndex, TVariant::Null());
    return;
  }
  const bool dateType = t == jivDate || t == jivTime || t == jivDateTime;
  if (dateType) {
    const TDateTime d = Value.AsDateTime();
    if (d == 0) {  // a zero leaves the field empty
      FTable.SetFieldValue(F.PhyIndex, TVariant::Null());
      return;
    }
    if (kind == 'C' || kind == 'M') {
      const char* fmt = t == jivDate ? "yyyy-mm-dd" : t == jivTime ? "hh:nn:ss" : "yyyy-mm-dd hh:nn:ss";
      FTable.SetFieldValue(F.PhyIndex, TVariant(FormatDateTime(fmt, d)));
    } else {
      FTable.SetFieldValue(F.PhyIndex, TVariant::FromDate(d));
    }
    return;
  }
  if ((kind == 'D' || kind == 'T' || kind == '@') && Value.IsNumeric() && Value.AsDouble() == 0) {
    FTable.SetFieldValue(F.PhyIndex, TVariant::Null());
    return;
  }
  if (kind == 'C' || kind == 'M') {
    std::string text = ToVariant(Value).AsString();
    if (t == jivBoolean) text = Value.AsBoolean() ? "T" : "F";
    FTable.SetFieldValue(F.PhyIndex, TVariant(text));
    return;
  }
  FTable.SetFieldValue(F.PhyIndex, ToVariant(Value));
}

bool TjivDBFTable::WriteRecord(bool Append, const void* Rec, bool WithBlobs) {
  FLastError = EmptyJivError;
  if (FRecValue.empty() && !Rec) return Fail(TJivError::Make(jivTblCannotWriteRecord, 0, FName));
  if (!Append && !FTable.HasRecord()) {
    ClearPending();
    return Fail(TJivError::Make(jivTblCannotWriteRecord, 0, "záznam neexistuje"));
  }
  try {
    if (Append)
      FTable.Append();
    else
      FTable.Edit();
    if (!FRecValue.empty()) {
      for (const auto& [field, value] : FRecValue) PutField(FFields[field], value);
    } else {
      for (const auto& f : FFields) {
        if (f.Ignore || f.Def.Mode != fmData) continue;
        if (!WithBlobs && JivIsBlobType(f.Def.DataType)) continue;
        PutField(f, JivBufferGetValue(Rec, f));
      }
    }
    FTable.Post();
  } catch (...) {
    const std::string msg = CurrentMessage();
    FTable.Cancel();
    ClearPending();
    return Fail(TJivError::Make(jivTblCannotWriteRecord, 0, msg));
  }
  ClearPending();
  CursorChanged();
  return OperationResult();
}

bool TjivDBFTable::RecordAdd(const void* Rec) { return WriteRecord(true, Rec, true); }

bool TjivDBFTable::RecordModify(const void* Rec, bool WithBlobs) {
  return WriteRecord(false, Rec, WithBlobs);
}

bool TjivDBFTable::RecordsAdd(const void* Recs, int RecCount) {
  FLastError = EmptyJivError;
  ClearPending();
  const auto* p = static_cast<const std::uint8_t*>(Recs);
  const int size = GetRecordSize();
  for (int i = 0; i < RecCount; ++i) {
    const bool saved = FExceptionOnError;
    FExceptionOnError = false;
    const bool ok = WriteRecord(true, p + static_cast<std::size_t>(i) * size, true);
    FExceptionOnError = saved;
    if (!ok) return OperationResult();
  }
  return OperationResult();
}

// --- reading and navigation ---

bool TjivDBFTable::RecordRead(void* Rec, bool WithBlobs) {
  FLastError = EmptyJivError;
  if (!FTable.HasRecord()) return Fail(jivTblNoRecord);
  ClearPending();
  if (Rec) {
    for (const auto& f : FFields) {
      if (f.Ignore || f.Def.Mode != fmData) continue;
      if (!WithBlobs && JivIsBlobType(f.Def.DataType)) {
        JivBufferNullField(Rec, f);
        continue;
      }
      try {
        JivBufferSetValue(Rec, f, CurrentValue(f));
      } catch (const EDbfError& e) {
        // A memo that cannot be read fails the read: read as empty it would be written back so.
        return Fail(TJivError::Make(jivTblCannotReadBlob, 0, e.Message()));
      } catch (...) {
        JivBufferNullField(Rec, f);
      }
    }
  }
  return OperationResult();
}

bool TjivDBFTable::RecordsRead(void* Recs, int RecCount, int& RecRead, bool WithBlobs,
                               TjivTableReadingDirection Direction) {
  FLastError = EmptyJivError;
  RecRead = 0;
  auto* p = static_cast<std::uint8_t*>(Recs);
  const int size = GetRecordSize();
  while (RecRead < RecCount && FTable.HasRecord()) {
    const bool saved = FExceptionOnError;
    FExceptionOnError = false;
    const bool ok = RecordRead(p + static_cast<std::size_t>(RecRead) * size, WithBlobs);
    FExceptionOnError = saved;
    if (!ok) {
      // The records before it are given; the one that cannot be read is the next call's error.
      if (RecRead > 0) break;
      return OperationResult();
    }
    ++RecRead;
    if (Direction == rdForward)
      FTable.Next();
    else
      FTable.Prior();
  }
  FLastError = EmptyJivError;
  if (RecRead == 0) return Fail(Direction == rdForward ? jivTblEof : jivTblBof);
  return true;
}

bool TjivDBFTable::RecordReadBlobs(void*, const std::vector<std::string>&) { return Fail(jivNotSupported); }

int TjivDBFTable::GetRecordCount() {
  FLastError = EmptyJivError;
  return static_cast<int>(FTable.RecordCount());
}

void TjivDBFTable::SetActiveIndex(const std::string& Name) {
  FLastError = EmptyJivError;
  FActiveIndex.clear();
  // No index is the only order a dBase table has; naming one is an error.
  if (!Name.empty()) {
    FLastError = TJivError::Make(jivTblNoIndex, 0, "práce s indexy není podporována");
    throw EjivException(FLastError);
  }
}

int TjivDBFTable::GetBookmarkSize() { return FTable.Active() ? 4 : 0; }

void TjivDBFTable::First() {
  FLastError = EmptyJivError;
  ClearPending();
  FTable.First();
  CursorChanged();
}

void TjivDBFTable::Last() {
  FLastError = EmptyJivError;
  ClearPending();
  FTable.Last();
  CursorChanged();
}

bool TjivDBFTable::Next() {
  FLastError = EmptyJivError;
  ClearPending();
  if (!FTable.Active()) return Fail(jivDbUnknown);
  const bool moved = FTable.Next();
  CursorChanged();
  return moved ? OperationResult() : Fail(jivTblEof);
}

bool TjivDBFTable::Prior() {
  FLastError = EmptyJivError;
  ClearPending();
  if (!FTable.Active()) return Fail(jivDbUnknown);
  const bool moved = FTable.Prior();
  CursorChanged();
  return moved ? OperationResult() : Fail(jivTblBof);
}

bool TjivDBFTable::Move(int Count) {
  FLastError = EmptyJivError;
  ClearPending();
  for (int i = 0; i < std::abs(Count); ++i) {
    const bool moved = Count > 0 ? FTable.Next() : FTable.Prior();
    if (!moved) {
      CursorChanged();
      return Fail(Count > 0 ? jivTblEof : jivTblBof);
    }
  }
  CursorChanged();
  return OperationResult();
}

bool TjivDBFTable::Seek(const void*, bool, int, TjivTableReadingDirection) { return Fail(jivNotSupported); }
bool TjivDBFTable::SeekF(const TjivValues&, bool) { return Fail(jivNotSupported); }
bool TjivDBFTable::RecordFind(void*, bool, int) { return Fail(jivNotSupported); }

bool TjivDBFTable::RecordFindF(const TjivValues& Values, void* Rec, bool WithBlobs) {
  if (!SeekF(Values, true)) return false;
  return RecordRead(Rec, WithBlobs);
}

bool TjivDBFTable::GetBookmark(TBytes& Bookmark) {
  FLastError = EmptyJivError;
  Bookmark.clear();
  if (!FTable.HasRecord()) return Fail(jivTblNoRecord);
  const std::uint32_t r = FTable.RecNo();
  Bookmark = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(r >> 8),
              static_cast<std::uint8_t>(r >> 16), static_cast<std::uint8_t>(r >> 24)};
  return true;
}

bool TjivDBFTable::SetToBookmark(const TBytes& Bookmark) {
  FLastError = EmptyJivError;
  ClearPending();
  if (Bookmark.size() != 4) return Fail(jivTblNoRecord);
  const std::uint32_t r = std::uint32_t(Bookmark[0]) | (std::uint32_t(Bookmark[1]) << 8) |
                          (std::uint32_t(Bookmark[2]) << 16) | (std::uint32_t(Bookmark[3]) << 24);
  const bool ok = FTable.GotoRecNo(r);
  CursorChanged();
  return ok ? OperationResult() : Fail(jivTblNoRecord);
}

bool TjivDBFTable::RangeApply(const void*, const void*, int, int) { return Fail(jivNotSupported); }
bool TjivDBFTable::RangeApplyF(const TjivValues&, const TjivValues&) { return Fail(jivNotSupported); }

void TjivDBFTable::RangeClear() {
  FLastError = EmptyJivError;
  FRangeAct = false;
}

bool TjivDBFTable::FilterApply(const std::string& Name, const std::string& Definition) {
  FLastError = EmptyJivError;
  ClearPending();
  if (Trim(Definition).empty()) return Fail(TJivError::Make(jivError, 0, "prázdný filtr"));
  try {
    FTable.SetFilter(Definition, true);
  } catch (const EDbfError& e) {
    return Fail(TJivError::Make(jivError, 0, e.Message()));
  }
  // The file keeps one filter: a new one replaces the old.
  FFilters.clear();
  FFilters.push_back(TjivFilterInfo{Name, 0, Definition});
  CursorChanged();
  return OperationResult();
}

bool TjivDBFTable::FilterRemove(const std::string& Name) {
  FLastError = EmptyJivError;
  FTable.ClearFilter();
  FFilters.clear();
  return true;
}

bool TjivDBFTable::Locate(const std::vector<std::string>& Fields, const TjivValues& Values,
                          bool CaseSensitive) {
  FLastError = EmptyJivError;
  ClearPending();
  if (Fields.empty() || Fields.size() != Values.size()) return false;
  std::vector<int> phys;
  std::vector<TVariant> vals;
  for (std::size_t i = 0; i < Fields.size(); ++i) {
    const int f = FieldIndex(Fields[i]);
    if (f < 0) return false;
    phys.push_back(FFields[f].PhyIndex);
    TVariant v = ToVariant(Values[i]);
    // Date-times kept as text are matched by their text.
    const char kind = FieldKind(f);
    const TjivFieldType t = FFields[f].Def.DataType;
    if ((kind == 'C' || kind == 'M') && (t == jivDate || t == jivTime || t == jivDateTime) && !v.IsNull()) {
      const char* fmt = t == jivDate ? "yyyy-mm-dd" : t == jivTime ? "hh:nn:ss" : "yyyy-mm-dd hh:nn:ss";
      v = TVariant(FormatDateTime(fmt, v.AsDateTime()));
    }
    vals.push_back(std::move(v));
  }
  try {
    const bool found = FTable.Locate(phys, vals, !CaseSensitive, Fields.size() >= 2);
    if (found) CursorChanged();
    return found;
  } catch (...) {
    return false;
  }
}

bool TjivDBFTable::RecordDelete() {
  FLastError = EmptyJivError;
  ClearPending();
  try {
    FTable.Delete();
  } catch (const EDbfError& e) {
    return Fail(TJivError::Make(jivTblCannotWriteRecord, 0, e.Message()));
  }
  CursorChanged();
  return OperationResult();
}

bool TjivDBFTable::Clear() {
  FLastError = EmptyJivError;
  ClearPending();
  if (!FTable.Active()) return Fail(jivTblUnknown);
  try {
    if (FTable.Filtered()) {
      FTable.First();
      while (FTable.HasRecord()) FTable.Delete();
    } else {
      FTable.Zap();
    }
  } catch (const EDbfError& e) {
    return Fail(TJivError::Make(jivTblCannotWriteRecord, 0, e.Message()));
  }
  return OperationResult();
}

// --- identity, side streams, locks ---

TjivTableInfo TjivDBFTable::GetTableInfo() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.RecordSize = FTable.RecordSize();
  return info;
}

bool TjivDBFTable::SetTableInfo(const TjivTableInfo&) { return Fail(jivNotSupported); }

std::string TjivDBFTable::GetTableParams() {
  return FTable.LanguageId() == DbfLdidAnsi ? "LanguageId=Ascii" : "";
}

void TjivDBFTable::TableStreamList(TStringList& List) {
  List.Clear();
  FLastError = jivNotSupported;
}

bool TjivDBFTable::TableStreamRead(const std::string&, const Ref<IStream>&) { return Fail(jivNotSupported); }
bool TjivDBFTable::TableStreamWrite(const std::string&, const Ref<IStream>&) { return Fail(jivNotSupported); }
bool TjivDBFTable::TableStreamDelete(const std::string&) { return Fail(jivNotSupported); }

bool TjivDBFTable::TableLockAcquire() {
  FLastError = EmptyJivError;
  FLocked = FTable.LockTable();
  return FLocked ? true : Fail(jivTblNotExclusive);
}

bool TjivDBFTable::TableLockRelease() {
  FLastError = EmptyJivError;
  if (!FTable.UnlockTable()) return Fail(jivError);
  FLocked = false;
  return true;
}

TjivLockType TjivDBFTable::TableIsLocked() {
  if (FLocked) return ltYesByUs;
  return FTable.TableLockedByAnother() ? ltYesByAnother : ltNotAtAll;
}

bool TjivDBFTable::TableChangePassword(const std::string&) { return Fail(jivNotSupported); }
bool TjivDBFTable::RecordLockAcquire() { return Fail(jivNotSupported); }
bool TjivDBFTable::RecordLockRelease() { return Fail(jivNotSupported); }
TjivLockType TjivDBFTable::RecordIsLocked() { return ltNotAtAll; }

}  // namespace korvi
