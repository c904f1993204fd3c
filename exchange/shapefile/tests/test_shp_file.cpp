// The main file and index: creation, numbering, offsets and header, the type rule, walking,
// reading with a callback, emptying, the extension in either case, and damaged files refused
// with the reader's error.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "exchange/shapefile/T_ShpFile.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjPoint.h"

namespace korvi::shpfiletest {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Bytes(const std::string& File) {
  std::ifstream f(File, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}
void PutBytes(const std::string& File, const std::vector<std::uint8_t>& B) {
  std::ofstream f(File, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(B.data()), static_cast<std::streamsize>(B.size()));
}

class ShpFile : public ::testing::Test {
protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("korvi_shp_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }
  std::string Path(const std::string& Name) { return (Dir / Name).string(); }

  Ref<IShpFile> Create(const std::string& Name) {
    TJivError e;
    TjivTableOpenOptions o;
    o.Include(ooCanCreate);
    Ref<IShpFile> f = TShpFile::Open(Path(Name), o, ctJTSK, uomtMetre, e);
    EXPECT_TRUE(f) << e.ToString();
    return f;
  }
  Ref<IShpFile> OpenRead(const std::string& Name, TJivError& E) {
    TjivTableOpenOptions o;
    o.Include(ooReadOnly);
    return TShpFile::Open(Path(Name), o, ctJTSK, uomtMetre, E);
  }
  static Ref<IShpElement> Square(double Y, double X) {
    Ref<tObjArea> a(new tObjArea());
    a->SetElementCount(1);
    for (const TMapCoordF& c : TDynCoordFArray{{Y, X}, {Y + 10, X}, {Y + 10, X + 10}, {Y, X + 10}}) a->CoordAdd(0, c);
    Ref<IShpElement> s = CreateShpElement(shpPolygon, ctJTSK, uomtMetre);
    s->LoadFromGrf(Ref<IGrfObject>(a));
    return s;
  }
  static Ref<IShpElement> Point(double Y, double X) {
    Ref<TObjPoint> p(new TObjPoint());
    p->SetOrigin({Y, X});
    Ref<IShpElement> s = CreateShpElement(shpPoint, ctJTSK, uomtMetre);
    s->LoadFromGrf(Ref<IGrfObject>(p));
    return s;
  }
  // Three squares of the test's file "a.shp".
  void ThreeSquares() {
    Ref<IShpFile> f = Create("a.shp");
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(f->ElementAdd(Square(100 * i, 1000)));
    f->Close();
  }
  // Whether the file reads to its end; the reader's error text in Log otherwise.
  TReadResult ReadAll(const std::string& Name, int& Count, std::string& Log) {
    TJivError e;
    Ref<IShpFile> f = OpenRead(Name, e);
    if (!f) {
      Log = e.ToString();
      return lrError;
    }
    Count = 0;
    return f->ReadElements([&](const Ref<IShpElement>&, void*, bool&, std::string&) { ++Count; }, nullptr, Log);
  }

  fs::path Dir;
};

TEST_F(ShpFile, NewFileHasTheTemplateHeader) {
  Create("new.shp")->Close();
  for (const char* n : {"new.shp", "new.shx"}) {
    const auto b = Bytes(Path(n));
    ASSERT_EQ(b.size(), 100u) << n;
    EXPECT_EQ(ShpReadBE32(b.data()), 9994);
    EXPECT_EQ(ShpReadBE32(b.data() + 24), 50);
    EXPECT_EQ(ShpReadLE32(b.data() + 28), 1000);
    EXPECT_EQ(ShpReadLE32(b.data() + 32), 0);
    EXPECT_EQ(std::count(b.begin() + 36, b.end(), 0), 64);
  }
  // An empty file reads as ended at once.
  TJivError e;
  Ref<IShpFile> f = OpenRead("new.shp", e);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->Eof());
  EXPECT_EQ(f->ElementCount(), 0);
  Ref<IShpElement> s;
  EXPECT_FALSE(f->ElementRead(s));
}

TEST_F(ShpFile, RecordsNumberedWithOffsetsAndHeader) {
  ThreeSquares();
  const auto shp = Bytes(Path("a.shp"));
  const auto shx = Bytes(Path("a.shx"));
  const int content = 44 + 4 + 5 * 16;  // shape type, box, counts, one part, five points
  ASSERT_EQ(shp.size(), 100u + 3 * (8 + content));
  ASSERT_EQ(shx.size(), 100u + 3 * 8);
  for (int i = 0; i < 3; ++i) {
    const std::size_t at = 100 + i * (8 + content);
    EXPECT_EQ(ShpReadBE32(shp.data() + at), i + 1);
    EXPECT_EQ(ShpReadBE32(shp.data() + at + 4), content / 2);
    EXPECT_EQ(ShpReadLE32(shp.data() + at + 8), shpPolygon);
    EXPECT_EQ(ShpReadBE32(shx.data() + 100 + 8 * i), static_cast<std::int32_t>(at / 2));
    EXPECT_EQ(ShpReadBE32(shx.data() + 104 + 8 * i), content / 2);
  }
  EXPECT_EQ(ShpReadBE32(shx.data() + 100), 50);
  EXPECT_EQ(ShpReadBE32(shp.data() + 24), static_cast<std::int32_t>(shp.size() / 2));
  EXPECT_EQ(ShpReadBE32(shx.data() + 24), static_cast<std::int32_t>(shx.size() / 2));
  // The same header in both files but for the length; the union of the boxes.
  EXPECT_TRUE(std::equal(shp.begin() + 28, shp.begin() + 100, shx.begin() + 28));
  EXPECT_EQ(ShpReadLE32(shp.data() + 32), shpPolygon);
  EXPECT_DOUBLE_EQ(ShpReadLEDouble(shp.data() + 36), -210);
  EXPECT_DOUBLE_EQ(ShpReadLEDouble(shp.data() + 44), -1010);
  EXPECT_DOUBLE_EQ(ShpReadLEDouble(shp.data() + 52), 0);
  EXPECT_DOUBLE_EQ(ShpReadLEDouble(shp.data() + 60), -1000);
}

// The header states the points' own extent, as readers take it for the layer's (the records'
// boxes of a metre's margin are for searches): one point has a box of no size.
TEST_F(ShpFile, APointFileStatesItsPointsExtent) {
  struct TCase {
    std::vector<TMapCoordF> Points;
    double MinX, MinY, MaxX, MaxY;  // the file's coordinates: X = -map Y, Y = -map X
  };
  const std::vector<TCase> cases = {
      {{{743000, 1043000}}, -743000, -1043000, -743000, -1043000},
      {{{743000, 1043000}, {742500.5, 1044000}, {743200, 1042000.25}}, -743200, -1044000, -742500.5, -1042000.25},
  };
  for (const TCase& c : cases) {
    {
      Ref<IShpFile> f = Create("p.shp");
      ASSERT_TRUE(f->Clear());
      for (const TMapCoordF& p : c.Points) ASSERT_TRUE(f->ElementAdd(Point(p.Y, p.X)));
      f->Close();
    }
    for (const char* n : {"p.shp", "p.shx"}) {
      const auto b = Bytes(Path(n));
      ASSERT_GE(b.size(), 100u);
      EXPECT_DOUBLE_EQ(ShpReadLEDouble(b.data() + 36), c.MinX) << n << " " << c.Points.size();
      EXPECT_DOUBLE_EQ(ShpReadLEDouble(b.data() + 44), c.MinY) << n;
      EXPECT_DOUBLE_EQ(ShpReadLEDouble(b.data() + 52), c.MaxX) << n;
      EXPECT_DOUBLE_EQ(ShpReadLEDouble(b.data() + 60), c.MaxY) << n;
    }
  }
}

TEST_F(ShpFile, TypeRuleAndNumberingAfterGaps) {
  ThreeSquares();
  // The last record numbered 41: the next one follows it.
  auto shp = Bytes(Path("a.shp"));
  ShpWriteBE32(shp.data() + 100 + 2 * (8 + 44 + 4 + 5 * 16), 41);
  PutBytes(Path("a.shp"), shp);
  TJivError e;
  Ref<IShpFile> f = TShpFile::Open(Path("a.shp"), {}, ctJTSK, uomtMetre, e);
  ASSERT_TRUE(f) << e.ToString();
  const auto before = Bytes(Path("a.shp"));
  EXPECT_FALSE(f->ElementAdd(Point(5, 5)));
  EXPECT_EQ(Bytes(Path("a.shp")), before);
  Ref<IShpElement> s = Square(1, 1);
  ASSERT_TRUE(f->ElementAdd(s));
  EXPECT_EQ(s->Number(), 42);
  f->Close();
  EXPECT_EQ(Bytes(Path("a.shx")).size(), 100u + 4 * 8);
}

TEST_F(ShpFile, WalksAndReads) {
  ThreeSquares();
  TJivError e;
  Ref<IShpFile> f = OpenRead("a.shp", e);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->ElementCount(), 3);
  EXPECT_TRUE(f->Bof());
  f->Prior();  // stays at the first record
  f->Next();
  Ref<IShpElement> s;
  ASSERT_TRUE(f->ElementRead(s));
  EXPECT_EQ(s->Number(), 2);
  f->Last();
  EXPECT_TRUE(f->Eof());
  f->First();
  int n = 0;
  while (f->ElementRead(s)) ++n;
  EXPECT_EQ(n, 3);

