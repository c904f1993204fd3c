#pragma once
// The company register "Company": several independent company code books in one table (every
// key begins with CodeBookName), the companies and natural persons that the application's
// records name by their number within a code book. Beside it the bank code book "Company_Bank",
// which the program only reads.

#include <cstdint>
#include <functional>
#include <string>

#include "base/T_SharedRecords.h"
#include "base/T_Users.h"
#include "base/T_Wizard.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "economics/S_WCEFirmFile.h"

namespace korvi {

class TStringList;

inline constexpr const char* CompanyTableName = "Company";
inline constexpr const char* CompanyBankTableName = "Company_Bank";
inline constexpr const char* CompanyCountryTableName = "Company_Country";
// The version the table is created with and upgraded to.
inline constexpr std::uint16_t CompanyTableVersion = 0x0107;

// The display texts of TCompanyType, by value.
extern const char* const CompanyTypeTexts[4];
// The comma text of the type column's items ("0=Neurčeno", ...), each item in double quotes.
extern const char* const CompanyTypeItems;

struct TCompanyRec {
  std::string CodeBookName;
  std::string CodeBookCaption;
  bool Active = false;
  std::uint32_t Id = 0;
  TCompanyType Type = TCompanyType::ctNone;
  std::string Name;
  std::string ShortName;
  TUserName PersonName;
  std::uint32_t PublicID = 0;
  std::uint32_t MainId = 0;
  std::string IC;
  std::string RC;  // without the separator
  TDateTime Birthday = 0;
  std::string DIC, IdDataBox, Street, DescriptiveNumber, OrientationNumber, POBox, Village, District;
  std::string PSC;  // "123 45"
  std::string Country, Phone_1, Phone_2, Fax, Email_1, Email_2, URL;
  TBankConnection Bank;
  std::string Comment;
  THistoryRec History;

