#include "dbaccess/T_Dbf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "base/R_Log.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Low-level helpers

namespace {

// Lock bytes far beyond any real file size.
constexpr off_t kLockBase = off_t(1) << 40;
constexpr off_t kShareByte = kLockBase;
constexpr off_t kTableLockByte = kLockBase + 1;
constexpr off_t kAppendByte = kLockBase + 2;

constexpr std::uint32_t kJulianOf18991230 = 2415019;

bool OfdLock(int fd, short type, off_t start, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = 1;
  fl.l_pid = 0;
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Whether another open file description holds a lock of that type (or a conflicting one).
bool OfdHeld(int fd, short type, off_t start) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = 1;
  fl.l_pid = 0;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
void PutLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

bool PRead(int fd, void* buf, std::size_t n, off_t pos, std::size_t* got = nullptr) {
  std::size_t done = 0;
  auto* p = static_cast<std::uint8_t*>(buf);
  while (done < n) {
    const ssize_t r = pread(fd, p + done, n - done, pos + static_cast<off_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      if (got) *got = done;
      return false;
    }
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  if (got) *got = done;
  return done == n;
}

void PWrite(int fd, const void* buf, std::size_t n, off_t pos, const std::string& file) {
  std::size_t done = 0;
  const auto* p = static_cast<const std::uint8_t*>(buf);
  while (done < n) {
    const ssize_t r = pwrite(fd, p + done, n - done, pos + static_cast<off_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw EDbfError(Format("Zápis do souboru %s selhal: %s", file, std::strerror(errno)));
    }
    done += static_cast<std::size_t>(r);
  }
}

// A file beside FileName with another extension, found without regard to the case of the
// extension; FileName with the extension replaced when there is none.
std::string SiblingFile(const std::string& FileName, const std::string& Ext) {
  fs::path p(FileName);
  fs::path want = p;
  want.replace_extension(Ext);
  std::error_code ec;
  if (fs::exists(want, ec)) return want.string();
  const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  const std::string stem = want.filename().string();
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (SameText(e.path().filename().string(), stem)) return e.path().string();
  }
  return want.string();
}

bool IsFoxPro(std::uint8_t version) {
  return version == 0x30 || version == 0x31 || version == 0x32 || version == 0xF5 || version == 0xFB;
}

std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
void PutBe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// The bytes of a memo file's header that tell its kind and block size.
constexpr std::size_t kMemoHeaderSize = 512;

bool IsMemoType(char t, std::uint8_t version) {
  return t == 'M' || t == 'G' || t == 'P' || (t == 'B' && !IsFoxPro(version));
}

std::string TrimRightBlanks(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return std::string(s.substr(0, n));
}

// Julian day and milliseconds of the FoxPro date-time fields.
TDateTime JulianToDateTime(std::uint32_t day, std::uint32_t ms) {
  return static_cast<double>(static_cast<std::int64_t>(day) - kJulianOf18991230) + ms / MSecsPerDay;
}

// The shortest text of a double that reads back equal, with at most `width` characters;
// empty when none fits.
std::string FitFloat(double v, int width, int decimals) {
  char buf[64];
  if (decimals > 0) {
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    if (static_cast<int>(std::strlen(buf)) <= width && std::strtod(buf, nullptr) == v) return buf;
  }
  for (int p = 1; p <= 17; ++p) {
    std::snprintf(buf, sizeof buf, "%.*g", p, v);
    if (std::strtod(buf, nullptr) == v) {
      if (static_cast<int>(std::strlen(buf)) <= width) return buf;
      break;
    }
  }
  // No exact form fits: the fixed form with the field's decimals, when that fits, as dBase does.
  if (decimals >= 0) {
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    if (static_cast<int>(std::strlen(buf)) <= width) return buf;
  }
  return {};
}

std::string RightJustify(const std::string& s, int width) {
  if (static_cast<int>(s.size()) >= width) return s;
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

bool ParseNumber(const std::string& raw, TVariant& out, bool integral) {
  std::string t = Trim(raw);
  while (!t.empty() && t.front() == '*') t.erase(t.begin());
  while (!t.empty() && t.back() == '*') t.pop_back();
  if (t.empty()) return false;
  for (char& c : t)
    if (c == ',') c = '.';
  if (integral) {
    std::int64_t i = 0;
    if (TryStrToInt64(t, i)) {
      out = TVariant(static_cast<long long>(i));
      return true;
    }
  }
  char* end = nullptr;
  const double d = std::strtod(t.c_str(), &end);
  if (end == t.c_str() || *end != '\0') return false;
  out = TVariant(d);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The table file

TDbf::TDbf() = default;

TDbf::~TDbf() { Close(); }

namespace {

// The memo file of a table of the version: FoxPro keeps its memos in ".fpt", dBase in ".dbt".
std::string MemoFileOf(const std::string& FileName, std::uint8_t Version) {
  const bool fox = IsFoxPro(Version);
  const std::string want = SiblingFile(FileName, fox ? ".fpt" : ".dbt");
  std::error_code ec;
  if (fs::exists(want, ec)) return want;
  const std::string other = SiblingFile(FileName, fox ? ".dbt" : ".fpt");
  return fs::exists(other, ec) ? other : want;
}

bool IsFptFile(const std::string& MemoFile) { return SameText(fs::path(MemoFile).extension().string(), ".fpt"); }

}  // namespace

std::string TDbf::MemoFileName(const std::string& FileName) {
  std::uint8_t version = 0;
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    PRead(fd, &version, 1, 0);
    ::close(fd);
  }
  return MemoFileOf(FileName, version);
}

bool TDbf::FileInUse(const std::string& FileName) {
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = OfdHeld(fd, F_WRLCK, kShareByte);
  ::close(fd);
  return held;
}

void TDbf::CreateTable(const std::string& FileName, const TDbfFields& Fields, std::uint8_t Ldid) {
  const TDbfCodePage cp = DbfCodePageForNewFile(Ldid);
  if (Fields.empty()) throw EDbfError("Tabulka musí mít alespoň jedno pole");
  if (Fields.size() > 255) throw EDbfError("Tabulka může mít nejvýše 255 polí");
  std::vector<std::string> names;
  int recSize = 1;
  bool memo = false;
  for (const auto& f : Fields) {
    const std::string name = DbfEncode(f.Name, cp);
    if (name.empty() || name.size() > 10)
      throw EDbfError(Format("Jméno pole \"%s\" musí mít 1 až 10 znaků", f.Name));
    for (unsigned char c : name)
      if (c <= ' ' || c == 0x7F) throw EDbfError(Format("Jméno pole \"%s\" obsahuje nepovolený znak", f.Name));
    for (const auto& n : names)
      if (SameText(n, name)) throw EDbfError(Format("Pole \"%s\" je v tabulce dvakrát", f.Name));
    names.push_back(name);
    switch (f.Type) {
      case 'C':
        if (f.Size < 1 || f.Size > 254) throw EDbfError(Format("Textové pole \"%s\" musí mít délku 1 až 254", f.Name));
        break;
      case 'N':
      case 'F':
        if (f.Size < 1 || f.Size > 20 || f.Decimals < 0 || (f.Decimals > 0 && f.Decimals > f.Size - 2))
          throw EDbfError(Format("Číselné pole \"%s\" má chybnou délku", f.Name));
        break;
      case 'L': if (f.Size != 1) throw EDbfError("Logické pole má délku 1"); break;
      case 'D': if (f.Size != 8) throw EDbfError("Datové pole má délku 8"); break;
      case 'M': if (f.Size != 10) throw EDbfError("Pole poznámky má délku 10"); memo = true; break;
      default: throw EDbfError(Format("Typ pole \"%s\" nelze založit", std::string(1, f.Type)));
    }
    recSize += f.Size;
  }
  if (recSize > 65535) throw EDbfError("Záznam tabulky je příliš dlouhý");
  const std::size_t headerSize = 32 + 32 * Fields.size() + 1;
  std::vector<std::uint8_t> h(headerSize + 1, 0);
  h[0] = memo ? 0x83 : 0x03;
  int y, m, d;
  DecodeDate(Date(), y, m, d);
  h[1] = static_cast<std::uint8_t>(y - 1900);
  h[2] = static_cast<std::uint8_t>(m);
  h[3] = static_cast<std::uint8_t>(d);
  PutLe32(&h[4], 0);
  PutLe16(&h[8], static_cast<std::uint16_t>(headerSize));
  PutLe16(&h[10], static_cast<std::uint16_t>(recSize));
  h[29] = Ldid;
  for (std::size_t i = 0; i < Fields.size(); ++i) {
    std::uint8_t* p = &h[32 + 32 * i];
    std::memcpy(p, names[i].data(), names[i].size());
    p[11] = static_cast<std::uint8_t>(Fields[i].Type == 'F' ? 'F' : Fields[i].Type);
    p[16] = static_cast<std::uint8_t>(Fields[i].Size);
    p[17] = static_cast<std::uint8_t>(Fields[i].Decimals);
  }
  h[headerSize - 1] = 0x0D;
  h[headerSize] = 0x1A;

  const int fd = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw EDbfError(Format("Soubor %s nelze založit: %s", FileName, std::strerror(errno)));
  try {
    PWrite(fd, h.data(), h.size(), 0, FileName);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);

  // The memo file of the new table, or none: a file left from an older table of the same name
  // must not be read as this table's memos, nor an old code-page file decide its texts.
  const std::string memoName = MemoFileName(FileName);
  std::error_code ec;
  if (memo) {
    const int mfd = ::open(memoName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (mfd < 0) throw EDbfError(Format("Soubor %s nelze založit: %s", memoName, std::strerror(errno)));
    std::vector<std::uint8_t> mh(512, 0);
    PutLe32(&mh[0], 1);
    mh[16] = 0x03;
    try {
      PWrite(mfd, mh.data(), mh.size(), 0, memoName);
    } catch (...) {
      ::close(mfd);
      throw;
    }
    ::close(mfd);
  } else {
    fs::remove(memoName, ec);
  }
  fs::remove(SiblingFile(FileName, ".fpt"), ec);  // a FoxPro memo file is never ours
  const std::string cpg = SiblingFile(FileName, ".cpg");
  fs::remove(cpg, ec);
}

void TDbf::Open(const std::string& FileName, bool ReadOnly, bool Exclusive) {
  Close();
  const int flags = (ReadOnly && !Exclusive ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  const int fd = ::open(FileName.c_str(), flags);
  if (fd < 0) throw EDbfError(dekCannotOpen, Format("Soubor %s nelze otevřít: %s", FileName, std::strerror(errno)));
  // A folder of the name opens for reading, yet it is no file to read a table from.
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw EDbfError(dekCannotOpen, Format("Soubor %s nelze otevřít: %s", FileName, std::strerror(EISDIR)));
  }
  if (!OfdLock(fd, Exclusive ? F_WRLCK : F_RDLCK, kShareByte, false)) {
    ::close(fd);
    throw EDbfError(dekInUse, Format("Tabulku %s používá jiný uživatel", FileName));
  }
  FFd = fd;
  FFileName = FileName;
  FReadOnly = ReadOnly;
  FExclusive = Exclusive;
  try {
    ReadHeader();
    OpenMemo();
  } catch (...) {
    Close();
    throw;
  }
  FRecNo = 0;
  FHasRecord = false;
}

void TDbf::Close() {
  Cancel();
  if (FMemoFd >= 0) ::close(FMemoFd);
  FMemoFd = -1;
  FMemoFileName.clear();
  if (FFd >= 0) ::close(FFd);  // closing the descriptor gives back its locks
  FFd = -1;
  FTableLocked = false;
  FFields.clear();
  FFilter.reset();
  FCache.clear();
  FCacheCount = 0;
  FRecBuf.clear();
  FHasRecord = false;
  FRecNo = 0;
  FVisibleCount = -1;
}

void TDbf::ReadHeader() {
  std::uint8_t h[32];
  if (!PRead(FFd, h, 32, 0)) throw EDbfError(dekNotDbase, Format("Soubor %s není tabulka dBase", FFileName));
  FVersion = h[0];
  const int level = FVersion & 0x07;
  const bool known = IsFoxPro(FVersion) || level == 2 || level == 3 || level == 4 || level == 5;
  if (!known) throw EDbfError(dekNotDbase, Format("Soubor %s není tabulka dBase", FFileName));
  FCount = Le32(h + 4);
  FHeaderSize = Le16(h + 8);
  FRecordSize = Le16(h + 10);
  FLdid = h[29];
  if (FHeaderSize < 33 || FRecordSize < 1)
    throw EDbfError(dekDamagedHeader, Format("Soubor %s má poškozenou hlavičku", FFileName));

  // The code page: a ".cpg" file beside the table, else the language driver.
  bool found = false;
  FFileCodePage = DbfCodePageOfLdid(FLdid, found);
  const std::string cpgName = SiblingFile(FFileName, ".cpg");
  std::error_code ec;
  if (fs::exists(cpgName, ec)) {
    const int cfd = ::open(cpgName.c_str(), O_RDONLY | O_CLOEXEC);
    if (cfd >= 0) {
      char buf[64] = {};
      std::size_t got = 0;
      PRead(cfd, buf, sizeof buf - 1, 0, &got);
      ::close(cfd);
      bool cpgFound = false;
      const TDbfCodePage cp = DbfCodePageOfCpg(std::string_view(buf, got), cpgFound);
      if (cpgFound) FFileCodePage = cp;
    }
  }

  const bool dbase7 = level == 4;
  const std::size_t descSize = dbase7 ? 48 : 32;
  const std::size_t start = dbase7 ? 68 : 32;
  std::vector<std::uint8_t> header(FHeaderSize, 0);
  std::size_t got = 0;
  PRead(FFd, header.data(), header.size(), 0, &got);
  if (got < start) throw EDbfError(dekDamagedHeader, Format("Soubor %s má poškozenou hlavičku", FFileName));
  FFields.clear();
  int offset = 1;
  for (std::size_t pos = start; pos + descSize <= got && header[pos] != 0x0D; pos += descSize) {
    const std::uint8_t* p = &header[pos];
    const std::size_t nameLen = dbase7 ? 32 : 11;
    std::size_t n = 0;
    while (n < nameLen && p[n] != 0) ++n;
    TDbfField f;
    f.Name = DecodeText(std::string_view(reinterpret_cast<const char*>(p), n));
    f.Type = static_cast<char>(p[nameLen]);
    f.Size = dbase7 ? p[33] : p[16];
    f.Decimals = dbase7 ? p[34] : p[17];
    if (!dbase7 && f.Type == 'C' && f.Decimals > 0) {
      // Long character fields keep the high byte of their length in the decimals.
      f.Size |= f.Decimals << 8;
      f.Decimals = 0;
    }
    f.Offset = offset;
    offset += f.Size;
    FFields.push_back(std::move(f));
  }
  if (FFields.empty() || offset > FRecordSize)
    throw EDbfError(dekDamagedHeader, Format("Soubor %s má poškozenou hlavičku", FFileName));
  // A header count beyond what the file holds (an interrupted write) is cut to the file.
  struct stat st {};
  if (fstat(FFd, &st) == 0) {
    const std::uint64_t room = st.st_size > FHeaderSize ? std::uint64_t(st.st_size - FHeaderSize) : 0;
    const std::uint64_t fit = room / static_cast<std::uint64_t>(FRecordSize);
    if (FCount > fit) {
      WriteLogFmt(mtWrn, "TDbf: soubor %s má v hlavičce %u záznamů, obsahuje jen %u", FFileName,
                  FCount, static_cast<std::uint32_t>(fit));
      FCount = static_cast<std::uint32_t>(fit);
    }
  }
  FRecBuf.assign(static_cast<std::size_t>(FRecordSize), ' ');
  FCacheCount = 0;
  FVisibleCount = -1;
}

void TDbf::OpenMemo() {
  bool needs = false;
  for (const auto& f : FFields)
    if (IsMemoType(f.Type, FVersion)) needs = true;
  if (!needs) return;
  // Without its memo file the table is refused: every memo would read as empty, and a memo
  // written then would have nowhere to go.
  const std::string name = MemoFileOf(FFileName, FVersion);
  std::error_code ec;
  if (!fs::exists(name, ec))
    throw EDbfError(dekMemoMissing,
                    Format("K tabulce %s chybí soubor poznámek %s, bez něj ji nelze otevřít", FFileName, name));
  const int fd = ::open(name.c_str(), (FReadOnly && !FExclusive ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0)
    throw EDbfError(dekMemoForeign, Format("Soubor poznámek %s tabulky %s nelze otevřít: %s", name, FFileName,
                                           std::strerror(errno)));
  FMemoFd = fd;
  FMemoFileName = name;
  std::uint8_t h[kMemoHeaderSize] = {};
  std::size_t got = 0;
  PRead(FMemoFd, h, sizeof h, 0, &got);
  FMemoBlockSize = 512;
  if (IsFptFile(name)) {
    FMemoKind = mkFoxPro;
    const std::uint16_t bs = Be16(h + 6);
    if (got < 8 || bs == 0)
      throw EDbfError(dekMemoForeign,
                      Format("Soubor poznámek %s má neznámý tvar (velikost bloku %d), tabulku %s nelze otevřít", name,
                             static_cast<int>(bs), FFileName));
    FMemoBlockSize = bs;
  } else {
    if (got < 4)
      throw EDbfError(dekMemoForeign,
                      Format("Soubor poznámek %s nemá celou hlavičku, tabulku %s nelze otevřít", name, FFileName));
    const bool db4 = (FVersion & 0x0F) == 0x0B || (FVersion & 0x07) == 4;
    FMemoKind = db4 ? mkDbase4 : mkDbase3;
    if (db4 && got >= 22) {
      const std::uint16_t bs = Le16(h + 20);
      if (bs >= 64 && bs % 64 == 0) FMemoBlockSize = bs;
    }
  }
}

// The first block after the memo file's header: FoxPro's header fills 512 bytes whatever the block
// size; block 0 of a dBase memo file is its header.
std::uint32_t TDbf::FirstMemoBlock() const {
  if (FMemoKind != mkFoxPro) return 1;
  return static_cast<std::uint32_t>((kMemoHeaderSize + FMemoBlockSize - 1) / FMemoBlockSize);
}

TDbfCodePage TDbf::CodePage() const {
  if (FUTF8Coding) return dcpUtf8;
  if (FAnsiCoding) return dcp1250;
  return FFileCodePage;
}

std::string TDbf::DecodeText(std::string_view Bytes) const { return DbfDecode(Bytes, CodePage()); }

std::string TDbf::EncodeText(std::string_view Text, std::size_t MaxBytes) const {
  std::string b = DbfEncode(Text, CodePage());
  if (b.size() <= MaxBytes) return b;
  std::size_t n = MaxBytes;
  if (CodePage() == dcpUtf8)
    while (n > 0 && (static_cast<unsigned char>(b[n]) & 0xC0) == 0x80) --n;  // keep whole characters
  return b.substr(0, n);
}

int TDbf::FieldIndex(std::string_view Name) const {
  for (std::size_t i = 0; i < FFields.size(); ++i)
    if (AnsiSameText(FFields[i].Name, Name)) return static_cast<int>(i);
  return -1;
}

std::uint32_t TDbf::PhysicalRecordCount() {
  if (FFd < 0) return 0;
  std::uint8_t c[4];
  if (PRead(FFd, c, 4, 4)) {
    std::uint32_t count = Le32(c);
    struct stat st {};
    if (fstat(FFd, &st) == 0) {
      const std::uint64_t room = st.st_size > FHeaderSize ? std::uint64_t(st.st_size - FHeaderSize) : 0;
      count = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, room / FRecordSize));
    }
    if (count != FCount) {
      FCount = count;
      FCacheCount = 0;
      FVisibleCount = -1;
    }
  }
  return FCount;
}

void TDbf::WriteHeaderCount(std::uint32_t Count) {
  std::uint8_t h[8];
  int y, m, d;
  DecodeDate(Date(), y, m, d);
  h[0] = FVersion;
  h[1] = static_cast<std::uint8_t>(y - 1900);
  h[2] = static_cast<std::uint8_t>(m);
  h[3] = static_cast<std::uint8_t>(d);
  PutLe32(h + 4, Count);
  PWrite(FFd, h, 8, 0, FFileName);
  FCount = Count;
}

bool TDbf::ReadRecord(std::uint32_t RecNo, std::uint8_t* Buffer, bool Forward) {
  if (RecNo < 1 || RecNo > FCount) return false;
  const std::size_t rs = static_cast<std::size_t>(FRecordSize);
  if (FCacheCount == 0 || RecNo < FCacheFirst || RecNo >= FCacheFirst + FCacheCount) {
    const std::uint32_t k = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(65536 / rs));
    std::uint32_t first = Forward ? RecNo : (RecNo > k ? RecNo - k + 1 : 1);
    const std::uint32_t n = std::min(k, FCount - first + 1);
    FCache.resize(n * rs);
    std::size_t got = 0;
    PRead(FFd, FCache.data(), FCache.size(), FHeaderSize + static_cast<off_t>(first - 1) * static_cast<off_t>(rs), &got);
    FCacheFirst = first;
    FCacheCount = static_cast<std::uint32_t>(got / rs);
    if (RecNo < FCacheFirst || RecNo >= FCacheFirst + FCacheCount) {
      FCacheCount = 0;
      return false;
    }
  }
  std::memcpy(Buffer, FCache.data() + (RecNo - FCacheFirst) * rs, rs);
  return true;
}

bool TDbf::Visible(std::uint32_t RecNo, const std::uint8_t* Record) {
  if (Record[0] == '*') return false;
  if (!FFilter) return true;
  std::string failure;
  try {
    return FFilter->Matches(Record);
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "neznámá chyba";
  }
  // A record the filter cannot be tested on is not shown; that is said once for the filter, not
  // for every record of a long table.
  if (!FFilterFailureLogged) {
    FFilterFailureLogged = true;
    WriteLogFmt(mtErr, "TDbf: filtr \"%s\" tabulky %s nelze vyhodnotit u záznamu %u (%s); záznamy, u nichž "
                       "selže, se nezobrazí",
                FFilter->Text(), FFileName, RecNo, failure);
  }
  return false;
}

bool TDbf::LoadCurrent(std::uint32_t RecNo) {
  FRecNo = RecNo;
  FHasRecord = true;
  return true;
}

void TDbf::SetCrack(std::uint32_t RecNo) {
  FRecNo = RecNo;
  FHasRecord = false;
}

bool TDbf::First() {
  if (FFd < 0) return false;
  PhysicalRecordCount();
  FCacheCount = 0;
  for (std::uint32_t r = 1; r <= FCount; ++r) {
    if (!ReadRecord(r, FRecBuf.data(), true)) break;
    if (Visible(r, FRecBuf.data())) return LoadCurrent(r);
  }
  SetCrack(FCount + 1);
  return false;
}

bool TDbf::Last() {
  if (FFd < 0) return false;
  PhysicalRecordCount();
  FCacheCount = 0;
  for (std::uint32_t r = FCount; r >= 1; --r) {
    if (!ReadRecord(r, FRecBuf.data(), false)) break;
    if (Visible(r, FRecBuf.data())) return LoadCurrent(r);
  }
  SetCrack(0);
  return false;
}

bool TDbf::Next() {
  if (FFd < 0) return false;
  std::uint32_t r = FRecNo + 1;
  for (;;) {
    if (r > FCount) {
      // Records another object may have appended meanwhile.
      const std::uint32_t before = FCount;
      PhysicalRecordCount();
      if (r > FCount || FCount == before) break;
    }
    if (!ReadRecord(r, FRecBuf.data(), true)) break;
    if (Visible(r, FRecBuf.data())) return LoadCurrent(r);
    ++r;
  }
  SetCrack(FCount + 1);
  return false;
}

bool TDbf::Prior() {
  if (FFd < 0 || FRecNo == 0) {
    SetCrack(0);
    return false;
  }
  for (std::uint32_t r = std::min(FRecNo - 1, FCount); r >= 1; --r) {
    if (!ReadRecord(r, FRecBuf.data(), false)) break;
    if (Visible(r, FRecBuf.data())) return LoadCurrent(r);
  }
  SetCrack(0);
  return false;
}

bool TDbf::GotoRecNo(std::uint32_t RecNo) {
  if (FFd < 0) return false;
  if (RecNo > FCount) PhysicalRecordCount();
  if (RecNo < 1 || RecNo > FCount) return false;
  FCacheCount = 0;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(FRecordSize));
  if (!ReadRecord(RecNo, rec.data(), true) || !Visible(RecNo, rec.data())) return false;
  FRecBuf.swap(rec);
  return LoadCurrent(RecNo);
}

bool TDbf::Refresh() {
  if (!FHasRecord) return false;
  FCacheCount = 0;
  return GotoRecNo(FRecNo);
}

std::uint32_t TDbf::RecordCount() {
  if (FFd < 0) return 0;
  PhysicalRecordCount();
  if (FVisibleCount >= 0) return static_cast<std::uint32_t>(FVisibleCount);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(FRecordSize));
  std::uint32_t n = 0;
  FCacheCount = 0;
  for (std::uint32_t r = 1; r <= FCount; ++r) {
    if (!ReadRecord(r, rec.data(), true)) break;
    if (Visible(r, rec.data())) ++n;
  }
  FCacheCount = 0;
  FVisibleCount = n;
  return n;
}

