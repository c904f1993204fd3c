#pragma once
// The reminder tables: "Reminders" (one row per reminder: its date, content, comment and
// history), "Reminders_Usr" (one row per addressee with that user's read state) in the reminder
// database (the database of application module 9), and the link table of a graphic file (its data
// table followed by "_LREM", in the file's database) with one row per link of a reminder to a map
// object. The documents of reminder n are linked in "Reminders_Doc" beside "Reminders" under the
// identity Kind 0, Level 0, Specif 0, Number n.
//
// The reminder table keeps no change-archive records of its own (its dialogs and lists do); the
// user and link tables record every row they write or delete under the empty identity.

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_SharedRecords.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "layers/grf/layer/I_ReminderLinks.h"

namespace korvi {

class TDocumentLinkFile;

// Application module of the reminders.
constexpr int AppModuleReminders = 9;

// The session of the reminder table and of its documents: the application's tables ("applic").
extern std::string ReminderSessionName;

enum tStatusReminder : std::uint8_t { tsr_UnRead = 0, tsr_Read = 1 };

struct TReminderRec {
  std::uint32_t Id = 0;
  TDateTime Date = 0;  // only the day counts: the field is a date
  std::string Content;  // at most 255 characters
  std::string Comment;
  THistoryRec History;
  std::uint8_t Status = tsr_UnRead;  // as the caller writes it; not anybody's read state
  friend bool operator==(const TReminderRec&, const TReminderRec&) = default;
};

struct TUserReminderRec {
  std::uint32_t User = 0;
  std::uint32_t Id = 0;
  std::uint8_t Status = tsr_UnRead;
};

struct TLinkReminderRec {
  TGrfIdt Idt;
  std::uint32_t Id = 0;
};

using TReminderRecs = std::vector<TReminderRec>;
using TReminderIds = std::vector<std::uint32_t>;

extern const char* const ReminderTableName;      // "Reminders"
extern const char* const UserReminderTableName;  // "Reminders_Usr"
extern const char* const ReminderDocTableName;   // "Reminders_Doc"
extern const char* const LinkReminderSuffix;     // "_LREM"

extern const TjivFields ReminderFields;
extern const TjivIndices ReminderIndices;
extern const TjivFields UserReminderFields;
extern const TjivIndices UserReminderIndices;
extern const TjivFields LinkReminderFields;
extern const TjivIndices LinkReminderIndices;
// The reminder table's 14 columns; the lists take copies and change what they show.
extern const TWizardFields ReminderWizardFields;

// The identity under which the documents of a reminder are linked.
inline TGrfIdt ReminderDocIdt(std::uint32_t Id) { return TGrfIdt::Make(0, 0, 0, static_cast<std::int32_t>(Id)); }

// The options every reminder table is opened with: created when missing, restructured when its
// fields or indices differ.
TjivTableOpenOptions ReminderOpenOptions();

class IReminderFile : public virtual IjivFile {
public:
  using IjivFile::RecordDelete;
  using IjivFile::RecordExists;
  using IjivFile::RecordRead;
  using IjivFile::RecordWrite;
  // aRec emptied, its Id set, then the row read into it.
  virtual bool RecordRead(std::uint32_t aId, TReminderRec& aRec) = 0;
  // Updates the row of aRec.Id, or inserts aRec; a reminder without a number (Id 0) gets one
  // first. False, with nothing written, when no number can be had.
  virtual bool RecordWrite(TReminderRec& aRec) = 0;
  virtual bool RecordDelete(std::uint32_t aId) = 0;
  virtual bool _RecordAdd(const TReminderRec& aRec) = 0;
  virtual bool _RecordModify(const TReminderRec& aRec) = 0;
  virtual bool _RecordDelete(const TReminderRec& aRec) = 0;
  virtual bool RecordExists(std::uint32_t aId) = 0;
  // One entry per id in order; a missing row's entry holds its id alone. Always true.
  virtual bool RecordsRead(const TReminderIds& aIds, TReminderRecs& aRecs) = 0;
};

class IUserReminderFile : public virtual IjivFile {
public:
  virtual bool ExistId(std::uint32_t aUser, std::uint32_t aId) = 0;
  // The user's reminders by number, whatever their state; none is a success.
  virtual bool RecordsRead(std::uint32_t aUser, TReminderIds& aIds) = 0;
  virtual bool RecordsReadByStatus(std::uint32_t aUser, tStatusReminder aStatus, TReminderIds& aIds) = 0;
  virtual bool ReadUsersByStatus(std::uint32_t aId, tStatusReminder aStatus, TReminderIds& oUsers) = 0;
  virtual bool WriteRec(const TUserReminderRec& Rec) = 0;
  // (aUser, id, unread) for each id; the last write's answer, false for no ids.
  virtual bool RecordsWrite(std::uint32_t aUser, const TReminderIds& aIds) = 0;
  virtual bool DeleteRec(const TUserReminderRec& Rec) = 0;
  virtual bool RecordsDelete(std::uint32_t aUser) = 0;
  virtual bool RecordsDeleteForId(std::uint32_t aId) = 0;
  // Clear (of the table base) deletes every row.
};

class ILinkReminderFile : public virtual IjivFile, public virtual IGrfReminderLinks {
public:
  virtual bool ExistId(const TGrfIdt& aIdt, std::uint32_t aId) = 0;
  virtual bool ExistAnyObjectForId(std::uint32_t aId) = 0;
  virtual bool RecordsRead(const TGrfIdt& aIdt, TReminderIds& aIds) = 0;
  virtual bool WriteRec(const TLinkReminderRec& Rec) = 0;
  virtual bool RecordsWrite(const TGrfIdt& aIdt, const TReminderIds& aIds) = 0;
  virtual bool DeleteRec(const TLinkReminderRec& Rec) = 0;
  virtual bool RecordsDeleteForId(std::uint32_t aId) = 0;
  // The destination gets every reminder of the source; true when the source has none or its
  // links cannot be read.
  virtual bool CopyAllRecords(const TGrfIdt& aSrcIdt, const TGrfIdt& aDestIdt) = 0;
  // The object's reminders and aSrcIds, each once.
  virtual TReminderIds MergeRecordsToDA(const TGrfIdt& aIdt, const TReminderIds& aSrcIds) = 0;
};

class TReminderFile : public TJivFile, public virtual IReminderFile {
public:
  using TJivFile::TJivFile;
  ~TReminderFile() override;