  void Clear() { *this = TCompanyRec{}; }
  void Init(const std::string& CodeBook, std::uint32_t aId) {
    Clear();
    CodeBookName = CodeBook;
    Id = aId;
  }
  // The street with its numbers: "Dlouhá 12/3", "Dlouhá 3" (orientation number alone).
  std::string FullStreet() const;
  // The lines of the company for the clipboard, each ended by CR LF; empty values leave their line out.
  std::string AsStamp() const;
};

struct TBankRec {
  std::string Code, Name, Swift;
};

// The table's record buffer (170 bytes) and a company: CompanyToBuffer fills a zeroed or earlier
// filled buffer, CompanyFreeBuffer gives its texts back.
constexpr std::size_t CompanyBufferSize = 170;
void CompanyToBuffer(const TCompanyRec& Rec, void* Buffer);
TCompanyRec CompanyFromBuffer(const void* Buffer);
void CompanyFreeBuffer(void* Buffer);

extern const TjivFields CompanyFields;
extern const TjivIndices CompanyIndices;
// The 42 column definitions the table hands to browsers and filter wizards.
TWizardFields CompanyWizardFields();

using TCompanyReadProc = std::function<void(const TCompanyRec& Rec)>;

class ICompanyFile : public virtual IjivFile {
public:
  using IjivFile::Clear;
  using IjivFile::ReadRecords;
  using IjivFile::RecordCount;
  using IjivFile::RecordDelete;
  using IjivFile::RecordExists;
  using IjivFile::RecordRead;
  using IjivFile::RecordWrite;
  // The key of RecordRead, RecordExists and RecordDelete is the first key field set, in the order
  // Id, Name, PersonName.Last, PublicID, IC, RC; none set: false.
  virtual bool RecordRead(TCompanyRec& Rec, bool WithBlobs) = 0;
  // Updates the row of (CodeBookName, Id) or adds it; a new row of Id 0 gets a new number, which
  // is written back into Rec.
  virtual bool RecordWrite(TCompanyRec& Rec) = 0;
  virtual bool RecordModify(const TCompanyRec& Rec) = 0;
  virtual bool RecordDelete(const TCompanyRec& Rec) = 0;
  virtual bool RecordExists(const TCompanyRec& Rec) = 0;
  // The row of (Old.CodeBookName, Old.Id) goes and Rec is written in one transaction: both or
  // neither. Rec of Id 0 gets a new number as RecordWrite gives; a number that another row of the
  // code book holds is refused.
  virtual bool RecordReplace(const TCompanyRec& Old, TCompanyRec& Rec) = 0;
  virtual int RecordCount(const std::string& CodeBook) = 0;
  // -1 when the table is not open.
  virtual int RecordCountAll() = 0;
  virtual bool Clear(const std::string& CodeBook) = 0;
  virtual bool ClearAll() = 0;
  virtual bool IdExists(const std::string& CodeBook, std::uint32_t Id) = 0;
  virtual bool NameExists(const std::string& CodeBook, const std::string& Name) = 0;
  virtual bool NameExists(const std::string& CodeBook, const std::string& Name, bool OnlyActive,
                          std::uint32_t& Id) = 0;
  virtual bool PersonNameExists(const std::string& CodeBook, const TUserName& Person) = 0;
  virtual bool PersonNameExists(const std::string& CodeBook, const TUserName& Person, bool OnlyActive,
                                std::uint32_t& Id) = 0;
  virtual bool PublicIDExists(const std::string& CodeBook, std::uint32_t PublicID) = 0;
  virtual bool ICExists(const std::string& CodeBook, const std::string& IC) = 0;
  virtual bool ICExists(const std::string& CodeBook, const std::string& IC, bool OnlyActive, std::uint32_t& Id) = 0;
  virtual bool RCExists(const std::string& CodeBook, const std::string& RC) = 0;
  virtual bool RCExists(const std::string& CodeBook, const std::string& RC, bool OnlyActive, std::uint32_t& Id) = 0;
  virtual std::uint32_t GetIdFromName(const std::string& CodeBook, const std::string& Name) = 0;
  virtual std::uint32_t GetIdFromPublicID(const std::string& CodeBook, std::uint32_t PublicID) = 0;
  virtual std::uint32_t GetIdFromIC(const std::string& CodeBook, const std::string& IC) = 0;
  // NotFound is a format of the value looked for ("??? (%d)", "??? (%s)").
  virtual std::string GetName(const std::string& CodeBook, std::uint32_t Id, const std::string& NotFound) = 0;
  virtual std::string GetNameFromPersonName(const std::string& CodeBook, const TUserName& Person,
                                            const std::string& NotFound) = 0;
  virtual std::string GetNameFromPublicID(const std::string& CodeBook, std::uint32_t PublicID,
                                          const std::string& NotFound) = 0;
  virtual std::string GetNameFromIC(const std::string& CodeBook, const std::string& IC,
                                    const std::string& NotFound) = 0;
  virtual std::string GetNameFromRC(const std::string& CodeBook, const std::string& RC,
                                    const std::string& NotFound) = 0;
  virtual std::string GetShortName(const std::string& CodeBook, std::uint32_t Id, const std::string& Default) = 0;
  virtual std::string GetPersonName(const std::string& CodeBook, std::uint32_t Id, const std::string& Default) = 0;
  virtual std::string GetIC(const std::string& CodeBook, std::uint32_t Id, const std::string& Default) = 0;
  virtual std::string GetICFromPublicID(const std::string& CodeBook, std::uint32_t PublicID,
                                        const std::string& Default) = 0;
  virtual std::string GetICFromName(const std::string& CodeBook, const std::string& Name,
                                    const std::string& Default) = 0;
  virtual std::uint32_t GetPublicID(const std::string& CodeBook, std::uint32_t Id) = 0;
  // name=caption of every code book in the table.
  virtual bool GetCodeBookList(TStringList* List) = 0;
  // The rows of the code book in key order; lrError (2) when the table is not open.
  virtual TReadResult ReadRecords(TProgressMode Progress, const std::string& ProgressCaption,
                                  const std::string& CodeBook, const std::string& Filter,
                                  const TCompanyReadProc& Proc) = 0;
};

class TCompanyFile : public TJivFile, public virtual ICompanyFile {
public:
  using TJivFile::TJivFile;
  using TJivFile::Clear;
  using TJivFile::ReadRecords;
  using TJivFile::RecordCount;
  using TJivFile::RecordDelete;
  using TJivFile::RecordExists;
  using TJivFile::RecordRead;
  using TJivFile::RecordWrite;
  static TjivTableInfo TableInfo();
  static Ref<ICompanyFile> Open(const std::string& DatabaseName, const std::string& TableName,
                                const std::string& Password, TJivError& Error);
  // Only a table that already has the expected structure.
  static Ref<ICompanyFile> PublicOpen(const std::string& DatabaseName, const std::string& TableName,
                                      const std::string& Password, TJivError& Error);
  static Ref<ICompanyFile> Attach(const std::string& DatabaseName, const std::string& TableName,
                                  const std::string& Password);
  static Ref<ICompanyFile> Open(const std::string& SessionName, const std::string& DatabaseName,
                                const std::string& TableName, const std::string& Password, std::uint32_t Owner,
                                const std::string& AppName, TjivTableOpenOptions Options, TJivError& Error);