// --- values ---

std::string TDbf::GetFieldRaw(int Field) const {
  if (Field < 0 || Field >= static_cast<int>(FFields.size()) || !FHasRecord) return {};
  const TDbfField& f = FFields[Field];
  return std::string(reinterpret_cast<const char*>(FRecBuf.data() + f.Offset), static_cast<std::size_t>(f.Size));
}

TVariant TDbf::GetFieldValue(int Field) {
  if (!FHasRecord) return TVariant::Null();
  return FieldValueOf(Field, FRecBuf.data());
}

TVariant TDbf::FieldValueOf(int Field, const std::uint8_t* Record) {
  if (Field < 0 || Field >= static_cast<int>(FFields.size())) return TVariant::Null();
  const TDbfField& f = FFields[Field];
  const std::uint8_t* p = Record + f.Offset;
  const std::string_view raw(reinterpret_cast<const char*>(p), static_cast<std::size_t>(f.Size));
  TVariant v = TVariant::Null();
  switch (f.Type) {
    case 'C': return TVariant(DecodeText(TrimRightBlanks(raw)));
    case 'N':
    case 'F':
      if (ParseNumber(std::string(raw), v, f.Decimals == 0)) return v;
      return TVariant::Null();
    case 'L': {
      const char c = raw.empty() ? ' ' : raw[0];
      if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return TVariant(true);
      if (c == 'F' || c == 'f' || c == 'N' || c == 'n') return TVariant(false);
      return TVariant::Null();
    }
    case 'D': {
      const std::string t = Trim(raw);
      int y, m, d;
      TDateTime dt;
      if (t.size() != 8 || !TryStrToInt(t.substr(0, 4), y) || !TryStrToInt(t.substr(4, 2), m) ||
          !TryStrToInt(t.substr(6, 2), d) || !TryEncodeDate(y, m, d, dt))
        return TVariant::Null();
      return TVariant::FromDate(dt);
    }
    case 'I':
    case '+': {
      if (f.Size != 4) return TVariant::Null();
      if ((FVersion & 0x07) == 4) {
        // dBase 7 keeps these big-endian with the sign bit flipped.
        const std::uint32_t u = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                (std::uint32_t(p[2]) << 8) | p[3];
        return TVariant(static_cast<int>(static_cast<std::int32_t>(u ^ 0x80000000u)));
      }
      return TVariant(static_cast<int>(static_cast<std::int32_t>(Le32(p))));
    }
    case 'O': {
      if (f.Size != 8) return TVariant::Null();
      std::uint64_t bits = 0;
      for (int i = 0; i < 8; ++i) bits |= std::uint64_t(p[i]) << (8 * i);
      double d;
      std::memcpy(&d, &bits, 8);
      return TVariant(d);
    }
    case 'T':
    case '@': {
      if (f.Size != 8) return TVariant::Null();
      const std::uint32_t day = Le32(p), ms = Le32(p + 4);
      if (day == 0 && ms == 0) return TVariant::Null();
      return TVariant::FromDate(JulianToDateTime(day, ms));
    }
    case 'Y': {
      if (f.Size != 8) return TVariant::Null();
      std::uint64_t bits = 0;
      for (int i = 0; i < 8; ++i) bits |= std::uint64_t(p[i]) << (8 * i);
      return TVariant(static_cast<double>(static_cast<std::int64_t>(bits)) / 10000.0);
    }
    case 'B':
      if (IsFoxPro(FVersion)) {
        if (f.Size != 8) return TVariant::Null();
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= std::uint64_t(p[i]) << (8 * i);
        double d;
        std::memcpy(&d, &bits, 8);
        return TVariant(d);
      }
      [[fallthrough]];
    case 'M':
    case 'G':
    case 'P': {
      std::uint32_t block = 0;
      if (f.Size == 4) {
        block = Le32(p);
      } else {
        const std::string t = Trim(raw);
        std::int64_t b = 0;
        if (t.empty() || !TryStrToInt64(t, b) || b <= 0 || b > 0xFFFFFFFFLL) return TVariant::Null();
        block = static_cast<std::uint32_t>(b);
      }
      if (block == 0) return TVariant::Null();
      const std::string data = ReadMemo(block);
      if (f.Type == 'M') return TVariant(DecodeText(data));
      return TVariant(TBytes(data.begin(), data.end()));
    }
    default: return TVariant::Null();
  }
}

