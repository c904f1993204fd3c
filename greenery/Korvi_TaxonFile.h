#pragma once
// The taxa catalogue: the plant taxa (species, varieties) that greenery records name by number.
// One table "TAXON" per installation, in the database the application maps to the vector layer
// of application files, in the default session and without a password. Every change is one step
// of the change archive; new numbers come from the synchronisation server when the table is
// shared between databases.

#include <cstdint>
#include <string>

#include "base/T_SharedRecords.h"
#include "dbaccess/tables/S_JIVFile.h"

namespace korvi {

inline constexpr const char* TaxonTableName = "TAXON";

struct TTaxonRec {
  std::int32_t Cislo = 0;
  std::string NzvLatinsky;
  std::string NzvCesky;
  std::string Comment;
  THistoryRec History;
};

extern const TjivFields TaxonFields;
extern const TjivIndices TaxonIndices;

class ITaxonFile : public virtual IjivFile {
public:
  // True and the whole record when a taxon of that number exists.
  virtual bool ReadRec(std::int32_t Cislo, TTaxonRec& Rec, bool Blobs) = 0;
  // Adds a new taxon (creation time and user set here); Archive brackets it in its own step.
  virtual bool AddRec(const TTaxonRec& Rec, bool Archive) = 0;
  // Updates the record found by its key in IndexName, or adds it when there is none.
  virtual bool WriteRec(const std::string& IndexName, const TTaxonRec& Rec) = 0;
  // Deletes the taxon of the record's number.
  virtual bool DeleteRec(const TTaxonRec& Rec) = 0;
  virtual bool ExistNum(std::int32_t Cislo) = 0;
  // Whether a taxon of that Czech (or Latin) name exists, letter case ignored.
  virtual bool ExistNazev(const std::string& Name, bool Czech) = 0;
  // The number of the first taxon of that name, 0 when none.
  virtual std::int32_t VratCisloDleNazvu(const std::string& Name, bool Czech) = 0;
  // The highest number plus 1; 1 for an empty catalogue, 0 when the highest is the largest
  // number there is.
  virtual std::int32_t LastNewNum() = 0;
  // A number for a new taxon: from the synchronisation server when the table is synchronised,
  // else LastNewNum. False with the server's message, or with a message when no number follows
  // the highest.
  virtual bool UniqueNum(std::int32_t& Cislo, std::string& Msg) = 0;
  // The first number from Start on that no taxon uses (step by step, with a progress the user
  // may interrupt: 0 then); LastNewNum when Start is not below it or nothing below it is free.
  virtual std::int32_t FirstFreeNum(std::int32_t Start) = 0;
  virtual bool ClearDb() = 0;
};

// Whether a catalogue table is shared between databases by the synchronisation server: not while
// the application's synchronisation module is off (tsLocal); tsNoService when the module is on but
// no client answers for it; tsFailed when the server's check failed (its message says why).
enum TTaxonSharing { tsLocal, tsShared, tsNoService, tsFailed };
TTaxonSharing TaxonSharing(const std::string& DatabaseName, const std::string& TableName, std::string& Msg);

class TTaxonFile : public TJivFile, public virtual ITaxonFile {
public:
  using TJivFile::TJivFile;
  // "TAXON" of the database mapped to the vector layer; none and the error when it cannot be
  // opened. Readers pass ooTestVersion and ooTestRecordSize; the catalogue's browser also
  // ooCanCreate and ooCanRestructure.
  static Ref<ITaxonFile> Open(TjivTableOpenOptions Options, TJivError& Error);
  static Ref<ITaxonFile> Open(const std::string& SessionName, const std::string& DatabaseName,
                              const std::string& TableName, const std::string& Password, const TjivTableInfo& Info,
                              TjivTableOpenOptions Options, TJivError& Error);
  // The identity the table is created and tested with.
  static TjivTableInfo TableInfo();
  // The database that holds the catalogue (empty without the application-server client).
  static std::string DatabaseName();

  bool ReadRec(std::int32_t Cislo, TTaxonRec& Rec, bool Blobs) override;
  bool AddRec(const TTaxonRec& Rec, bool Archive) override;
  bool WriteRec(const std::string& IndexName, const TTaxonRec& Rec) override;
  bool DeleteRec(const TTaxonRec& Rec) override;
  bool ExistNum(std::int32_t Cislo) override;
  bool ExistNazev(const std::string& Name, bool Czech) override;
  std::int32_t VratCisloDleNazvu(const std::string& Name, bool Czech) override;
  std::int32_t LastNewNum() override;
  bool UniqueNum(std::int32_t& Cislo, std::string& Msg) override;
  std::int32_t FirstFreeNum(std::int32_t Start) override;
  bool ClearDb() override;

protected:
  // The browsers show the names of the creating and updating users, not their numbers.
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  bool FindBy(const std::string& IndexName, const TTaxonRec& Key, TTaxonRec* Found, bool Blobs);
  void Archive(const std::string& Caption, const TTaxonRec* NewRec, const TTaxonRec* OldRec);
};

}  // namespace korvi
