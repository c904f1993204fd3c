// Marshalled parameters from a peer that sends anything: every kind of value a described method
// takes, variants and their arrays, interface references, error information, routing paths and
// call contexts read from arbitrary bytes. A value that reads must write and read back the same;
// a reference must never reach an object that was not exported.
//
// Input: one byte choosing the kind, then the bytes of the value stream.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/remote/fuzz/ObjectsFuzzKit.h"

using namespace korvi;
using namespace korvi::fuzz;

namespace {

const TnxValueOps* KindOf(std::uint8_t aChoice) {
  static const TnxValueOps* kinds[] = {
      &TnxValueKind<std::int32_t>::Ops(), &TnxValueKind<std::uint32_t>::Ops(), &TnxValueKind<std::int64_t>::Ops(),
      &TnxValueKind<double>::Ops(),       &TnxValueKind<float>::Ops(),         &TnxValueKind<bool>::Ops(),
      &TnxValueKind<std::string>::Ops(),  &TnxValueKind<TVariant>::Ops(),      &TnxValueKind<TGUID>::Ops(),
      &TnxValueKind<std::vector<std::uint8_t>>::Ops(), &TnxValueKind<Ref<IProbe>>::Ops()};
  return kinds[aChoice % (sizeof kinds / sizeof kinds[0])];
}

constexpr std::size_t kPlace = 64;
static_assert(sizeof(TVariant) <= kPlace && sizeof(std::string) <= kPlace && sizeof(Ref<IProbe>) <= kPlace);

std::vector<std::uint8_t> Written(const TnxValueOps& aOps, const void* aValue, bool& aOK) {
  TBytesStream s;
  {
    TnxWriter w(s);
    aOK = aOps.Write(w, aValue, IProbe::IID) >= 0;
  }
  return s.Bytes();
}

// A value that was read is written, read again and written again: both writings are the same.
void RoundTrip(const TnxValueOps& aOps, const void* aValue) {
  bool ok = false;
  std::vector<std::uint8_t> first = Written(aOps, aValue, ok);
  if (!ok) return;
  TBytesStream s(first);
  TnxReader r(s);
  alignas(16) std::uint8_t place[kPlace];
  aOps.Construct(place);
  if (aOps.Read(r, place, IProbe::IID) < 0) {
    std::fprintf(stderr, "a written %s does not read back\n", aOps.TypeName);
    std::abort();
  }
  std::vector<std::uint8_t> second = Written(aOps, place, ok);
  aOps.Destroy(place);
  if (first != second) {
    std::fprintf(stderr, "%s changed on its way back\n", aOps.TypeName);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  if (aSize < 1) return 0;
  RegisterProbe();
  std::vector<std::uint8_t> bytes(aData + 1, aData + aSize);
  std::uint8_t choice = aData[0];
  TProbeSession session(0xF100);
  // The request reader of the serving side: references resolve only to this process's exports.
  TnxInterfacedRequestReader reader(bytes);
  try {
    switch (choice % 4) {
      case 0: {
        const TnxValueOps& ops = *KindOf(static_cast<std::uint8_t>(choice / 4));
        alignas(16) std::uint8_t place[kPlace];
        ops.Construct(place);
        TnxHResult r = ops.Read(reader, place, IProbe::IID);
        if (r >= 0 && ops.Kind != pkInterface) RoundTrip(ops, place);
        if (r >= 0 && ops.Kind == pkInterface) {
          // Only the probe this session exported can be named; it is resolved to the object itself.
          auto* p = static_cast<Ref<IProbe>*>(static_cast<void*>(place));
          if (*p && !dynamic_cast<TProbe*>(p->get())) std::abort();
        }
        ops.Destroy(place);
        break;
      }
      case 1: {
        TnxErrorInfo info;
        ReadErrorInfo(reader, info);
        break;
      }
      case 2: {
        TnxRoutingPath path;
        ReadRoutingPath(reader, path);
        if (path.size() > nxMaxRoutingPath) std::abort();
        break;
      }
      default:
        reader.ReadContext();
        break;
    }
  } catch (const Exception&) {
    // A malformed stream is refused by the reader.
  }
  return 0;
}