void TDbf::MemoDamaged(std::uint32_t Block, const char* What) {
  // A damaged memo is an error of the read: read as empty, it would be written back empty.
  throw EDbfError(dekMemoDamaged, Format("Poznámka v bloku %u souboru %s je poškozená (%s)", Block, FMemoFileName,
                                         std::string(What)));
}

std::string TDbf::ReadMemo(std::uint32_t Block) {
  if (FMemoFd < 0 || Block == 0) return {};
  struct stat st {};
  if (fstat(FMemoFd, &st) != 0)
    throw EDbfError(Format("Soubor poznámek %s nelze číst: %s", FMemoFileName, std::strerror(errno)));
  const off_t pos = static_cast<off_t>(Block) * FMemoBlockSize;
  if (Block < FirstMemoBlock()) MemoDamaged(Block, "blok hlavičky");
  if (pos >= st.st_size) MemoDamaged(Block, "za koncem souboru");
  std::uint8_t h[8] = {};
  PRead(FMemoFd, h, 8, pos);
  if (FMemoKind == mkFoxPro) {
    // A kind (0 picture, 1 text, 2 object) and the length, then the bytes.
    const std::uint64_t len = Be32(h + 4);
    if (static_cast<std::uint64_t>(pos) + 8 + len > static_cast<std::uint64_t>(st.st_size))
      MemoDamaged(Block, "délka za koncem souboru");
    std::string data(static_cast<std::size_t>(len), '\0');
    if (!data.empty() && !PRead(FMemoFd, data.data(), data.size(), pos + 8))
      throw EDbfError(Format("Soubor poznámek %s nelze číst: %s", FMemoFileName, std::strerror(errno)));
    return data;
  }
  if (h[0] == 0xFF && h[1] == 0xFF && h[2] == 0x08 && h[3] == 0x00) {
    const std::uint32_t len = Le32(h + 4);
    if (len < 8 || pos + static_cast<off_t>(len) > st.st_size) MemoDamaged(Block, "délka za koncem souboru");
    std::string data(len - 8, '\0');
    if (!data.empty() && !PRead(FMemoFd, data.data(), data.size(), pos + 8))
      throw EDbfError(Format("Soubor poznámek %s nelze číst: %s", FMemoFileName, std::strerror(errno)));
    return data;
  }
  // dBase III: the text runs to the end-of-memo mark.
  std::string data;
  std::vector<char> buf(static_cast<std::size_t>(FMemoBlockSize));
  for (off_t at = pos; at < st.st_size;) {
    std::size_t got = 0;
    PRead(FMemoFd, buf.data(), buf.size(), at, &got);
    if (got == 0) break;
    const auto end = std::find(buf.begin(), buf.begin() + static_cast<long>(got), '\x1A');
    data.append(buf.begin(), end);
    if (end != buf.begin() + static_cast<long>(got)) break;
    at += static_cast<off_t>(got);
  }
  return data;
}

