// Conversion of document stores of version 2.7, which kept each document with the map object it
// belonged to, into the layout of version 3.0: documents once in heads, parts and topics, and
// their objects in the link table. The new store is built beside the old one under "_V30_" + T
// and takes the old names only at the end, by renames; a conversion that fails or is killed
// before that leaves the old store as it was.

#include <algorithm>
#include <filesystem>
#include <memory>

#include "base/R_Log.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "documents/R_DocFiles.h"
#include "documents/R_DocRow.h"
#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"
#include "rtl/Format.h"
#include "ui/T_CollisionDlg.h"

namespace korvi {

using namespace docrow;

const TVersion DocumentSiteVersionV27 = TVersion(0x0207);

const TjivFields DocumentSiteFieldsV27 = MakeJivFields({
    TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
    TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Objekt"),
    TjivField::Make("DocId", "Order", jivInt32, 0, fmData, "Dokument"),
    TjivField::Make("DocType", "", jivByte, 0, fmData, ""),
    TjivField::Make("Name", "", jivAnsiString, 100, fmData, "Název"),
    TjivField::Make("AcquisitionDate", "ConversionDate", jivDateTime, 0, fmData, ""),
    TjivField::Make("DocSite", "", jivByte, 0, fmData, "Umístění"),
    TjivField::Make("Link", "SourceName", jivAnsiString, 255, fmData, "Odkaz"),
    TjivField::Make("Size", "", jivInt64, 0, fmData, ""),
    TjivField::Make("SecondaryData", "Content", jivBlob, 0, fmData, "Další údaje"),
    TjivField::Make("Comment", "", jivAnsiText, 0, fmData, ""),
    TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum aktualizace"),
    TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Aktualizoval"),
    TjivField::Make("IsSecondary", "", jivBoolean, 0, fmCalculated, ""),
    TjivField::Make("Select", "", jivBoolean, 0, fmCalculated, "Výběr"),
    TjivField::Make("ObjectName", "", jivAnsiString, 0, fmCalculated, ""),
    TjivField::Make("Picture", "", jivPicture, 0, fmCalculated, "Obrázek"),
});

const TjivIndices DocumentSiteIndicesV27 = MakeJivIndices(
    {TjivIndex::Make("Id", "Kind;Level;Specif;Number;DocId", "Objekt", true, true, false, false)});

const TjivFields DocumentPartFieldsV27 = MakeJivFields({
    TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
    TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Objekt"),
    TjivField::Make("DocId", "", jivInt32, 0, fmData, "Dokument"),
    TjivField::Make("Part", "", jivInt32, 0, fmData, "Část"),
    TjivField::Make("Compress", "", jivBoolean, 0, fmData, "Komprimováno"),
    TjivField::Make("Crc", "", jivWord32, 0, fmData, "CRC"),
    TjivField::Make("Data", "", jivBlob, 0, fmData, "Data"),
});

const TjivIndices DocumentPartIndicesV27 = MakeJivIndices(
    {TjivIndex::Make("Id", "Kind;Level;Specif;Number;DocId;Part", "Pořadí", true, true, false, false)});

namespace {

const char* const NewPrefix = "_V30_";
const char* const OldPrefix = "_V27_";

struct TOldHead {
  TGrfIdt Idt;
  std::int32_t DocId = 0;
  TDocumentType DocType = dtUnknown;
  std::string Name;
  TDateTime AcquisitionDate = 0;
  TDocumentSiteV27 Site = dsBlob;
  std::string Link;
  std::int64_t Size = 0;
  std::string SecondaryData;
  std::string Comment;
  THistoryRec History;
};

// The renames of the last step, in their order, with the message of each one's failure.
struct TRenameStep {
  std::string From, To;
  const char* Error;
};

// The companion tables are named as every store names them (SuffixedTableName), so that the
// conversion renames exactly the tables the store and its link table open afterwards.
std::string Sx(const std::string& Name, const char* Suffix) { return SuffixedTableName(Name, Suffix); }

std::vector<TRenameStep> RenameSteps(const std::string& T) {
  const std::string n = NewPrefix + T, o = OldPrefix + T;
  return {
      {T, o, "starý soubor hlaviček nelze přejmenovat"},
      {Sx(T, "P"), Sx(o, "P"), "starý soubor dílů nelze přejmenovat"},
      {n, T, "nový soubor hlaviček nelze přejmenovat"},
      {Sx(n, "P"), Sx(T, "P"), "nový soubor dílů nelze přejmenovat"},
      {Sx(n, "T"), Sx(T, "T"), "nový soubor témat nelze přejmenovat"},
      {Sx(n, "X"), Sx(T, "X"), "nový soubor odkazů nelze přejmenovat"},
      // The link sites belong to the link table: left behind, the store would have none.
      {Sx(n, "L"), Sx(T, "L"), "nový soubor úložišť odkazů nelze přejmenovat"},
  };
}

TjivTableInfo OldInfo(TjivFileType Type, TVersion Version, std::int32_t RecordSize) {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = Type;
  info.Version = Version;
  info.RecordSize = RecordSize;
  return info;
}

// The content of an old document read part after part from the old parts table, so that a
// comparison with a stored document never holds more than a part of it.
class TOldContentStream : public TPartedContentStream {
public:
  TOldContentStream(const Ref<IjivTable>& Parts, const TOldHead& Head)
      : TPartedContentStream(Head.Size), FParts(Parts), FHead(Head) {}

protected:
  bool ReadStoredPart(std::int32_t Part, std::string& Data, bool& Packed) override {
    TRow row(FParts);
    FParts->ActivatePrimaryIndex();
    const TGrfIdt& i = FHead.Idt;
    if (!FParts->RecordFindF({IntValue(i.Kind), IntValue(i.Level), IntValue(i.Specif), IntValue(i.Number),
                              IntValue(FHead.DocId), IntValue(Part)},
                             row.Rec(), true))
      return false;
    Data = StreamBytes(row.Get("Data"));
    const TjivValue c = row.Get("Compress");
    Packed = !c.IsNull() && !c.IsEmpty() && c.AsBoolean();
    return true;
  }

private:
  const Ref<IjivTable>& FParts;
  const TOldHead& FHead;
};

// The folder part and the name of an old storage link ("Foto\2003\dub.jpg"), refusing a link that
// would lead out of the chosen folder.
bool SplitStorageLink(const std::string& Link, std::vector<std::string>& Folders, std::string& Name) {
  std::vector<std::string> parts;
  std::string cur;
  for (const char c : Link + "\\") {
    if (c == '\\' || c == '/') {
      if (!cur.empty() && cur != "." && !(cur.size() == 2 && cur[1] == ':')) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (parts.empty()) return false;
  for (const auto& p : parts)
    if (p == "..") return false;
  Name = parts.back();
  parts.pop_back();
  Folders = parts;
  return DocBaseName(Name) == Name;
}

bool TableThere(const Ref<IjivManager>& Jiv, const std::string& S, const std::string& D, const std::string& T) {
  return Jiv->TableExists(S, D, T);
}

}  // namespace

bool FinishDocumentStoreV27Renames(const std::string& SessionName, const std::string& DatabaseName,
                                   const std::string& TableName) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || TableName.empty() || TableName.find('<') != std::string::npos) return true;
  if (!TableThere(jiv, SessionName, DatabaseName, OldPrefix + TableName)) return true;
  const auto steps = RenameSteps(TableName);
  bool pending = false;
  for (std::size_t i = 2; i < steps.size(); ++i)
    pending = pending || TableThere(jiv, SessionName, DatabaseName, steps[i].From);
  if (!pending) return true;
  // The new tables were whole before the first rename: the renames go on where they stopped.
  bool ok = true;
  for (const auto& s : steps) {
    if (TableThere(jiv, SessionName, DatabaseName, s.To)) continue;
    if (!TableThere(jiv, SessionName, DatabaseName, s.From)) continue;
    if (!jiv->TableRename(SessionName, DatabaseName, s.From, s.To)) {
      WriteLogFmt(mtErr, "FinishDocumentStoreV27Renames: %s/%s: %s", DatabaseName, TableName, s.Error);
      ok = false;
      break;
    }
  }
  return ok;
}

bool ConvertDocumentStoreV27(const std::string& SessionName, const std::string& DatabaseName,
                             const std::string& TableName, const std::string& Password, std::string& Message,
                             const TDocumentConvertOptions& Options) {
  Message.clear();
  if (TableName.find('<') != std::string::npos) {
    Message = "nelze restrukturalizovat soubor v paměti";
    return false;
  }
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) {
    Message = "chybí správce databází";
    return false;
  }
  auto warn = [&](const std::string& Text) {
    WriteLog(mtWrn, "ConvertDocumentStoreV27: " + Text);
    if (Options.Warnings) Options.Warnings->push_back(Text);
  };
  if (!FinishDocumentStoreV27Renames(SessionName, DatabaseName, TableName)) {
    Message = "nedokončenou konverzi nelze dokončit";
    return false;
  }

