#pragma once
// Stores of version 2.7 written for the conversion's tests: old heads keyed by the object and
// old parts, packed and checked as version 3.0 keeps them.

#include <string>
#include <vector>

#include "dbaccess/JIV.h"
#include "documents/R_DocRow.h"
#include "documents/S_DocumentSite.h"

namespace korvi::doctest {

struct TConvOldDoc {
  TGrfIdt Idt;
  std::int32_t DocId;
  TDocumentType Type;
  std::string Name;
  TDocumentSiteV27 Site;
  std::string Link;
  std::string Content;      // dsBlob: stored in the old parts
  std::string Calibration;  // SecondaryData
};

// The old key of a document's head and parts: its object and its number.
inline void SetOldDocKey(docrow::TRow& Row, const TConvOldDoc& Doc) {
  using docrow::IntValue;
  Row.Set("Kind", IntValue(Doc.Idt.Kind));
  Row.Set("Level", IntValue(Doc.Idt.Level));
  Row.Set("Specif", IntValue(Doc.Idt.Specif));
  Row.Set("Number", IntValue(Doc.Idt.Number));
  Row.Set("DocId", IntValue(Doc.DocId));
}

// False with Why when a table or row cannot be written.
inline bool WriteOldStore(IjivManager& Mgr, const std::string& Session, const std::string& Database,
                          const std::string& T, const std::vector<TConvOldDoc>& Docs, std::string& Why) {
  using namespace docrow;
  const TjivTableOpenOptions opt{ooCanCreate};
  TjivTableInfo hi = EmptyJivTableInfo;
  hi.FileType = ftDocumentSite;
  hi.Version = DocumentSiteVersionV27;
  TjivTableInfo pi = hi;
  pi.FileType = ftDocumentPart;
  pi.Version = TVersion(0x0100);
  Ref<IjivTable> heads =
      Mgr.TableOpen(Session, Database, T, "", DocumentSiteFieldsV27, DocumentSiteIndicesV27, hi, opt, nullptr, nullptr);
  if (!heads) {
    Why = Mgr.LastErrorStr();
    return false;
  }
  Ref<IjivTable> parts = Mgr.TableOpen(Session, Database, T + "P", "", DocumentPartFieldsV27, DocumentPartIndicesV27,
                                       pi, opt, nullptr, nullptr);
  if (!parts) {
    Why = Mgr.LastErrorStr();
    return false;
  }
  bool ok = true;
  for (const TConvOldDoc& d : Docs) {
    TRow h(heads);
    SetOldDocKey(h, d);
    h.Set("DocType", IntValue(d.Type));
    h.Set("Name", TjivValue(d.Name));
    h.Set("AcquisitionDate", TjivValue::FromDate(40000.25));
    h.Set("DocSite", IntValue(d.Site));
    h.Set("Link", TjivValue(d.Link));
    h.Set("Size", IntValue(static_cast<std::int64_t>(d.Content.size())));
    if (!d.Calibration.empty()) h.Set("SecondaryData", TjivValue(BytesStream(d.Calibration)));
    h.Set("Comment", TjivValue("pozn " + d.Name));
    h.Set("CreationTime", TjivValue::FromDate(39000.5));
    h.Set("CreationUser", IntValue(7));
    if (!heads->RecordAdd(h.Rec())) {
      Why = heads->LastErrorStr();
      ok = false;
      break;
    }
    std::uint32_t crc = 0;
    for (std::int32_t i = 0; ok && d.Site == dsBlob && i < DocumentPartCount(static_cast<std::int64_t>(d.Content.size()));
         ++i) {
      const std::string plain = d.Content.substr(static_cast<std::size_t>(i) * DocumentPartSize, DocumentPartSize);
      crc = DocumentChecksum(crc, plain);
      std::string stored;
      const bool packed = DocumentTypeCompressed(d.Type) && CompressDocumentPart(plain, stored);
      TRow p(parts);
      SetOldDocKey(p, d);
      p.Set("Part", IntValue(i));
      p.Set("Compress", TjivValue(packed));
      p.Set("Crc", IntValue(crc));
      p.Set("Data", TjivValue(BytesStream(packed ? stored : plain)));
      if (!parts->RecordAdd(p.Rec())) {
        Why = parts->LastErrorStr();
        ok = false;
      }
    }
    if (!ok) break;
  }
  heads->Close();
  parts->Close();
  return ok;
}

}  // namespace korvi::doctest
