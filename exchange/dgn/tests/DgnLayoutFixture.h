#pragma once
// Design files laid out byte by byte from the element layouts, not by the writer: a shared cell
// definition with its component and instances placing it, the kinds GDAL cannot write.

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exchange/dgn/DgnElements2d.h"
#include "exchange/dgn/S_DGNFile.h"

namespace korvi::dgntest {

struct LayoutBytes {
  tDgnData B;
  explicit LayoutBytes(std::size_t Size) : B(Size, 0) {}
  void Word(std::size_t At, std::uint16_t V) {
    B[At] = static_cast<std::uint8_t>(V);
    B[At + 1] = static_cast<std::uint8_t>(V >> 8);
  }
  void Le32(std::size_t At, std::int32_t V) { std::memcpy(B.data() + At, &V, 4); }
  void Vax(std::size_t At, double V) { IeeeToVaxDouble(V, B.data() + At); }
  void Name(std::size_t At, const std::string& N) { std::memcpy(B.data() + At, N.data(), std::min<std::size_t>(N.size(), 16)); }
  void Head(std::uint8_t Kind, std::uint8_t Level, bool Complex, const tDgnRange& Range) {
    tElementHdr h;
    h.Kind = Kind;
    h.Level = Level;
    h.Complex = Complex;
    h.Words = static_cast<std::uint16_t>(B.size() / 2 - 2);
    h.Range = Range;
    EncodeElementHdr(h, B.data());
    tDisplayHdr d;
    d.AttributeIndex = static_cast<std::int16_t>(B.size() / 2 - 16);  // no linkages behind the body
    EncodeDisplayHdr(d, B.data() + 28);
    if (Level > 0) B[44 + (Level - 1) / 8] = static_cast<std::uint8_t>(1u << ((Level - 1) % 8));
  }
};

// A placement of the shared cell "LIPA": its origin in units of resolution and its 2 x 2 matrix
// row by row.
struct LayoutInstance {
  std::uint8_t Level;
  std::int32_t X, Y;
  double M[4];
};

// The control block of the compiled-in seed (1 unit of resolution = 1 mm, origin 0), the
// definition "LIPA" (type 34) of one line from (-1000, 0) to (1000, 500) in units about its
// origin, the instances (type 35), and the end-of-design word.
inline void WriteSharedCellLayout(const std::filesystem::path& P, const std::vector<LayoutInstance>& Instances) {
  tDgnData file = DgnSeed2d();
  tDgnData line;
  {
    tDgnLine2d l;
    l.PutComplex(true);
    l.SetPoints({-1000, 0}, {1000, 500});
    l.SetRange(RangeOfPoints({{-1000, 0}, {1000, 500}}));
    std::string e;
    l.SaveToFile(e, [&](const tDgnData& D, std::int32_t) {
      line.insert(line.end(), D.begin(), D.end());
      return true;
    });
  }
  LayoutBytes def(180);
  def.Head(34, 0, false, {-1000, 0, 0, 1000, 500, 0});
  def.Word(36, static_cast<std::uint16_t>((180 - 38 + line.size()) / 2));  // to the end of the component
  def.Word(42, 1);
  def.Le32(52, -1000);
  def.Le32(64, 1000);
  def.Le32(68, 500);
  def.Vax(76, 1);
  def.Vax(100, 1);
  def.Name(164, "LIPA");
  file.insert(file.end(), def.B.begin(), def.B.end());
  file.insert(file.end(), line.begin(), line.end());
  for (const LayoutInstance& i : Instances) {
    LayoutBytes c(180);
    c.Head(35, i.Level, false, {i.X - 2000, i.Y - 2000, 0, i.X + 2000, i.Y + 2000, 0});
    c.Word(42, 1);
    c.Le32(52, -2000);
    c.Le32(56, -2000);
    c.Le32(64, 2000);
    c.Le32(68, 2000);
    for (int k = 0; k < 4; ++k) c.Vax(76 + 8 * k, i.M[k]);
    const std::uint8_t mark[4] = {0x67, 0x01, 0x60, 0x12};
    std::memcpy(c.B.data() + 108 + 28, mark, 4);
    c.Le32(148, i.X);
    c.Le32(152, i.Y);
    c.Le32(160, Rad50Encode("LIPA"));
    c.Name(164, "LIPA");
    file.insert(file.end(), c.B.begin(), c.B.end());
  }
  file.push_back(0xFF);
  file.push_back(0xFF);
  std::ofstream f(P, std::ios::binary);
  f.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

}  // namespace korvi::dgntest