  // 1, 2: the old tables, tested by type, version, record size and fields.
  const TjivTableOpenOptions oldOpt{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields};
  Ref<IjivTable> oldHeads =
      jiv->TableOpen(SessionName, DatabaseName, TableName, Password, DocumentSiteFieldsV27, DocumentSiteIndicesV27,
                     OldInfo(ftDocumentSite, DocumentSiteVersionV27, 73), oldOpt, nullptr, nullptr);
  if (!oldHeads) {
    if (jiv->LastError().Number == jivTblTestVersionProgramFailed) return true;  // not of version 2.7
    Message = "chyba při otevření starého souboru hlaviček - " + JivErrorText(jiv->LastError());
    return false;
  }
  Ref<IjivTable> oldParts =
      jiv->TableOpen(SessionName, DatabaseName, Sx(TableName, "P"), Password, DocumentPartFieldsV27,
                     DocumentPartIndicesV27, OldInfo(ftDocumentPart, TVersion(0x0100), 28), oldOpt, nullptr, nullptr);
  if (!oldParts) {
    Message = "chyba při otevření starého souboru dílů - " + JivErrorText(jiv->LastError());
    oldHeads->Close();
    return false;
  }

  // 3: the new store and its links under "_V30_" + T, from nothing.
  const std::string newName = NewPrefix + TableName;
  for (const char* suffix : {"", "P", "T", "X", "L"})
    if (TableThere(jiv, SessionName, DatabaseName, Sx(newName, suffix)))
      jiv->TableDelete(SessionName, DatabaseName, Sx(newName, suffix));
  TJivError err;
  Ref<TDocumentSiteFile> site = TDocumentSiteFile::Open(SessionName, DatabaseName, newName, Password, true, err);
  Ref<TDocumentLinkFile> links =
      site ? TDocumentLinkFile::Open(SessionName, DatabaseName, newName, Password, true, err) : nullptr;
  auto closeAll = [&]() {
    if (links) links->Close();
    if (site) site->Close();
    links = nullptr;
    site = nullptr;
    if (oldParts) oldParts->Close();
    if (oldHeads) oldHeads->Close();
    oldParts = oldHeads = nullptr;
  };
  if (!site || !links) {
    Message = "chyba při otevření nového souboru " + newName + " - " + JivErrorText(err);
    closeAll();
    return false;
  }

