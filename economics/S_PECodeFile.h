#pragma once
// The asset register's code lists "CodeFile_PECO": many flat lists of the outside records system
// in one table, told apart by their name. The program only reads them (the records system fills
// them); the dialogs show a stored code's text and let the user pick a code. Beside it the general
// code book "CodeFile_PE" holds the kinds of title deed and of transfer.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_Wizard.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "economics/R_PEContent.h"
#include "rtl/StringList.h"

namespace korvi {

inline constexpr const char* PECodeTableName = "CodeFile_PECO";
inline constexpr const char* PECodeBookTableName = "CodeFile_PE";
// The subjects of the open-error messages of the two tables.
inline constexpr const char* PECodeOpenSubject = "databáze číselníků GINIS";
inline constexpr const char* PECodeBookOpenSubject = "číselník nabývacích titulů";

struct TPECodeFileRec {
  std::string Name;
  std::string Caption;
  std::int32_t Number = 0;
  std::string Code;
  std::string Content;
  friend bool operator==(const TPECodeFileRec&, const TPECodeFileRec&) = default;
};
using TPECodeFileRecs = std::vector<TPECodeFileRec>;

// The lists the asset register uses: name and the caption of its command.
struct TPECodeList {
  const char* Name;
  const char* Caption;
};
extern const TPECodeList PECodeLists[7];

extern const TjivFields PECodeFileFields;
extern const TjivIndices PECodeFileIndices;
// The six columns of the list browser over the table.
TWizardFields PECodeFileWizardFields();

// The options of the browser and the dialogs: the table is never created by them.
TjivTableOpenOptions PECodeFileReadOptions();

class IPECodeFile : public virtual IjivFile {
public:
  using IjivFile::Clear;
  virtual bool Exists(const std::string& aName, std::int32_t aNumber) = 0;
  // The code's content, else aDefault.
  virtual std::string Content(const std::string& aName, std::int32_t aNumber, const std::string& aDefault) = 0;
  // Contents, or "number=content" lines, in number order.
  virtual void List(const std::string& aName, TStringList& Items, bool WithNumbers) = 0;
  // On failure Rec is empty.
  virtual bool Read(const std::string& aName, std::int32_t aNumber, TPECodeFileRec& Rec) = 0;
  virtual bool Read(const std::string& aName, const std::string& aCode, TPECodeFileRec& Rec) = 0;
  virtual bool ReadAll(const std::string& aName, TPECodeFileRecs& Recs) = 0;
  virtual bool Add(const std::string& aName, const std::string& aCaption, std::int32_t aNumber,
                   const std::string& aCode, const std::string& aContent) = 0;
  virtual bool Replace(const std::string& aName, const std::string& aCaption, std::int32_t aNumber,
                       const std::string& aContent) = 0;
  virtual bool Write(const TPECodeFileRec& Rec) = 0;
  // Writes nothing (and is true) when the key is not there.
  virtual bool Modify(const TPECodeFileRec& Rec) = 0;
  virtual bool Delete(const std::string& aName, std::int32_t aNumber) = 0;
  // The list's highest number plus one, 1 for an empty list.
  virtual std::int32_t GetLastNumber(const std::string& aName) = 0;
  virtual std::string CodeCaption(const std::string& aName) = 0;
  virtual bool Clear(const std::string& aName) = 0;
  virtual void ClearCache() = 0;
  // The table lock over a series of writes; the table stays in work until Unlock.
  virtual bool Lock() = 0;
  virtual void Unlock() = 0;
};

class TPECodeFile : public TJivFile, public virtual IPECodeFile {
public:
  using TJivFile::TJivFile;
  static constexpr std::size_t CacheLimit = 100;

  static Ref<IPECodeFile> Open(TjivFileType FileType, const std::string& Database, const std::string& Table,
                               TJivError& Error);
  static Ref<IPECodeFile> Open(TjivFileType FileType, const std::string& Database, const std::string& Table,
                               TjivTableOpenOptions Options, TJivError& Error);
  static Ref<IPECodeFile> Open(TjivFileType FileType, const std::string& Session, const std::string& Database,
                               const std::string& Table, std::uint32_t Owner, const std::string& AppName,
                               TjivTableOpenOptions Options, TJivError& Error);

  bool Exists(const std::string& aName, std::int32_t aNumber) override;
  std::string Content(const std::string& aName, std::int32_t aNumber, const std::string& aDefault) override;
  std::string Content(const std::string& aName, const std::string& aCode, const std::string& aDefault);
  void List(const std::string& aName, TStringList& Items, bool WithNumbers) override;
  bool Read(const std::string& aName, std::int32_t aNumber, TPECodeFileRec& Rec) override;
  bool Read(const std::string& aName, const std::string& aCode, TPECodeFileRec& Rec) override;
  bool ReadAll(const std::string& aName, TPECodeFileRecs& Recs) override;
  bool Add(const std::string& aName, const std::string& aCaption, std::int32_t aNumber, const std::string& aCode,
           const std::string& aContent) override;
  bool Replace(const std::string& aName, const std::string& aCaption, std::int32_t aNumber,
               const std::string& aContent) override;
  bool Write(const TPECodeFileRec& Rec) override;
  bool Modify(const TPECodeFileRec& Rec) override;
  bool Delete(const std::string& aName, std::int32_t aNumber) override;
  std::int32_t GetLastNumber(const std::string& aName) override;
  std::string CodeCaption(const std::string& aName) override;
  bool Clear(const std::string& aName) override;
  bool Clear() override;
  void ClearCache() override { FCache.clear(); }
  bool Lock() override;
  void Unlock() override;

  // The cache, newest first (for tests).
  const TPECodeFileRecs& Cache() const { return FCache; }
  void CacheAdd(const TPECodeFileRec& Rec);

private:
  bool ApplyListRange(const std::string& aName, const char* Index);
  bool Store(const TPECodeFileRec& Rec, bool ModifyOnly);

  TPECodeFileRecs FCache;
  bool FLocked = false;
};

// The working application file of the asset register, as the vector layer names it; the
// program's start-up sets the hook (asking shows the layer's own messages). Without it, or
// without a work file, there is none.
struct TPEWorkFile {
  std::string DatabaseName;
  std::string TableName;
  std::string Password;
};
std::function<bool(TPEWorkFile& File)>& PEWorkFileHook();
bool PEWorkFile(TPEWorkFile& File);
// The database of the asset register's code lists: the working file's; empty without one.
std::string PEDatabaseName();


}  // namespace korvi
