#include "base/R_Common.h"
#include "documents/R_DocFiles.h"
#include "documents/S_DocumentSite.h"
#include "rtl/Format.h"
#include "ui/T_CollisionDlg.h"

namespace korvi {

TReadResult TDocumentSiteFile::WriteClips(const std::vector<std::int32_t>& Docs, TStream& Out) {
  FLastErrorStr.clear();
  std::vector<std::int32_t> ids;
  for (const std::int32_t id : Docs)
    if (Exists(id)) ids.push_back(id);
  Out.WriteInt32(static_cast<std::int32_t>(ids.size()));
  for (const std::int32_t id : ids) {
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(FTable->GetRecordSize()), 0);
    FTable->ActivatePrimaryIndex();
    FTable->RecordFindF({TjivValue(static_cast<std::int64_t>(id))}, rec.data(), true);
    FTable->RecordToStream(rec.data(), Ref<IStream>(MakeRef<TStreamAdapter2>(&Out)), true);
    FTable->RecordNull(rec.data());
    TMemoryStream content;
    const TReadResult r = ReadDocData(id, content);
    if (r != lrOK) return r;
    Out.WriteInt64(content.Size());
    Out.Write(content.Memory(), content.Size());
  }
  return lrOK;
}

TReadResult TDocumentSiteFile::PasteDocs(std::int32_t Topic, const std::string& Caption, const std::string& Comment,
                                         TDateTime AcquisitionDate, TStream& Data, std::vector<std::int32_t>& DocIds,
                                         TDocumentTypes DocTypes, int Existing, std::vector<std::string>* Skipped) {
  FLastErrorStr.clear();
  DocIds.clear();
  auto left = [&] { return Data.Size() - Data.Position(); };
  std::int32_t count = 0;
  if (left() < 4 || Data.Read(&count, 4) != 4 || count < 0) return Fail("PasteDocs", "Chybný proud dokumentů", mtWrn);
  const Ref<IStream> in = MakeRef<TStreamAdapter2>(&Data);
  for (std::int32_t i = 0; i < count && left() > 0; ++i) {
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(FTable->GetRecordSize()), 0);
    const bool read = FTable->RecordFromStream(rec.data(), in);
    TDocumentSiteRec head;
    if (read) {
      auto text = [&](const char* F) {
        const TjivValue v = FTable->GetTrueValue(rec.data(), F);
        return v.IsNull() || v.IsEmpty() ? std::string() : v.AsString();
      };
      auto num = [&](const char* F) {
        const TjivValue v = FTable->GetTrueValue(rec.data(), F);
        return v.IsNull() || v.IsEmpty() ? std::int64_t{0} : v.AsInt64();
      };
      head.DocId = static_cast<std::int32_t>(num("DocId"));
      head.SourceName = text("SourceName");
      const std::int64_t type = num("DocType");
      head.DocType = type >= 0 && type < DocumentTypeCount ? static_cast<TDocumentType>(type) : dtUnknown;
      head.Caption = text("Caption");
      head.Comment = text("Comment");
      const TjivValue date = FTable->GetTrueValue(rec.data(), "AcquisitionDate");
      head.AcquisitionDate = date.IsNull() || date.IsEmpty() ? 0 : date.AsDateTime();
    }
    FTable->RecordNull(rec.data());
    std::int64_t length = -1;
    if (!read || left() < 8 || Data.Read(&length, 8) != 8 || length <= 0 || length > left())
      return Fail("PasteDocs", Format("Chybný proud dokumentů u dokumentu %d", static_cast<std::int64_t>(i) + 1), mtWrn);
    head.Topic = Topic;
    head.SourceName = DocBaseName(head.SourceName);
    if (head.SourceName.empty()) head.SourceName = Format("dokument%d%s", head.DocId, DocumentTypeInfo(head.DocType).DefaultExt);
    if (!Caption.empty()) head.Caption = Caption;
    if (!Comment.empty()) head.Comment = Comment;
    if (AcquisitionDate != 0) head.AcquisitionDate = AcquisitionDate;
    if (!(DocTypes & DocumentTypeBit(head.DocType))) {
      if (Skipped) Skipped->push_back(Format("Nepodporovaný typ dokumentu dokumentu %s!", head.SourceName));
      Data.Seek(length, TSeekOrigin::soCurrent);
      continue;
    }
    // The content moves through a stream of its own, never more than the stream holds.
    TMemoryStream content;
    content.SetSize(length);
    if (Data.Read(content.Memory(), length) != length) return Fail("PasteDocs", "Chybný proud dokumentů", mtWrn);
    content.Seek(0, TSeekOrigin::soBeginning);
    if (head.DocId != 0 && Exists(head.DocId)) {
      if (Existing == csAbort) return lrAbort;
      if (Existing == csOverwrite) {
        const TReadResult r = ModifyDoc(head, content);
        if (r == lrAbort) return r;
        if (r == lrError) continue;
      }
      DocIds.push_back(head.DocId);
      continue;
    }
    if (head.DocId == 0) head.DocId = UniqueDocId();
    const TReadResult r = WriteDoc(head, content);
    if (r == lrAbort) return r;
    if (r == lrError) continue;
    TDocumentSiteRec stored, dup;
    ReadHead(head.DocId, stored);
    if (FindDuplicate(head.DocId, stored.Crc, stored.Size, content, dup)) {
      DeleteDocs({head.DocId});
      DocIds.push_back(dup.DocId);
    } else {
      DocIds.push_back(head.DocId);
    }
  }
  return lrOK;
}

}  // namespace korvi