  // 4: the old heads, one by one.
  std::vector<TOldHead> heads;
  TJivFile::ReadRecords(pmNone, "", oldHeads, "", true, rdForward, [&](void* Buf) {
    auto get = [&](const char* F) { return oldHeads->GetTrueValue(Buf, F); };
    TOldHead h;
    h.Idt = TGrfIdt::Make(static_cast<TGrfKind>(AsInt(get("Kind"))), static_cast<std::uint16_t>(AsInt(get("Level"))),
                          static_cast<std::int32_t>(AsInt(get("Specif"))),
                          static_cast<std::int32_t>(AsInt(get("Number"))));
    h.DocId = static_cast<std::int32_t>(AsInt(get("DocId")));
    const std::int64_t type = AsInt(get("DocType"));
    h.DocType = type >= 0 && type < DocumentTypeCount ? static_cast<TDocumentType>(type) : dtUnknown;
    h.Name = AsText(get("Name"));
    h.AcquisitionDate = AsDate(get("AcquisitionDate"));
    h.Site = static_cast<TDocumentSiteV27>(std::min<std::int64_t>(AsInt(get("DocSite")), 3));
    h.Link = AsText(get("Link"));
    h.Size = AsInt(get("Size"));
    h.SecondaryData = StreamBytes(get("SecondaryData"));
    h.Comment = AsText(get("Comment"));
    h.History.CreationTime = AsDate(get("CreationTime"));
    h.History.CreationUser = static_cast<std::uint32_t>(AsInt(get("CreationUser")));
    h.History.UpdateTime = AsDate(get("UpdateTime"));
    h.History.UpdateUser = static_cast<std::uint32_t>(AsInt(get("UpdateUser")));
    heads.push_back(std::move(h));
  });

