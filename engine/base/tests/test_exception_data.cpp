#include <gtest/gtest.h>

#include "engine/base/nxllExceptionData.h"
#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxllStreams.h"

using namespace korvi;

namespace {

// An engine object that describes itself and may refer to another.
class TDescribed : public TnxObject, public InxExceptionData {
public:
  TDescribed* Other = nullptr;
  void WriteExceptionData(InxExceptionDataContainer& c, bool flag) override {
    c.AddString("Who", "me");
    if (Other) c.AddObject("Other", static_cast<TnxObject*>(Other), flag);
  }
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> r;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t e = text.find("\r\n", start);
    r.push_back(text.substr(start, e - start));
    start = e + 2;
  }
  return r;
}

}  // namespace

TEST(ExceptionData, EncodedRoundTripAndText) {
  auto root = nxCreateExceptionDataContainer("Session", nullptr, {});
  root->AddString("User", "bob");
  root->AddInteger("Count", 3);
  EXPECT_EQ(Lines(root->ToString()), (std::vector<std::string>{"Session:", "  User: bob", "  Count: 3 ($00000003)"}));
  std::string text = root->ToEncodedText(45015);
  auto back = nxDecodeExceptionDataContainer(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ToString(), root->ToString());
  EXPECT_EQ(back->Items(0)->Kind(), edkString);
  EXPECT_EQ(back->Items(1)->AsInteger(), 3);
}

TEST(ExceptionData, BinaryLayout) {
  auto root = nxCreateExceptionDataContainer("R", nullptr, {});
  root->AddBoolean("b", true);
  TnxAnsiStringStream s;
  {
    TnxWriter w(s);
    dynamic_cast<InxExceptionDataValueInternal&>(*root).SaveToWriter(w, 45015);
  }
  // kind 5, name "R", list begin, (kind 2, name "b", true), list end
  EXPECT_EQ(s.DataString(), std::string("\x02\x05\x06\x01R\x01\x02\x02\x06\x01" "b\x09\x00", 13));
}

TEST(ExceptionData, EveryKindRoundTrips) {
  auto root = nxCreateExceptionDataContainer("Root", nullptr, {});
  root->AddInt64("Big", -1);
  root->AddFloat("F", 1.5);
  root->AddVariant("N", TVariant::Null());
  root->AddVariant("E", TVariant());
  root->AddVariant("S", TVariant("it's"));
  root->AddVariant("I", TVariant(7));
  auto child = root->AddContainer("Child");
  child->AddString("Multi", "a\r\nb");
  auto back = nxDecodeExceptionDataContainer(root->ToEncodedText(45015));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ToString(), root->ToString());
  std::vector<std::string> lines = Lines(back->ToString());
  EXPECT_EQ(lines[1], "  Big: -1 ($FFFFFFFFFFFFFFFF, -1:4294967295)");
  EXPECT_EQ(lines[2], "  F: 1,5");
  EXPECT_EQ(lines[3], "  N: NULL");
  EXPECT_EQ(lines[4], "  E: EMPTY");
  EXPECT_EQ(lines[5], "  S: 'it''s'");
  EXPECT_EQ(lines[6], "  I: 7");
  EXPECT_EQ(lines[7], "  Child:");
  EXPECT_EQ(lines[8], "    Multi:");
  EXPECT_EQ(lines[9], "      a");
  EXPECT_EQ(lines[10], "      b");
}

TEST(ExceptionData, IntegerTextForms) {
  auto root = nxCreateExceptionDataContainer("R", nullptr, {});
  root->AddInt64("a", 255);
  root->AddInt64("b", 4294967296);
  EXPECT_EQ(root->Items(0)->AsString(), "255 ($000000FF)");
  EXPECT_EQ(root->Items(1)->AsString(), "4294967296 ($0000000100000000, 1:0)");
}

TEST(ExceptionData, CyclesExclusionsAndStringLists) {
  TDescribed a, b;
  a.Other = &b;
  b.Other = &a;
  auto root = nxCreateExceptionDataContainer("Root", nullptr, {});
  root->AddObject("A", static_cast<TnxObject*>(&a), false);
  std::vector<std::string> lines = Lines(root->ToString());
  // A describes B, which meets A one step up... A is two containers up from B's values.
  // B's own container has A's container as its parent: one step up.
  EXPECT_EQ(lines.back(), "      Other: [Omitted to prevent cycle. Object already present 1 step up in history.]");
  TDescribed x, y, z;
  x.Other = &y;
  y.Other = &z;
  z.Other = &x;
  auto r1 = nxCreateExceptionDataContainer("Root", nullptr, {});
  r1->AddObject("X", static_cast<TnxObject*>(&x), false);
  EXPECT_EQ(Lines(r1->ToString()).back(),
            "        Other: [Omitted to prevent cycle. Object already present 2 step up in history.]");

  TDescribed c;
  c.Other = &c;
  auto r2 = nxCreateExceptionDataContainer("Root", nullptr, {});
  r2->AddObject("C", static_cast<TnxObject*>(&c), false);
  // The check starts at the parent: a self-reference is described once more, then stopped.
  EXPECT_EQ(Lines(r2->ToString()).back(),
            "      Other: [Omitted to prevent cycle. Object already present 1 step up in history.]");

  auto r3 = nxCreateExceptionDataContainer("Root", nullptr, {&b});
  r3->AddObject("A", static_cast<TnxObject*>(&a), false);
  EXPECT_EQ(Lines(r3->ToString()).back(), "    Other: [Excluded]");

  TStringList list;
  list.Add("a=1");
  list.Add("xyz");
  list.Add("=v");
  auto r4 = nxCreateExceptionDataContainer("Root", nullptr, {});
  r4->AddObject("L", &list, false);
  auto l = r4->Items(0)->AsContainer();
  ASSERT_EQ(l->Count(), 3);
  EXPECT_EQ(l->Items(0)->Name(), "a");
  EXPECT_EQ(l->Items(0)->AsString(), "1");
  EXPECT_EQ(l->Items(1)->Name(), "[1]");
  EXPECT_EQ(l->Items(1)->AsString(), "xyz");
  EXPECT_EQ(l->Items(2)->AsString(), "v");
  r4->AddObject("Nothing", static_cast<TnxObject*>(nullptr), false);
  EXPECT_EQ(r4->Count(), 1);
}