  // The table in the session "applic" with the reminder tables' options (or the caller's), the
  // document links "Reminders_Doc" of the same database attached. Nothing, with aError, when it
  // cannot be opened.
  static Ref<TReminderFile> Open(const std::string& aDatabaseName, const std::string& aTableName,
                                 const std::string& aPassword, TJivError& aError);
  static Ref<TReminderFile> Open(const std::string& aDatabaseName, const std::string& aTableName,
                                 const std::string& aPassword, TjivTableOpenOptions OpenOptions, TJivError& aError);

  using TJivFile::RecordDelete;
  using TJivFile::RecordExists;
  using TJivFile::RecordRead;
  using TJivFile::RecordWrite;
  bool RecordRead(std::uint32_t aId, TReminderRec& aRec) override;
  bool RecordWrite(TReminderRec& aRec) override;
  bool RecordDelete(std::uint32_t aId) override;
  bool _RecordAdd(const TReminderRec& aRec) override;
  bool _RecordModify(const TReminderRec& aRec) override;
  bool _RecordDelete(const TReminderRec& aRec) override;
  bool RecordExists(std::uint32_t aId) override;
  bool RecordsRead(const TReminderIds& aIds, TReminderRecs& aRecs) override;

  const TWizardFields& Wizards() const { return FWizards; }
  // The attached "Reminders_Doc" (none when no database manager is there).
  const Ref<TDocumentLinkFile>& DocFile() const { return FDocFile; }
  // The next number of this table alone: the highest one + 1, 1 for an empty table. False when
  // the table's range on its numbers cannot be set (and no number is to be had).
  bool NextReminderId(std::uint32_t& aId);
  // Why the last RecordWrite wrote nothing, when it was the numbering (else empty: the table's
  // own error says it).
  const std::string& NumberError() const { return FNumberError; }
  // Hands the change archive a change of a reminder's row (no old row for a new reminder, no new
  // one for a deleted one): the table keeps no records of its own, its callers do.
  void MemoryRecord(const TReminderRec* Old, const TReminderRec* New);

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  bool AssignNumber(std::uint32_t& aId);
  void ToRow(const TReminderRec& aRec, void* Row);
  void FromRow(const void* Row, TReminderRec& aRec);
  bool UseIdIndex();
  bool SeekId(std::uint32_t aId, void* Row);