  // A callback that stops at the second shape.
  int calls = 0;
  std::string log;
  EXPECT_EQ(f->ReadElements([&](const Ref<IShpElement>&, void*, bool& Abort, std::string&) { Abort = ++calls == 2; },
                            nullptr, log),
            lrAbort);
  EXPECT_EQ(calls, 2);
  calls = 0;
  EXPECT_EQ(f->ReadElements([&](const Ref<IShpElement>&, void*, bool& Abort, std::string&) { Abort = ++calls == 2; },
                            nullptr, pmNone, "Čtení"),
            lrAbort);
  EXPECT_EQ(calls, 2);
}

// Appends stay in the stream's buffer: reads of the same open file in between, an append after
// a read, and a file reopened after the close must all see every record in its place.
TEST_F(ShpFile, ReadsBetweenBufferedAppendsSeeEveryRecord) {
  constexpr int N = 3000;  // records over many buffers of the stream
  const auto x = [](int I) { return -1000.0 - I; };
  const auto expectPoint = [&](const Ref<IShpElement>& S, int I) {
    ASSERT_TRUE(S);
    EXPECT_EQ(S->Number(), I + 1);
    auto* p = dynamic_cast<IShpPoint*>(S.get());
    ASSERT_NE(p, nullptr);
    EXPECT_DOUBLE_EQ(p->Cnt().Coord.X, -x(I)) << I;  // east is the negated grid X
  };
  Ref<IShpFile> f = Create("p.shp");
  for (int i = 0; i < N; ++i) ASSERT_TRUE(f->ElementAdd(Point(x(i), -500)));
  f->First();
  Ref<IShpElement> s;
  for (int i = 0; i < N; ++i) {
    ASSERT_TRUE(f->ElementRead(s)) << i;
    expectPoint(s, i);
  }
  EXPECT_FALSE(f->ElementRead(s));
  // Read the middle, then append: the number follows the last one, the bytes go to the end.
  f->First();
  for (int i = 0; i < N / 2; ++i) f->Next();
  ASSERT_TRUE(f->ElementRead(s));
  expectPoint(s, N / 2);
  s = Point(x(N), -500);
  ASSERT_TRUE(f->ElementAdd(s));
  EXPECT_EQ(s->Number(), N + 1);
  f->Close();

  EXPECT_EQ(Bytes(Path("p.shx")).size(), 100u + 8u * (N + 1));
  const auto shp = Bytes(Path("p.shp"));
  ASSERT_EQ(shp.size(), 100u + 28u * (N + 1));
  EXPECT_EQ(ShpReadBE32(shp.data() + 24), static_cast<std::int32_t>(shp.size() / 2));
  TJivError e;
  Ref<IShpFile> back = OpenRead("p.shp", e);
  ASSERT_TRUE(back) << e.ToString();
  int i = 0;
  std::string log;
  EXPECT_EQ(back->ReadElements([&](const Ref<IShpElement>& S, void*, bool&, std::string&) { expectPoint(S, i++); },
                               nullptr, log),
            lrOK)
      << log;
  EXPECT_EQ(i, N + 1);
  // Reopened for writing, the numbering goes on from the file.
  back->Close();
  Ref<IShpFile> more = TShpFile::Open(Path("p.shp"), {}, ctJTSK, uomtMetre, e);
  ASSERT_TRUE(more) << e.ToString();
  s = Point(x(N + 1), -500);
  ASSERT_TRUE(more->ElementAdd(s));
  EXPECT_EQ(s->Number(), N + 2);
  more->Close();
  EXPECT_EQ(Bytes(Path("p.shp")).size(), 100u + 28u * (N + 2));
}

TEST_F(ShpFile, ClearLeavesConsistentHeaders) {
  ThreeSquares();
  TJivError e;
  Ref<IShpFile> f = TShpFile::Open(Path("a.shp"), {}, ctJTSK, uomtMetre, e);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->Clear());
  f->Close();
  for (const char* n : {"a.shp", "a.shx"}) {
    const auto b = Bytes(Path(n));
    ASSERT_EQ(b.size(), 100u);
    EXPECT_EQ(ShpReadBE32(b.data() + 24), 50);
    EXPECT_EQ(ShpReadLE32(b.data() + 32), shpPolygon);
    EXPECT_EQ(std::count(b.begin() + 36, b.begin() + 68, 0), 32);
  }
}