std::uint32_t TDbf::WriteMemo(const std::string& Data, char FieldType) {
  if (FMemoFd < 0) throw EDbfError(Format("Tabulka %s nemá soubor poznámek", FFileName));
  const std::string& memoName = FMemoFileName;
  struct stat st {};
  if (fstat(FMemoFd, &st) != 0)
    throw EDbfError(Format("Soubor poznámek %s nelze zapsat: %s", memoName, std::strerror(errno)));
  std::uint8_t h[4] = {};
  if (!PRead(FMemoFd, h, 4, 0))
    throw EDbfError(Format("Soubor poznámek %s nemá celou hlavičku", memoName));
  const bool fox = FMemoKind == mkFoxPro;
  // The new memo goes to the end of the file. The header's next free block is held to that:
  // a number past the end (a damaged header) would put the memo far beyond the file, and one
  // before the end may point at memos that another program wrote without moving it.
  const std::uint64_t blockSize = static_cast<std::uint64_t>(FMemoBlockSize);
  const std::uint64_t byEnd =
      std::max<std::uint64_t>(FirstMemoBlock(), (static_cast<std::uint64_t>(st.st_size) + blockSize - 1) / blockSize);
  const std::uint32_t header = fox ? Be32(h) : Le32(h);
  if (header > byEnd)
    WriteLogFmt(mtWrn, "TDbf: soubor poznámek %s uvádí volný blok %u za koncem souboru (%u bloků); poznámka se zapíše na konec",
                memoName, header, static_cast<std::uint32_t>(std::min<std::uint64_t>(byEnd, 0xFFFFFFFFu)));
  std::string out;
  if (fox || FMemoKind == mkDbase4) {
    if (Data.size() > 0xFFFFFFFFu - 8) throw EDbfError(Format("Poznámka je pro soubor %s příliš dlouhá", memoName));
    out.resize(8);
    auto* p = reinterpret_cast<std::uint8_t*>(out.data());
    if (fox) {
      // The kind of a FoxPro memo: 1 text, 2 object (general field), 0 picture.
      PutBe32(p, FieldType == 'M' ? 1 : FieldType == 'P' ? 0 : 2);
      PutBe32(p + 4, static_cast<std::uint32_t>(Data.size()));
    } else {
      p[0] = 0xFF;
      p[1] = 0xFF;
      p[2] = 0x08;
      p[3] = 0x00;
      PutLe32(p + 4, static_cast<std::uint32_t>(Data.size() + 8));
    }
    out += Data;
  } else {
    if (Data.find('\x1A') != std::string::npos)
      throw EDbfError("Text poznámky obsahuje znak konce poznámky (0x1A)");
    out = Data + "\x1A\x1A";
  }
  const std::uint64_t blocks = (out.size() + blockSize - 1) / blockSize;
  if (byEnd + blocks > 0xFFFFFFFFu) throw EDbfError(Format("Soubor poznámek %s je plný", memoName));
  const auto next = static_cast<std::uint32_t>(byEnd);
  out.resize(static_cast<std::size_t>(blocks * blockSize), '\0');
  PWrite(FMemoFd, out.data(), out.size(), static_cast<off_t>(next) * FMemoBlockSize, memoName);
  if (fox)
    PutBe32(h, static_cast<std::uint32_t>(next + blocks));
  else
    PutLe32(h, static_cast<std::uint32_t>(next + blocks));
  PWrite(FMemoFd, h, 4, 0, memoName);
  return next;
}

