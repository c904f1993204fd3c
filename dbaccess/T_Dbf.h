#pragma once
// Our dBase table file: reads and writes ".dbf" files (dBase III/IV layout, as other programs
// read them) with their ".dbt" memo files. It is the file component under the dBase back end of
// the database access layer: a cursor over the records (deleted records and records outside the
// filter are passed over), the values of the current record, appending and editing records,
// a filter expression, a multi-field locate and a file-wide lock.
//
// Files are shared between objects and processes with open-file-description locks on bytes far
// beyond the end of the file: every open holds a shared lock, an exclusive open a write lock; a
// table lock and a short append lock use two further bytes. A shared open appends under the
// append lock on the header's count read again; an exclusive open, which no other can share,
// appends on the count it keeps, without either.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbaccess/T_DbfCodePage.h"
#include "dbaccess/T_DbfFilter.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/Variant.h"

namespace korvi {

struct TDbfField {
  std::string Name;  // as in the file, decoded
  char Type = 'C';   // the dBase field type letter
  int Size = 0;      // bytes in the record
  int Decimals = 0;
  int Offset = 0;    // place in the record (the deletion flag is byte 0)
};
using TDbfFields = std::vector<TDbfField>;

class TDbf : private IDbfFilterFields {
public:
  TDbf();
  ~TDbf() override;
  TDbf(const TDbf&) = delete;
  TDbf& operator=(const TDbf&) = delete;

  // Writes a new empty table (and its memo file when a field needs one), replacing a file of
  // that name. Field names are encoded in the code page of the language driver and must be
  // 1 to 10 bytes long. Raises EDbfError.
  static void CreateTable(const std::string& FileName, const TDbfFields& Fields, std::uint8_t Ldid);
  // The memo file that belongs to a table file: beside it with the same name, ".fpt" for FoxPro
  // tables and ".dbt" for the others (the other kind when only that one is there), found without
  // regard to the case of the extension; the name the table's kind calls for when there is none.
  static std::string MemoFileName(const std::string& FileName);
  // Whether some object holds the file open (or a write lock on it) right now.
  static bool FileInUse(const std::string& FileName);

  // Raises EDbfError when the file cannot be opened, is no dBase table, or is held exclusively
  // by another (or, for an exclusive open, is open anywhere else).
  void Open(const std::string& FileName, bool ReadOnly, bool Exclusive);
  void Close();
  bool Active() const { return FFd >= 0; }
  const std::string& FileName() const { return FFileName; }
  bool ReadOnly() const { return FReadOnly; }
  bool Exclusive() const { return FExclusive; }

  const TDbfFields& Fields() const { return FFields; }
  int FieldIndex(std::string_view Name) const;  // without regard to case; -1 when absent
  int RecordSize() const { return FRecordSize; }
  std::uint8_t Version() const { return FVersion; }
  std::uint8_t LanguageId() const { return FLdid; }
  TDbfCodePage CodePage() const;

  // Text coding switches: UTF8Coding (texts in the file are UTF-8) and AnsiCoding (texts are in
  // the system's ANSI code page). Without either the language driver (or a ".cpg" file) decides.
  void SetUTF8Coding(bool Value) { FUTF8Coding = Value; }
  bool UTF8Coding() const { return FUTF8Coding; }
  void SetAnsiCoding(bool Value) { FAnsiCoding = Value; }
  bool AnsiCoding() const { return FAnsiCoding; }

  // Records of the file, deleted ones included (the header's count, read again).
  std::uint32_t PhysicalRecordCount();
  // Records the cursor can reach: not deleted and passing the filter.
  std::uint32_t RecordCount();

  // The cursor: RecNo 0 is before the first record, N + 1 after the last.
  std::uint32_t RecNo() const { return FRecNo; }
  bool HasRecord() const { return FHasRecord; }
  bool First();
  bool Last();
  bool Next();
  bool Prior();
  // To a physical record; false when it is out of range, deleted or outside the filter.
  bool GotoRecNo(std::uint32_t RecNo);
  // Reads the current record again from the file.
  bool Refresh();

  // A value of the current record: Null for an empty field; texts (also of memos), Booleans,
  // whole numbers as 64-bit integers, other numbers as doubles, dates and date-times as dates,
  // binary memos as bytes. A memo that cannot be read or is damaged raises EDbfError.
  TVariant GetFieldValue(int Field);
  // The raw text of a field of the current record (no trimming, no decoding).
  std::string GetFieldRaw(int Field) const;

