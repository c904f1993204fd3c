// libFuzzer target: the batch read stream a server sends the engine back end (status, record
// count, block lengths, records and BLOB items with their positions), read into record buffers
// as RecordsRead reads it, with and without BLOBs. A damaged stream is refused with the layer's
// error before any buffer is written; a stream that is read gives every buffer's texts and
// streams back when the buffers are emptied (no reference lost or freed twice).
//
// Needs the record conversion and the result codes of the back end, the layer's record buffers
// and the engine's data dictionary: the library dbaccess_vizer_batch.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dbaccess/JIV_Vizer4Engine.h"
#include "dbaccess/R_JIV.h"

using namespace korvi;

namespace {

struct TLayout {
  TnxDataDictionary Dict;
  TjivFieldsInfo Infos;
  int RecordSize = 0;
  TLayout() {
    TnxFieldsDescriptor* f = Dict.FieldsDescriptor();
    f->AddField("Id", "", nxtInt32, 0, 0, false);
    f->AddField("Name", "", nxtWideString, 12, 0, false);
    f->AddField("Kod", "", nxtShortString, 6, 0, false);
    f->AddField("Den", "", nxtDate, 0, 0, false);
    f->AddField("Data", "", nxtBlob, 0, 0, false);
    f->AddField("Text", "", nxtBlobWideMemo, 0, 0, false);
    f->AddField("Memo", "", nxtBlobMemo, 0, 0, false);
    Dict.AddBlobDescriptor();
    Infos = VizerFieldInfos(&Dict);
    for (const auto& i : Infos) RecordSize += i.LogSize;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static TLayout layout;
  const std::size_t live = JivRefLiveCount();
  constexpr int kMax = 16;
  for (bool blobs : {false, true}) {
    std::vector<std::uint8_t> recs(static_cast<std::size_t>(layout.RecordSize) * kMax, 0);
    int count = 0;
    try {
      count = VizerReadBatch(layout.Dict.FieldsDescriptor(), layout.Infos, Data, static_cast<std::int64_t>(Size),
                             blobs, recs.data(), layout.RecordSize, kMax)
                  .Count;
    } catch (const EjivException& e) {
      // Refused whole: nothing was written.
      for (std::uint8_t b : recs)
        if (b != 0) __builtin_trap();
      continue;
    }
    if (count < 0 || count > kMax) __builtin_trap();
    for (int i = 0; i < count; ++i)
      for (const auto& f : layout.Infos)
        if (JivIsRefType(f.Def.DataType)) JivSlotClear(recs.data() + i * layout.RecordSize + f.LogOffset);
  }
  if (JivRefLiveCount() != live) __builtin_trap();
  return 0;
}
