#include "documents/R_DocImport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "base/R_Conv.h"
#include "base/R_Strings.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/R_DocContent.h"
#include "rtl/Stream.h"

namespace korvi {

namespace fs = std::filesystem;

namespace {

// TDateTime counts days from 30 December 1899; file times count seconds from 1970.
constexpr double ImportEpochDays = 25569.0;

double ImportFileDays(const std::string& Name) {
  struct stat st{};
  if (::stat(Name.c_str(), &st) != 0) return 0;
  return ImportEpochDays + static_cast<double>(st.st_mtim.tv_sec) / 86400.0;
}

std::string ImportNum(std::int64_t V) { return FormatNumber(static_cast<double>(V), 0, false); }

// A file's bytes as a stream; empty when it cannot be read.
bool ReadImportFile(const std::string& Name, TMemoryStream& Out) {
  TFileStream* f = nullptr;
  try {
    f = new TFileStream(Name, fmOpenRead | fmShareDenyWrite);
  } catch (const std::exception&) {
    return false;
  }
  std::unique_ptr<TFileStream> hold(f);
  Out.CopyFrom(*f, 0);
  Out.Seek(0, TSeekOrigin::soBeginning);
  return true;
}

}  // namespace

std::string TDocImporter::TopicPath(const std::string& TargetPath, const std::string& RelativeFolder) {
  std::string rel = RelativeFolder;
  // The last separator ("B\C\") adds no level.
  while (!rel.empty() && rel.back() == '\\') rel.pop_back();
  return JoinWithSeparator(TargetPath, rel, "\\");
}

bool TDocImporter::Entry(const std::string& Path, const std::string& Relative, bool IsDir,
                         const TDocImportOptions& Options) {
  if (OnStep && OnStep()) {
    FInterrupted = true;
    return false;
  }
  if (IsDir) {
    FSite->WriteTopic(TopicPath(FTopicPath, Relative));
    return true;
  }
  const std::string name = fs::path(Path).filename().string();
  const TDocumentType type = DocumentTypeOfFile(name);
  if (!(Options.Types & DocumentTypeBit(type))) return true;

  // The folder of the file, relative to the chosen one ("" for the chosen one itself).
  const std::size_t cut = Relative.rfind('\\');
  const std::string folder = cut == std::string::npos ? std::string() : Relative.substr(0, cut + 1);
  const std::string topicPath = Options.SubDir ? TopicPath(FTopicPath, folder) : FTopicPath;
  TDocumentSiteRec rec;
  rec.DocId = FSite->UniqueDocId();
  rec.Topic = Options.SubDir ? std::max<std::int32_t>(0, FSite->WriteTopic(topicPath)) : FTopic;
  rec.DocType = type;
  rec.SourceName = name;
  const std::size_t dot = name.rfind('.');
  rec.Caption = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  rec.AcquisitionDate = ImportFileDays(Path);
  rec.Comment = Options.Comment;
  if (Ref<IAsc> asc = TablesASC()) rec.History.CreationTime = asc->ServerTime();
  if (Ref<ISysAdminMgr> admin = TablesSysAdmin()) rec.History.CreationUser = admin->ActiveUser();
  const std::string shown = JoinWithSeparator(topicPath, name, "\\");

  TMemoryStream data;
  if (!ReadImportFile(Path, data)) {
    Log(mtErr, "Chyba při zápisu " + shown + " - soubor nelze otevřít");
    ++FErrorCount;
    return true;
  }
  TDocumentSiteRec stored;
  if (FSite->FindDoc(rec.Topic, name, stored)) {
    if (std::fabs(stored.AcquisitionDate - rec.AcquisitionDate) * 86400.0 < 1.0) return true;
    if (!OnConfirmOverwrite || !OnConfirmOverwrite("Přepsat dokument " + stored.SourceName + "?")) return true;
    TDocumentSiteRec head = stored;
    head.AcquisitionDate = rec.AcquisitionDate;
    head.Caption = stored.Caption.empty() ? rec.Caption : stored.Caption;
    const TReadResult r = FSite->ModifyDoc(head, data);
    if (r == lrOK) {
      Log(mtInf, "Přepsán dokumnet " + shown);
      ++FSavedCount;
    } else if (r == lrAbort) {
      FInterrupted = true;
      return false;
    } else {
      Log(mtErr, "Chyba při přepisu " + shown + " - " + FSite->LastErrorStr());
      ++FErrorCount;
    }
    return true;
  }
  const TReadResult r = FSite->WriteDoc(rec, data);
  if (r == lrAbort) {
    FInterrupted = true;
    return false;
  }
  if (r == lrError) {
    Log(mtErr, "Chyba při zápisu " + shown + " - " + FSite->LastErrorStr());
    ++FErrorCount;
    return true;
  }
  TDocumentSiteRec written, other;
  if (FSite->ReadHead(rec.DocId, written) && FSite->FindStoredDuplicate(written, other)) {
    Log(mtWrn, "Obsah dokumentu " + name + " je shodný s " +
                   JoinWithSeparator(FSite->ReadTopic(other.Topic, "???"), other.SourceName, "\\") + " (" +
                   ImportNum(other.DocId) + ")!");
    if (OnDuplicateRemoved) OnDuplicateRemoved();
    FSite->ClearDoc(rec.DocId);
    ++FErrorCount;
    return true;
  }
  Log(mtInf, "Přidán dokumnet " + shown);
  ++FSavedCount;
  return true;
}

TReadResult TDocImporter::Run(const TDocImportOptions& Options) {
  FSavedCount = FErrorCount = 0;
  FInterrupted = false;
  FTopicPath = FSite->ReadTopic(FTopic, "???");
  const fs::path root = fs::path(Options.Folder);
  // Depth first, entries by name, a folder's files before its subfolders are entered.
  std::function<bool(const fs::path&, const std::string&)> walk = [&](const fs::path& Dir, const std::string& Rel) {
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(Dir, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    for (const auto& e : entries) {
      const std::string name = e.path().filename().string();
      std::error_code ec2;
      if (e.is_directory(ec2)) {
        if (!Options.Dir) continue;
        const std::string rel = Rel + name + "\\";
        if (Options.SubDir && Options.FreeSubDir && !Entry(e.path().string(), rel, true, Options)) return false;
        if (!walk(e.path(), rel)) return false;
      } else if (e.is_regular_file(ec2)) {
        if (!Entry(e.path().string(), Rel + name, false, Options)) return false;
      }
    }
    return true;
  };
  walk(root, "");
  Log(mtInf, "");
  Log(mtInf, std::string("Import ") + (FInterrupted ? "přerušen" : "dokončen"));
  if (FSavedCount > 0) Log(mtInf, "Uloženo: " + ImportNum(FSavedCount) + " dokumentů");
  if (FErrorCount > 0) Log(mtWrn, "Nalezeno chyb: " + ImportNum(FErrorCount));
  return FInterrupted ? lrAbort : lrOK;
}

}  // namespace korvi
