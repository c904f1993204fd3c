// libFuzzer target: the shapefile reader over a main file and its index. The input's first two
// bytes give the length of the index part, the rest is the main file. Reading never crashes nor
// reads past either file: it ends, or refuses a record with its error; every shape read gives
// its graphic object and pile elements and saves its content bytes.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "exchange/shapefile/T_ShpFile.h"

using namespace korvi;

namespace {

const std::string& Folder() {
  static const std::string f = [] {
    const char* shm = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(shm) + "/korvi_fuzz_shp_" + std::to_string(getpid());
  }();
  return f;
}

void Put(const std::string& Name, const std::uint8_t* Data, std::size_t Size) {
  std::ofstream f(Name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t idx = std::min<std::size_t>(size - 2, std::size_t(data[0]) | (std::size_t(data[1]) << 8));
  const std::string shp = Folder() + ".shp";
  Put(Folder() + ".shx", data + 2, idx);
  Put(shp, data + 2 + idx, size - 2 - idx);
  TJivError e;
  TjivTableOpenOptions o;
  o.Include(ooReadOnly);
  for (TCoordType ct : {ctJTSK, ctWGS}) {
    Ref<IShpFile> f = TShpFile::Open(shp, o, ct, uomtMillimetre, e);
    if (!f) return 0;
    std::string log;
    f->ReadElements(
        [](const Ref<IShpElement>& S, void*, bool&, std::string&) {
          if (!S) return;
          S->SaveToGrf();
          S->SaveToPile();
          S->BasicRect();
          S->SaveToData();
        },
        nullptr, log);
    // Walking back over a damaged index refuses it as reading does.
    try {
      f->Last();
      f->Prior();
    } catch (const EShpError&) {
    }
  }
  return 0;
}
