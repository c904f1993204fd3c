#pragma once
// Code books: named, optionally hierarchical lists of 64-bit codes with their texts, all kept in
// one table "CodeBook" keyed by code-book name and code. TCodeBookMgr is that table and at the
// same time the manager every part asks for the text of a code, the code of a text, the items
// under a parent and sets of codes; it keeps each code book it was asked about in memory until
// a write, a server message of kind 14 or UpdateAll empties the cache.
//
// The code-book controls of the user-interface library reach it through their interface
// (ui/I_CodeBookMgr.h), from which the full interface here derives.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "rtl/StringList.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/I_MapCfg.h"

namespace korvi {

// The record buffer of the code-book table (66 bytes; texts and streams are references).
#pragma pack(push, 1)
struct TCodeBookBuf {
  TjivRefSlot CodeBookName;
  TjivRefSlot CodeBookCaption;
  std::int32_t Order;
  std::int64_t ParentCode;
  std::int64_t Code;
  TjivRefSlot Text;
  std::uint8_t Fixed;
  std::uint8_t Active;
  TjivRefSlot Picture;
  TjivRefSlot Data;
  TDateTime CreationTime;
  std::uint32_t CreationUser;
  TDateTime UpdateTime;
  std::uint32_t UpdateUser;
};
#pragma pack(pop)
static_assert(sizeof(TCodeBookBuf) == 66);

enum TCodeBookSortOrder : std::uint8_t { dsoOrder, dsoCode, dsoText };
enum TCodeBookAction : std::uint8_t { cbaInsert, cbaEdit };

extern const TjivFields CodeBookFields;
extern const TjivIndices CodeBookIndices;
extern const TVersion CodeBookVersion;

// The read side beyond what the controls use.
class IReadCodeBookMgr : public virtual ICodeBookMgr {
public:
  // Texts from the top-level ancestor down to the item, joined with Separator.
  virtual std::string GetFullText(const std::string& CodeBookName, const std::string& Separator,
                                  std::int64_t Code) = 0;
  // Codes from the top-level ancestor down to the item, joined with "\".
  virtual std::string GetFullCode(const std::string& CodeBookName, std::int64_t Code) = 0;
  virtual std::int64_t GetParentCode(const std::string& CodeBookName, std::int64_t Code) = 0;
  virtual std::string GetTextOfSet(const std::string& CodeBookName, std::int64_t CodeSet) = 0;
  virtual std::string GetTextOfTextSet(const std::string& CodeBookName, const std::string& TextSet) = 0;
  virtual std::int32_t GetCodeIndex(const std::string& CodeBookName, std::int64_t ParentCode, std::int64_t Code) = 0;
  virtual std::int32_t GetTextIndex(const std::string& CodeBookName, std::int64_t ParentCode,
                                    const std::string& Text) = 0;
  virtual bool GetTextExists(const std::string& CodeBookName, std::int64_t ParentCode, const std::string& Text) = 0;
  virtual bool GetFixed(const std::string& CodeBookName, std::int64_t Code) = 0;
  virtual std::int32_t GetTotalPosAtPos(const std::string& CodeBookName, std::int64_t ParentCode,
                                        std::int32_t Index) = 0;
};

// The manager with its table: what the tools and browsers of code books use.
class ICodeBookTableMgr : public virtual IReadCodeBookMgr, public virtual IjivFile {
public:
  virtual TCodeBookSortOrder SortOrder() = 0;
  virtual void SetSortOrder(TCodeBookSortOrder Value) = 0;
  virtual std::string GetTextDef(const std::string& CodeBookName, std::int64_t Code, const std::string& Default) = 0;
  virtual std::int64_t GetDataLength(const std::string& CodeBookName, std::int64_t Code) = 0;
  // The additional data, positioned at its start; empty when none.
  virtual Ref<IStream> GetData(const std::string& CodeBookName, std::int64_t Code) = 0;
  // The picture's stored bytes; empty when none.
  virtual TBytes GetPicture(const std::string& CodeBookName, std::int64_t Code) = 0;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  virtual void RegisterRights(const Ref<IRightsReg>& Rights) = 0;
  virtual void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg) = 0;
  virtual void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg) = 0;
  // Empties the cache.
  virtual void UpdateAll() = 0;
  virtual bool Read(const std::string& CodeBookName, TCodeBookRecs& Recs) = 0;
  virtual bool Read(const std::string& CodeBookName, std::int64_t Code, TCodeBookRec& Rec) = 0;
  virtual bool Write(const TCodeBookRec& Rec) = 0;
  virtual bool Delete(const std::string& CodeBookName, std::int64_t Code) = 0;
  virtual std::int64_t Import(const std::string& CodeBookName, const std::string& Text) = 0;
  // Lines "name=caption" of every code book of the table.
  virtual void CodeBookList(TStringList& List) = 0;
  virtual bool SearchNumber(const std::string& CodeBookName, const std::string& Name, std::int64_t& Code) = 0;
  virtual std::int64_t FreeCode(const std::string& CodeBookName) = 0;
  virtual std::int64_t FreeCodeForParentCode(const std::string& CodeBookName, std::int64_t ParentCode,
                                             std::int64_t MinCode) = 0;
  virtual std::int32_t FreeOrder(const std::string& CodeBookName, std::int64_t ParentCode, bool Forward) = 0;
};

