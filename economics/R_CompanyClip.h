#pragma once
// The clipboard form of company records, and the record buffer of the company list that gives its
// texts back when it goes.

#include <cstdint>
#include <vector>

#include "economics/S_CompanyFile.h"

namespace korvi {

// The clipboard format of company records.
inline constexpr const char* CompanyClipFormat = "QELD companies";

// A record buffer of the company list that frees its texts when it goes.
struct TCompanyListBuf {
  TCompanyListBuf() : Data(CompanyBufferSize, 0) {}
  explicit TCompanyListBuf(const TCompanyRec& R) : TCompanyListBuf() { CompanyToBuffer(R, Data.data()); }
  ~TCompanyListBuf() { CompanyFreeBuffer(Data.data()); }
  TCompanyListBuf(const TCompanyListBuf&) = delete;
  TCompanyListBuf& operator=(const TCompanyListBuf&) = delete;
  std::vector<std::uint8_t> Data;
};

// The clipboard form of one company: the table's version (minor, major), the count (1, 32-bit
// little-endian) and the record in the record-stream form of the data source.
std::vector<std::uint8_t> CompanyClipBytes(const Ref<IjivDataSource>& Source, const TCompanyRec& Rec);
// What the form holds: 0 and the record; 1 an older, 2 a newer version; -1 not the form (too
// short, no record, or a record that does not read within the bytes).
int CompanyFromClipBytes(const Ref<IjivDataSource>& Source, const std::vector<std::uint8_t>& Bytes,
                         TCompanyRec& Rec, std::uint32_t& Count);

}  // namespace korvi