  // A link keeps the old row's history, not the time of the conversion.
  auto link = [&](const TOldHead& H, std::int32_t DocId) {
    if (!links->AddLink(H.Idt, TDocumentLink{"", DocId})) return false;
    const Ref<IjivTable>& t = links->Table();
    TRow row(t);
    t->ActivatePrimaryIndex();
    if (t->RecordFindF({IntValue(H.Idt.Kind), IntValue(H.Idt.Level), IntValue(H.Idt.Specif),
                        IntValue(H.Idt.Number), TjivValue(std::string()), IntValue(DocId)},
                       row.Rec(), false)) {
      row.Set("CreationTime", TjivValue::FromDate(H.History.CreationTime));
      row.Set("CreationUser", IntValue(H.History.CreationUser));
      row.Set("UpdateTime", TjivValue::FromDate(H.History.UpdateTime));
      row.Set("UpdateUser", IntValue(H.History.UpdateUser));
      t->RecordModify(row.Rec(), false);
    }
    return true;
  };
  auto newHead = [&](const TOldHead& H, TDocumentType Type, const std::string& SourceName) {
    TDocumentSiteRec r;
    r.DocId = site->UniqueDocId();
    r.DocType = Type;
    r.SourceName = SourceName;
    r.Caption = H.Name;
    r.AcquisitionDate = H.AcquisitionDate;
    r.Comment = H.Comment;
    r.History = H.History;
    return r;
  };
  auto fitName = [](std::string Name, const std::string& Ext) {
    Name = DocBaseName(Name);
    if (Name.empty()) Name = "dokument";
    if (Name.size() + Ext.size() > 64) Name.resize(64 - Ext.size());
    return Name + Ext;
  };

  bool storageAsked = false, haveStorage = false;
  std::string storage;
  const int count = static_cast<int>(heads.size());
  for (int n = 0; n < count; ++n) {
    const TOldHead& h = heads[static_cast<std::size_t>(n)];
    const std::string objText = h.Idt.ToString();
    if (h.Site == dsBlob) {
      if (h.Size <= 0) {
        warn("Prázdný dokument " + h.Name + " u objektu " + objText + " nelze převést");
      } else {
        TDocumentSiteRec r = newHead(h, h.DocType, h.Link.size() > 64 ? fitName(h.Link, "") : h.Link);
        r.Size = h.Size;
        const std::int32_t parts = DocumentPartCount(h.Size);
        // The head's checksum is the running one of the last part.
        TOldContentStream content(oldParts, h);
        std::uint32_t crc = 0;
        {
          TRow row(oldParts);
          oldParts->ActivatePrimaryIndex();
          if (oldParts->RecordFindF({IntValue(h.Idt.Kind), IntValue(h.Idt.Level), IntValue(h.Idt.Specif),
                                     IntValue(h.Idt.Number), IntValue(h.DocId), IntValue(parts - 1)},
                                    row.Rec(), false))
            crc = static_cast<std::uint32_t>(AsInt(row.Get("Crc")));
        }
        r.Crc = crc;
        TDocumentSiteRec dup;
        bool duplicate = site->FindDuplicate(r.DocId, crc, h.Size, content, dup);
        bool written = duplicate;
        if (duplicate) {
          r.DocId = dup.DocId;
        } else {
          // The old parts are copied as they are stored: same size, packing and checksums.
          bool ok = true;
          for (std::int32_t i = 0; ok && i < parts; ++i) {
            TRow row(oldParts);
            oldParts->ActivatePrimaryIndex();
            TDocumentPartRec part;
            ok = oldParts->RecordFindF({IntValue(h.Idt.Kind), IntValue(h.Idt.Level), IntValue(h.Idt.Specif),
                                        IntValue(h.Idt.Number), IntValue(h.DocId), IntValue(i)},
                                       row.Rec(), true);
            if (ok) {
              part.DocId = r.DocId;
              part.Part = i;
              const TjivValue c = row.Get("Compress");
              part.Compress = !c.IsNull() && !c.IsEmpty() && c.AsBoolean();
              part.Crc = static_cast<std::uint32_t>(AsInt(row.Get("Crc")));
              part.Data = StreamBytes(row.Get("Data"));
              ok = site->AddPart(part);
            }
            if (!ok) warn("Chyba při zapsání dílu dokumentu " + h.Name + "\\" + std::to_string(i));
          }
          if (ok && !site->AddHead(r)) {
            warn("Chyba při zapsání hlavičky dokumentu " + h.Name);
            ok = false;
          }
          if (!ok) site->ClearDoc(r.DocId);
          written = ok;
        }
        if (written && !link(h, r.DocId))
          warn("Chyba při zapsání odkazu na dokument " + h.Name + " u objektu " + objText + " " +
               (duplicate ? "  (duplicitní dokument)" : ""));
      }
    } else if (h.Site == dsStorage) {
      if (!storageAsked) {
        storageAsked = true;
        haveStorage = Options.AskStorageFolder && Options.AskStorageFolder(storage) && !storage.empty();
      }
      std::vector<std::string> folders;
      std::string name;
      if (!haveStorage) {
        warn("nezadána cesta na úložiště pro dokument " + h.Link);
      } else if (!SplitStorageLink(h.Link, folders, name)) {
        warn("Chyba při čtení dokumentu z úložiště " + storage + " " + h.Link + " (cesta mimo úložiště)");
      } else {
        std::string topicPath = "Úložiště";
        std::filesystem::path file = std::filesystem::path(storage);
        for (const auto& f : folders) {
          topicPath += "\\" + f;
          file /= std::filesystem::path(f);
        }
        file /= std::filesystem::path(name);
        const std::int32_t topic = site->WriteTopic(topicPath);
        TDocumentSiteRec found;
        if (topic >= 0 && site->FindDoc(topic, name, found)) {
          if (!link(h, found.DocId))
            warn("Chyba při zapsání odkazu dokumentu z úložiště " + h.Link + " u objektu " + objText);
        } else {
          std::int32_t id = 0;
          TDocumentLoadOptions opt;
          opt.Overwrite = csInsert;
          opt.AllowDuplicity = csOverwrite;  // the same content stored already: that document
          opt.ForbiddenTypes.clear();
          std::vector<std::string> msgs;
          const TReadResult res = topic < 0 ? lrError
                                            : site->LoadDoc(topic, h.Name, h.Comment, h.AcquisitionDate,
                                                            file.string(), id, opt, &msgs);
          if (res != lrOK || id == 0 || !link(h, id))
            warn("Chyba při čtení dokumentu z úložiště " + storage + " " + h.Link);
        }
      }
    } else if (h.Site == dsUrl) {
      const std::string url = h.Link.find("http://") == std::string::npos ? "http://" + h.Link : h.Link;
      const std::string text = MakeInternetShortcut(url);
      TDocumentSiteRec r = newHead(h, dtUrl, fitName(h.Name, ".url"));
      TMemoryStream data;
      data.Write(text.data(), static_cast<std::int64_t>(text.size()));
      if (site->WriteDoc(r, data) != lrOK || !link(h, r.DocId))
        warn("Chyba při zapsání odkazu na url " + url + " u objektu " + objText);
    }
    // The video calibration rides along as a document of its own.
    if (!h.SecondaryData.empty()) {
      std::string base = DocBaseName(h.Link);
      const std::size_t dot = base.rfind('.');
      if (dot != std::string::npos && dot > 0) base.resize(dot);
      if (base.empty()) base = h.Name;
      TDocumentSiteRec r = newHead(h, dtCalibration, fitName(base, ".cal"));
      TMemoryStream data;
      data.Write(h.SecondaryData.data(), static_cast<std::int64_t>(h.SecondaryData.size()));
      if (site->WriteDoc(r, data) != lrOK || !link(h, r.DocId))
        warn("Chyba při zapsání kalibrace videa " + h.Name + " u objektu " + objText);
    }
    bool abort = false;
    if (Options.Progress) Options.Progress(n + 1, count, abort);
    if (abort) {
      closeAll();
      return false;  // interrupted: no message, the old tables stay
    }
  }
  closeAll();