// --- editing ---

void TDbf::CheckWritable() const {
  if (FFd < 0) throw EDbfError("Tabulka není otevřená");
  if (FReadOnly) throw EDbfError(Format("Tabulka %s je otevřená jen pro čtení", FFileName));
}

void TDbf::Append() {
  CheckWritable();
  FEditBuf.assign(static_cast<std::size_t>(FRecordSize), ' ');
  for (const auto& f : FFields) {
    const bool binary = f.Type == 'I' || f.Type == '+' || f.Type == 'O' || f.Type == 'T' ||
                        f.Type == '@' || f.Type == 'Y' || (f.Type == 'B' && IsFoxPro(FVersion)) ||
                        ((f.Type == 'M' || f.Type == 'G' || f.Type == 'P') && f.Size == 4);
    if (binary) std::fill_n(FEditBuf.begin() + f.Offset, f.Size, 0);
  }
  FPendingMemos.clear();
  FEditState = esAppend;
}

void TDbf::Edit() {
  CheckWritable();
  if (!FHasRecord) throw EDbfError("Tabulka nestojí na záznamu");
  FEditBuf = FRecBuf;
  FPendingMemos.clear();
  FEditState = esEdit;
}

void TDbf::Cancel() {
  FEditState = esNone;
  FEditBuf.clear();
  FPendingMemos.clear();
}

