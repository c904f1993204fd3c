#include "shell/gui/R_Documents.h"

#include <cctype>

#include "base/T_TypeTables.h"

#include "rtl/CodePage.h"
#include "rtl/Exceptions.h"
#include "rtl/Stream.h"
#include "rtl/SysUtils.h"

namespace korvi {

// The captions and masks of the shared type tables (their literals end in a zero byte).
const std::array<TDocumentTypeRec, DocumentTypeCount> DocumentTypes = [] {
  std::array<TDocumentTypeRec, DocumentTypeCount> r{};
  for (std::size_t t = 0; t < r.size(); ++t)
    r[t] = {DocumentTypeCaptions[t].data(), DocumentTypeFileMasks[t].data()};
  return r;
}();

namespace {

// The next extension of a mask list (from its first "." up to its first ";"); the list is cut
// after that ";".
std::string TakeNextExtension(std::string& List) {
  std::size_t semi = List.find(';');
  std::size_t dot = List.find('.');
  std::string ext;
  if (dot != std::string::npos && (semi == std::string::npos || dot < semi))
    ext = List.substr(dot, semi == std::string::npos ? std::string::npos : semi - dot);
  List = semi == std::string::npos ? std::string() : List.substr(semi + 1);
  return ext;
}

bool DocumentExtSame(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(A[i])) != std::tolower(static_cast<unsigned char>(B[i]))) return false;
  return true;
}

std::vector<std::string> SplitDocumentText(const std::string& Text, char Sep) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    std::size_t at = Text.find(Sep, from);
    out.push_back(Text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return out;
}

void WriteClipString(TStream& S, const std::string& Text) {
  std::string bytes = Utf8ToUtf16LE(Text);
  S.WriteInt32(static_cast<std::int32_t>(bytes.size() / 2));
  if (!bytes.empty()) S.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

std::string ReadClipString(TStream& S) {
  std::int32_t chars = S.ReadInt32();
  if (chars < 0 || static_cast<std::int64_t>(chars) * 2 > S.Size() - S.Position())
    throw EReadError("Poškozený seznam dokumentů: délka textu přesahuje data");
  std::string bytes(static_cast<std::size_t>(chars) * 2, '\0');
  if (chars) S.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  try {
    return Utf16LEToUtf8(bytes);
  } catch (const std::exception&) {
    throw EReadError("Poškozený seznam dokumentů: text není platný");
  }
}

}  // namespace

TDocumentType PictureFileType(const std::string& FileName) {
  std::size_t slash = FileName.find_last_of('/');
  std::size_t dot = FileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return dtUnknown;
  std::string ext = FileName.substr(dot);
  for (int t = 0; t < DocumentTypeCount; ++t) {
    std::string list = DocumentTypes[t].Masks;
    while (!list.empty())
      if (DocumentExtSame(TakeNextExtension(list), ext)) return static_cast<TDocumentType>(t);
  }
  return dtUnknown;
}

std::string PictureFileFilter(TDocumentTypes Types, bool AllPictures, bool AllFiles) {
  std::string out;
  if (AllPictures) {
    std::string joined;
    for (int t = 1; t < DocumentTypeCount; ++t)
      if (Types & (1u << t)) joined += (joined.empty() ? "" : ";") + std::string(DocumentTypes[t].Masks);
    if (!joined.empty()) out = "Všechny obrázky (" + joined + ")|" + joined + "|";
  }
  for (int t = 0; t < DocumentTypeCount; ++t)
    if (Types & (1u << t)) {
      std::string masks = DocumentTypes[t].Masks;
      out += std::string(DocumentTypes[t].Name) + " (" + masks + ")|" + masks + "|";
    }
  if (AllFiles) out += "Všechny soubory (*.*)|*.*|";
  return out;
}

std::string DocumentClipsToStr(const TDocumentClips& Clips) {
  std::string out;
  for (std::size_t i = 0; i < Clips.size(); ++i) {
    const TDocumentClip& c = Clips[i];
    if (i) out += "\\";
    out += c.Table.DatabaseName + ";" + c.Table.TableName + ";" + c.Table.Password + ";" + std::to_string(c.Id);
  }
  return out;
}

void StrToDocumentClips(const std::string& Text, TDocumentClips& Clips) {
  Clips.clear();
  // A text that is not UTF-8 (from a damaged file or clipboard) names no table faithfully: it
  // gives no clips rather than names the stream form would change.
  if (Text.empty() || !IsValidUtf8(Text)) return;
  for (const std::string& item : SplitDocumentText(Text, '\\')) {
    std::vector<std::string> f = SplitDocumentText(item, ';');
    TDocumentClip c;
    c.Table.DatabaseName = f[0];
    if (f.size() > 1) c.Table.TableName = f[1];
    if (f.size() > 2) c.Table.Password = f[2];
    c.Id = StrToIntDef(f.back(), 0);
    Clips.push_back(std::move(c));
  }
}

Ref<IStreamAdapter> DocumentClipsToStream(const TDocumentClips& Clips) {
  auto* mem = new TMemoryStream();
  auto stream = MakeRef<TStreamAdapter2>(mem, TStreamOwnership::soOwned);
  mem->WriteInt32(static_cast<std::int32_t>(Clips.size()));
  for (const TDocumentClip& c : Clips) {
    WriteClipString(*mem, c.Table.DatabaseName);
    WriteClipString(*mem, c.Table.TableName);
    WriteClipString(*mem, c.Table.Password);
    mem->WriteInt32(c.Id);
  }
  mem->SetPosition(0);
  return stream;
}

void DocumentClipsFromStream(const Ref<IStreamAdapter>& Stream, TDocumentClips& Clips) {
  if (!Stream || !Stream->GetStream()) throw EReadError("Seznam dokumentů chybí");
  TStream& s = *Stream->GetStream();
  std::int32_t count = s.ReadInt32();
  // Every clip takes at least 16 bytes: a count beyond the data is damage, not a reason to
  // reserve memory for it.
  if (count < 0 || static_cast<std::int64_t>(count) * 16 > s.Size() - s.Position())
    throw EReadError("Poškozený seznam dokumentů: počet přesahuje data");
  TDocumentClips read;
  read.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    TDocumentClip c;
    c.Table.DatabaseName = ReadClipString(s);
    c.Table.TableName = ReadClipString(s);
    c.Table.Password = ReadClipString(s);
    c.Id = s.ReadInt32();
    read.push_back(std::move(c));
  }
  Clips = std::move(read);
}

}  // namespace korvi
