#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <filesystem>

#include "documents/R_DocFiles.h"
#include "documents/S_DocumentSite.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "ui/T_CollisionDlg.h"

namespace korvi {

namespace {

// TDateTime counts days from 30 December 1899; file times count seconds from 1970.
constexpr double UnixEpochDays = 25569.0;

double FileDays(const std::string& Name) {
  struct stat st{};
  if (::stat(Name.c_str(), &st) != 0) return 0;
  return UnixEpochDays + static_cast<double>(st.st_mtim.tv_sec) / 86400.0;
}

void SetFileDays(const std::string& Name, TDateTime Days) {
  const double secs = (Days - UnixEpochDays) * 86400.0;
  struct timespec t[2];
  t[0].tv_sec = t[1].tv_sec = static_cast<time_t>(std::floor(secs));
  t[0].tv_nsec = t[1].tv_nsec = 0;
  ::utimensat(AT_FDCWD, Name.c_str(), t, 0);
}

}  // namespace

TReadResult TDocumentSiteFile::SaveDoc(std::int32_t DocId, std::string& FileName, int Existing,
                                       const TDocumentProgressProc& Progress) {
  namespace fs = std::filesystem;
  FLastErrorStr.clear();
  TDocumentSiteRec head;
  std::string why;
  if (!ReadHeadStrict(DocId, head, why)) return Fail("SaveDoc", why, mtWrn);
  std::error_code ec;
  if (fs::exists(FileName, ec)) {
    switch (Existing) {
      case csAbort:
        return lrAbort;
      case csSkip:
        return lrOK;
      case csInsert: {
        const fs::path p(FileName);
        std::string next;
        // A name drawn beside the file, its stem and extension kept.
        if (RandomFileName(p.filename().string()).empty())
          return Fail("SaveDoc", "neplatné jméno souboru " + FileName, mtWrn);
        do next = (p.parent_path() / RandomFileName(p.filename().string())).string();
        while (fs::exists(next, ec));
        FileName = next;
        break;
      }
      default:
        if (std::fabs(FileDays(FileName) - head.AcquisitionDate) <= 1.0 / 12 &&
            static_cast<std::int64_t>(fs::file_size(FileName, ec)) == head.Size)
          return lrOK;
    }
  }
  const fs::path folder = fs::path(FileName).parent_path();
  if (!folder.empty() && !fs::exists(folder, ec) && !fs::create_directories(folder, ec))
    return Fail("SaveDoc", "Chyba při založení adresáře \"" + folder.string() + "\"", mtWrn);
  // The new file lies beside the target, so that the rename stays within one file system.
  std::string temp;
  TReadResult r = lrError;
  try {
    {
      std::string tmpl = (folder.empty() ? fs::path(".") : folder).string() + "/.korvi-doc-XXXXXX";
      const int fd = ::mkstemp(tmpl.data());
      if (fd < 0) throw Exception(Format("Soubor %s nelze vytvořit", FileName));
      ::close(fd);
      temp = tmpl;
      TFileStream out(temp, fmCreate);
      r = ReadDocData(DocId, out, Progress);
      if (r == lrOK) out.FlushToDisk();
    }
    if (r != lrOK) {
      fs::remove(temp, ec);
      return r;
    }
    ::chmod(temp.c_str(), 0644);
    SetFileDays(temp, head.AcquisitionDate);
    fs::rename(temp, FileName);
  } catch (const std::exception& e) {
    if (!temp.empty()) fs::remove(temp, ec);
    return Fail("SaveDoc", e.what(), mtWrn);
  }
  return lrOK;
}

}  // namespace korvi

