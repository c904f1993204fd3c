#pragma once
// The document kinds that the document store and its dialogs know (each with its Czech name and
// file masks), a file name's kind, the filter text of the open and save dialogs for a set of
// kinds, and the two forms in which lists of document clips (references to document records of a
// table) travel through the clipboard and between windows: a text and a binary stream.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/R_Common.h"
#include "base/T_SharedRecords.h"
#include "dbaccess/T_JIV.h"

namespace korvi {

struct TDocumentTypeRec {
  const char* Name;
  const char* Masks;  // "*.ext;*.ext"
};
extern const std::array<TDocumentTypeRec, DocumentTypeCount> DocumentTypes;

// The first kind (in kind order, masks in list order) one of whose masks has the file's
// extension, letter case aside; dtUnknown when none has.
TDocumentType PictureFileType(const std::string& FileName);
// "Name (masks)|masks|" per kind of the set, after an entry of all the set's masks of kinds 1 to
// 11 ("Všechny obrázky") and before "Všechny soubory (*.*)|*.*|" when asked for.
std::string PictureFileFilter(TDocumentTypes Types, bool AllPictures, bool AllFiles);

struct TDocumentClip {
  TJivFullName Table;
  std::int32_t Id = 0;
};
using TDocumentClips = std::vector<TDocumentClip>;

// Text form: "Database;Table;Password;Id" per clip, clips separated by "\".
std::string DocumentClipsToStr(const TDocumentClips& Clips);
void StrToDocumentClips(const std::string& Text, TDocumentClips& Clips);
// Stream form: 32-bit little-endian count, then per clip three strings (32-bit length in
// characters and UTF-16LE characters) and the 32-bit Id. The new stream owns its bytes and stands
// at its start.
Ref<IStreamAdapter> DocumentClipsToStream(const TDocumentClips& Clips);
// Reads from the stream's position. Damaged data (a count or a length beyond the stream's end, a
// short read, text that is no UTF-16) raise EReadError and leave Clips as they were.
void DocumentClipsFromStream(const Ref<IStreamAdapter>& Stream, TDocumentClips& Clips);

}  // namespace korvi
