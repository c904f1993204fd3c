// libFuzzer target: a pasted object list as another program may have put it on the clipboard,
// with the documents each object claims in its application data "Documents". The list reads as a
// paste reads it; each object's documents read without fault, the same as the program's own
// reader of document clips reads them, and never keep a password; written again they read back
// to the same clips.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "layers/grf/layer/S_GrfDocumentLinks.h"
#include "objects/R_GrfStream.h"
#include "objects/T_GrfObject.h"
#include "objects/T_MapObject.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "shell/gui/R_Documents.h"

using namespace korvi;

namespace {

void PastedDocumentsCheck(const std::string& Text) {
  const std::vector<TGrfDocumentClip> clips = StrToGrfDocumentClips(Text);
  TDocumentClips theirs;
  StrToDocumentClips(Text, theirs);
  if (clips.size() != theirs.size()) std::abort();
  for (std::size_t i = 0; i < clips.size(); ++i)
    if (clips[i].DatabaseName != theirs[i].Table.DatabaseName || clips[i].TableName != theirs[i].Table.TableName ||
        clips[i].Id != theirs[i].Id)
      std::abort();
  const std::string written = GrfDocumentClipsToStr(clips);
  TDocumentClips back;
  StrToDocumentClips(written, back);
  for (const TDocumentClip& c : back)
    if (!c.Table.Password.empty()) std::abort();
  const std::vector<TGrfDocumentClip> again = StrToGrfDocumentClips(written);
  if (again.size() != clips.size()) std::abort();
  for (std::size_t i = 0; i < clips.size(); ++i)
    if (again[i].DatabaseName != clips[i].DatabaseName || again[i].TableName != clips[i].TableName ||
        again[i].Id != clips[i].Id)
      std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterNVObjectClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first line is a documents text on its own, the rest the object list.
  std::size_t cut = 0;
  while (cut < size && data[cut] != '\n') ++cut;
  PastedDocumentsCheck(std::string(reinterpret_cast<const char*>(data), cut));
  const std::size_t from = cut < size ? cut + 1 : size;
  auto list = MakeRef<TMapObjects>();
  std::string error;
  TGrfReader in(data + from, size - from);
  if (!list->LoadFromStreamData(in, error)) return 0;
  for (int i = 0; i < list->Count(); ++i)
    if (Ref<IGrfObject> obj = QueryInterface<IGrfObject>(list->GetObject(i)))
      PastedDocumentsCheck(obj->GetAppData("Documents"));
  return 0;
}
