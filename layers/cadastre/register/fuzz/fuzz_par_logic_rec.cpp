// The parcel table's rows read into parcel records: the fields of a row set from any bytes (texts
// longer than their fields, numbers past their types), handed over as a row shorter than the
// record, exactly the record or longer. A short row gives an empty parcel and is not read past
// its bytes; a whole row gives what the unsized reader gives of the same record.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "layers/cadastre/register/fuzz/RegisterFuzzEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace korvi;
  if (Size < 2 || Size > 1 << 14) return 0;
  TRegisterFuzzEngine& engine = RegisterFuzzEngine();
  const Ref<IjivDataSource> source = engine.Par->FetchDataSource();
  if (!source) __builtin_trap();
  const std::size_t record = engine.RecordSize;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(source->GetRecordSize()), 0);
  std::size_t at = 2;
  const auto take = [&](std::size_t N) {
    const std::size_t n = std::min(N, Size - at);
    std::string s(reinterpret_cast<const char*>(Data + at), n);
    at += n;
    return s;
  };
  for (int f = 0; f < source->GetFieldCount() && at < Size; ++f) {
    const TjivField field = source->GetField(f);
    if (field.Mode != fmData) continue;
    const std::string bytes = take(Data[at++ % Size]);
    try {
      if (field.DataType == jivAnsiString || field.DataType == jivAnsiChar) {
        source->SetValue(row.data(), f, TjivValue(bytes));
      } else if (field.DataType == jivDouble || field.DataType == jivDateTime) {
        double d = 0;
        std::memcpy(&d, bytes.data(), std::min<std::size_t>(bytes.size(), sizeof d));
        source->SetValue(row.data(), f, TjivValue(d));
      } else {
        std::int64_t v = 0;
        std::memcpy(&v, bytes.data(), std::min<std::size_t>(bytes.size(), sizeof v));
        source->SetValue(row.data(), f, TjivValue(v));
      }
    } catch (const std::exception&) {
      // A value the field refuses leaves it as it was.
    }
  }
  std::size_t given = record;
  switch (Data[0] % 3) {
    case 0: given = record == 0 ? 0 : Data[1] % record; break;
    case 1: break;
    default: given = record + Data[1]; break;
  }
  // Exactly the bytes said: a read past them is a read past the buffer. The copy shares the row's
  // texts; the row alone gives them back.
  std::vector<std::uint8_t> buffer(given, 0);
  if (!buffer.empty()) std::memcpy(buffer.data(), row.data(), std::min(given, row.size()));
  const tPar sized = engine.Par->RecToLogicRec(buffer.empty() ? nullptr : buffer.data(), given);
  if (given < record) {
    if (!sized.ID.empty() || sized.Id_Ent != 0 || sized.Kmenove_Cislo_Par != 0 || !sized.Katuze_Nazev.empty())
      __builtin_trap();
  } else {
    const tPar whole = engine.Par->RecToLogicRec(row.data());
    if (sized.ID != whole.ID || sized.Id_Ent != whole.Id_Ent || sized.Katuze_Nazev != whole.Katuze_Nazev ||
        sized.Definicni_Bod_Par != whole.Definicni_Bod_Par || sized.Kmenove_Cislo_Par != whole.Kmenove_Cislo_Par ||
        sized.Cena_Nemovitosti != whole.Cena_Nemovitosti || sized.Ident_Bud != whole.Ident_Bud)
      __builtin_trap();
  }
  source->RecordNull(row.data());
  return 0;
}