  // Editing: Append starts a new blank record, Edit a copy of the current one; SetFieldValue
  // changes the edited record (raising EDbfError when a value does not fit the field); Post
  // writes it (the cursor then stands on it); Cancel drops it.
  void Append();
  void Edit();
  bool Editing() const { return FEditState != esNone; }
  void SetFieldValue(int Field, const TVariant& Value);
  void Post();
  void Cancel();
  // Marks the current record deleted and moves on to the next record.
  void Delete();
  // Removes every record.
  void Zap();

  // The filter: a dBase expression over the fields (comparisons, AND, OR, NOT, a few functions).
  // Raises EDbfError for an expression it cannot read. The cursor goes to the first record.
  void SetFilter(const std::string& Expression, bool CaseInsensitive);
  void ClearFilter();
  bool Filtered() const { return static_cast<bool>(FFilter); }

  // Positions on the first record whose fields hold the values; with PartialKey a text field
  // matches when it begins with the value.
  bool Locate(const std::vector<int>& Fields, const std::vector<TVariant>& Values,
              bool CaseInsensitive, bool PartialKey);

  // The file-wide lock, taken without waiting.
  bool LockTable();
  bool UnlockTable();
  bool TableLocked() const { return FTableLocked; }
  bool TableLockedByAnother() const;

  // A field value of a raw record (used by the filter).
  TVariant FieldValueOf(int Field, const std::uint8_t* Record);

private:
  enum TEditState { esNone, esAppend, esEdit };

  // What the filter reads.
  int FilterFieldIndex(std::string_view Name) const override { return FieldIndex(Name); }
  TVariant FilterFieldValue(int Field, const std::uint8_t* Record) override { return FieldValueOf(Field, Record); }

  void ReadHeader();
  void WriteHeaderCount(std::uint32_t Count);
  bool ReadRecord(std::uint32_t RecNo, std::uint8_t* Buffer, bool Forward);
  void InvalidateCache() { FCacheCount = 0; }
  bool Visible(std::uint32_t RecNo, const std::uint8_t* Record);
  bool LoadCurrent(std::uint32_t RecNo);
  void SetCrack(std::uint32_t RecNo);
  void CheckWritable() const;
  std::string ReadMemo(std::uint32_t Block);
  // Raises the error of a damaged memo (dekMemoDamaged).
  [[noreturn]] void MemoDamaged(std::uint32_t Block, const char* What);
  std::uint32_t WriteMemo(const std::string& Data, char FieldType);
  std::uint32_t FirstMemoBlock() const;
  void OpenMemo();
  std::string DecodeText(std::string_view Bytes) const;
  std::string EncodeText(std::string_view Text, std::size_t MaxBytes) const;
  std::uint32_t NextAutoInc(int Field);

  std::string FFileName;
  int FFd = -1;
  int FMemoFd = -1;
  bool FReadOnly = false;
  bool FExclusive = false;
  bool FTableLocked = false;
  bool FUTF8Coding = false;
  bool FAnsiCoding = false;
  TDbfCodePage FFileCodePage = dcp1250;  // from the .cpg file or the language driver
  std::uint8_t FVersion = 0x03;
  std::uint8_t FLdid = 0;
  std::uint16_t FHeaderSize = 0;
  int FRecordSize = 0;
  std::uint32_t FCount = 0;
  // The memo file: dBase III (texts ended by 0x1A), dBase IV (blocks with a length) or FoxPro
  // (".fpt": blocks with a kind and a length, big-endian).
  enum TMemoKind { mkDbase3, mkDbase4, mkFoxPro };
  std::string FMemoFileName;
  TMemoKind FMemoKind = mkDbase3;
  int FMemoBlockSize = 512;
  TDbfFields FFields;

  // The cursor and the current record.
  std::uint32_t FRecNo = 0;
  bool FHasRecord = false;
  std::vector<std::uint8_t> FRecBuf;

  // The record being edited and its memo contents waiting for Post.
  TEditState FEditState = esNone;
  std::vector<std::uint8_t> FEditBuf;
  std::map<int, std::string> FPendingMemos;

  // A block of records read ahead.
  std::vector<std::uint8_t> FCache;
  std::uint32_t FCacheFirst = 0;
  std::uint32_t FCacheCount = 0;

  std::unique_ptr<TDbfExpression> FFilter;
  bool FFilterCaseInsensitive = true;
  bool FFilterFailureLogged = false;  // the filter's first failure to test a record was logged
  std::int64_t FVisibleCount = -1;  // cached RecordCount, -1 when unknown
};

}  // namespace korvi