TEST_F(ShpFile, ExtensionsInEitherCase) {
  ThreeSquares();
  fs::rename(Path("a.shp"), Path("B.SHP"));
  fs::rename(Path("a.shx"), Path("B.SHX"));
  int n = 0;
  std::string log;
  EXPECT_EQ(ReadAll("B.SHP", n, log), lrOK) << log;
  EXPECT_EQ(n, 3);
  fs::rename(Path("B.SHX"), Path("B.shx"));
  EXPECT_EQ(ReadAll("B.SHP", n, log), lrOK) << log;
  EXPECT_EQ(n, 3);
}

TEST_F(ShpFile, DamagedFilesAreRefused) {
  ThreeSquares();
  const auto shp = Bytes(Path("a.shp"));
  const auto shx = Bytes(Path("a.shx"));
  const std::size_t record = 8 + 44 + 4 + 5 * 16, second = 100 + record, third = 100 + 2 * record;
  struct Case {
    const char* Name;
    std::function<void(std::vector<std::uint8_t>& Shp, std::vector<std::uint8_t>& Shx)> Damage;
    bool Opens;
    int ReadBefore;  // shapes read before the refusal
  } cases[] = {
      {"main file cut inside the last record", [&](auto& S, auto&) { S.resize(third + 50); }, true, 2},
      {"main file cut inside a record header", [&](auto& S, auto&) { S.resize(third + 6); }, true, 2},
      {"index length beyond the main file", [&](auto&, auto& X) { ShpWriteBE32(X.data() + 100 + 8 * 2 + 4, 1000); }, true, 2},
      {"index length below the shape type", [&](auto&, auto& X) { ShpWriteBE32(X.data() + 100 + 4, 1); }, true, 0},
      {"index length negative", [&](auto&, auto& X) { ShpWriteBE32(X.data() + 100 + 4, -8); }, true, 0},
      {"point count beyond the record", [&](auto& S, auto&) { ShpWriteLE32(S.data() + second + 12 + 36, 6); }, true, 1},
      {"part count beyond the record", [&](auto& S, auto&) { ShpWriteLE32(S.data() + second + 12 + 32, 100000); }, true, 1},
      {"huge point count", [&](auto& S, auto&) { ShpWriteLE32(S.data() + 100 + 12 + 36, 0x7ffffff0); }, true, 0},
      {"main header cut", [&](auto& S, auto&) { S.resize(60); }, false, 0},
      {"index header cut", [&](auto&, auto& X) { X.resize(99); }, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto s = shp;
    auto x = shx;
    c.Damage(s, x);
    PutBytes(Path("d.shp"), s);
    PutBytes(Path("d.shx"), x);
    int n = -1;
    std::string log;
    EXPECT_EQ(ReadAll("d.shp", n, log), lrError);
    EXPECT_FALSE(log.empty());
    if (c.Opens) {
      EXPECT_EQ(n, c.ReadBefore);
    } else {
      EXPECT_EQ(n, -1);
    }
  }
  // Walking back over an index entry that points outside the main file.
  {
    auto x = shx;
    ShpWriteBE32(x.data() + 100 + 8 * 2, 5);
    PutBytes(Path("p.shp"), shp);
    PutBytes(Path("p.shx"), x);
    TJivError pe;
    Ref<IShpFile> f = OpenRead("p.shp", pe);
    ASSERT_TRUE(f);
    EXPECT_THROW(f->Last(), EShpError);
  }
  // A missing index: no file object and the layer's error.
  PutBytes(Path("e.shp"), shp);
  TJivError e;
  EXPECT_FALSE(OpenRead("e.shp", e));
  EXPECT_TRUE(e.Number == jivTblCannotOpen);
  // Another version with the version test.
  auto s = shp;
  ShpWriteLE32(s.data() + 28, 999);
  PutBytes(Path("v.shp"), s);
  PutBytes(Path("v.shx"), shx);
  TjivTableOpenOptions o;
  o.Include(ooReadOnly);
  o.Include(ooTestVersion);
  EXPECT_FALSE(TShpFile::Open(Path("v.shp"), o, ctJTSK, uomtMetre, e));
  EXPECT_TRUE(e.Number == jivTblTestVersionProgramFailed);
  o = {};
  o.Include(ooReadOnly);
  EXPECT_TRUE(TShpFile::Open(Path("v.shp"), o, ctJTSK, uomtMetre, e));
}

}  // namespace korvi::shpfiletest