class TCodeBookMgr : public TJivFile, public virtual ICodeBookTableMgr {
public:
  using TJivFile::TJivFile;
  ~TCodeBookMgr() override;

  static Ref<ICodeBookTableMgr> Attach(const std::string& DatabaseName, const std::string& TableName, bool CanCreate);
  static Ref<ICodeBookTableMgr> Open(const std::string& DatabaseName, const std::string& TableName,
                                     const std::string& Password, bool CanCreate, TJivError& Error);

  // --- the controls' interface ---
  std::int32_t GetCount(const std::string& CodeBookName, std::int64_t ParentCode) override;
  std::int32_t GetTotalCount(const std::string& CodeBookName) override;
  std::string GetTextAtPos(const std::string& CodeBookName, std::int32_t Pos, std::int64_t ParentCode) override;
  std::int64_t GetCodeAtPos(const std::string& CodeBookName, std::int32_t Pos, std::int64_t ParentCode) override;
  std::string GetTextAtTotalPos(const std::string& CodeBookName, std::int32_t Pos) override;
  std::int64_t GetCodeAtTotalPos(const std::string& CodeBookName, std::int32_t Pos) override;
  std::int32_t ChildrenCount(const std::string& CodeBookName, std::int64_t Code) override;
  TCodeArray GetCodesOfSet(const std::string& CodeBookName, std::int64_t CodeSet) override;
  TCodeArray GetCodesOfTextSet(const std::string& CodeBookName, const std::string& TextSet) override;
  std::string GetText(const std::string& CodeBookName, std::int64_t Code) override;
  std::int32_t GetOrder(const std::string& CodeBookName, std::int64_t Code) override;
  std::string GetCodePathText(const std::string& CodeBookName, const std::string& Separator,
                              std::int64_t Code) override;
  std::int64_t GetCode(const std::string& CodeBookName, const std::string& Text, std::int64_t DefaultCode,
                       std::int64_t ParentCode) override;
  bool GetCodeExists(const std::string& CodeBookName, std::int64_t Code) override;
  bool GetActive(const std::string& CodeBookName, std::int64_t Code) override;
  bool GetIsPicture(const std::string& CodeBookName, std::int64_t Code) override;
  std::string GetCodeBookCaption(const std::string& CodeBookName) override;
  std::string GetCodeBookShortCaption(const std::string& CodeBookName) override;
  std::string GetCodeBookRegisterCaption(const std::string& CodeBookName) override;

  // --- the rest of the read side ---
  std::string GetFullText(const std::string& CodeBookName, const std::string& Separator, std::int64_t Code) override;
  std::string GetFullCode(const std::string& CodeBookName, std::int64_t Code) override;
  std::int64_t GetParentCode(const std::string& CodeBookName, std::int64_t Code) override;
  std::string GetTextOfSet(const std::string& CodeBookName, std::int64_t CodeSet) override;
  std::string GetTextOfTextSet(const std::string& CodeBookName, const std::string& TextSet) override;
  std::int32_t GetCodeIndex(const std::string& CodeBookName, std::int64_t ParentCode, std::int64_t Code) override;
  std::int32_t GetTextIndex(const std::string& CodeBookName, std::int64_t ParentCode, const std::string& Text) override;
  bool GetTextExists(const std::string& CodeBookName, std::int64_t ParentCode, const std::string& Text) override;
  bool GetFixed(const std::string& CodeBookName, std::int64_t Code) override;
  std::int32_t GetTotalPosAtPos(const std::string& CodeBookName, std::int64_t ParentCode, std::int32_t Index) override;

