// Older data versions of every kind read through the stream form (the form object lists and the
// clipboard use), not only through rows: the same readers behind another envelope.

#include <gtest/gtest.h>

#include <functional>

#include "objects/R_ObjFactory.h"
#include "objects/nonvisual/T_ObjFileAccess.h"
#include "objects/nonvisual/T_ObjHatchDef.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjLineDef.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "objects/nonvisual/T_ObjStyles.h"
#include "objects/nonvisual/T_ObjThemes.h"
#include "objects/nonvisual/tests/NVTestKit.h"

using namespace korvi;
using namespace korvi::nvtest;

namespace {

// The stream form of an object of the kind (version 1.4) whose payload is Payload.
std::vector<std::uint8_t> StreamOf(int Kind, const std::vector<std::uint8_t>& Payload) {
  TB b;
  b.idt(Kind, 0, 0, 0).f64(0).u32(0).f64(0).u32(0).u8(4).u8(1).u8(246);
  b.V.insert(b.V.end(), Payload.begin(), Payload.end());
  b.u8(254);
  return b.V;
}

}  // namespace

TEST(NVOldVersions, ReadThroughTheStreamForm) {
  struct TCase {
    const char* Name;
    int Kind;
    TB Payload;
    std::function<void(const Ref<IMapObject>&)> Check;
  };
  std::vector<TCase> cases;
  cases.push_back({"levels 1", 128, TB().u8(1).i32(0).i32(1).u16(5).ansi32("Keře"),
                   [](const Ref<IMapObject>& O) { EXPECT_EQ(QueryInterface<INVLevels>(O)->GetLevelName(5), "Keře"); }});
  cases.push_back({"levels 2", 128, TB().u8(2).i32(0).i32(0).i32(1).u16(9).ansi32("G"),
                   [](const Ref<IMapObject>& O) { EXPECT_EQ(QueryInterface<INVLevels>(O)->GetGroupRec(0).Number, 9); }});
  cases.push_back({"palette 1", 130, TB().u8(1).u16(1).u32(7).ansi8("a").i32(3),
                   [](const Ref<IMapObject>& O) { EXPECT_EQ(QueryInterface<INVPalette>(O)->ColumnCount(), 3); }});
  cases.push_back({"links 1", 137, TB().u8(1).u16(1).ansi32("L").ansi32("D").ansi32("T").ansi32("p"),
                   [](const Ref<IMapObject>& O) { EXPECT_EQ(QueryInterface<INVLinkTable>(O)->LinkTableName("l"), "T"); }});
  cases.push_back({"point def 3", 134, TB().u8(3).ansi8("S").u8(0).f32(2).f32(6).u32(0).u32(0).u16(1).ansi32("P=").u16(0),
                   [](const Ref<IMapObject>& O) { EXPECT_EQ(QueryInterface<INVPointDef>(O)->GetTop(), 3.0f); }});
  cases.push_back({"line def 1", 135, TB().u8(1).ansi8("L").u8(0).f32(1).f32(2).f32(3).f32(4).u32(0).u32(0).i32(0),
                   [](const Ref<IMapObject>& O) { EXPECT_EQ(QueryInterface<INVLineDef>(O)->GetEndLength(), 4.0f); }});
  cases.push_back({"hatch def 1", 136, TB().u8(1).ansi8("H").u8(0).f32(1).f32(2).f32(3).u32(0).u32(0).i32(0),
                   [](const Ref<IMapObject>& O) { EXPECT_EQ(QueryInterface<INVHatchDef>(O)->GetAngle(), 3.0f); }});
  cases.push_back({"themes 0", 141, TB().u8(0).i32(1).u16(4).ansi32("Zima"),
                   [](const Ref<IMapObject>& O) { EXPECT_EQ(QueryInterface<IObjStyleThemes>(O)->ThemeName(4), "Zima"); }});
  cases.push_back({"file access 0", 138, TB().u8(0).u8(1).i32(0),
                   [](const Ref<IMapObject>& O) { EXPECT_TRUE(QueryInterface<IObjFileAccess>(O)->GetUse()); }});
  for (const TCase& c : cases) {
    const std::vector<std::uint8_t> bytes = StreamOf(c.Kind, c.Payload.V);
    Ref<IMapObject> o = CreateMapObjectByKind(static_cast<TGrfKind>(c.Kind));
    ASSERT_TRUE(o) << c.Name;
    TGrfReader r(bytes.data(), bytes.size());
    std::string log;
    ASSERT_TRUE(o->LoadFromStreamData(r, log)) << c.Name << ": " << log;
    EXPECT_TRUE(r.AtEnd()) << c.Name;
    c.Check(o);
  }
}
