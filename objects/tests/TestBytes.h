#pragma once
// Building byte vectors of stored forms field by field in the tests.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "rtl/CodePage.h"

namespace korvi::testbytes {

class TB {
public:
  TB() = default;
  TB(std::initializer_list<int> Bytes) {
    for (int b : Bytes) V.push_back(static_cast<std::uint8_t>(b));
  }
  TB& u8(int B) {
    V.push_back(static_cast<std::uint8_t>(B));
    return *this;
  }
  TB& u16(unsigned X) { return u8(X & 0xFF).u8((X >> 8) & 0xFF); }
  TB& u32(std::uint32_t X) { return u16(X & 0xFFFF).u16(X >> 16); }
  TB& i32(std::int32_t X) { return u32(static_cast<std::uint32_t>(X)); }
  TB& i64(std::int64_t X) {
    return u32(static_cast<std::uint32_t>(X)).u32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(X) >> 32));
  }
  TB& f64(double D) {
    std::uint64_t u;
    std::memcpy(&u, &D, 8);
    return i64(static_cast<std::int64_t>(u));
  }
  TB& f32(float F) {
    std::uint32_t u;
    std::memcpy(&u, &F, 4);
    return u32(u);
  }
  TB& size(double S, int Unit) { return f64(S).u8(Unit); }
  // A counted UTF-16 text.
  TB& utf16(const std::string& T) {
    const std::string b = Utf8ToUtf16LE(T);
    i32(static_cast<std::int32_t>(b.size() / 2));
    return raw(b);
  }
  // Windows-1250 bytes with an int32 or a one-byte count.
  TB& ansi32(const std::string& T) {
    const std::string b = Utf8ToCp1250(T);
    i32(static_cast<std::int32_t>(b.size()));
    return raw(b);
  }
  TB& ansi8(const std::string& T) {
    const std::string b = Utf8ToCp1250(T);
    u8(static_cast<int>(b.size()));
    return raw(b);
  }
  TB& raw(const std::string& B) {
    V.insert(V.end(), B.begin(), B.end());
    return *this;
  }
  TB& add(const TB& O) {
    V.insert(V.end(), O.V.begin(), O.V.end());
    return *this;
  }
  TB& idt(int Kind, unsigned Level, std::int32_t Specif, std::int32_t Number) {
    return u8(Kind).u16(Level).i32(Specif).i32(Number);
  }

  std::vector<std::uint8_t> V;
};

}  // namespace korvi::testbytes
