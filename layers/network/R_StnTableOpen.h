#pragma once
// How the register's tables are made: the registry check, the session (the database manager's
// default or a named one), the table object over its fixed schema, and the document-link table
// "StreetNet_Doc" of the same database attached in the default session.

#include <string>

#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "documents/S_DocumentLink.h"
#include "layers/network/T_StreetNet.h"

namespace korvi {

// The default table info with the table's kind, version and record size.
TjivTableInfo StnTableInfo(TjivFileType FileType, std::uint8_t Major, std::uint8_t Minor, std::int32_t RecordSize);

// T is a TJivFile; one with SetDocFile gets the link table DocTable (StreetNet_Doc unless given)
// of the same database attached, in the default session (the link tables of the register live
// there whichever session the table is opened in). Session empty: the default session.
// Error is jivNotImplemented when the registry or the database manager is missing.
template <class T>
Ref<T> StnMakeTable(const char* Caller, const std::string& Session, TJivOpenMode Mode, const std::string& Database,
                    const std::string& Table, const TjivTableInfo& Info, TjivTableOpenOptions Options,
                    const TjivFields& Fields, const TjivIndices& Indices, TJivError& Error,
                    const std::string& DocTable = StreetNetDocTableName) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces(Caller, cmiJiv)) return nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivSession> session;
  try {
    session = jiv->SessionOpen(Session.empty() ? jiv->DefaultSession() : Session);
  } catch (...) {
    Error = TJivFile::ErrorOfException(std::current_exception());
    return nullptr;
  }
  Ref<T> file;
  if (Mode == omOpen) {
    file = TJivFile::OpenAs<T>(Error, session, Mode, Options, Info, Fields, Indices,
                               TJivFullName::Make(Database, Table, ""));
  } else {
    Error = EmptyJivError;
    file = TJivFile::AttachAs<T>(session, Mode, Options, Info, Fields, Indices,
                                 TJivFullName::Make(Database, Table, ""));
  }
  if constexpr (requires { file->SetDocFile(Ref<TDocumentLinkFile>()); }) {
    if (file)
      file->SetDocFile(TDocumentLinkFile::Attach(jiv->DefaultSession(), Database, DocTable, ""));
  }
  return file;
}

// The opening in a named session that every table of the networks offers: the owner and the
// application name go into the table info, and an older table is restructured.
template <class T>
Ref<T> StnOpenOwned(const char* Caller, const std::string& Session, const std::string& Database,
                    const std::string& Table, TjivTableInfo Info, std::uint32_t Owner, const std::string& AppName,
                    TjivTableOpenOptions Options, const TjivFields& Fields, const TjivIndices& Indices,
                    TJivError& Error, const std::string& DocTable = StreetNetDocTableName) {
  Info.Owner = Owner;
  Info.AppName = AppName;
  Options.Include(ooCanRestructure);
  return StnMakeTable<T>(Caller, Session, omOpen, Database, Table, Info, Options, Fields, Indices, Error, DocTable);
}

// The record writes of the network's tables, over a holder THold of the table's buffer (member
// B, made from the record, giving its texts back when it goes). Index names the index of the key
// (empty: the primary one), KeyFields how many of its fields the key fills. A failed write leaves
// Error in the log when one is given.
//
// Adds the record; with SetHistory stamped as a creation.
template <class THold, class TRec>
bool StnAddRecord(IjivTable& Table, TRec Rec, bool SetHistory, const std::string& Error) {
  if (SetHistory) StnStampHistory(Rec.History, true);
  THold hold(Rec);
  const bool done = Table.RecordAdd(&hold.B);
  if (!done && !Error.empty()) WriteLog(mtErr, Error);
  return done;
}

// Modifies the record of the key, or adds it when there is none; with SetHistory stamped (as a
// creation when added).
template <class THold, class TRec>
bool StnWriteRecord(IjivTable& Table, const std::string& Index, const THold& Key, int KeyFields, TRec Rec,
                    bool SetHistory, const std::string& ModifyError, const std::string& AddError) {
  if (SetHistory) StnStampHistory(Rec.History, false);
  if (Index.empty())
    Table.ActivatePrimaryIndex();
  else
    Table.SetActiveIndex(Index);
  if (Table.Seek(&Key.B, true, KeyFields, rdForward)) {
    THold hold(Rec);
    const bool done = Table.RecordModify(&hold.B, true);
    if (!done && !ModifyError.empty()) WriteLog(mtErr, ModifyError);
    return done;
  }
  return StnAddRecord<THold>(Table, std::move(Rec), SetHistory, AddError);
}

// Deletes the record of the key; false when there is none.
template <class THold>
bool StnDeleteRecord(IjivTable& Table, const std::string& Index, const THold& Key, int KeyFields) {
  if (Index.empty())
    Table.ActivatePrimaryIndex();
  else
    Table.SetActiveIndex(Index);
  return Table.Seek(&Key.B, true, KeyFields, rdForward) && Table.RecordDelete();
}

}  // namespace korvi
