#include "documents/browsers/R_DocBrowse.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "base/R_Conv.h"
#include "config/M_Cfg.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "ui/I_MapInterface.h"
#include "documents/R_DocContent.h"
#include "documents/R_DocFiles.h"

namespace korvi {

const char* const DocumentsClipFormat = "QELD documents";
const char* const DocumentLinksClipFormat = "QELD document links 2";
const char* const FileListClipFormat = "text/uri-list";

TDocArchiveStep::TDocArchiveStep(const std::string& Caption, const std::string& DatabaseName) {
  if (Ref<IArchiveMgr> a = TablesArchive()) {
    a->MemoryBegin(Caption, DatabaseName);
    FStarted = true;
  }
}

TDocArchiveStep::~TDocArchiveStep() {
  if (!FStarted) return;
  try {
    if (Ref<IArchiveMgr> a = TablesArchive()) a->MemoryEnd();
  } catch (...) {
    // The step's end must not raise a second exception while the first one passes.
  }
}

namespace {
std::int64_t Int(IjivDataSource& S, const void* Rec, const char* Field) {
  const TjivValue v = S.GetTrueValue(Rec, Field);
  return v.IsNull() || v.IsEmpty() ? 0 : v.AsInt64();
}
std::string Text(IjivDataSource& S, const void* Rec, const char* Field) {
  const TjivValue v = S.GetTrueValue(Rec, Field);
  return v.IsNull() || v.IsEmpty() ? std::string() : v.AsString();
}
TDateTime Date(IjivDataSource& S, const void* Rec, const char* Field) {
  const TjivValue v = S.GetTrueValue(Rec, Field);
  return v.IsNull() || v.IsEmpty() ? 0 : v.AsDateTime();
}
}  // namespace

TDocumentSiteRec HeadFromRecord(IjivDataSource& S, const void* Rec) {
  TDocumentSiteRec h;
  h.DocId = static_cast<std::int32_t>(Int(S, Rec, "DocId"));
  h.Topic = static_cast<std::int32_t>(Int(S, Rec, "Topic"));
  h.SourceName = Text(S, Rec, "SourceName");
  const std::int64_t type = Int(S, Rec, "DocType") & 0x7F;
  h.DocType = type < DocumentTypeCount ? static_cast<TDocumentType>(type) : dtUnknown;
  h.Caption = Text(S, Rec, "Caption");
  h.AcquisitionDate = Date(S, Rec, "AcquisitionDate");
  h.Size = Int(S, Rec, "Size");
  h.Crc = static_cast<std::uint32_t>(Int(S, Rec, "Crc"));
  h.Comment = Text(S, Rec, "Comment");
  h.History.CreationTime = Date(S, Rec, "CreationTime");
  h.History.CreationUser = static_cast<std::uint32_t>(Int(S, Rec, "CreationUser"));
  h.History.UpdateTime = Date(S, Rec, "UpdateTime");
  h.History.UpdateUser = static_cast<std::uint32_t>(Int(S, Rec, "UpdateUser"));
  return h;
}

void HeadToRecord(IjivDataSource& S, void* Rec, const TDocumentSiteRec& h) {
  S.SetValue(Rec, "DocId", TjivValue(static_cast<std::int64_t>(h.DocId)));
  S.SetValue(Rec, "Topic", TjivValue(static_cast<std::int64_t>(h.Topic)));
  S.SetValue(Rec, "SourceName", TjivValue(h.SourceName));
  S.SetValue(Rec, "DocType", TjivValue(static_cast<std::int64_t>(h.DocType)));
  S.SetValue(Rec, "Caption", TjivValue(h.Caption));
  S.SetValue(Rec, "AcquisitionDate", TjivValue::FromDate(h.AcquisitionDate));
  S.SetValue(Rec, "Size", TjivValue(h.Size));
  S.SetValue(Rec, "Crc", TjivValue(static_cast<std::int64_t>(h.Crc)));
  S.SetValue(Rec, "Comment", TjivValue(h.Comment));
  S.SetValue(Rec, "CreationTime", TjivValue::FromDate(h.History.CreationTime));
  S.SetValue(Rec, "CreationUser", TjivValue(static_cast<std::int64_t>(h.History.CreationUser)));
  S.SetValue(Rec, "UpdateTime", TjivValue::FromDate(h.History.UpdateTime));
  S.SetValue(Rec, "UpdateUser", TjivValue(static_cast<std::int64_t>(h.History.UpdateUser)));
}

std::string DocTypeNumbers(std::uint16_t Types) {
  std::string s;
  for (int t = 0; t < DocumentTypeCount; ++t)
    if (Types & (1u << t)) s += (s.empty() ? "" : ",") + std::to_string(t);
  return s;
}

std::string DocTypePluralNames(std::uint16_t Types) {
  std::string s;
  for (int t = 0; t < DocumentTypeCount; ++t)
    if (Types & (1u << t))
      s += (s.empty() ? "" : ", ") + std::string(DocumentTypeInfo(static_cast<TDocumentType>(t)).PluralName);
  return s;
}

std::string JoinNumbers(const std::vector<std::int32_t>& Numbers) {
  std::string s;
  for (std::int32_t n : Numbers) s += (s.empty() ? "" : ",") + std::to_string(n);
  return s;
}

std::string SqlTextLiteral(const std::string& Text) {
  std::string s = "'";
  for (char c : Text) {
    if (c == '\'') s += '\'';
    s += c;
  }
  return s + "'";
}

bool ClipboardHoldsDocuments() {
  const QMimeData* m = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData() : nullptr;
  if (!m) return false;
  if (m->hasFormat(QString::fromLatin1(DocumentsClipFormat)) || m->hasFormat(QString::fromLatin1(DocumentLinksClipFormat)) ||
      m->hasUrls())
    return true;
  if (!m->hasText()) return false;
  const QString t = m->text().trimmed();
  return t.startsWith("http://", Qt::CaseInsensitive) || t.startsWith("https://", Qt::CaseInsensitive);
}

std::vector<std::string> DroppedFiles(const QMimeData& Data) {
  const QByteArray list = Data.data(QString::fromLatin1(FileListClipFormat));
  return DroppedFileNames(std::string_view(list.constData(), static_cast<std::size_t>(list.size())));
}

int SettingsJpegQuality() {
  Ref<IMapInterface> reg = MapInterface();
  Ref<IMapCfgMgr> cfg = reg ? QueryInterface<IMapCfgMgr>(reg->Cfg()) : nullptr;
  const int q = cfg ? cfg->JpegQuality() : 0;
  return q > 0 ? q : 85;
}

std::string WithUrlValue(const std::string& Content, const std::string& Url) {
  std::size_t start = 0;
  while (start < Content.size()) {
    std::size_t end = Content.find('\n', start);
    if (end == std::string::npos) end = Content.size();
    std::size_t stop = end;
    if (stop > start && Content[stop - 1] == '\r') --stop;
    const std::string line = Content.substr(start, stop - start);
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos && LowerCase(Trim(line.substr(0, eq))) == "url")
      return Content.substr(0, start) + line.substr(0, eq + 1) + Url + Content.substr(stop);
    start = end + 1;
  }
  std::string out = Content;
  if (!out.empty() && out.back() != '\n') out += "\r\n";
  return out + "URL=" + Url;
}

}  // namespace korvi
