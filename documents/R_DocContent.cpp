#include "documents/R_DocContent.h"

#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cctype>

namespace korvi {

namespace {

const std::array<TDocumentTypeInfo, DocumentTypeCount> TypeInfos = {{
    {"Nepodporovaný dokument", "Všechny dokumenty", "*.*", ".bin"},
    {"Obrázek", "Obrázky", "*.jpg;*.jpeg;*.bmp;*.png;*.gif;*.jpe;*.jfif;*.tiff;*.tif;*.wmf;*.emf;*.ico", ".jpg"},
    {"Dokument aplikace Word", "Dokumenty aplikace Word", "*.docx;*.docm;*.doc;*.dotx;*.dotm;*.dot", ".docx"},
    {"Soubor aplikace Excel", "Soubory aplikace Excel",
     "*.xlsx;*.xlsm;*.xlsb;*.xls;*.xlam;*.xla;*.xll;*.xltx;*.xltm;*.xlt;*.xlw;*.xlm", ".xlsx"},
    {"Soubor Adobe PDF", "Soubory Adobe PDF", "*.pdf", ".pdf"},
    {"Video soubor", "Video soubory", "*.mpeg;*.mpg;*.m1v;*.mp2;*.mp4;*.mpa;*.mpe;*.ifo;*.vob;*.avi;*.wmv;*.flv",
     ".mpeg"},
    {"Textový soubor", "Textové soubory", "*.txt;*.csv", ".txt"},
    {"Soubor RTF", "Soubory RTF", "*.rtf", ".rtf"},
    {"Soubor Html", "Soubory Html", "*.htm;*.html;*.mht;*.mhtml", ".htm"},
    {"Kalibrace videa", "Kalibrace videa", "*.cal", ".cal"},
    {"Odkaz na adresu url", "Odkaz na www", "*.url", ".url"},
    {"Audio soubor", "Audio soubory", "*.mp3;*.mid;*.wav", ".mp3"},
}};

std::string Lower(std::string_view S) {
  std::string r(S);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// The largest number of bytes whose sums cannot overflow 32 bits before the reduction
// (255 n (n + 1) / 2 + (n + 1) (65520) <= 2^32 - 1).
constexpr std::size_t AdlerBlock = 5552;
constexpr std::uint32_t AdlerBase = 65521;

}  // namespace

const TDocumentTypeInfo& DocumentTypeInfo(TDocumentType Type) {
  return TypeInfos[Type < DocumentTypeCount ? Type : dtUnknown];
}

TDocumentType DocumentTypeOfFile(std::string_view FileName) {
  const std::size_t slash = FileName.find_last_of("/\\");
  const std::string_view base = slash == std::string_view::npos ? FileName : FileName.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == base.size()) return dtUnknown;
  const std::string ext = "*" + Lower(base.substr(dot));
  for (int t = 1; t < DocumentTypeCount; ++t) {
    std::string_view masks = TypeInfos[t].FileMasks;
    while (!masks.empty()) {
      const std::size_t semi = masks.find(';');
      const std::string_view mask = masks.substr(0, semi);
      if (mask == ext) return static_cast<TDocumentType>(t);
      masks = semi == std::string_view::npos ? std::string_view() : masks.substr(semi + 1);
    }
  }
  return dtUnknown;
}

bool DocumentTypeCompressed(TDocumentType Type) {
  switch (Type) {
    case dtPicture:
    case dtVideo:
    case dtUrl:
    case dtAudio:
      return false;
    default:
      return true;
  }
}

namespace {

// The byte-at-a-time running sums, for what the wide step leaves and where it is not built.
void AdlerBytes(std::uint32_t& a, std::uint32_t& b, const unsigned char* p, std::size_t n) {
  while (n >= 8) {
    a += p[0]; b += a;
    a += p[1]; b += a;
    a += p[2]; b += a;
    a += p[3]; b += a;
    a += p[4]; b += a;
    a += p[5]; b += a;
    a += p[6]; b += a;
    a += p[7]; b += a;
    p += 8;
    n -= 8;
  }
  while (n-- > 0) {
    a += *p++;
    b += a;
  }
}

#if defined(__SSE2__)
// Sixteen bytes at a time. Over one 16-byte piece the byte-wise step adds to b sixteen times the
// a it found plus the bytes weighted 16, 15, ..., 1; so a block adds to b its length times the a
// it started with, sixteen times the sum of the byte sums of the pieces before each piece, and the
// weighted sums. Counted in 64-bit lanes and reduced once a block, as the byte-wise step does.
void AdlerWide(std::uint32_t& a, std::uint32_t& b, const unsigned char* p, std::size_t pieces) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i weightsHigh = _mm_set_epi16(9, 10, 11, 12, 13, 14, 15, 16);
  const __m128i weightsLow = _mm_set_epi16(1, 2, 3, 4, 5, 6, 7, 8);
  __m128i sums = zero;      // byte sums so far, two 64-bit lanes
  __m128i sumsBefore = zero;  // the byte sums before each piece, added up, two 64-bit lanes
  __m128i weighted = zero;  // the weighted sums, four 32-bit lanes
  for (std::size_t i = 0; i < pieces; ++i, p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    sumsBefore = _mm_add_epi64(sumsBefore, sums);
    sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, zero));
    weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), weightsHigh));
    weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), weightsLow));
  }
  alignas(16) std::uint64_t s[2], sb[2];
  alignas(16) std::uint32_t w[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(s), sums);
  _mm_store_si128(reinterpret_cast<__m128i*>(sb), sumsBefore);
  _mm_store_si128(reinterpret_cast<__m128i*>(w), weighted);
  const std::uint64_t bytesSum = s[0] + s[1];
  const std::uint64_t bb = b + static_cast<std::uint64_t>(a) * pieces * 16 + 16 * (sb[0] + sb[1]) +
                           static_cast<std::uint64_t>(w[0]) + w[1] + w[2] + w[3];
  a = static_cast<std::uint32_t>((a + bytesSum) % AdlerBase);
  b = static_cast<std::uint32_t>(bb % AdlerBase);
}
#endif

}  // namespace

