#pragma once
// The whole content of an IStream as bytes and back: what the tables keep in their memo and
// picture fields is read and written whole by the code that interprets it.

#include <string>

#include "base/R_Common.h"

namespace korvi {

// The bytes of a stream from its start (none for no stream); the stream is left at its end.
std::string StreamToBytes(const Ref<IStream>& Stream);
// A new stream over an owned copy of the bytes, positioned at its start.
Ref<IStream> BytesToStream(const std::string& Bytes);

}  // namespace korvi
