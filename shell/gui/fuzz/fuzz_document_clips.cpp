// libFuzzer target: document clips read from arbitrary text and from arbitrary stream bytes never
// crash; damaged streams are refused with EReadError only; clips read either way are written and
// read back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rtl/Exceptions.h"
#include "rtl/Stream.h"
#include "shell/gui/R_Documents.h"

using namespace korvi;

namespace {

bool SameClips(const TDocumentClips& A, const TDocumentClips& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (A[i].Table.DatabaseName != B[i].Table.DatabaseName || A[i].Table.TableName != B[i].Table.TableName ||
        A[i].Table.Password != B[i].Table.Password || A[i].Id != B[i].Id)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::string text(reinterpret_cast<const char*>(Data), Size);

  TDocumentClips fromText;
  StrToDocumentClips(text, fromText);
  // Through the stream form, any clips come back as they were.
  TDocumentClips back;
  DocumentClipsFromStream(DocumentClipsToStream(fromText), back);
  if (!SameClips(fromText, back)) std::abort();

  auto* mem = new TMemoryStream();
  mem->WriteBuffer(Data, static_cast<std::int64_t>(Size));
  mem->SetPosition(0);
  auto stream = MakeRef<TStreamAdapter2>(mem, TStreamOwnership::soOwned);
  TDocumentClips fromStream{{TJivFullName{"keep", "", ""}, 7}};
  try {
    DocumentClipsFromStream(stream, fromStream);
  } catch (const EReadError&) {
    if (fromStream.size() != 1 || fromStream[0].Id != 7) std::abort();  // nothing lost on refusal
    return 0;
  }
  TDocumentClips again;
  DocumentClipsFromStream(DocumentClipsToStream(fromStream), again);
  if (!SameClips(fromStream, again)) std::abort();
  return 0;
}