std::uint32_t DocumentChecksum(std::uint32_t Running, const void* Data, std::size_t Size) {
  const auto* p = static_cast<const unsigned char*>(Data);
  std::uint32_t a = Running & 0xFFFF;
  std::uint32_t b = Running >> 16;
  while (Size > 0) {
    std::size_t n = std::min(Size, AdlerBlock);
    Size -= n;
#if defined(__SSE2__)
    const std::size_t pieces = n / 16;
    if (pieces > 0) {
      AdlerWide(a, b, p, pieces);
      p += pieces * 16;
      n -= pieces * 16;
    }
#endif
    AdlerBytes(a, b, p, n);
    p += n;
    a %= AdlerBase;
    b %= AdlerBase;
  }
  return (b << 16) | a;
}

bool CompressDocumentPart(std::string_view Data, std::string& Packed) {
  uLongf len = compressBound(static_cast<uLong>(Data.size()));
  Packed.resize(len);
  if (compress2(reinterpret_cast<Bytef*>(Packed.data()), &len, reinterpret_cast<const Bytef*>(Data.data()),
                static_cast<uLong>(Data.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
    Packed.clear();
    return false;
  }
  Packed.resize(len);
  return true;
}

bool InflateDocumentPart(std::string_view Packed, std::size_t MaxSize, std::string& Data) {
  Data.clear();
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Packed.data()));
  z.avail_in = static_cast<uInt>(Packed.size());
  // Room grows with what comes out, never past MaxSize (plus one byte that shows an overrun).
  std::size_t cap = std::min<std::size_t>(MaxSize + 1, std::max<std::size_t>(Packed.size() * 4, 4096));
  Data.resize(cap);
  int rc = Z_OK;
  while (true) {
    z.next_out = reinterpret_cast<Bytef*>(Data.data() + z.total_out);
    z.avail_out = static_cast<uInt>(cap - z.total_out);
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) break;
    if (z.total_out > MaxSize) break;  // more than the part may hold
    if (z.avail_out == 0 && cap < MaxSize + 1) {
      cap = std::min<std::size_t>(MaxSize + 1, cap * 2);
      Data.resize(cap);
      continue;
    }
    if (rc == Z_BUF_ERROR || z.avail_in == 0) break;  // the stream stops before its end
  }
  const bool ok = rc == Z_STREAM_END && z.total_out <= MaxSize && z.avail_in == 0;
  const std::size_t got = z.total_out;
  inflateEnd(&z);
  if (!ok) {
    Data.clear();
    return false;
  }
  Data.resize(got);
  return true;
}

}  // namespace korvi