  // 5: the renames. Tables of the new names that a link table's opening may have created empty
  // before the conversion would stand in the way; others are kept and stop the conversion.
  for (const char* suffix : {"T", "X", "L"}) {
    const std::string name = Sx(TableName, suffix);
    if (!TableThere(jiv, SessionName, DatabaseName, name)) continue;
    if (Ref<IjivTable> t = jiv->TableOpen(SessionName, DatabaseName, name, Password)) {
      const bool empty = t->GetRecordCount() == 0;
      t->Close();
      t = nullptr;
      if (empty) jiv->TableDelete(SessionName, DatabaseName, name);
    }
  }
  for (const char* suffix : {"", "P"})
    if (TableThere(jiv, SessionName, DatabaseName, Sx(OldPrefix + TableName, suffix)))
      jiv->TableDelete(SessionName, DatabaseName, Sx(OldPrefix + TableName, suffix));
  const auto steps = RenameSteps(TableName);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const bool ok = (!Options.OnRename || Options.OnRename(static_cast<int>(i))) &&
                    jiv->TableRename(SessionName, DatabaseName, steps[i].From, steps[i].To);
    if (ok) continue;
    Message = steps[i].Error;
    // Back to where it began: the store stays of version 2.7 and whole.
    for (std::size_t k = i; k-- > 0;)
      if (!jiv->TableRename(SessionName, DatabaseName, steps[k].To, steps[k].From))
        WriteLogFmt(mtErr, "ConvertDocumentStoreV27: %s/%s: %s nelze vrátit na %s", DatabaseName, TableName,
                    steps[k].To, steps[k].From);
    return false;
  }
  return true;
}

}  // namespace korvi
