// Feeds arbitrary bytes to the field mappers: the first bytes choose a pair of field types, their
// sizes, code pages and the data-loss action; the rest is the source field's bytes. A routine
// answers a code or raises a conversion error, and never writes past its target field.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/mappers/nxsdFieldMapper.h"
#include "rtl/Exceptions.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  static const std::uint16_t codePages[] = {0, 1250, 1252, 932};
  TnxFieldType st = static_cast<TnxFieldType>(data[0] % nxFieldTypeCount);
  TnxFieldType tt = static_cast<TnxFieldType>(data[1] % nxFieldTypeCount);
  if (nxIsBlobFieldType(st) || nxIsBlobFieldType(tt) || nxFieldMappers(st, tt).empty()) return 0;
  nxRegisterDictionaryClasses();
  TnxDataDictionary dict;
  TnxFieldsDescriptor* fields = dict.FieldsDescriptor();
  TnxFieldDescriptor* s = fields->AddField("S", "", st, 1 + data[2] % 64, data[3] % 8, false);
  TnxFieldDescriptor* t = fields->AddField("T", "", tt, 1 + data[4] % 64, data[5] % 8, false);
  if (std::uint16_t cp = codePages[data[6] % 4]) s->AddLocaleDescriptor()->SetOverrideStorageCodepage(cp);
  if (std::uint16_t cp = codePages[(data[6] >> 2) % 4]) t->AddLocaleDescriptor()->SetOverrideStorageCodepage(cp);
  TnxFieldMapperDescriptor desc("S", "T", static_cast<TnxDataLossAction>(data[7] % 3));
  TnxMappingMethod m;
  std::unique_ptr<TnxBaseFieldMapper> inst;
  try {
    inst = TnxBaseFieldMapper::CreateMapper(s, nullptr, t, nullptr, &desc, m);
  } catch (const EnxBaseException&) {
    return 0;
  }
  if (!m.Assigned()) return 0;
  // Exactly sized buffers, so that the sanitizer sees every stray access.
  std::vector<std::uint8_t> source(static_cast<std::size_t>(s->Length()), 0);
  std::memcpy(source.data(), data + 8, std::min(source.size(), size - 8));
  std::vector<std::uint8_t> target(static_cast<std::size_t>(t->Length()), 0);
  try {
    TnxErrorCode r = m(source.data(), target.data());
    if (r != 0 && r != DBIERR_INVALIDXLATION && r != nxMapUseDefault) __builtin_trap();
  } catch (const EnxBaseException&) {
  } catch (const EConvertError&) {
  }
  return 0;
}