  bool RecordRead(TCompanyRec& Rec, bool WithBlobs) override;
  bool RecordWrite(TCompanyRec& Rec) override;
  bool RecordModify(const TCompanyRec& Rec) override;
  bool RecordDelete(const TCompanyRec& Rec) override;
  bool RecordExists(const TCompanyRec& Rec) override;
  bool RecordReplace(const TCompanyRec& Old, TCompanyRec& Rec) override;
  int RecordCount(const std::string& CodeBook) override;
  int RecordCountAll() override;
  bool Clear(const std::string& CodeBook) override;
  bool ClearAll() override;
  bool IdExists(const std::string& CodeBook, std::uint32_t Id) override;
  bool NameExists(const std::string& CodeBook, const std::string& Name) override;
  bool NameExists(const std::string& CodeBook, const std::string& Name, bool OnlyActive, std::uint32_t& Id) override;
  bool PersonNameExists(const std::string& CodeBook, const TUserName& Person) override;
  bool PersonNameExists(const std::string& CodeBook, const TUserName& Person, bool OnlyActive,
                        std::uint32_t& Id) override;
  bool PublicIDExists(const std::string& CodeBook, std::uint32_t PublicID) override;
  bool ICExists(const std::string& CodeBook, const std::string& IC) override;
  bool ICExists(const std::string& CodeBook, const std::string& IC, bool OnlyActive, std::uint32_t& Id) override;
  bool RCExists(const std::string& CodeBook, const std::string& RC) override;
  bool RCExists(const std::string& CodeBook, const std::string& RC, bool OnlyActive, std::uint32_t& Id) override;
  std::uint32_t GetIdFromName(const std::string& CodeBook, const std::string& Name) override;
  std::uint32_t GetIdFromPublicID(const std::string& CodeBook, std::uint32_t PublicID) override;
  std::uint32_t GetIdFromIC(const std::string& CodeBook, const std::string& IC) override;
  std::string GetName(const std::string& CodeBook, std::uint32_t Id, const std::string& NotFound) override;
  std::string GetNameFromPersonName(const std::string& CodeBook, const TUserName& Person,
                                    const std::string& NotFound) override;
  std::string GetNameFromPublicID(const std::string& CodeBook, std::uint32_t PublicID,
                                  const std::string& NotFound) override;
  std::string GetNameFromIC(const std::string& CodeBook, const std::string& IC, const std::string& NotFound) override;
  std::string GetNameFromRC(const std::string& CodeBook, const std::string& RC, const std::string& NotFound) override;
  std::string GetShortName(const std::string& CodeBook, std::uint32_t Id, const std::string& Default) override;
  std::string GetPersonName(const std::string& CodeBook, std::uint32_t Id, const std::string& Default) override;
  std::string GetIC(const std::string& CodeBook, std::uint32_t Id, const std::string& Default) override;
  std::string GetICFromPublicID(const std::string& CodeBook, std::uint32_t PublicID,
                                const std::string& Default) override;
  std::string GetICFromName(const std::string& CodeBook, const std::string& Name, const std::string& Default) override;
  std::uint32_t GetPublicID(const std::string& CodeBook, std::uint32_t Id) override;
  bool GetCodeBookList(TStringList* List) override;
  TReadResult ReadRecords(TProgressMode Progress, const std::string& ProgressCaption, const std::string& CodeBook,
                          const std::string& Filter, const TCompanyReadProc& Proc) override;

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;
  // The birth number, the type and the users are each read from their own field.
  bool StoredProcedureOwnFields() const override { return true; }
  // Those four fields alone get a value of their own; the file's own type says so, a subclass
  // with a handler of its own says it for itself.
  bool StoredProcedureFields(std::vector<std::string>& Names) const override;
  void AfterRestructure(Ref<IjivTable>& Table) override;

private:
  // Exact find of Key on the first FieldCount key fields of the index (all when 0).
  bool Find(const std::string& Index, const TCompanyRec& Key, TCompanyRec* Found, bool WithBlobs, int FieldCount = 0);
  // The first active row between the two keys of the index; its id.
  bool FindActive(const std::string& Index, const TCompanyRec& From, const TCompanyRec& To, int FieldCount,
                  std::uint32_t& Id);
  enum TWriteMode { wmAny, wmAddOnly, wmModifyOnly };
  bool WriteRow(TCompanyRec& Rec, TWriteMode Mode, bool Archive);
  bool DeleteRow(const TCompanyRec& Rec, bool Archive, TCompanyRec* Deleted);
  std::uint32_t NewId(const std::string& CodeBook);
};

}  // namespace korvi