namespace korvi {

namespace {

// Whether the file's extension is one of the masks, compared whole ("*.ex" is no "*.exe").
bool ForbiddenType(const std::string& Masks, const std::string& FileName) {
  std::string ext = std::filesystem::path(FileName).extension().string();
  if (ext.empty()) return false;
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view m = Masks;
  while (!m.empty()) {
    const std::size_t semi = m.find(';');
    std::string mask(m.substr(0, semi));
    for (char& c : mask) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (mask == "*" + ext) return true;
    m = semi == std::string_view::npos ? std::string_view() : m.substr(semi + 1);
  }
  return false;
}

}  // namespace

TReadResult TDocumentSiteFile::LoadDoc(std::int32_t Topic, const std::string& Caption, const std::string& Comment,
                                       TDateTime AcquisitionDate, const std::string& FileName, std::int32_t& DocId,
                                       const TDocumentLoadOptions& Options, std::vector<std::string>* Messages) {
  namespace fs = std::filesystem;
  DocId = 0;
  FLastErrorStr.clear();
  auto say = [&](const std::string& Text) {
    if (Messages) Messages->push_back(Text);
  };
  std::error_code ec;
  if (!fs::is_regular_file(FileName, ec)) {
    say(Format("Dokument %s nenalezen!", FileName));
    return lrOK;
  }
  std::unique_ptr<TFileStream> file;
  try {
    file = std::make_unique<TFileStream>(FileName, fmOpenRead);
  } catch (const std::exception&) {
    say(Format("Dokument %s nelze otevřít!", FileName));
    return lrError;
  }
  TDocumentSiteRec head;
  head.Topic = Topic;
  head.DocType = DocumentTypeOfFile(FileName);
  // The stored name fits its field of 64 characters whole, its extension kept.
  head.SourceName = DocSourceName(FileName);
  head.Caption = Caption.empty() ? fs::path(FileName).stem().string() : Caption;
  head.Comment = Comment;
  head.Size = file->Size();
  head.AcquisitionDate = AcquisitionDate != 0 ? AcquisitionDate : FileDays(FileName);
  if (head.Size == 0) {
    say(Format("Dokument %s je prázdný!", FileName));
    return lrError;
  }
  if (ForbiddenType(Options.ForbiddenTypes, FileName)) {
    say(Format("Dokument %s je zakázaného typu!", FileName));
    return lrError;
  }
  bool replace = false;
  TDocumentSiteRec found;
  if (FindDoc(Topic, head.SourceName, found)) {
    switch (Options.Overwrite) {
      case csAbort:
        return lrAbort;
      case csSkip:
        DocId = found.DocId;
        return lrOK;
      case csInsert:
        head.SourceName = UniqueDocName(Topic, head.SourceName);
        break;
      default:
        head.DocId = found.DocId;
        replace = true;
    }
  }
  if (Options.MaxDocumentSize != 0 && head.Size > Options.MaxDocumentSize * 1024) {
    say("Dokument " + FileName + " je příliš veliký a nebude připojen");
    return lrError;
  }
  if (replace) {
    const TReadResult r = ModifyDoc(head, *file);
    if (r == lrOK) DocId = head.DocId;
    if (r == lrError) say("Chyba při přepisování dokumentu " + head.SourceName);
    return r;
  }
  head.DocId = UniqueDocId();
  const TReadResult r = WriteDoc(head, *file);
  if (r != lrOK) {
    if (r == lrError) say("Chyba při ukládání dokumentu " + FileName);
    return r;
  }
  TDocumentSiteRec stored, dup;
  ReadHead(head.DocId, stored);
  if (FindDuplicate(head.DocId, stored.Crc, stored.Size, *file, dup)) {
    switch (Options.AllowDuplicity) {
      case csAbort:
        ArchiveBack();
        ClearDoc(head.DocId);
        return lrAbort;
      case csSkip:
        ArchiveBack();
        ClearDoc(head.DocId);
        return lrOK;
      case csInsert:
        break;
      default:
        ArchiveBack();
        ClearDoc(head.DocId);
        DocId = dup.DocId;
        return lrOK;
    }
  }
  DocId = head.DocId;
  return lrOK;
}

}  // namespace korvi
