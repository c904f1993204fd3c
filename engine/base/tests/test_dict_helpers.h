#pragma once
// Shared helpers of the dictionary tests: error expectations and stream round trips.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxllStreams.h"
#include "engine/base/nxsdDataDictionary.h"

namespace korvi::dicttest {

// Runs f and answers the engine error code it raised (0 when it raised nothing). The message of
// the error is left in aMessage.
TnxErrorCode ErrorOf(const std::function<void()>& f, std::string* aMessage = nullptr);

// The dictionary's stream for a client version, as bytes.
TnxBytes DictBytes(TnxDataDictionary& aDict, std::uint32_t aClientVersion);

// A new dictionary read from bytes.
std::unique_ptr<TnxDataDictionary> DictFromBytes(const TnxBytes& aBytes, const std::string& aBaseName = "T");

// Writes with a writer over a memory stream and answers the bytes.
template <class F>
TnxBytes Written(F&& aWrite) {
  TnxMemoryStream s;
  {
    TnxWriter w(s);
    aWrite(w);
  }
  return TnxBytes(s.Memory(), s.Memory() + s.Size());
}

// Reads bytes with a reader.
template <class F>
void ReadBytes(const TnxBytes& aBytes, F&& aRead) {
  TnxMemoryStream s;
  s.Write(aBytes.data(), static_cast<std::int64_t>(aBytes.size()));
  s.Seek(0, soBeginning);
  TnxReader r(s);
  aRead(r);
}

}  // namespace korvi::dicttest