void TDbf::SetFieldValue(int Field, const TVariant& Value) {
  if (FEditState == esNone) throw EDbfError("Záznam se needituje");
  if (Field < 0 || Field >= static_cast<int>(FFields.size())) throw EDbfError("Pole neexistuje");
  const TDbfField& f = FFields[Field];
  std::uint8_t* p = FEditBuf.data() + f.Offset;
  const bool null = Value.IsNull() || Value.IsEmpty();
  auto put = [&](const std::string& text) {
    std::memset(p, ' ', static_cast<std::size_t>(f.Size));
    std::memcpy(p, text.data(), std::min(text.size(), static_cast<std::size_t>(f.Size)));
  };
  auto tooLong = [&](const std::string& shown) -> EDbfError {
    return EDbfError(Format("Hodnota %s se nevejde do pole %s", shown, f.Name));
  };
  switch (f.Type) {
    case 'C': put(null ? std::string() : EncodeText(Value.AsString(), static_cast<std::size_t>(f.Size))); break;
    case 'N':
    case 'F': {
      if (null) {
        put({});
        break;
      }
      std::string text;
      if (f.Decimals == 0 && !(Value.IsFloat() && std::fabs(Value.AsDouble()) >= 9.2e18)) {
        text = IntToStr(Value.AsInt64());
      } else {
        const double d = Value.AsDouble();
        if (!std::isfinite(d)) throw tooLong(FloatToStr(d));
        text = FitFloat(d, f.Size, f.Decimals);
        if (text.empty()) throw tooLong(FloatToStr(d));
      }
      if (static_cast<int>(text.size()) > f.Size) throw tooLong(text);
      put(RightJustify(text, f.Size));
      break;
    }
    case 'L': put(null ? " " : (Value.AsBoolean() ? "T" : "F")); break;
    case 'D': {
      const double d = null ? 0 : Value.AsDateTime();
      if (d == 0) {
        put({});
        break;
      }
      int y, m, dd;
      DecodeDate(d, y, m, dd);
      if (y < 1 || y > 9999) throw tooLong(FloatToStr(d));
      put(Format("%.4d%.2d%.2d", y, m, dd));
      break;
    }
    case 'I':
    case '+': {
      const std::int32_t i = null ? 0 : Value.AsInteger();
      if ((FVersion & 0x07) == 4) {
        const std::uint32_t u = static_cast<std::uint32_t>(i) ^ 0x80000000u;
        p[0] = static_cast<std::uint8_t>(u >> 24);
        p[1] = static_cast<std::uint8_t>(u >> 16);
        p[2] = static_cast<std::uint8_t>(u >> 8);
        p[3] = static_cast<std::uint8_t>(u);
      } else {
        PutLe32(p, static_cast<std::uint32_t>(i));
      }
      break;
    }
    case 'O': {
      const double d = null ? 0 : Value.AsDouble();
      std::uint64_t bits;
      std::memcpy(&bits, &d, 8);
      for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
      break;
    }
    case 'T':
    case '@': {
      if (null || Value.AsDateTime() == 0) {
        std::memset(p, 0, 8);
        break;
      }
      const double d = Value.AsDateTime();
      const double day = std::floor(d);
      PutLe32(p, static_cast<std::uint32_t>(static_cast<std::int64_t>(day) + kJulianOf18991230));
      PutLe32(p + 4, static_cast<std::uint32_t>(std::llround((d - day) * MSecsPerDay)));
      break;
    }
    case 'Y': {
      const std::int64_t c = null ? 0 : std::llround(Value.AsDouble() * 10000.0);
      for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(c) >> (8 * i));
      break;
    }
    case 'B':
      if (IsFoxPro(FVersion)) {
        const double d = null ? 0 : Value.AsDouble();
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        break;
      }
      [[fallthrough]];
    case 'M':
    case 'G':
    case 'P': {
      std::string data;
      if (!null) {
        if (f.Type == 'M') {
          data = EncodeText(Value.AsString(), std::string::npos);
        } else {
          const TBytes b = Value.AsBytes();
          data.assign(b.begin(), b.end());
        }
      }
      FPendingMemos[Field] = data;
      break;
    }
    default: break;  // kinds we do not write keep their bytes
  }
}

