#pragma once
// Code lists: flat lists of numbered names that application tables refer to by number. Many
// lists live in one table, told apart by their name; TCodeFile serves every flat code-list table
// (each with its own table kind) and keeps the last hundred codes it looked up.

#include <cstdint>
#include <string>
#include <vector>

#include "dbaccess/tables/S_JIVFile.h"
#include "rtl/StringList.h"

namespace korvi {

struct TCodeFileRec {
  std::string CodeName;
  std::string CodeCaption;
  std::int32_t Number = 0;
  std::string Name;
};
using TCodeFileRecs = std::vector<TCodeFileRec>;

extern const TjivFields CodeFileFields;
extern const TjivIndices CodeFileIndices;

class ICodeFile : public virtual IjivFile {
public:
  virtual bool Exists(const std::string& aCodeName, std::int32_t aNumber) = 0;
  virtual bool Exists(const std::string& aCodeName, const std::string& aName) = 0;
  virtual std::string Name(const std::string& aCodeName, std::int32_t aNumber, const std::string& aDefault) = 0;
  virtual std::int32_t Number(const std::string& aCodeName, const std::string& aName) = 0;
  virtual int Count(const std::string& aCodeName) = 0;
  // Names, or "number=name" lines, in number order.
  virtual void List(const std::string& aCodeName, TStringList& Items, bool WithNumbers) = 0;
  virtual bool Read(const std::string& aCodeName, std::int32_t aNumber, TCodeFileRec& Rec) = 0;
  virtual bool ReadAll(const std::string& aCodeName, TCodeFileRecs& Recs) = 0;
  virtual bool Add(const std::string& aCodeName, const std::string& aCodeCaption, std::int32_t aNumber,
                   const std::string& aName) = 0;
  virtual bool Replace(const std::string& aCodeName, const std::string& aCodeCaption, std::int32_t aNumber,
                       const std::string& aName) = 0;
  virtual bool Write(const TCodeFileRec& aRec) = 0;
  virtual bool Modify(const TCodeFileRec& aRec) = 0;
  virtual bool Delete(const std::string& aCodeName, std::int32_t Number) = 0;
  virtual std::int32_t GetLastNumber(const std::string& aCodeName) = 0;
  virtual std::string CodeCaption(const std::string& aCodeName) = 0;
  virtual bool ClearCode(const std::string& aCodeName) = 0;
  virtual void ClearCache() = 0;
};

class TCodeFile : public TJivFile, public virtual ICodeFile {
public:
  using TJivFile::TJivFile;
  static Ref<ICodeFile> Attach(TjivFileType FileType, const std::string& DatabaseName, const std::string& TableName,
                               bool CanCreate);
  static Ref<ICodeFile> Open(TjivFileType FileType, const std::string& DatabaseName, const std::string& TableName,
                             bool CanCreate, TJivError& Error);
  // A fresh temporary in-memory table of the same structure in the database, named from
  // "<" + TablePrefix ... ">" so that it takes no name in use; nothing on failure.
  static Ref<ICodeFile> OpenTemp(TjivFileType FileType, const std::string& DatabaseName, const std::string& TablePrefix,
                                 TJivError& Error);

  bool Exists(const std::string& aCodeName, std::int32_t aNumber) override;
  bool Exists(const std::string& aCodeName, const std::string& aName) override;
  std::string Name(const std::string& aCodeName, std::int32_t aNumber, const std::string& aDefault) override;
  std::int32_t Number(const std::string& aCodeName, const std::string& aName) override;
  int Count(const std::string& aCodeName) override;
  void List(const std::string& aCodeName, TStringList& Items, bool WithNumbers) override;
  bool Read(const std::string& aCodeName, std::int32_t aNumber, TCodeFileRec& Rec) override;
  bool ReadAll(const std::string& aCodeName, TCodeFileRecs& Recs) override;
  bool Add(const std::string& aCodeName, const std::string& aCodeCaption, std::int32_t aNumber,
           const std::string& aName) override;
  bool Replace(const std::string& aCodeName, const std::string& aCodeCaption, std::int32_t aNumber,
               const std::string& aName) override;
  bool Write(const TCodeFileRec& aRec) override;
  bool Modify(const TCodeFileRec& aRec) override;
  bool Delete(const std::string& aCodeName, std::int32_t Number) override;
  std::int32_t GetLastNumber(const std::string& aCodeName) override;
  std::string CodeCaption(const std::string& aCodeName) override;
  bool ClearCode(const std::string& aCodeName) override;
  void ClearCache() override { FCache.clear(); }
  bool Clear() override;
  // Reads of the table (the cache's effect, for tests).
  int TableReads() const { return FTableReads; }

private:
  bool ApplyCodeRange(const std::string& aCodeName);
  void CacheAdd(const TCodeFileRec& Rec);
  bool Store(const TCodeFileRec& aRec, bool AddOnly, bool ModifyOnly);

  TCodeFileRecs FCache;
  int FTableReads = 0;
};

}  // namespace korvi
