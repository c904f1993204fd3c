#include "exchange/shapefile/T_ShpFile.h"

#include <algorithm>

#include "exchange/R_DbfSession.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "rtl/SysUtils.h"

namespace korvi {

// --- the attribute table ---

TjivFields TShpDbFile::StandardFields() {
  return MakeJivFields({TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
                        TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
                        TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
                        TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo"),
                        TjivField::Make("Gid", "", jivAnsiString, 20, fmData, "Grafický identifikátor")});
}

TjivIndices TShpDbFile::StandardIndices() {
  return MakeJivIndices({TjivIndex::Make("Idt", "Kind;Level;Specif;Number", "Číslo", true, true, false, false),
                         TjivIndex::Make("Gid", "Gid", "Grafický identifikátor", false, false, false, false)});
}

Ref<IShpDbFile> TShpDbFile::Open(const std::string& aSessionName, const std::string& aDatabaseName,
                                 const std::string& aTableName, const TjivFields& aUserDefFields,
                                 bool aCanCreate, bool aCanCreateIndex, TJivError& aError,
                                 tCodePageShp aCodePage) {
  return Open(aSessionName, aDatabaseName, aTableName, aUserDefFields, TjivIndices{}, aCanCreate,
              aCanCreateIndex, aError, aCodePage);
}

Ref<IShpDbFile> TShpDbFile::Open(const std::string& aSessionName, const std::string& aDatabaseName,
                                 const std::string& aTableName, const TjivFields& aUserDefFields,
                                 const TjivIndices& aUserDefIndexes, bool aCanCreate, bool aCanCreateIndex,
                                 TJivError& aError, tCodePageShp aCodePage, bool aExclusive) {
  aError = jivError;
  try {
    const Ref<IjivManager> jiv = TablesJIV();
    if (!jiv) return nullptr;
    const Ref<IjivSession> session = jiv->SessionOpen(aSessionName);
    if (!session) {
      aError = jiv->LastError();
      return nullptr;
    }
    TjivTableInfo info;
    info.FileType = ftExternalDatabase;
    info.Version.Make(1, 0);
    info.Comment = aCodePage == cpAscii ? "LanguageId=Ascii" : "LanguageId=Latin2";
    info.RecordSize = 0;
    TjivTableOpenOptions options;
    options.Include(ooCanRestructure);
    options.Include(ooTestType);
    options.Include(ooTestVersion);
    if (aCanCreate) options.Include(ooCanCreate);

    TjivFields fields;
    TjivIndices indices;
    if (jiv->TableExists(aSessionName, aDatabaseName, aTableName)) {
      Ref<IjivTable> t = jiv->TableOpen(aSessionName, aDatabaseName, aTableName, "");
      if (t) {
        fields = t->GetFields();
        indices = t->GetIndices();
        t->Close();
      }
    } else {
      fields = StandardFields();
      auto has = [](const auto& List, const std::string& Name) {
        return std::any_of(List.begin(), List.end(), [&](const auto& x) { return SameText(x.Name, Name); });
      };
      for (TjivField f : aUserDefFields) {
        f.Name = StrToAsciiName(f.Name);
        if (!has(fields, f.Name)) fields.push_back(f);
      }
      if (aCanCreateIndex) {
        indices = StandardIndices();
        for (const TjivIndex& i : aUserDefIndexes)
          if (!has(indices, i.Name)) indices.push_back(i);
      }
    }
    const auto make = [&](TjivTableOpenOptions Options) {
      Ref<TShpDbFile> t(new TShpDbFile(session, omOpen, Options, info, fields, indices,
                                       TJivFullName{aDatabaseName, aTableName, ""}));
      t->Init();
      return t;
    };
    Ref<TShpDbFile> f;
    if (aExclusive) {
      TjivTableOpenOptions alone = options;
      alone.Include(ooExclusive);
      try {
        f = make(alone);
      } catch (const EjivException& e) {
        // Another holds the table open: it is written as a shared table, as others write it.
        if (e.Error().Number != jivTblOpened) throw;
      }
    }
    if (!f) f = make(options);
    aError = EmptyJivError;
    return Ref<IShpDbFile>(f);
  } catch (...) {
    aError = ErrorOfException(std::current_exception());
    return nullptr;
  }
}

void TShpDbFile::AfterOpen() {
  // A back end without indices has no "Idt" to make current.
  if (Table() && Table()->IndexIndex("Idt") >= 0) Table()->SetActiveIndex("Idt");
}

bool TShpDbFile::RecordExist(const void* Rec) {
  TWork w(*this);
  if (!Table() || Table()->GetActiveIndex().empty()) return false;
  return Table()->Seek(Rec, true, KeyFieldCount(), rdForward);
}

bool TShpDbFile::RecordExist(const TGrfIdt& Idt) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Idt");
  return Table()->SeekF(TjivValues{TjivValue(TVariant(int(Idt.Kind))), TjivValue(TVariant(int(Idt.Level))),
                                   TjivValue(TVariant(Idt.Specif)), TjivValue(TVariant(Idt.Number))},
                        true);
}

bool TShpDbFile::RecordRead(void* Rec) {
  TWork w(*this);
  return Table() && Table()->RecordRead(Rec, true);
}

bool TShpDbFile::RecordWrite(const void* Rec) {
  TWork w(*this);
  if (!Table()) return false;
  if (RecordExist(Rec)) return Table()->RecordModify(Rec, true);
  return Table()->RecordAdd(Rec);
}

bool TShpDbFile::Clear() {
  TWork w(*this);
  return Table() && Table()->Clear();
}

std::string ShpDbSessionName() { return DbfSessionName(); }

}  // namespace korvi