void TDbf::Post() {
  if (FEditState == esNone) throw EDbfError("Záznam se needituje");
  CheckWritable();
  // An exclusive open keeps every other open out (its write lock on the share byte), so no one
  // else can hold the table lock, append or change the header's count: the count kept here is the
  // file's. A shared file takes the append lock and reads the count again for every record.
  const bool shared = !FExclusive;
  if (shared && TableLockedByAnother()) throw EDbfError(Format("Tabulku %s zamkl jiný uživatel", FFileName));
  // One writer at a time appends records and memos.
  if (shared) OfdLock(FFd, F_WRLCK, kAppendByte, true);
  struct TUnlock {
    int Fd;
    ~TUnlock() {
      if (Fd >= 0) OfdLock(Fd, F_UNLCK, kAppendByte, false);
    }
  } unlock{shared ? FFd : -1};

  for (const auto& [field, data] : FPendingMemos) {
    const TDbfField& f = FFields[field];
    std::uint8_t* p = FEditBuf.data() + f.Offset;
    const std::uint32_t block = data.empty() ? 0 : WriteMemo(data, f.Type);
    if (f.Size == 4) {
      PutLe32(p, block);
    } else {
      const std::string text = block == 0 ? std::string() : RightJustify(UIntToStr(block), f.Size);
      std::memset(p, ' ', static_cast<std::size_t>(f.Size));
      std::memcpy(p, text.data(), std::min(text.size(), static_cast<std::size_t>(f.Size)));
    }
  }
  const std::size_t rs = static_cast<std::size_t>(FRecordSize);
  if (FEditState == esAppend) {
    if (shared) PhysicalRecordCount();
    const std::uint32_t count = FCount;
    for (std::size_t i = 0; i < FFields.size(); ++i)
      if (FFields[i].Type == '+') PutLe32(FEditBuf.data() + FFields[i].Offset, NextAutoInc(static_cast<int>(i)));
    FEditBuf[0] = ' ';
    std::vector<std::uint8_t> out(FEditBuf);
    out.push_back(0x1A);
    PWrite(FFd, out.data(), out.size(), FHeaderSize + static_cast<off_t>(count) * static_cast<off_t>(rs), FFileName);
    WriteHeaderCount(count + 1);
    FRecNo = count + 1;
  } else {
    PWrite(FFd, FEditBuf.data(), rs, FHeaderSize + static_cast<off_t>(FRecNo - 1) * static_cast<off_t>(rs), FFileName);
  }
  FRecBuf = FEditBuf;
  FHasRecord = true;
  FCacheCount = 0;
  FVisibleCount = -1;
  FEditState = esNone;
  FEditBuf.clear();
  FPendingMemos.clear();
}

