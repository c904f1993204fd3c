#pragma once
// Test kit of the full-text engines: reading the tokens a full-text index makes of a record,
// and a table with a bit-array full-text index kept up to date as the server's cursor does it
// (record and ordinary keys first, then the full-text cursor engine), with readers of what the
// token trees and bit arrays hold.

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/base/nxllMemoryStream.h"
#include "engine/storage/nxseFullTextMaintenance.h"
#include "engine/storage/tests/IndexKit.h"

namespace korvi::test {

struct TTok {
  std::string Word;
  std::int32_t Distance = 0;
  std::int16_t Field = 0;
  bool operator==(const TTok&) const = default;
};

std::ostream& operator<<(std::ostream& aOut, const TTok& aTok);

// The engine error code an action raised, 0 when it raised none.
TnxErrorCode ErrorCodeOf(const std::function<void()>& aAction);

// Every token a source gives after a reset.
std::vector<TTok> ReadTokens(TnxBaseTokenSourceCursorEngine* aSource);

// The bit numbers set in a bit array (the count checked against them).
std::set<std::uint32_t> BitsOf(TnxBaseBlobEngine& aBlobs, TnxBaseTransaction* aTrans, std::int64_t aBlobNr);

struct TTokenEntry {
  std::uint16_t Segment = 0;
  std::string Word;
  std::int64_t BlobNr = 0;
  std::int16_t Field = 0;  // per-field keys only
};

// The entries of a token tree in key order.
std::vector<TTokenEntry> TokenEntries(TnxBaseIndexEngine* aIndex, TnxBaseTransaction* aTrans);

}  // namespace korvi::test