  // --- the manager ---
  TCodeBookSortOrder SortOrder() override { return FSortOrder; }
  void SetSortOrder(TCodeBookSortOrder Value) override;
  std::string GetTextDef(const std::string& CodeBookName, std::int64_t Code, const std::string& Default) override;
  std::int64_t GetDataLength(const std::string& CodeBookName, std::int64_t Code) override;
  Ref<IStream> GetData(const std::string& CodeBookName, std::int64_t Code) override;
  TBytes GetPicture(const std::string& CodeBookName, std::int64_t Code) override;
  void Activate() override;
  void Deactivate() override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg) override;
  void UpdateAll() override { FCodeBooks.clear(); }
  bool Read(const std::string& CodeBookName, TCodeBookRecs& Recs) override;
  bool Read(const std::string& CodeBookName, std::int64_t Code, TCodeBookRec& Rec) override;
  bool Write(const TCodeBookRec& Rec) override;
  bool Delete(const std::string& CodeBookName, std::int64_t Code) override;
  std::int64_t Import(const std::string& CodeBookName, const std::string& Text) override;
  void CodeBookList(TStringList& List) override;
  bool SearchNumber(const std::string& CodeBookName, const std::string& Name, std::int64_t& Code) override;
  std::int64_t FreeCode(const std::string& CodeBookName) override;
  std::int64_t FreeCodeForParentCode(const std::string& CodeBookName, std::int64_t ParentCode,
                                     std::int64_t MinCode) override;
  std::int32_t FreeOrder(const std::string& CodeBookName, std::int64_t ParentCode, bool Forward) override;
  bool Clear() override;

  // How many times a code book was read from the table (the cache's effect, for tests).
  int TableReads() const { return FTableReads; }

  // Buffer and value forms of an item.
  static void BufToRec(const TCodeBookBuf& Buf, TCodeBookRec& Rec);
  static void RecToBuf(const TCodeBookRec& Rec, TCodeBookBuf& Buf);

protected:
  void AfterRestructure(Ref<IjivTable>& Table) override;
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  struct TCodeBook {
    std::string Name;
    TCodeBookRecs Items;
    TDateTime Time = 0;
  };
  // The cached code book, loaded when missing; null when it cannot be read.
  const TCodeBook* Book(const std::string& CodeBookName);
  const TCodeBookRec* Find(const std::string& CodeBookName, std::int64_t Code);
  std::vector<const TCodeBookRec*> Children(const std::string& CodeBookName, std::int64_t ParentCode);
  // Reads the items of the range into values; false on a reading error.
  bool ReadRange(TCodeBookRecs& Recs);
  void RecordChange(const TCodeBookBuf* NewRec, const TCodeBookBuf* OldRec);
  // The path of ancestors from the top down to the item (the item last); empty for an unknown
  // code. A walk longer than the code book's items is a cycle: it is reported and cut.
  std::vector<const TCodeBookRec*> Path(const std::string& CodeBookName, std::int64_t Code);

  std::vector<TCodeBook> FCodeBooks;
  TCodeBookSortOrder FSortOrder = dsoOrder;
  int FTableReads = 0;
  bool FActive = false;
  // The server-message handler holds this and finds the manager gone once it is destroyed.
  std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

// The table of renumbered codes.
#pragma pack(push, 1)
struct TCodeChangesBuf {
  TjivRefSlot CodeName;
  std::int32_t Id;
  std::int64_t OldCode;
  std::int64_t NewCode;
  TjivRefSlot Text;
  TDateTime UpdateTime;
  std::uint32_t UpdateUser;
};
#pragma pack(pop)
static_assert(sizeof(TCodeChangesBuf) == 40);

struct TCodeChangesRec {
  std::string CodeName;
  std::int32_t Id = 0;
  std::int64_t OldCode = 0;
  std::int64_t NewCode = 0;
  std::string Text;
  TDateTime UpdateTime = 0;
  std::uint32_t UpdateUser = 0;
};

class ICodeChanges : public virtual IjivFile {
public:
  virtual bool Write(const std::string& CodeName, std::int64_t OldCode, std::int64_t NewCode,
                     const std::string& Text) = 0;
  virtual std::vector<TCodeChangesRec> Read(const std::string& CodeName) = 0;
  virtual bool Exists(const std::string& CodeName) = 0;
};

class TCodeChanges : public TJivFile, public virtual ICodeChanges {
public:
  using TJivFile::TJivFile;
  static Ref<ICodeChanges> Open(const std::string& DatabaseName, const std::string& TableName, bool CanCreate,
                                TJivError& Error);
  bool Write(const std::string& CodeName, std::int64_t OldCode, std::int64_t NewCode, const std::string& Text) override;
  std::vector<TCodeChangesRec> Read(const std::string& CodeName) override;
  bool Exists(const std::string& CodeName) override;

private:
  bool ApplyNameRange(const std::string& CodeName);
};

}  // namespace korvi
