// The "nv-object" XML of every non-visual kind, as written, against the schema written from the
// stored forms (objects/nonvisual/nv-object.rng); skipped when xmllint is missing.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "cmake/ProgramPaths.h"

#include "objects/R_ObjFactory.h"
#include "objects/nonvisual/T_ObjFileAccess.h"
#include "objects/nonvisual/T_ObjIdtLock.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/T_ObjStyles.h"
#include "objects/nonvisual/T_ObjThemes.h"
#include "objects/nonvisual/tests/NVTestKit.h"
#include "objects/nonvisual/tests/NVSchemaSamples.h"

using namespace korvi;
using namespace korvi::nvtest;

namespace {

// "ok", the validator's complaint, or "skip" when xmllint is missing.
std::string Validate(const std::string& Xml) {
  if (std::system("command -v xmllint > /dev/null 2>&1") != 0) return "skip";
  const std::string file = "/tmp/nv_object_" + std::to_string(::getpid()) + ".xml";
  {
    std::ofstream out(file, std::ios::binary);
    out << Xml;
  }
  const std::string cmd =
      std::string("xmllint --noout --relaxng ") + KORVI_TEST_DATA + "/../../nv-object.rng " + file + " 2>&1";
  std::string result;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) result += buf;
    if (::pclose(p) == 0) result = "ok";
  }
  std::remove(file.c_str());
  return result;
}

}  // namespace

TEST(NVSchema, EveryKindWritesValidXml) {
  if (Validate("<x/>") == "skip") GTEST_SKIP() << "xmllint missing";
  for (const Ref<IMapObject>& obj : nvschema::Samples()) {
    const std::string xml = XmlText(obj);
    ASSERT_FALSE(xml.empty()) << obj->ClassName();
    EXPECT_EQ(Validate(xml), "ok") << obj->ClassName() << "\n" << xml;
  }
  // An empty object of every kind too.
  for (int kind : {128, 129, 130, 132, 133, 134, 135, 136, 137, 138, 140, 141, 142}) {
    Ref<IMapObject> obj = CreateMapObjectByKind(static_cast<TGrfKind>(kind));
    ASSERT_TRUE(obj) << kind;
    EXPECT_EQ(Validate(XmlText(obj)), "ok") << kind;
  }
}

TEST(NVSchema, SchemaRefusesAPasswordAndAnUnknownKind) {
  if (Validate("<x/>") == "skip") GTEST_SKIP() << "xmllint missing";
  Ref<tObjLinkTable> t(new tObjLinkTable());
  t->LinkAdd("L", "", "heslo", "T");
  std::string xml = XmlText(Ref<IMapObject>(t));
  const std::size_t p = xml.find("></h-password>");
  const std::size_t q = xml.find("/>", xml.find("<h-password"));
  ASSERT_TRUE(p != std::string::npos || q != std::string::npos) << xml;
  std::string leaked = xml;
  if (p != std::string::npos)
    leaked.insert(p + 1, "heslo");
  else
    leaked.replace(q, 2, ">heslo</h-password>");
  EXPECT_NE(Validate(leaked), "ok");
  std::string kind = xml;
  kind.replace(kind.find(">133<"), 5, ">131<");
  EXPECT_NE(Validate(kind), "ok");
}