  TWizardFields FWizards;
  Ref<TDocumentLinkFile> FDocFile;
  Ref<IUserReminderFile> FUserReminderFile;
  Ref<ILinkReminderFile> FLinkReminderFile;
  std::string FNumberError;
};

class TUserReminderFile : public TJivFile, public virtual IUserReminderFile {
public:
  using TJivFile::TJivFile;
  // The table in the database manager's default session.
  static Ref<TUserReminderFile> Open(const std::string& aDatabaseName, const std::string& aTableName,
                                     const std::string& aPassword, TJivError& aError);

  bool ExistId(std::uint32_t aUser, std::uint32_t aId) override;
  bool RecordsRead(std::uint32_t aUser, TReminderIds& aIds) override;
  bool RecordsReadByStatus(std::uint32_t aUser, tStatusReminder aStatus, TReminderIds& aIds) override;
  bool ReadUsersByStatus(std::uint32_t aId, tStatusReminder aStatus, TReminderIds& oUsers) override;
  bool WriteRec(const TUserReminderRec& Rec) override;
  bool RecordsWrite(std::uint32_t aUser, const TReminderIds& aIds) override;
  bool DeleteRec(const TUserReminderRec& Rec) override;
  bool RecordsDelete(std::uint32_t aUser) override;
  bool RecordsDeleteForId(std::uint32_t aId) override;
  bool Clear() override;
};

class TLinkReminderFile : public TJivFile, public virtual ILinkReminderFile {
public:
  using TJivFile::TJivFile;
  // The link table of a graphic file (its data table + "_LREM") in the default session.
  static Ref<TLinkReminderFile> Open(const std::string& aDatabaseName, const std::string& aTableName,
                                     const std::string& aPassword, TJivError& aError);

  bool ExistId(const TGrfIdt& aIdt, std::uint32_t aId) override;
  bool ExistAnyObjectForId(std::uint32_t aId) override;
  bool RecordsRead(const TGrfIdt& aIdt, TReminderIds& aIds) override;
  bool WriteRec(const TLinkReminderRec& Rec) override;
  bool RecordsWrite(const TGrfIdt& aIdt, const TReminderIds& aIds) override;
  bool DeleteRec(const TLinkReminderRec& Rec) override;
  bool RecordsDelete(const TGrfIdt& aIdt) override;
  bool RecordsDeleteForId(std::uint32_t aId) override;
  // The objects a reminder is linked to, in the order of the link index; Step is called after each
  // and ends the walk when it answers false.
  std::vector<TGrfIdt> ObjectsForId(std::uint32_t aId, const std::function<bool()>& Step = {});
  bool CopyAllRecords(const TGrfIdt& aSrcIdt, const TGrfIdt& aDestIdt) override;
  TReminderIds MergeRecordsToDA(const TGrfIdt& aIdt, const TReminderIds& aSrcIds) override;
  bool Clear() override;
};

// The reminder database: the one application module 9 names (the vector layer's when it has
// none of its own); empty without an application-server client.
std::string ReminderDatabaseName();

// The statements of the counts, for the active user and the day Today (its date alone counts).
enum TReminderCount : std::uint8_t { rcUnreadSinceToday, rcUnreadBeforeToday, rcToday };
std::string ReminderCountStatement(TReminderCount Count, std::uint32_t User, TDateTime Today);
// The active user's reminders of a count on the day Today: 0 when the reminder database has no
// table "Reminders", -1 when the statement gives no result.
int ReminderCount(TReminderCount Count, TDateTime Today);
// The counts of the reminder toolbar, on the workstation's day.
int ReminderCountUnread(bool SinceToday);
int ReminderCountToday();

}  // namespace korvi