std::uint32_t TDbf::NextAutoInc(int Field) {
  std::uint32_t max = 0;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(FRecordSize));
  FCacheCount = 0;
  for (std::uint32_t r = 1; r <= FCount; ++r) {
    if (!ReadRecord(r, rec.data(), true)) break;
    max = std::max(max, Le32(rec.data() + FFields[Field].Offset));
  }
  FCacheCount = 0;
  return max + 1;
}

void TDbf::Delete() {
  CheckWritable();
  if (!FHasRecord) throw EDbfError("Tabulka nestojí na záznamu");
  if (TableLockedByAnother()) throw EDbfError(Format("Tabulku %s zamkl jiný uživatel", FFileName));
  const std::uint8_t mark = '*';
  PWrite(FFd, &mark, 1, FHeaderSize + static_cast<off_t>(FRecNo - 1) * FRecordSize, FFileName);
  FCacheCount = 0;
  FVisibleCount = -1;
  Next();
}

void TDbf::Zap() {
  CheckWritable();
  if (TableLockedByAnother()) throw EDbfError(Format("Tabulku %s zamkl jiný uživatel", FFileName));
  WriteHeaderCount(0);
  if (ftruncate(FFd, FHeaderSize) != 0)
    throw EDbfError(Format("Tabulku %s nelze vyprázdnit: %s", FFileName, std::strerror(errno)));
  const std::uint8_t eof = 0x1A;
  PWrite(FFd, &eof, 1, FHeaderSize, FFileName);
  if (FMemoFd >= 0) {
    std::uint8_t h[4];
    const std::uint32_t first = FirstMemoBlock();
    if (FMemoKind == mkFoxPro)
      PutBe32(h, first);
    else
      PutLe32(h, first);
    PWrite(FMemoFd, h, 4, 0, FMemoFileName);
    if (ftruncate(FMemoFd, static_cast<off_t>(first) * FMemoBlockSize) != 0)
      WriteLogFmt(mtWrn, "TDbf: soubor poznámek tabulky %s nelze zkrátit", FFileName);
  }
  FCacheCount = 0;
  FVisibleCount = -1;
  SetCrack(0);
}

// --- filter and locate ---

void TDbf::SetFilter(const std::string& Expression, bool CaseInsensitive) {
  auto expr = std::make_unique<TDbfExpression>(Expression, static_cast<IDbfFilterFields&>(*this), CaseInsensitive);
  FFilter = std::move(expr);
  FFilterCaseInsensitive = CaseInsensitive;
  FFilterFailureLogged = false;
  FVisibleCount = -1;
  First();
}

void TDbf::ClearFilter() {
  FFilter.reset();
  FVisibleCount = -1;
}

bool TDbf::Locate(const std::vector<int>& Fields, const std::vector<TVariant>& Values,
                  bool CaseInsensitive, bool PartialKey) {
  if (FFd < 0 || Fields.empty() || Fields.size() != Values.size()) return false;
  for (int f : Fields)
    if (f < 0 || f >= static_cast<int>(FFields.size())) return false;
  auto matches = [&](const std::uint8_t* rec) {
    for (std::size_t i = 0; i < Fields.size(); ++i) {
      const TDbfField& f = FFields[Fields[i]];
      const TVariant have = FieldValueOf(Fields[i], rec);
      const TVariant& want = Values[i];
      if (want.IsNull() || want.IsEmpty()) {
        if (!(have.IsNull() || (have.IsString() && have.AsString().empty()))) return false;
        continue;
      }
      if (have.IsNull()) return false;
      try {
        switch (f.Type) {
          case 'C':
          case 'M': {
            std::string a = have.AsString(), b = TrimRightBlanks(want.AsString());
            if (CaseInsensitive) {
              a = AnsiLowerCase(a);
              b = AnsiLowerCase(b);
            }
            if (PartialKey ? a.compare(0, b.size(), b) != 0 : a != b) return false;
            break;
          }
          case 'L':
            if (have.AsBoolean() != want.AsBoolean()) return false;
            break;
          case 'D':
            if (std::floor(have.AsDateTime()) != std::floor(want.AsDateTime())) return false;
            break;
          case 'T':
          case '@':
            if (std::fabs(have.AsDateTime() - want.AsDateTime()) > 0.5 / 86400.0) return false;
            break;
          default: {
            const double a = have.AsDouble(), b = want.AsDouble();
            if (std::fabs(a - b) > 1e-9 * std::max(1.0, std::fabs(a))) return false;
            break;
          }
        }
      } catch (...) {
        return false;
      }
    }
    return true;
  };
  PhysicalRecordCount();
  FCacheCount = 0;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(FRecordSize));
  for (std::uint32_t r = 1; r <= FCount; ++r) {
    if (!ReadRecord(r, rec.data(), true)) break;
    if (!Visible(r, rec.data()) || !matches(rec.data())) continue;
    FRecBuf.swap(rec);
    return LoadCurrent(r);
  }
  return false;
}

// --- locks ---

bool TDbf::LockTable() {
  if (FFd < 0) return false;
  if (FTableLocked) return true;
  FTableLocked = OfdLock(FFd, F_WRLCK, kTableLockByte, false);
  return FTableLocked;
}

bool TDbf::UnlockTable() {
  if (FFd < 0) return false;
  if (!OfdLock(FFd, F_UNLCK, kTableLockByte, false)) return false;
  FTableLocked = false;
  return true;
}

bool TDbf::TableLockedByAnother() const {
  if (FFd < 0) return false;
  return OfdHeld(FFd, F_WRLCK, kTableLockByte);
}

}  // namespace korvi