TEST(ExceptionData, UnsupportedConversions) {
  auto root = nxCreateExceptionDataContainer("R", nullptr, {});
  try {
    root->AsString();
    FAIL();
  } catch (const EnxBaseException& e) {
    EXPECT_EQ(e.ErrorCode(), 12289u);
    EXPECT_EQ(e.ErrorString(), "AsVariant not supported by TnxExceptionDataBaseValue");
  }
  root->AddString("s", "x");
  try {
    root->Items(0)->AsContainer();
    FAIL();
  } catch (const EnxBaseException& e) {
    EXPECT_EQ(e.ErrorString(), "AsContainer not supported for TnxExceptionDataBaseValue");
  }
  EXPECT_THROW(root->Items(1), Exception);
}

TEST(ExceptionData, Base64) {
  EXPECT_EQ(StrToBase64("abc"), "YWJj");
  EXPECT_EQ(StrToBase64("a"), "YQ==");
  EXPECT_EQ(StrToBase64(""), "A===");
  EXPECT_EQ(Base64ToStr("A==="), "");
  EXPECT_EQ(Base64ToStr("YQ=="), "a");
  EXPECT_EQ(Base64ToStr(StrToBase64(std::string("\x00\xFF\x10\x20", 4))), std::string("\x00\xFF\x10\x20", 4));
  try {
    Base64ToStr("YWJ");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Base64ToStr: illegal input length!");
  }
  EXPECT_THROW(Base64ToStr("Y!=="), Exception);
}

TEST(ExceptionData, DamagedTextIsRefused) {
  auto expectCode = [](const std::string& text, TnxErrorCode code) {
    try {
      nxDecodeExceptionData(text);
      ADD_FAILURE() << text;
    } catch (const EnxBaseException& e) {
      EXPECT_EQ(e.ErrorCode(), code) << text;
    }
  };
  expectCode(StrToBase64(std::string("\x07\x03XYZ\x02\x01", 7)), 15498);  // wrong identifier
  expectCode(StrToBase64(std::string("\x07\x03" "EDV\x02\x01\x02\x09\x06\x01n", 12)), 15498);  // kind 9
  // A cut layout is a read error of the stream.
  EXPECT_THROW(nxDecodeExceptionData(StrToBase64(std::string("\x07\x03" "EDV\x02\x01\x02\x05", 8))), EReadError);
}

TEST(ExceptionData, TravelsInsideAnExceptionMessage) {
  auto data = nxCreateExceptionDataContainer("ExceptionData", nullptr, {});
  data->AddString("Table", "Orders");
  std::string msg = "Failed " + nxExceptionDataTag(nxciExceptionData, data->ToEncodedText(45015));
  EnxBaseException e(9729, msg);
  EXPECT_EQ(e.ErrorString(), "Failed ");
  EXPECT_EQ(e.CustomInfos().IndexOfName(nxciExceptionData), -1);
  auto got = e.ExceptionData();
  ASSERT_EQ(got->Count(), 1);
  EXPECT_EQ(got->Items(0)->AsString(), "Orders");
  // A value that is not exception data fails the construction.
  EXPECT_THROW(EnxBaseException(9729, nxExceptionDataTag(nxciExceptionData, "YWJj")), EnxBaseException);
  // Without data the container is made empty on first request, and kept.
  EnxBaseException plain(9729);
  auto c1 = plain.ExceptionData();
  c1->AddString("x", "y");
  EXPECT_EQ(plain.ExceptionData()->Count(), 1);
  EXPECT_EQ(c1->Name(), "ExceptionData");
}

TEST(ExceptionData, HookAnswersNotImplementedWithoutHost) {
  auto c = nxCreateExceptionDataContainer("X", nullptr, {});
  EXPECT_EQ(nxCallExceptionDataHook(*c), nxE_NOTIMPL);
  nxSetExceptionDataHook([](InxExceptionDataContainer& d) {
    d.AddString("Host", "yes");
    return 0;
  });
  EXPECT_EQ(nxCallExceptionDataHook(*c), 0);
  EXPECT_EQ(c->Count(), 1);
  nxSetExceptionDataHook(nullptr);
}
