// The graphic-object table on the embedded engine: objects written and read back, numbers, counts,
// the SQL readers' one statement, the deletes, and the rectangle reader and the system information
// against SQLite holding the same rows.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <thread>
#include <cmath>
#include <chrono>
#include <map>
#include <random>
#include <tuple>

#include "archive/M_Archive.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "ui/R_Msg.h"
#include "layers/grf/S_GRFFile.h"
#include "rtl/DateTime.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_GrfStream.h"
#include "objects/T_ObjArc.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjDimension.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPicture.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjText.h"
#include "objects/nonvisual/T_ObjIdtLock.h"
#include <set>

namespace korvi {
namespace {

constexpr double GY0 = 700000, GX0 = 1000000;

class TTestDocLinksForGrf : public virtual IDocumentLinkFile, public virtual TInterfacedObject {
public:
  bool AnyDoc(const TGrfIdt& Idt) override { return CountDocs(Idt) > 0; }
  int CountDocs(const TGrfIdt& Idt) override { return static_cast<int>(DocCaptions(Idt).size()); }
  std::vector<std::string> DocCaptions(const TGrfIdt& Idt) override {
    const auto it = Docs.find(Idt.Number);
    return it == Docs.end() ? std::vector<std::string>{} : it->second;
  }
  bool DeleteDocLinks(const TGrfIdt& Idt) override { return Docs.erase(Idt.Number) > 0; }
  bool MoveDocLinks(const TGrfIdt&, const TGrfIdt&) override { return false; }
  std::map<std::int32_t, std::vector<std::string>> Docs;
};

// A wide object reaches across the whole map in X (a hedge along a road through the town).
Ref<IGrfObject> MakeObject(TGrfKind Kind, std::mt19937& Rng, double Size, bool Tall, bool Wide = false) {
  std::uniform_real_distribution<double> pos(0, 5000), ext(0.5, Size);
  const TMapCoordF o{GY0 + pos(Rng), Wide ? GX0 + ext(Rng) : GX0 + pos(Rng)};
  const double h = Tall ? 1500 + ext(Rng) : ext(Rng), w = Wide ? 5000 : ext(Rng);
  Ref<IGrfObject> r;
  switch (Kind) {
    case 1: {
      auto p = MakeRef<TObjPoint>();
      p->SetOrigin(o);
      r = p;
      break;
    }
    case 2: {
      auto l = MakeRef<TObjLine>();
      l->SetElementCount(1);
      l->SetElementCoords(0, {o, TMapCoordF{o.Y + h, o.X + w / 2}, TMapCoordF{o.Y + h / 3, o.X + w}});
      r = l;
      break;
    }
    case 3: {
      auto a = MakeRef<tObjArea>();
      a->SetElementCount(1);
      a->SetElementCoords(0, {o, TMapCoordF{o.Y + h, o.X}, TMapCoordF{o.Y + h, o.X + w}, TMapCoordF{o.Y, o.X + w}});
      r = a;
      break;
    }
    case 4: {
      auto t = MakeRef<TObjText>();
      t->SetOrigin(o);
      t->SetText("Lípa malolistá");
      r = t;
      break;
    }
    case 5: {
      auto e = MakeRef<tObjEllipse>();
      e->SetOrigin(o);
      e->SetAxisA(w / 2 + 0.1);
      e->SetAxisB(h / 2 + 0.1);
      r = e;
      break;
    }
    case 6: {
      auto d = MakeRef<TObjDimension>();
      d->SetPointA(o);
      d->SetPointB(TMapCoordF{o.Y + h, o.X + w});
      r = d;
      break;
    }
    case 7: {
      auto p = MakeRef<TObjPicture>();
      TPictureDescriptionRec d;
      d.Origin = o;
      d.Width = static_cast<float>(w);
      d.Height = static_cast<float>(h);
      p->SetDescription(d);
      r = p;
      break;
    }
    case 8: {
      auto g = MakeRef<tObjGroup>();
      g->SetMembers({MakeObject(1, Rng, Size, false), MakeObject(2, Rng, Size, Tall, Wide)});
      r = g;
      break;
    }
    default: {
      auto a = MakeRef<tObjArc>();
      a->SetOrigin(o);
      a->SetAxisA(w / 2 + 0.1);
      a->SetAxisB(h / 2 + 0.1);
      a->SetStartAngle(0.3);
      a->SetEndAngle(2.5);
      r = a;
      break;
    }
  }
  return r;
}

// The rows of the table as SQLite holds them, and the queries the file's answers are checked by.
class TOracle {
public:
  TOracle() {
    sqlite3_open(":memory:", &FDb);
    Exec("CREATE TABLE g(kind INT, level INT, specif INT, number INT, y1 INT, x1 INT, y2 INT, x2 INT, version INT)");
    // Each rectangle asks per kind and level: without the index every question scans the table.
    // The index holds every column, so that SQLite answers from it alone: with the pair alone it
    // looked up each candidate row in the table, a third of the heavy cases' time.
    Exec("CREATE INDEX g_pair ON g(kind, level, y1, y2, x1, x2, specif, number, version)");
  }
  ~TOracle() { sqlite3_close(FDb); }
  void Exec(const std::string& Sql) { ASSERT_EQ(sqlite3_exec(FDb, Sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << Sql; }
  // Mirrors every record of the file.
  void Load(const Ref<IGrfFile>& F) {
    Exec("DELETE FROM g");
    Exec("BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(FDb, "INSERT INTO g VALUES(?,?,?,?,?,?,?,?,?)", -1, &st, nullptr);
    ASSERT_EQ(F->ReadRecordsSQL(pmNone, "", "", 0, 60000, [&](void* p) {
      const TGrfFileRecBuf& r = *static_cast<const TGrfFileRecBuf*>(p);
      const std::int64_t v[] = {r.Kind, r.Level, r.Specif, r.Number, r.RectY1, r.RectX1, r.RectY2, r.RectX2, r.Version};
      for (int i = 0; i < 9; ++i) sqlite3_bind_int64(st, i + 1, v[i]);
      sqlite3_step(st);
      sqlite3_reset(st);
    }), lrOK);
    sqlite3_finalize(st);
    Exec("COMMIT");
  }
  using TRow = std::vector<std::int64_t>;
  std::vector<TRow> Query(const std::string& Sql) {
    std::vector<TRow> out;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &st, nullptr), SQLITE_OK) << Sql;
    while (sqlite3_step(st) == SQLITE_ROW) {
      TRow r;
      for (int i = 0; i < sqlite3_column_count(st); ++i) r.push_back(sqlite3_column_int64(st, i));
      out.push_back(r);
    }
    sqlite3_finalize(st);
    return out;
  }

private:
  sqlite3* FDb = nullptr;
};

std::int64_t Th(double M) { return std::llround(std::nearbyint(M * 1000)); }

class GrfFile : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
  }
  void TearDown() override {
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  Ref<IGrfFile> OpenFile(const std::string& Name = "Zelen") {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", Name, "", true, e);
    EXPECT_TRUE(f) << e.ToString();
    return f;
  }

  // A file in the layout before the band index (version 4.2, no RectBand): made with that layout
  // and opened where no restructure is allowed, so it stays in it.
  Ref<IGrfFile> OpenOldFile(const std::string& Name = "Zelen") {
    TJivError e;
    if (!TGrfFile::Exists("DATA", Name)) {
      TjivTableInfo info = EmptyJivTableInfo;
      info.FileType = ftGrf;
      info.Version = GrfFileVersionBeforeBand;
      info.Owner = 77;
      info.AppName = "Zeleň";
      info.RecordSize = GrfRecordSizeBeforeBand;
      Ref<IjivFile> made = TJivFile::Open(Mgr->SessionOpen("eng"), "DATA", Name, "", GrfFileFieldsBeforeBand,
                                          GrfFileIndicesBeforeBand, info, TjivTableOpenOptions{ooCanCreate}, e);
      EXPECT_TRUE(made) << e.ToString();
      if (!made) return nullptr;
      made->Close();
    }
    Ref<IGrfFile> f = TGrfFile::FreeOpen(ltGrf, "eng", "DATA", Name, "", 77, "Zeleň", TGrfFile::PublicOptions(ltSgf), e);
    EXPECT_TRUE(f) << e.ToString();
    if (f) {
      EXPECT_EQ(f->RecordSize(), static_cast<std::uint32_t>(GrfRecordSizeBeforeBand));
      EXPECT_FALSE(Grf(f).BandReady());
    }
    return f;
  }
  static TGrfFile& Grf(const Ref<IGrfFile>& F) { return dynamic_cast<TGrfFile&>(*F); }

  // Random objects of every drawable kind on several levels: some tall, some as wide as the map,
  // some points and texts (no height), a few without any position; numbers given by the file.
  // Added as the imports add them, in transactions of some thousand objects (one commit an
  // object, as an officer's edits make them, is what the later writes of Oracle do).
  void Fill(const Ref<IGrfFile>& F, int Count, unsigned Seed) {
    std::mt19937 rng(Seed);
    std::uniform_int_distribution<int> kind(1, 9), level(0, 3), tall(0, 40), wide(0, 60);
    const Ref<IjivSession> session = Mgr->SessionOpen(Mgr->DefaultSession());
    const Ref<IjivDatabase> db = session ? session->DatabaseOpen("DATA") : nullptr;
    ASSERT_TRUE(db);
    constexpr int Chunk = 5000;
    for (int i = 0; i < Count; ++i) {
      if (i % Chunk == 0) {
        ASSERT_TRUE(db->TransactionStart(false)) << i;
      }
      const TGrfKind k = static_cast<TGrfKind>(kind(rng));
      const bool t = tall(rng) == 0;
      Ref<IGrfObject> o = MakeObject(k, rng, 60, t, !t && wide(rng) == 0);
      o->SetIdt(TGrfIdt::Make(k, static_cast<std::uint16_t>(level(rng) * 5), i % 3, 1));
      ASSERT_TRUE(F->ObjectAdd(o, true)) << i;
      if ((i + 1) % Chunk == 0 || i + 1 == Count) {
        ASSERT_TRUE(db->TransactionCommit()) << i;
      }
    }
    // Objects without a position: all four extents 0.
    for (int i = 0; i < 3; ++i) {
      auto l = MakeRef<TObjLine>();
      l->SetIdt(TGrfIdt::Make(2, 5, 99, 1));
      ASSERT_TRUE(F->ObjectAdd(l, true));
    }
  }

  // What the rectangle reader hands out, per pair of kind and level in its order: (y1, identity).
  using TBand = std::vector<std::tuple<std::int64_t, int, int, int, int>>;
  std::vector<std::pair<std::pair<int, int>, TBand>> ReadRect(const Ref<IGrfFile>& F, const TGrfKinds& Kinds,
                                                              const std::vector<std::uint16_t>& Levels,
                                                              TGrfReadingOrder Order, const TMapRectF& R,
                                                              const TMapSpread& S, TjivTableReadingDirection D,
                                                              const std::string& Filter = "") {
    std::vector<std::pair<std::pair<int, int>, TBand>> out;
    // Each pair comes in the order of the index it is read by: RectY1 on "Rect", the band and
    // RectX1 on "BandX".
    const bool bands = Grf(F).BandReady();
    std::pair<std::int64_t, std::int64_t> last{};
    std::size_t unordered = 0;
    EXPECT_EQ(F->ReadRecordsRect(pmNone, "", Kinds, Levels, Order, R, Filter, S, D, [&](void* p) {
      // Copied out of the packed record: nothing may bind a reference to its fields.
      const TGrfFileRecBuf& r = *static_cast<const TGrfFileRecBuf*>(p);
      const std::int64_t y1 = r.RectY1, x1 = r.RectX1, band = r.RectBand;
      const int kind = r.Kind, level = r.Level, specif = r.Specif, number = r.Number;
      EXPECT_EQ(band, y1 >> GrfBandShift);
      const std::pair<std::int64_t, std::int64_t> key = bands ? std::make_pair(band, x1) : std::make_pair(y1, x1 * 0);
      const std::pair<int, int> pair{kind, level};
      if (out.empty() || out.back().first != pair) {
        out.push_back({pair, {}});
      } else if (D == rdForward ? key < last : last < key) {
        ++unordered;
      }
      last = key;
      out.back().second.push_back({y1, kind, level, specif, number});
    }), lrOK);
    EXPECT_EQ(unordered, 0u) << (bands ? "band index" : "Rect index");
    return out;
  }

  // The same from SQLite: the rows of each pair that meet the rectangle grown by the kind's spread.
  std::vector<std::pair<std::pair<int, int>, TBand>> Expected(TOracle& O, const TGrfKinds& Kinds,
                                                              const std::vector<std::uint16_t>& Levels,
                                                              TGrfReadingOrder Order, const TMapRectF& R,
                                                              const TMapSpread& S, const std::string& Where = "") {
    std::vector<std::pair<std::pair<int, int>, TBand>> out;
    const std::size_t outer = Order == roLevel ? Levels.size() : Kinds.size();
    const std::size_t inner = Order == roLevel ? Kinds.size() : Levels.size();
    for (std::size_t i = 0; i < outer; ++i)
      for (std::size_t j = 0; j < inner; ++j) {
        const int k = Order == roLevel ? Kinds[j] : Kinds[i];
        const int l = Order == roLevel ? Levels[i] : Levels[j];
        const double sp = k == 1 ? S.Point : (k == 4 ? S.Text : S.LineStyle);
        const std::string sql =
            "SELECT y1, kind, level, specif, number FROM g WHERE kind=" + std::to_string(k) + " AND level=" +
            std::to_string(l) + " AND y2>=" + std::to_string(Th(R.P1.Y - sp)) + " AND y1<=" +
            std::to_string(Th(R.P2.Y + sp)) + " AND x2>=" + std::to_string(Th(R.P1.X - sp)) + " AND x1<=" +
            std::to_string(Th(R.P2.X + sp)) + (Where.empty() ? "" : " AND " + Where);
        TBand band;
        for (const auto& r : O.Query(sql)) band.push_back({r[0], int(r[1]), int(r[2]), int(r[3]), int(r[4])});
        if (!band.empty()) out.push_back({{k, l}, band});
      }
    return out;
  }

  // Compares in the reader's order, each pair's rows as a set (ReadRect checked their order).
  static void Same(std::vector<std::pair<std::pair<int, int>, TBand>> Got,
                   std::vector<std::pair<std::pair<int, int>, TBand>> Want, TjivTableReadingDirection,
                   const std::string& What) {
    for (auto& [pair, band] : Got) std::sort(band.begin(), band.end());
    for (auto& [pair, band] : Want) std::sort(band.begin(), band.end());
    ASSERT_EQ(Got, Want) << What;
  }

  void CheckRects(const Ref<IGrfFile>& F, TOracle& O, int Rects, unsigned Seed) {
    std::mt19937 rng(Seed);
    std::uniform_real_distribution<double> pos(-200, 5200), size(1, 800), spread(0, 20);
    std::bernoulli_distribution coin;
    std::size_t handedOut = 0, emptyRects = 0;
    for (int i = 0; i < Rects; ++i) {
      // Every tenth rectangle lies beside the data, where neither side may find anything.
      const double y = GY0 + pos(rng) + (i % 10 == 9 ? 8000 : 0), x = GX0 + pos(rng);
      const TMapRectF r{TMapCoordF{y, x}, TMapCoordF{y + size(rng), x + size(rng)}, 0};
      const TMapSpread s{spread(rng), spread(rng), spread(rng)};
      TGrfKinds kinds{1, 2, 3, 4, 5, 6, 7, 8, 9};
      std::vector<std::uint16_t> levels{0, 5, 10, 15};
      std::shuffle(kinds.begin(), kinds.end(), rng);
      std::shuffle(levels.begin(), levels.end(), rng);
      kinds.resize(3 + i % 7);
      levels.resize(1 + i % 4);
      const TGrfReadingOrder order = coin(rng) ? roLevel : roKind;
      const TjivTableReadingDirection dir = coin(rng) ? rdForward : rdBackward;
      const auto got = ReadRect(F, kinds, levels, order, r, s, dir);
      std::size_t n = 0;
      for (const auto& p : got) n += p.second.size();
      handedOut += n;
      emptyRects += n == 0;
      Same(got, Expected(O, kinds, levels, order, r, s), dir, "rectangle " + std::to_string(i));
      if (::testing::Test::HasFatalFailure()) return;
    }
    // The rectangles find objects, and some find none: neither side of the comparison is idle.
    EXPECT_GT(handedOut, static_cast<std::size_t>(Rects) * 3);
    EXPECT_GT(emptyRects, 0u);
  }

  static void CheckSummary(const Ref<IGrfSystemInfo>& Info, TOracle& O) {
    ASSERT_TRUE(Info);
    const auto rows = O.Query(
        "SELECT kind, level, MAX(y2-y1), MIN(y1), MIN(x1), MAX(y2), MAX(x2), MIN(version), MAX(version), COUNT(*) "
        "FROM g WHERE kind<128 AND x1>0 AND x2>0 AND y1>0 AND y2>0 GROUP BY kind, level ORDER BY kind, level");
    TGrfSystemInfoItems items = Info->InfoItems();
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
      return std::tie(a.Kind, a.Level) < std::tie(b.Kind, b.Level);
    });
    ASSERT_EQ(items.size(), rows.size());
    std::int64_t minV = 0xFFFF, maxV = 0, count = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto& r = rows[i];
      const TGrfSystemInfoItem& it = items[i];
      EXPECT_EQ((std::vector<std::int64_t>{it.Kind, it.Level, it.MaxWidth, it.Rect.P1.Y, it.Rect.P1.X, it.Rect.P2.Y,
                                           it.Rect.P2.X, it.Count}),
                (std::vector<std::int64_t>{r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[9]}));
      minV = std::min(minV, r[7]);
      maxV = std::max(maxV, r[8]);
      count += r[9];
    }
    EXPECT_EQ(VersionWord(Info->GlobalMinVersion()), minV);
    EXPECT_EQ(VersionWord(Info->GlobalMaxVersion()), maxV);
    EXPECT_EQ(Info->GlobalCount(), count);
  }

  // The file in the current layout, in the layout before the band index, or made in that one and
  // converted by its next opening.
  enum TLayout { lyCurrent, lyOld, lyUpgraded };
  void Oracle(int Objects, int Rects, TLayout Layout = lyCurrent) {
    const auto open = [&] { return Layout == lyOld ? OpenOldFile() : OpenFile(); };
    Ref<IGrfFile> f = Layout == lyCurrent ? OpenFile() : OpenOldFile();
    ASSERT_TRUE(f);
    Fill(f, Objects, 4711);
    f->CalcSystemInfo();
    if (Layout == lyUpgraded) {
      f->Close();
      f = open();
    }
    ASSERT_EQ(Grf(f).BandReady(), Layout != lyOld);
    TOracle o;
    o.Load(f);
    CheckSummary(f->SystemInfo(), o);
    CheckRects(f, o, Rects, 1);
    if (HasFatalFailure()) return;

    // Writes and deletes: the reader finds what was written before any recalculation.
    std::mt19937 rng(99);
    for (int i = 0; i < Objects / 10; ++i) {
      const TGrfKind k = static_cast<TGrfKind>(1 + i % 9);
      Ref<IGrfObject> obj = MakeObject(k, rng, 300, i % 7 == 0);
      obj->SetIdt(TGrfIdt::Make(k, static_cast<std::uint16_t>(5 * (i % 4)), 7, 1));
      ASSERT_TRUE(f->ObjectAdd(obj, true));
    }
    std::vector<TGrfIdt> some;
    ASSERT_EQ(f->ReadRecordsSQL(pmNone, "", "WHERE Kind < 128 AND Specif = 1", 0, 60000, [&](void* p) {
      some.push_back(static_cast<TGrfFileRecBuf*>(p)->Idt());
    }), lrOK);
    for (std::size_t i = 0; i < some.size(); i += 3) ASSERT_TRUE(f->ObjectDelete(some[i]));
    o.Load(f);
    CheckRects(f, o, Rects / 2, 2);
    if (HasFatalFailure()) return;
    f->CalcSystemInfo();
    CheckSummary(f->SystemInfo(), o);

    // Reopened after more writes: the summary written when the file closed.
    Ref<IGrfObject> tall = MakeObject(2, rng, 50, true);
    tall->SetIdt(TGrfIdt::Make(2, 10, 8, 1));
    ASSERT_TRUE(f->ObjectAdd(tall, true));
    ASSERT_TRUE(f->DeleteObjects(TGrfIdt::Make(3, 0, 0, 0), TGrfIdt::Make(3, 0, 2, 2147483647), ""));
    f->Close();
    f = nullptr;
    f = open();
    ASSERT_EQ(Grf(f).BandReady(), Layout != lyOld);
    o.Load(f);
    CheckSummary(f->SystemInfo(), o);
    CheckRects(f, o, Rects / 2, 3);
  }
};

TEST_F(GrfFile, RectangleReaderAndSummaryAgreeWithSqlite) { Oracle(3000, 120); }

TEST_F(GrfFile, RectangleReaderAndSummaryAgreeWithSqliteInTheLayoutBeforeTheBandIndex) { Oracle(3000, 120, lyOld); }

TEST_F(GrfFile, RectangleReaderAndSummaryAgreeWithSqliteAfterTheConversionToTheBandIndex) {
  Oracle(3000, 120, lyUpgraded);
}

TEST_F(GrfFile, HeavyRectangleReaderAndSummaryAgreeWithSqlite) { Oracle(100000, 400); }

TEST_F(GrfFile, HeavyRectangleReaderAndSummaryAgreeWithSqliteInTheLayoutBeforeTheBandIndex) {
  Oracle(30000, 200, lyOld);
}

TEST_F(GrfFile, HeavyRectangleReaderAndSummaryAgreeWithSqliteAfterTheConversionToTheBandIndex) {
  Oracle(30000, 200, lyUpgraded);
}

// A file of the layout before the band index, opened where a restructure is allowed, gains the
// band of every row and the index at once, without a question: its rows (with their data), its
// summary and its answers stay as they were; the next opening changes nothing.
TEST_F(GrfFile, AnOldFileIsConvertedOnceAndKeepsItsRowsSummaryAndAnswers) {
  Ref<IGrfFile> f = OpenOldFile("Stary");
  ASSERT_TRUE(f);
  Fill(f, 2000, 8);
  f->CalcSystemInfo();
  using TRowData = std::tuple<std::vector<std::int64_t>, std::vector<std::uint8_t>>;
  const auto rows = [](const Ref<IGrfFile>& F) {
    std::map<std::tuple<int, int, int, int>, TRowData> out;
    EXPECT_EQ(F->ReadRecordsSQL(pmNone, "", "", 0, 60000, [&](void* p) {
      const TGrfFileRecBuf& r = *static_cast<const TGrfFileRecBuf*>(p);
      std::vector<std::uint8_t> data;
      if (Ref<IStream> s = r.Data.Stream()) {
        std::vector<std::uint8_t> buffer;
        std::int64_t start = 0;
        const TGrfReader b = IStreamBytes(s, buffer, true, start);
        data.assign(b.Data(), b.Data() + b.Size());
      }
      // The buffer is packed: its fields are taken as values, never bound to references.
      out[{int{r.Kind}, int{r.Level}, int{r.Specif}, int{r.Number}}] =
          TRowData{{r.RectY1, r.RectX1, r.RectY2, r.RectX2, std::llround(r.CreationTime * 86400000), r.CreationUser,
                    std::llround(r.UpdateTime * 86400000), r.UpdateUser, r.Version, r.Store1, r.Store2},
                   data};
    }), lrOK);
    return out;
  };
  const auto before = rows(f);
  const TGrfSystemInfoItems summary = f->SystemInfo()->InfoItems();
  const TGrfKinds kinds{1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<std::uint16_t> levels{0, 5, 10, 15};
  const TMapRectF views[] = {{TMapCoordF{GY0 + 2000, GX0 + 2000}, TMapCoordF{GY0 + 2150, GX0 + 2260}, 0},
                             {TMapCoordF{GY0 + 100, GX0 + 4000}, TMapCoordF{GY0 + 1500, GX0 + 6000}, 0},
                             {TMapCoordF{GY0 - 100, GX0 - 100}, TMapCoordF{GY0 + 5100, GX0 + 5100}, 0}};
  std::vector<std::vector<std::pair<std::pair<int, int>, TBand>>> answers;
  for (const TMapRectF& v : views) {
    answers.push_back(ReadRect(f, kinds, levels, roLevel, v, TMapSpread{}, rdForward));
    for (auto& [pair, band] : answers.back()) std::sort(band.begin(), band.end());
  }
  f->Close();
  f = nullptr;

  f = OpenFile("Stary");
  ASSERT_TRUE(f);
  EXPECT_TRUE(Grf(f).BandReady());
  EXPECT_EQ(f->RecordSize(), sizeof(TGrfFileRecBuf));
  EXPECT_EQ(VersionWord(f->FetchTableInfo().Version), VersionWord(GrfFileVersion));
  EXPECT_EQ(rows(f), before);
  EXPECT_EQ(f->SystemInfo()->InfoItems(), summary);
  // Every stored band is that of its row's extent (read straight from the table, not computed).
  std::size_t wrongBands = 0, rowsSeen = 0;
  ASSERT_EQ(f->ReadRecordsSQL(pmNone, "", "", 0, 60000, [&](void* p) {
    const TGrfFileRecBuf& r = *static_cast<const TGrfFileRecBuf*>(p);
    ++rowsSeen;
    wrongBands += r.RectBand != GrfRectBand(r.RectY1);
  }), lrOK);
  EXPECT_EQ(rowsSeen, before.size());
  EXPECT_EQ(wrongBands, 0u);
  TOracle o;
  o.Load(f);
  for (std::size_t i = 0; i < std::size(views); ++i) {
    auto got = ReadRect(f, kinds, levels, roLevel, views[i], TMapSpread{}, rdForward);
    for (auto& [pair, band] : got) std::sort(band.begin(), band.end());
    EXPECT_EQ(got, answers[i]) << i;
    Same(got, Expected(o, kinds, levels, roLevel, views[i], TMapSpread{}), rdForward, "view " + std::to_string(i));
  }
  const TDateTime calculated = f->SystemInfo()->CalculTime();
  f->Close();
  f = nullptr;

  f = OpenFile("Stary");
  ASSERT_TRUE(f);
  EXPECT_TRUE(Grf(f).BandReady());
  EXPECT_EQ(f->SystemInfo()->CalculTime(), calculated);
  EXPECT_FALSE(Grf(f).Updated());
  EXPECT_EQ(rows(f), before);
}

// A view holding the whole summed extent of a pair hands out every row of it, and still no row
// the summary leaves out (a bound of 0: here lines starting at the grid's origin in X) unless it
// meets the view, in both layouts and with the expiry filter joined.
TEST_F(GrfFile, AViewHoldingAWholePairStillTestsTheRowsTheSummaryLeavesOut) {
  for (const bool old : {false, true}) {
    const std::string name = old ? "CelyStary" : "Cely";
    Ref<IGrfFile> f = old ? OpenOldFile(name) : OpenFile(name);
    ASSERT_TRUE(f);
    const auto line = [](std::int32_t Number, TMapCoordF A, TMapCoordF B) {
      auto l = MakeRef<TObjLine>();
      l->SetElementCount(1);
      l->SetElementCoords(0, {A, B});
      l->SetIdt(TGrfIdt::Make(2, 5, 0, Number));
      return l;
    };
    ASSERT_TRUE(f->ObjectInsert(line(1, {GY0 + 100, GX0 + 100}, {GY0 + 120, GX0 + 130}), true));
    ASSERT_TRUE(f->ObjectInsert(line(2, {GY0 + 105, GX0 + 200}, {GY0 + 110, GX0 + 210}), true));
    // Same band of Y; its X from (rounded) 0 to 3 m.
    ASSERT_TRUE(f->ObjectInsert(line(3, {GY0 + 101, 0.0002}, {GY0 + 102, 3}), true));
    // Meets the view only through its east end.
    ASSERT_TRUE(f->ObjectInsert(line(4, {GY0 + 103, 0.0002}, {GY0 + 104, GX0 + 50}), true));
    f->CalcSystemInfo();
    const TMapRectF pair = f->SystemInfo()->GetObjRect(2, 5);
    ASSERT_GT(pair.P1.X, GX0 + 99) << name;  // the summary leaves lines 3 and 4 out
    const TMapRectF view{TMapCoordF{GY0 + 50, GX0 + 40}, TMapCoordF{GY0 + 300, GX0 + 400}, 0};
    for (const std::string& filter : {std::string(), std::string("Version >= 0")}) {
      std::vector<std::int32_t> got;
      EXPECT_EQ(f->ReadRecordsRect(pmNone, "", {2}, {5}, roLevel, view, filter, TMapSpread{}, rdForward,
                                   [&](void* p) { got.push_back(std::int32_t{static_cast<const TGrfFileRecBuf*>(p)->Number}); }),
                lrOK);
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, (std::vector<std::int32_t>{1, 2, 4})) << name << " " << filter;
    }
  }
}

// An object moved by a replace is found at its new place and no longer at its old one, in both
// layouts, also across bands and after the file is opened again.
TEST_F(GrfFile, AMovedObjectIsFoundAtItsNewPlaceAndNotAtItsOld) {
  for (const bool old : {false, true}) {
    const std::string name = old ? "PosunStary" : "Posun";
    Ref<IGrfFile> f = old ? OpenOldFile(name) : OpenFile(name);
    ASSERT_TRUE(f);
    Fill(f, 400, 12);
    f->CalcSystemInfo();
    const auto area = [](double Y, double X) {
      auto a = MakeRef<tObjArea>();
      a->SetElementCount(1);
      a->SetElementCoords(0, {TMapCoordF{Y, X}, TMapCoordF{Y + 3, X}, TMapCoordF{Y + 3, X + 4}, TMapCoordF{Y, X + 4}});
      a->SetIdt(TGrfIdt::Make(3, 5, 77, 1));
      return a;
    };
    const auto finds = [&](const Ref<IGrfFile>& F, double Y, double X) {
      bool found = false;
      const TMapRectF r{TMapCoordF{Y + 1, X + 1}, TMapCoordF{Y + 2, X + 2}, 0};
      EXPECT_EQ(F->ReadRecordsRect(pmNone, "", {3}, {5}, roLevel, r, "", TMapSpread{}, rdForward, [&](void* p) {
        found = found || static_cast<const TGrfFileRecBuf*>(p)->Specif == 77;
      }), lrOK);
      return found;
    };
    ASSERT_TRUE(f->ObjectInsert(area(GY0 + 1000, GX0 + 1000), true));
    EXPECT_TRUE(finds(f, GY0 + 1000, GX0 + 1000)) << name;
    // Far in Y (another band) and in X.
    ASSERT_TRUE(f->ObjectReplace(area(GY0 + 3500, GX0 + 200), true));
    EXPECT_FALSE(finds(f, GY0 + 1000, GX0 + 1000)) << name;
    EXPECT_TRUE(finds(f, GY0 + 3500, GX0 + 200)) << name;
    // Within its band, to the other side in X.
    ASSERT_TRUE(f->ObjectReplace(area(GY0 + 3510, GX0 + 4800), true));
    EXPECT_FALSE(finds(f, GY0 + 3500, GX0 + 200)) << name;
    EXPECT_TRUE(finds(f, GY0 + 3510, GX0 + 4800)) << name;
    f->Close();
    f = old ? OpenOldFile(name) : OpenFile(name);
    EXPECT_FALSE(finds(f, GY0 + 1000, GX0 + 1000)) << name;
    EXPECT_FALSE(finds(f, GY0 + 3500, GX0 + 200)) << name;
    EXPECT_TRUE(finds(f, GY0 + 3510, GX0 + 4800)) << name;
  }
}

// An area of 3 x 4 m at (Y, X), or one reaching Wide metres in X, with the specif 77.
Ref<IGrfObject> MarkedArea(double Y, double X, double Wide = 4) {
  auto a = MakeRef<tObjArea>();
  a->SetElementCount(1);
  a->SetElementCoords(0, {TMapCoordF{Y, X}, TMapCoordF{Y + 3, X}, TMapCoordF{Y + 3, X + Wide}, TMapCoordF{Y, X + Wide}});
  a->SetIdt(TGrfIdt::Make(3, 5, 77, 1));
  return a;
}

// Whether the rectangle reader hands out the marked area for a square metre at (Y + 1, X + 1), and
// the band stored with each row it hands out is that of the row's extent.
bool FindsMarked(const Ref<IGrfFile>& F, double Y, double X) {
  bool found = false;
  const TMapRectF r{TMapCoordF{Y + 1, X + 1}, TMapCoordF{Y + 2, X + 2}, 0};
  EXPECT_EQ(F->ReadRecordsRect(pmNone, "", {3}, {5}, roLevel, r, "", TMapSpread{}, rdForward, [&](void* p) {
    const TGrfFileRecBuf& rec = *static_cast<const TGrfFileRecBuf*>(p);
    found = found || rec.Specif == 77;
  }), lrOK);
  return found;
}

// Rows the rectangle reader would miss: every row whose stored band is not that of its RectY1.
std::size_t StaleBands(const Ref<IGrfFile>& F) {
  std::size_t stale = 0;
  EXPECT_EQ(F->ReadRecordsSQL(pmNone, "", "", 0, 60000, [&](void* p) {
    const TGrfFileRecBuf& r = *static_cast<const TGrfFileRecBuf*>(p);
    stale += r.RectBand != GrfRectBand(r.RectY1);
  }), lrOK);
  return stale;
}

// The change archive writes rows back through the table alone, from their archived text. An
// object moved, deleted and undone is found where the undo put it and not where it was, also when
// the steps were archived before the file gained its band index (their texts have no band), and
// again after redo.
class GrfFileArchive : public GrfFile {
protected:
  void SetUp() override {
    GrfFile::SetUp();
    Archive_ = MakeRef<TArchiveMgr>();
    Registry->SetArchive(Archive_);
    Archive_->Activate();
  }
  void TearDown() override {
    Registry->SetArchive(nullptr);
    Archive_ = nullptr;
    GrfFile::TearDown();
  }
  Ref<TArchiveMgr> Archive_;
};

TEST_F(GrfFileArchive, AnObjectUndoneAndRedoneIsFoundAtItsNewPlaceAndNotAtItsOld) {
  const double Y0 = GY0 + 1000, X0 = GX0 + 1000, Y1 = GY0 + 3500, X1 = GX0 + 200;
  for (const bool before : {false, true}) {
    const std::string name = before ? "ZpetPredPasy" : "Zpet";
    SCOPED_TRACE(name);
    Ref<IGrfFile> f = before ? OpenOldFile(name) : OpenFile(name);
    ASSERT_TRUE(f);
    Fill(f, 400, 21);
    ASSERT_TRUE(f->ObjectInsert(MarkedArea(Y0, X0), true));
    // Moved to another band of Y and across in X, then deleted: two steps.
    Archive_->MemoryBegin("posun", "DATA");
    ASSERT_TRUE(f->ObjectReplace(MarkedArea(Y1, X1), true));
    Archive_->MemoryEnd();
    Archive_->MemoryBegin("smazání", "DATA");
    ASSERT_TRUE(f->ObjectDelete(TGrfIdt::Make(3, 5, 77, 1)));
    Archive_->MemoryEnd();
    if (before) {
      // Opened where a restructure is allowed, the file gains its band index; the steps stay.
      f->Close();
      f = OpenFile(name);
      ASSERT_TRUE(f);
      ASSERT_TRUE(Grf(f).BandReady());
    }
    EXPECT_FALSE(FindsMarked(f, Y1, X1));

    ASSERT_TRUE(Archive_->Undo()) << Archive_->LastError();
    EXPECT_TRUE(FindsMarked(f, Y1, X1));
    EXPECT_FALSE(FindsMarked(f, Y0, X0));
    ASSERT_TRUE(Archive_->Undo()) << Archive_->LastError();
    EXPECT_TRUE(FindsMarked(f, Y0, X0));
    EXPECT_FALSE(FindsMarked(f, Y1, X1));
    EXPECT_EQ(StaleBands(f), 0u);

    ASSERT_TRUE(Archive_->Redo()) << Archive_->LastError();
    EXPECT_TRUE(FindsMarked(f, Y1, X1));
    EXPECT_FALSE(FindsMarked(f, Y0, X0));
    ASSERT_TRUE(Archive_->Redo()) << Archive_->LastError();
    EXPECT_FALSE(FindsMarked(f, Y1, X1));
    EXPECT_FALSE(Archive_->CanRedo());

    // Undone again, and found again after the file is closed and opened.
    ASSERT_TRUE(Archive_->Undo()) << Archive_->LastError();
    ASSERT_TRUE(Archive_->Undo()) << Archive_->LastError();
    f->Close();
    f = OpenFile(name);
    EXPECT_TRUE(FindsMarked(f, Y0, X0));
    EXPECT_FALSE(FindsMarked(f, Y1, X1));
    EXPECT_EQ(StaleBands(f), 0u);
    f->Close();
  }
}

// An undone creation removes its rows through the table alone: the stored summary, which the
// files' table shows, counts their objects no more, and a redo counts them again. A pair whose
// count so reaches nothing keeps its extent: another file of the table, still open, wrote an
// object there that the stored summary does not count yet (it keeps its summary in memory until it
// closes, and its writes are another client's, outside this archive), and a file opened after the
// undo must still read it by rectangle.
TEST_F(GrfFileArchive, AnUndoneCreationIsCountedNoMoreAndItsPairStaysReadable) {
  const std::string name = "ZpetPocty";
  const double Y = GY0 + 1500, X = GX0 + 700;
  Ref<IGrfFile> f = OpenFile(name);
  ASSERT_TRUE(f);
  for (int i = 1; i <= 5; ++i) {
    auto p = MakeRef<TObjPoint>();
    p->SetOrigin(TMapCoordF{GY0 + 10.0 * i, GX0 + 10});
    p->SetIdt(TGrfIdt::Make(1, 1, 0, i));
    ASSERT_TRUE(f->ObjectInsert(p, true));
  }
  Archive_->MemoryBegin("založení", "DATA");
  ASSERT_TRUE(f->ObjectInsert(MarkedArea(Y, X), true));
  Ref<IGrfObject> second = MarkedArea(Y + 200, X);
  second->SetIdt(TGrfIdt::Make(3, 5, 77, 2));
  ASSERT_TRUE(f->ObjectInsert(second, true));
  Archive_->MemoryEnd();
  f->Close();
  // Kind 3 on level 5, and the whole file, as a file opened anew reads them.
  const auto counts = [&] {
    Ref<IGrfFile> c = OpenFile(name);
    const Ref<IGrfSystemInfo> si = c ? c->SystemInfo() : nullptr;
    return si ? std::pair{si->GetObjCount(3, 5), si->GlobalCount()} : std::pair{-1, -1};
  };
  EXPECT_EQ(counts(), std::pair(2, 7));

  Ref<IGrfFile> other = OpenFile(name);
  ASSERT_TRUE(other);
  Ref<IGrfObject> between = MarkedArea(Y + 100, X);
  between->SetIdt(TGrfIdt::Make(3, 5, 77, 3));
  Registry->SetArchive(nullptr);
  ASSERT_TRUE(other->ObjectInsert(between, true));
  Registry->SetArchive(Archive_);

  ASSERT_TRUE(Archive_->Undo()) << Archive_->LastError();
  EXPECT_EQ(counts(), std::pair(0, 5));
  Ref<IGrfFile> after = OpenFile(name);
  EXPECT_FALSE(FindsMarked(after, Y, X));
  EXPECT_TRUE(FindsMarked(after, Y + 100, X)) << "the object the summary does not count yet";
  after->Close();

  ASSERT_TRUE(Archive_->Redo()) << Archive_->LastError();
  EXPECT_EQ(counts(), std::pair(2, 7));
  // The file that wrote sums the table when it closes: every row counted.
  other->Close();
  EXPECT_EQ(counts(), std::pair(3, 8));
}

// The summary of the file and its list of tall and wide objects were calculated after a step
// narrowed an object that spans the town in X; the undo makes it wide again. The reader reads of
// each band only the X range its summary allows: the undone object is found at its far end, by
// the file that was open during the undo and by the file opened after it, and by a file that had
// written objects itself before the undo (its summary kept in memory).
TEST_F(GrfFileArchive, AnObjectWidenedByAnUndoIsFoundAlongItsWholeExtent) {
  const double Y = GY0 + 2000, X = GX0 + 100;
  for (const bool writtenBefore : {false, true}) {
    const std::string name = writtenBefore ? "ZpetSirokyZapsany" : "ZpetSiroky";
    SCOPED_TRACE(name);
    Ref<IGrfFile> f = OpenFile(name);
    ASSERT_TRUE(f);
    // Small areas over the whole town: none wider than 20 m.
    std::mt19937 rng(33);
    for (int i = 0; i < 600; ++i) {
      Ref<IGrfObject> o = MakeObject(3, rng, 20, false);
      o->SetIdt(TGrfIdt::Make(3, 5, 1, 1));
      ASSERT_TRUE(f->ObjectAdd(o, true));
    }
    ASSERT_TRUE(f->ObjectInsert(MarkedArea(Y, X, 4800), true));
    Archive_->MemoryBegin("zúžení", "DATA");
    ASSERT_TRUE(f->ObjectReplace(MarkedArea(Y, X, 4), true));
    Archive_->MemoryEnd();
    f->Close();
    f = OpenFile(name);
    ASSERT_TRUE(f);
    // The summary now allows a range of some 20 m in X before a view, not 4 800 m.
    f->CalcSystemInfo();
    EXPECT_FALSE(FindsMarked(f, Y, X + 4700));
    if (writtenBefore) {
      auto p = MakeRef<TObjPoint>();
      p->SetOrigin(TMapCoordF{GY0 + 10, GX0 + 10});
      p->SetIdt(TGrfIdt::Make(1, 0, 5, 1));
      ASSERT_TRUE(f->ObjectAdd(p, true));
      ASSERT_TRUE(Grf(f).Updated());
    }
    ASSERT_TRUE(Archive_->Undo()) << Archive_->LastError();
    EXPECT_TRUE(FindsMarked(f, Y, X + 4700));
    EXPECT_TRUE(FindsMarked(f, Y, X));
    f->Close();
    f = OpenFile(name);
    EXPECT_TRUE(FindsMarked(f, Y, X + 4700));
    f->Close();
  }
}

// The file's writes of objects (added, moved alone and in a batch, deleted) are archived as map
// objects: the action counts them, names the first, keeps the file and the area of every object
// where it was and where it went, and each archived row is marked as an object's. Undo and redo
// give the rows back. On the in-process server the batch of moves goes in one request.
class GrfFileArchiveObjects : public GrfFileArchive {
protected:
  // The extent stored in an object's row, none without the row.
  static bool Extent(const Ref<IGrfFile>& F, const TGrfIdt& Idt, TMapRectI& Rect) {
    TGrfRecHolder rec;
    rec.R.SetIdt(Idt);
    if (!F->RecordRead(&rec.R)) return false;
    Rect = rec.R.Rect();
    return true;
  }
  // Every row of the file: identity, extent and update stamp, in the file's order.
  static std::vector<std::tuple<int, int, int, int, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, double>>
  Rows(const Ref<IGrfFile>& F) {
    std::vector<std::tuple<int, int, int, int, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, double>> rows;
    EXPECT_EQ(F->ReadRecordsSQL(pmNone, "", "", 0, 60000, [&](void* p) {
      const TGrfFileRecBuf& r = *static_cast<const TGrfFileRecBuf*>(p);
      // The buffer is packed: its fields are taken as values, never bound to references.
      rows.emplace_back(int{r.Kind}, int{r.Level}, int{r.Specif}, int{r.Number}, std::uint32_t{r.RectY1},
                        std::uint32_t{r.RectX1}, std::uint32_t{r.RectY2}, std::uint32_t{r.RectX2},
                        double{r.UpdateTime});
    }), lrOK);
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  void ArchivesTheObjectsOfAStep() {
    Ref<IGrfFile> f = OpenFile("Objekty");
    ASSERT_TRUE(f);
    Fill(f, 40, 12);
    Ref<IGrfObject> moved = MarkedArea(GY0 + 1000, GX0 + 1000);
    Ref<IGrfObject> batched = MarkedArea(GY0 + 2000, GX0 + 300);
    batched->SetIdt(TGrfIdt::Make(3, 5, 78, 1));
    Ref<IGrfObject> gone = MarkedArea(GY0 + 4000, GX0 + 4000);
    gone->SetIdt(TGrfIdt::Make(3, 5, 79, 1));
    for (const Ref<IGrfObject>& o : {moved, batched, gone}) ASSERT_TRUE(f->ObjectInsert(o, true));
    TMapRectI area{}, r{};
    bool first = true;
    const auto widen = [&](const TGrfIdt& Idt) {
      ASSERT_TRUE(Extent(f, Idt, r));
      if (first) area = r;
      area.P1.Y = std::min(area.P1.Y, r.P1.Y), area.P1.X = std::min(area.P1.X, r.P1.X);
      area.P2.Y = std::max(area.P2.Y, r.P2.Y), area.P2.X = std::max(area.P2.X, r.P2.X);
      first = false;
    };
    for (const Ref<IGrfObject>& o : {moved, batched, gone}) widen(o->Idt());
    const auto before = Rows(f);

    Archive_->MemoryBegin("úprava objektů", "DATA");
    auto point = MakeRef<TObjPoint>();
    point->SetOrigin(TMapCoordF{GY0 + 5000, GX0 + 10});
    point->SetIdt(TGrfIdt::Make(1, 0, 5, 1));
    ASSERT_TRUE(f->ObjectAdd(point, true));
    ASSERT_TRUE(f->ObjectReplace(MarkedArea(GY0 + 3500, GX0 + 200), true));
    Ref<IGrfObject> batchedThere = MarkedArea(GY0 + 100, GX0 + 4900);
    batchedThere->SetIdt(batched->Idt());
    std::vector<bool> replaced;
    f->ObjectsReplace({Ref<IMapObject>(batchedThere)}, true, replaced);
    ASSERT_EQ(replaced, std::vector<bool>{true});
    ASSERT_TRUE(f->ObjectDelete(gone->Idt()));
    Archive_->MemoryEnd();
    for (const TGrfIdt& idt : {point->Idt(), moved->Idt(), batched->Idt()}) widen(idt);
    const auto after = Rows(f);
    ASSERT_NE(before, after);

    const Ref<IArchiveActFile> acts =
        TArchiveActFile::Open(Session, "DATA", TArchiveMgr::ActTableName, Asc->Name, Asc->Owner, false);
    ASSERT_TRUE(acts);
    const std::int32_t step = acts->FreeGroupId() - 1;
    TArchiveActRec act;
    ASSERT_TRUE(acts->Read(step, act));
    EXPECT_EQ(act.GroupName, "úprava objektů");
    EXPECT_EQ(act.GrfCount, 4) << "Objektů změněno";
    EXPECT_EQ(act.DbCount, 0);
    EXPECT_EQ(act.ObjectName, GrfIdtText(point->Idt())) << "the first object the step changed";
    EXPECT_TRUE(SameText(act.GrfTableName, "Objekty")) << act.GrfTableName;
    EXPECT_EQ(act.Rect.P1.Y, area.P1.Y);
    EXPECT_EQ(act.Rect.P1.X, area.P1.X);
    EXPECT_EQ(act.Rect.P2.Y, area.P2.Y);
    EXPECT_EQ(act.Rect.P2.X, area.P2.X);
    EXPECT_GT(area.P2.Y - area.P1.Y, 4000000u) << "the area holds the far places of the step";
    struct TSeen {
      int State;
      TGrfIdt Idt;
    };
    std::vector<TSeen> seen;
    const Ref<IArchiveDbFile> recs =
        TArchiveDbFile::Open(Session, "DATA", TArchiveMgr::DbTableName, Asc->Name, Asc->Owner, false);
    ASSERT_TRUE(recs);
    recs->ReadActionRecs(pmNone, "", step, rdForward, [&](void* b) {
      const auto* x = static_cast<const TArchiveDbRec*>(b);
      EXPECT_TRUE(x->GrfObject) << x->Number;
      EXPECT_TRUE(SameText(x->TableName.Text(), "Objekty"));
      seen.push_back({x->State, TGrfIdt::Make(x->Kind, x->Level, x->Specif, x->Number)});
    });
    const TSeen expected[] = {{asCreate, point->Idt()}, {asEdit, moved->Idt()}, {asEdit, batched->Idt()},
                              {asDelete, gone->Idt()}};
    ASSERT_EQ(seen.size(), std::size(expected));
    for (std::size_t i = 0; i < seen.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(seen[i].State, expected[i].State);
      EXPECT_EQ(GrfIdtText(seen[i].Idt), GrfIdtText(expected[i].Idt));
    }

    ASSERT_TRUE(Archive_->Undo()) << Archive_->LastError();
    EXPECT_EQ(Rows(f), before);
    ASSERT_TRUE(acts->Read(acts->FreeGroupId() - 1, act));
    EXPECT_EQ(act.GroupName, "Zpět: úprava objektů");
    EXPECT_EQ(act.GrfCount, 4);
    EXPECT_EQ(act.DbCount, 0);
    ASSERT_TRUE(Archive_->Redo()) << Archive_->LastError();
    EXPECT_EQ(Rows(f), after);
    f->Close();
  }
};

TEST_F(GrfFileArchiveObjects, ObjectWritesAreArchivedAsObjectsWithTheirNamesAndArea) { ArchivesTheObjectsOfAStep(); }

class GrfFileArchiveObjectsInProcess : public GrfFileArchiveObjects {
protected:
  GrfFileArchiveObjectsInProcess() {
    Route = vizertest::kVizerRoutes[1];
    InMemoryFolder = false;
  }
};

TEST_F(GrfFileArchiveObjectsInProcess, ObjectWritesOfABatchAreArchivedAsObjectsWithTheirNamesAndArea) {
  ArchivesTheObjectsOfAStep();
}

// The file's generic record write (a whole record by its key, as an editor of rows writes it) sets
// the band of the extent it is given, however stale the band the record carries.
TEST_F(GrfFile, ARecordWrittenWholeIsFoundAtItsNewPlace) {
  Ref<IGrfFile> f = OpenFile("Zaznam");
  ASSERT_TRUE(f);
  Fill(f, 300, 8);
  ASSERT_TRUE(f->ObjectInsert(MarkedArea(GY0 + 1000, GX0 + 1000), true));
  TGrfRecHolder rec;
  rec.R.SetIdt(TGrfIdt::Make(3, 5, 77, 1));
  ASSERT_TRUE(f->RecordRead(&rec.R));
  const std::uint32_t dy = 2500000;  // 2 500 m further in Y: bands away
  rec.R.RectY1 += dy;
  rec.R.RectY2 += dy;
  ASSERT_TRUE(f->RecordWrite(&rec.R));
  EXPECT_TRUE(FindsMarked(f, GY0 + 3500, GX0 + 1000));
  EXPECT_FALSE(FindsMarked(f, GY0 + 1000, GX0 + 1000));
  EXPECT_EQ(StaleBands(f), 0u);
  // A new row written whole, far beyond every other (the summary widens by it).
  rec.R.SetIdt(TGrfIdt::Make(3, 5, 77, 2));
  rec.R.RectY1 = static_cast<std::uint32_t>(Th(GY0 + 9000));
  rec.R.RectY2 = rec.R.RectY1 + 3000;
  ASSERT_TRUE(f->RecordWrite(&rec.R));
  EXPECT_TRUE(FindsMarked(f, GY0 + 9000, GX0 + 1000));
  f->Close();
  f = OpenFile("Zaznam");
  EXPECT_TRUE(FindsMarked(f, GY0 + 9000, GX0 + 1000));
  EXPECT_EQ(StaleBands(f), 0u);
}

// A pair with a few tall objects among many small ones keeps a list of them beside the summary and
// reads only the band of the small ones: the answers stay those of the whole band, after writes of
// tall objects, with a list left behind by a calculation elsewhere, and without any list.
TEST_F(GrfFile, TallObjectsAreListedAndTheReaderStillAgreesWithSqlite) {
  Ref<IGrfFile> f = OpenFile("Tall");
  std::mt19937 rng(31);
  for (int i = 0; i < 4000; ++i) {
    const TGrfKind k = i % 2 ? 2 : 3;
    Ref<IGrfObject> o = MakeObject(k, rng, 20, i % 151 == 0);
    o->SetIdt(TGrfIdt::Make(k, static_cast<std::uint16_t>(i % 4 < 2 ? 0 : 5), 1, 1));
    ASSERT_TRUE(f->ObjectAdd(o, true));
  }
  for (int i = 0; i < 3; ++i) {
    auto l = MakeRef<TObjLine>();  // no position: all extents 0
    l->SetIdt(TGrfIdt::Make(2, 5, 2, 1));
    ASSERT_TRUE(f->ObjectAdd(l, true));
  }
  f->CalcSystemInfo();
  const auto table = [](const Ref<IGrfFile>& F) { return QueryInterface<IjivTable>(F->FetchDataSource()); };
  const auto storedList = [&](const Ref<IGrfFile>& F) {
    Ref<IStreamAdapter> s = NewMemoryIStream();
    std::vector<std::uint8_t> bytes;
    if (!table(F)->TableStreamRead("SystemInfoTall", s)) return bytes;
    std::vector<std::uint8_t> buffer;
    std::int64_t start = 0;
    const TGrfReader r = IStreamBytes(Ref<IStream>(s), buffer, true, start);
    bytes.assign(r.Data(), r.Data() + r.Size());
    return bytes;
  };
  {
    const std::vector<std::uint8_t> bytes = storedList(f);
    TGrfTallObjects list;
    ASSERT_TRUE(list.LoadFromBytes(bytes.data(), bytes.size()));
    ASSERT_EQ(list.Pairs.size(), 4u);
    for (const TGrfTallPair& p : list.Pairs) {
      EXPECT_LE(p.Width, 20000u) << int(p.Kind) << "/" << p.Level;
      EXPECT_GE(p.Tall.size(), 3u) << int(p.Kind) << "/" << p.Level;
    }
  }
  TOracle o;
  o.Load(f);
  CheckRects(f, o, 150, 5);
  if (HasFatalFailure()) return;

  // Whether a view just below the top of an object of 800 m, far above the small objects' band,
  // hands it out.
  const auto findsTop = [&](const Ref<IGrfFile>& F, double Y1, double X1, int Specif) {
    const TMapRectF r{TMapCoordF{Y1 + 790, X1 - 5}, TMapCoordF{Y1 + 795, X1 + 5}, 0};
    bool found = false;
    EXPECT_EQ(F->ReadRecordsRect(pmNone, "", {2}, {0}, roLevel, r, "", TMapSpread{}, rdForward, [&](void* p) {
      found = found || static_cast<const TGrfFileRecBuf*>(p)->Specif == Specif;
    }), lrOK);
    return found;
  };
  const auto line = [](double Y1, double X1, int Specif) {
    auto l = MakeRef<TObjLine>();
    l->SetElementCount(1);
    l->SetElementCoords(0, {TMapCoordF{Y1, X1}, TMapCoordF{Y1 + 800, X1 + 1}});
    l->SetIdt(TGrfIdt::Make(2, 0, Specif, 1));
    return l;
  };
  // Written after the calculation: found before any recalculation.
  ASSERT_TRUE(f->ObjectAdd(line(GY0 + 1000, GX0 + 2500, 40), true));
  EXPECT_TRUE(findsTop(f, GY0 + 1000, GX0 + 2500, 40));
  // Counting the records for the progress bar walks the ranges first and must read the same.
  {
    const TMapRectF r{TMapCoordF{GY0 + 1790, GX0 + 2000}, TMapCoordF{GY0 + 1795, GX0 + 3000}, 0};
    std::vector<std::pair<std::int32_t, std::int32_t>> quiet, counted;
    for (auto [mode, out] : {std::pair{pmNone, &quiet}, std::pair{pmProgress, &counted}})
      ASSERT_EQ(f->ReadRecordsRect(mode, "", {2}, {0}, roLevel, r, "", TMapSpread{}, rdForward, [out](void* p) {
        const TGrfFileRecBuf& rec = *static_cast<const TGrfFileRecBuf*>(p);
        // The record is packed: its fields are copied, never bound by reference.
        const std::int32_t specif = rec.Specif, number = rec.Number;
        out->push_back({specif, number});
      }), lrOK);
    EXPECT_EQ(counted, quiet);
    EXPECT_TRUE(std::any_of(quiet.begin(), quiet.end(), [](const auto& I) { return I.first == 40; }));
  }
  for (int i = 0; i < 300; ++i) {
    const TGrfKind k = i % 2 ? 2 : 3;
    Ref<IGrfObject> obj = MakeObject(k, rng, 20, i % 11 == 0);
    obj->SetIdt(TGrfIdt::Make(k, static_cast<std::uint16_t>(i % 4 < 2 ? 0 : 5), 3, 1));
    ASSERT_TRUE(f->ObjectAdd(obj, true));
  }
  std::vector<TGrfIdt> some;
  ASSERT_EQ(f->ReadRecordsSQL(pmNone, "", "WHERE Kind < 128 AND Specif = 1", 0, 60000, [&](void* p) {
    some.push_back(static_cast<TGrfFileRecBuf*>(p)->Idt());
  }), lrOK);
  for (std::size_t i = 0; i < some.size(); i += 5) ASSERT_TRUE(f->ObjectDelete(some[i]));
  o.Load(f);
  CheckRects(f, o, 100, 6);
  if (HasFatalFailure()) return;
  f->Close();
  f = OpenFile("Tall");
  EXPECT_TRUE(findsTop(f, GY0 + 1000, GX0 + 2500, 40));
  const std::vector<std::uint8_t> before = storedList(f);
  ASSERT_FALSE(before.empty());

  // A program that knows no list writes a tall object straight into the table and calculates the
  // summary: the list left from before no longer belongs to it and is not used.
  {
    TGrfRecHolder rec;
    rec.R.SetIdt(TGrfIdt::Make(2, 0, 41, 1));
    rec.R.RectY1 = static_cast<std::uint32_t>(Th(GY0 + 3000));
    rec.R.RectX1 = static_cast<std::uint32_t>(Th(GX0 + 1200));
    rec.R.RectY2 = static_cast<std::uint32_t>(Th(GY0 + 3800));
    rec.R.RectX2 = static_cast<std::uint32_t>(Th(GX0 + 1201));
    rec.R.RectBand = GrfRectBand(rec.R.RectY1);
    rec.R.Version = 0x0104;
    ASSERT_TRUE(table(f)->RecordAdd(&rec.R));
  }
  f->CalcSystemInfo();
  Ref<IStreamAdapter> old = NewMemoryIStream();
  IStreamWriteBytes(Ref<IStream>(old), before);
  old->SetPosition(0);
  ASSERT_TRUE(table(f)->TableStreamWrite("SystemInfoTall", old));
  f->Close();
  f = OpenFile("Tall");
  EXPECT_TRUE(findsTop(f, GY0 + 3000, GX0 + 1200, 41));
  o.Load(f);
  CheckRects(f, o, 60, 7);
  if (HasFatalFailure()) return;

  // A file without any list (written by a program that knows none) is read the old way.
  ASSERT_TRUE(table(f)->TableStreamDelete("SystemInfoTall"));
  f->Close();
  f = OpenFile("Tall");
  EXPECT_TRUE(storedList(f).empty());
  EXPECT_TRUE(findsTop(f, GY0 + 3000, GX0 + 1200, 41));
  CheckRects(f, o, 60, 8);
}

// A file filled in the sitting it was made in has no calculated widths yet: its pairs begin with
// the widths of their first objects and widen with every later write, so that the bands are read
// from no further left than the widest object written. Wide and tall objects written after the
// small ones, and an object moved and widened, are still found before any recalculation.
TEST_F(GrfFile, AFileFilledInOneSittingIsReadByTheWidthsWrittenAndAgreesWithSqlite) {
  Ref<IGrfFile> f = OpenFile("Sezeni");
  ASSERT_TRUE(f);
  ASSERT_TRUE(Grf(f).BandReady());
  Fill(f, 3000, 17);
  ASSERT_TRUE(Grf(f).Updated());
  TOracle o;
  o.Load(f);
  CheckRects(f, o, 80, 11);
  if (HasFatalFailure()) return;

  // Wider and taller than everything before them, in pairs that began narrow.
  std::mt19937 rng(5);
  for (int i = 0; i < 60; ++i) {
    const TGrfKind k = static_cast<TGrfKind>(2 + i % 3);
    Ref<IGrfObject> obj = MakeObject(k, rng, 40, i % 2 == 0, i % 2 == 1);
    obj->SetIdt(TGrfIdt::Make(k, static_cast<std::uint16_t>(5 * (i % 4)), 9, 1));
    ASSERT_TRUE(f->ObjectAdd(obj, true));
  }
  // A small area moved to the far left and widened across the town: it is found at its right end.
  ASSERT_TRUE(f->ObjectInsert(MarkedArea(GY0 + 2500, GX0 + 3000), true));
  ASSERT_TRUE(f->ObjectReplace(MarkedArea(GY0 + 1200, GX0 + 2, 4990), true));
  EXPECT_TRUE(FindsMarked(f, GY0 + 1200, GX0 + 4980));
  EXPECT_FALSE(FindsMarked(f, GY0 + 2500, GX0 + 3000));
  o.Load(f);
  CheckRects(f, o, 80, 12);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Grf(f).Updated());

  // Calculated, then a pair the file had no object of begins with a write.
  f->CalcSystemInfo();
  for (int i = 0; i < 40; ++i) {
    Ref<IGrfObject> obj = MakeObject(3, rng, 30, false, i == 20);
    obj->SetIdt(TGrfIdt::Make(3, 20, 4, 1));
    ASSERT_TRUE(f->ObjectAdd(obj, true));
  }
  o.Load(f);
  std::size_t found = 0;
  for (int i = 0; i < 40; ++i) {
    const double y = GY0 + 120 * i, x = GX0 + 4200 - 100 * i;
    const TMapRectF r{TMapCoordF{y, x}, TMapCoordF{y + 400, x + 800}, 0};
    const auto got = ReadRect(f, {3}, {20}, roLevel, r, TMapSpread{}, rdForward);
    for (const auto& p : got) found += p.second.size();
    Same(got, Expected(o, {3}, {20}, roLevel, r, TMapSpread{}), rdForward, "level 20, rectangle " + std::to_string(i));
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(found, 5u);
  f->Close();
}

// A caller's filter applies in every band, whether the bands share the rectangle's filter text
// (kinds of one spread) or not, and changing from call to call; whatever a call read, the table is
// left on its primary index with neither a range nor a filter for the next reader.
TEST_F(GrfFile, TheCallersFilterAppliesInEveryBandAndTheTableIsLeftAsFound) {
  Ref<IGrfFile> f = OpenFile();
  Fill(f, 1500, 31);
  f->CalcSystemInfo();
  TOracle o;
  o.Load(f);
  Ref<IjivTable> t = QueryInterface<IjivTable>(f->FetchDataSource());
  const TGrfKinds kinds{1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<std::uint16_t> levels{0, 5, 10, 15};
  const TMapRectF r{TMapCoordF{GY0 + 500, GX0 + 400}, TMapCoordF{GY0 + 2900, GX0 + 3100}, 0};
  struct TCase {
    std::string Filter, Where;
    TMapSpread Spread;
  };
  const TCase cases[] = {{"Specif=1", "specif=1", TMapSpread{}},
                         {"Specif<>1", "specif<>1", TMapSpread{3, 8, 15}},
                         {"", "1=1", TMapSpread{3, 8, 15}},
                         {"Specif=2", "specif=2", TMapSpread{5, 5, 5}}};
  std::size_t handedOut = 0;
  for (const TCase& c : cases)
    for (TjivTableReadingDirection d : {rdForward, rdBackward}) {
      const auto got = ReadRect(f, kinds, levels, roKind, r, c.Spread, d, c.Filter);
      for (const auto& p : got) handedOut += p.second.size();
      Same(got, Expected(o, kinds, levels, roKind, r, c.Spread, c.Where), d, "filter " + c.Filter);
      if (HasFatalFailure()) return;
      EXPECT_EQ(t->GetFilterCount(), 0) << c.Filter;
      EXPECT_TRUE(t->GetActiveIndex().empty() || t->GetActiveIndex() == t->GetPrimaryIndex()) << c.Filter;
      // The next reader sees every row: no range or filter is left behind.
      EXPECT_EQ(f->ObjCount(), 1503) << c.Filter;
    }
  EXPECT_GT(handedOut, 100u);
}

// The reader's batches grow from a few dozen records to a thousand as a range fills them: ranges
// of one band holding counts around each batch size (and one of more rows than the largest batch)
// hand out every row once, both ways, as SQLite finds them.
TEST_F(GrfFile, RangesOfMoreRowsThanABatchAreReadWhole) {
  Ref<IGrfFile> f = OpenFile();
  // Points in one band of RectY1, one a metre apart in X: a rectangle over X from the a-th to the
  // b-th holds b - a + 1 of them, all in one range.
  const double band = 65.536;
  const double y0 = (std::floor((GY0 + 300) / band) + 0.1) * band;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> dy(0, 0.8 * band);
  constexpr int kPoints = 2600;
  for (int i = 0; i < kPoints; ++i) {
    auto p = MakeRef<TObjPoint>();
    p->SetOrigin(TMapCoordF{y0 + dy(rng), GX0 + 100 + i});
    p->SetIdt(TGrfIdt::Make(1, 0, 0, 1));
    ASSERT_TRUE(f->ObjectAdd(p, true)) << i;
  }
  f->CalcSystemInfo();
  TOracle o;
  o.Load(f);
  const TGrfKinds kinds{1};
  const std::vector<std::uint16_t> levels{0};
  for (const int count : {1, 63, 64, 65, 127, 128, 129, 999, 1000, 1001, 2048, kPoints}) {
    const double x1 = GX0 + 100 + (kPoints - count) / 2, x2 = x1 + count - 1;
    const TMapRectF r{TMapCoordF{y0 - 1, x1 - 0.4}, TMapCoordF{y0 + band, x2 + 0.4}, 0};
    for (TjivTableReadingDirection d : {rdForward, rdBackward}) {
      const auto got = ReadRect(f, kinds, levels, roLevel, r, TMapSpread{}, d);
      ASSERT_EQ(got.size(), 1u) << count;
      EXPECT_EQ(got[0].second.size(), static_cast<std::size_t>(count));
      Same(got, Expected(o, kinds, levels, roLevel, r, TMapSpread{}), d, "rows " + std::to_string(count));
      if (HasFatalFailure()) return;
    }
  }
}

// The rows a rectangle read hands out give their streams back however the read ends: read whole,
// stopped by its procedure's exception after a few rows, or with a read of the same file inside
// its procedure; the next read of the thread finds every object again.
TEST_F(GrfFile, ARectangleReadGivesBackItsRowsHoweverItEnds) {
  Ref<IGrfFile> f = OpenFile();
  for (int i = 1; i <= 40; ++i) {
    auto p = MakeRef<TObjPoint>();
    p->SetOrigin(TMapCoordF{GY0 + 300 + i % 7, GX0 + 100 + i});
    p->SetIdt(TGrfIdt::Make(1, 0, 0, i));
    ASSERT_TRUE(f->ObjectInsert(p, true)) << i;
  }
  f->CalcSystemInfo();
  const TMapRectF all{TMapCoordF{GY0 + 290, GX0 + 90}, TMapCoordF{GY0 + 320, GX0 + 150}, 0};
  const TMapRectF some{TMapCoordF{GY0 + 290, GX0 + 110}, TMapCoordF{GY0 + 320, GX0 + 119.5}, 0};
  const auto read = [&](const TMapRectF& R, const std::function<void(const Ref<IGrfObject>&)>& Each) {
    return f->ReadObjectsRect(pmNone, "", TGrfKinds{1}, {0}, roLevel, R, "", TMapSpread{}, Each);
  };
  const auto numbers = [&](const TMapRectF& R) {
    std::set<std::int32_t> r;
    EXPECT_EQ(read(R, [&](const Ref<IGrfObject>& O) { r.insert(O->Idt().Number); }), lrOK);
    return r;
  };
  const std::size_t live = JivRefLiveCount();
  const std::set<std::int32_t> whole = numbers(all);
  EXPECT_EQ(whole.size(), 40u);
  EXPECT_EQ(JivRefLiveCount(), live);
  for (int stopAt : {1, 3, 40}) {
    int seen = 0;
    EXPECT_EQ(read(all, [&](const Ref<IGrfObject>&) {
                if (++seen == stopAt) throw std::runtime_error("stop");
              }),
              lrError);
    EXPECT_EQ(JivRefLiveCount(), live) << stopAt;
    EXPECT_EQ(numbers(all), whole) << stopAt;
  }
  std::set<std::int32_t> outer, inner;
  EXPECT_EQ(read(all, [&](const Ref<IGrfObject>& O) {
              outer.insert(O->Idt().Number);
              if (outer.size() == 2) inner = numbers(some);
            }),
            lrOK);
  EXPECT_EQ(outer, whole);
  EXPECT_EQ(inner, (std::set<std::int32_t>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
  EXPECT_EQ(JivRefLiveCount(), live);
  EXPECT_EQ(numbers(some), inner);
}

// A caller's read procedure that reads other objects of the same file (a definition, the next
// object): each read finds its object whatever the walk's filter or range, and the walk goes on
// from where it was, over more rows than one batch, each row once and in order.
TEST_F(GrfFile, AWalkThatReadsOtherObjectsOfItsFileKeepsItsPlace) {
  Ref<IGrfFile> f = OpenFile();
  constexpr int kPoints = 2500;
  for (int i = 1; i <= kPoints; ++i) {
    auto p = MakeRef<TObjPoint>();
    p->SetOrigin(TMapCoordF{GY0 + i, GX0 + i});
    p->SetIdt(TGrfIdt::Make(1, 1, 0, i));
    ASSERT_TRUE(f->ObjectInsert(p, false)) << i;
  }
  std::mt19937 rng(3);
  for (int n = 1; n <= 5; ++n) {
    Ref<IGrfObject> l = MakeObject(2, rng, 20, false);
    l->SetIdt(TGrfIdt::Make(2, 9, 0, n));
    ASSERT_TRUE(f->ObjectInsert(l, false)) << n;
  }
  struct TCase {
    const char* Name;
    TGrfIdt From, To;
    const char* Filter;
  };
  for (const TCase& k : {TCase{"Filter", TGrfIdt{}, TGrfIdt{}, "(Kind=1)"},
                         TCase{"Range", TGrfIdt::Make(1, 1, 0, 1), TGrfIdt::Make(1, 1, 0, kPoints), ""},
                         TCase{"RangeAndFilter", TGrfIdt::Make(1, 0, 0, 0), TGrfIdt::Make(1, 65535, 0, kPoints), "(Level=1)"}}) {
    std::vector<std::int32_t> visited;
    int lost = 0;
    const TGrfReadProc proc = [&](const Ref<IGrfObject>& O) {
      const std::int32_t n = O->Idt().Number;
      visited.push_back(n);
      if (!f->ObjectRead(TGrfIdt::Make(2, 9, 0, n % 5 + 1))) ++lost;
      if (n < kPoints && !f->ObjectExists(TGrfIdt::Make(1, 1, 0, n + 1))) ++lost;
    };
    EXPECT_EQ(f->ReadObjects(pmNone, "", k.From, k.To, k.Filter, proc), lrOK) << k.Name;
    EXPECT_EQ(lost, 0) << k.Name;
    ASSERT_EQ(visited.size(), static_cast<std::size_t>(kPoints)) << k.Name;
    for (int i = 0; i < kPoints; ++i) ASSERT_EQ(visited[static_cast<std::size_t>(i)], i + 1) << k.Name;
  }
  // After the walks, single reads and walks are as before.
  EXPECT_TRUE(f->ObjectRead(TGrfIdt::Make(2, 9, 0, 3)));
  int all = 0;
  const TGrfReadProc count = [&](const Ref<IGrfObject>&) { ++all; };
  EXPECT_EQ(f->ReadObjects(pmNone, "", count), lrOK);
  EXPECT_EQ(all, kPoints + 5);
}

TEST_F(GrfFile, ObjectsAreNumberedWrittenReadAndDeleted) {
  Ref<IGrfFile> f = OpenFile();
  std::mt19937 rng(5);
  auto line = [&](std::int32_t Specif, std::int32_t Number) {
    Ref<IGrfObject> o = MakeObject(2, rng, 20, false);
    o->SetIdt(TGrfIdt::Make(2, 4, Specif, Number));
    return o;
  };
  // The next free number: the highest of the specif plus one, 1 in an empty one.
  ASSERT_TRUE(f->ObjectInsert(line(3, 41), false));
  Ref<IGrfObject> added = line(3, 7);
  ASSERT_TRUE(f->ObjectAdd(added, true));
  EXPECT_EQ(added->Number(), 42);
  Ref<IGrfObject> first = line(4, 9);
  ASSERT_TRUE(f->ObjectAdd(first, true));
  EXPECT_EQ(first->Number(), 1);
  ASSERT_TRUE(f->ObjectInsert(line(5, -10), false));
  EXPECT_EQ(f->FreeIdtNumber(TGrfIdt::Make(2, 4, 5, 0)), -9);
  // The stamps: server time and active user, creation from the update.
  EXPECT_EQ(added->UpdateTime(), Asc->Time);
  EXPECT_EQ(added->CreationUser(), SysAdmin->User);

  // An existing identity refuses an insert; a write replaces it.
  Ref<IGrfObject> again = line(3, 41);
  EXPECT_FALSE(f->ObjectInsert(again, false));
  EXPECT_TRUE(f->ObjectWrite(again, false));
  std::string log;
  Ref<IMapObject> read = f->ObjectRead(TGrfIdt::Make(2, 4, 3, 41), log);
  ASSERT_TRUE(read) << log;
  EXPECT_EQ(read->Table().TableName, "Zelen");
  EXPECT_EQ(read->LayerType(), ltGrf);
  // Stored in whole millimetres.
  EXPECT_NEAR(QueryInterface<IGrfObject>(read)->Rect(0).P1.Y, again->Rect(0).P1.Y, 0.0005);
  EXPECT_NEAR(QueryInterface<IGrfObject>(read)->Rect(0).P2.X, again->Rect(0).P2.X, 0.0005);

  EXPECT_FALSE(f->ObjectRead(TGrfIdt::Make(2, 4, 3, 40), log));
  EXPECT_EQ(log, GrfIdtText(TGrfIdt::Make(2, 4, 3, 40)) + " objekt nenalezen");
  EXPECT_FALSE(f->ObjectReadGrf(TGrfIdt::Make(128, 0, 0, 0), log));
  EXPECT_EQ(log, GrfIdtText(TGrfIdt::Make(128, 0, 0, 0)) + " pokus o načtení negrafického objektu");

  // Existence by parts.
  EXPECT_TRUE(f->ObjectExists(2, 4, 0, 0));
  EXPECT_FALSE(f->ObjectExists(1, 4, 0, 0));
  EXPECT_TRUE(f->ObjectExists(0, 0, 0, 42));
  EXPECT_FALSE(f->ObjectExists(0, 0, 0, 43));
  EXPECT_TRUE(f->ObjectExists(0, 4, 5, 0));
  EXPECT_FALSE(f->ObjectExists(0, 3, 5, 0));
  EXPECT_FALSE(f->ObjectExists(0, 0, 0, 0));

  EXPECT_EQ(f->CountSpecif(3, 0), 2);
  EXPECT_EQ(f->ObjCount(), 4);
  EXPECT_EQ(f->DroCount(), 4);
  const std::int32_t r = f->RandomIdtNumber(TGrfIdt::Make(2, 4, 3, 0), true);
  EXPECT_LT(r, 0);

  EXPECT_TRUE(f->ObjectDelete(TGrfIdt::Make(2, 4, 3, 41)));
  EXPECT_FALSE(f->ObjectDelete(TGrfIdt::Make(2, 4, 3, 41)));
  EXPECT_EQ(f->ObjCount(), 3);
  // Every write went to the change archive.
  EXPECT_EQ(Archive->Entries.size(), 6u);
}

TEST_F(GrfFile, TheSqlReadersRunOneSelectAndRefuseAnotherStatement) {
  Ref<IGrfFile> f = OpenFile();
  std::mt19937 rng(6);
  for (int i = 1; i <= 12; ++i) {
    Ref<IGrfObject> o = MakeObject(1, rng, 10, false);
    o->SetIdt(TGrfIdt::Make(1, 2, 0, i));
    ASSERT_TRUE(f->ObjectInsert(o, false));
  }
  std::vector<std::string> ran;
  dynamic_cast<TGrfFile&>(*f).OnSqlStatement = [&](const std::string& S) { ran.push_back(S); };
  int n = 0;
  EXPECT_EQ(f->ReadObjectsSQL(pmNone, "", "WHERE source.Number > 2 ORDER BY Number", 5, 60000,
                              TGrfReadProc([&](const Ref<IGrfObject>& o) {
                                EXPECT_EQ(o->Number(), 3 + n);
                                ++n;
                              })),
            lrOK);
  EXPECT_EQ(n, 5);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].rfind("SELECT TOP 5 source.* FROM \"Zelen\" AS source WHERE", 0), 0u) << ran[0];
  // A ";" inside a literal, a quoted name or a comment is no statement of its own.
  n = 0;
  EXPECT_EQ(f->ReadRecordsSQL(pmNone, "", "WHERE 'a;b' <> '' /* ; */ AND Number = 1", 0, 60000, [&](void*) { ++n; }),
            lrOK);
  EXPECT_EQ(n, 1);
  const struct {
    const char* Condition;
  } refused[] = {{"WHERE Number = 1; DELETE FROM \"Zelen\""}, {"; DROP TABLE \"Zelen\""},
                 {"WHERE Number = 1 ;"}, {"WHERE 'x' = 'x;"}, {"WHERE Number = 1 /* ; "}};
  for (const auto& c : refused) {
    ran.clear();
    EXPECT_EQ(f->ReadRecordsSQL(pmNone, "", c.Condition, 0, 60000, [](void*) {}), lrError) << c.Condition;
    EXPECT_TRUE(ran.empty()) << c.Condition;
  }
  EXPECT_EQ(f->ObjCount(), 12);
}

// A file never summed (made here, written without a calculation) is summed by its first
// rectangle read, which finds what was written, and keeps the summary it made.
TEST_F(GrfFile, AFileWithoutASummaryIsSummedByItsFirstRead) {
  Ref<IGrfFile> f = OpenFile("Novy");
  std::mt19937 rng(5);
  for (int i = 0; i < 20; ++i) {
    Ref<IGrfObject> o = MakeObject(3, rng, 30, false);
    o->SetIdt(TGrfIdt::Make(3, 1, 0, i + 1));
    ASSERT_TRUE(f->ObjectInsert(o, true));
  }
  int n = 0;
  const TMapRectF all{TMapCoordF{GY0 - 100, GX0 - 100}, TMapCoordF{GY0 + 5200, GX0 + 5200}, 0};
  EXPECT_EQ(f->ReadRecordsRect(pmNone, "", {3}, {1}, roLevel, all, "", TMapSpread{}, rdForward, [&](void*) { ++n; }), lrOK);
  EXPECT_EQ(n, 20);
  ASSERT_TRUE(f->SystemInfo());
  EXPECT_EQ(f->SystemInfo()->GlobalCount(), 20);
  f->Close();
  f = OpenFile("Novy");
  EXPECT_TRUE(f->LoadSystemInfo()) << "the summary made by the read is stored";
}

TEST_F(GrfFile, SetDeletesMarkTheFileChangedAndItsSummaryIsRecalculatedOnClose) {
  Ref<IGrfFile> f = OpenFile();
  std::mt19937 rng(7);
  for (int i = 1; i <= 6; ++i) {
    Ref<IGrfObject> o = MakeObject(2, rng, 10, false);
    o->SetIdt(TGrfIdt::Make(2, 1, 0, i));
    ASSERT_TRUE(f->ObjectInsert(o, false));
  }
  f->CalcSystemInfo();
  ASSERT_FALSE(dynamic_cast<TGrfFile&>(*f).Updated());
  ASSERT_TRUE(f->DeleteObjects(TGrfIdt::Make(2, 1, 0, 1), TGrfIdt::Make(2, 1, 0, 3), ""));
  EXPECT_TRUE(dynamic_cast<TGrfFile&>(*f).Updated());
  EXPECT_EQ(f->ObjCount(), 3);
  f->Close();
  f = OpenFile();
  ASSERT_TRUE(f->SystemInfo());
  EXPECT_EQ(f->SystemInfo()->GlobalCount(), 3);
  ASSERT_TRUE(f->DeleteDroObjects());
  f->Close();
  f = OpenFile();
  EXPECT_EQ(f->SystemInfo()->GlobalCount(), 0);
}

TEST(GrfSystemInfo, TheStreamReadsBackAndADamagedOneIsRefused) {
  TGrfSystemInfo a;
  a.Update(utInsert, TGrfIdt::Make(1, 5, 0, 1), TMapRectI{{100, 200}, {100, 200}}, TVersion(0x0104));
  a.Update(utInsert, TGrfIdt::Make(2, 3, 0, 1), TMapRectI{{50, 60}, {550, 90}}, TVersion(0x0103));
  EXPECT_EQ(a.IncludedLevels(), (std::vector<std::uint16_t>{3, 5}));
  EXPECT_EQ(a.IncludedKinds(), 0b110);
  EXPECT_EQ(a.GetObjWidth(2, 3), 0.5);
  EXPECT_EQ(a.GetObjWidth(2, 4), 0.0);
  const std::vector<std::uint8_t> bytes = a.SaveToBytes();
  TGrfSystemInfo b;
  ASSERT_TRUE(b.LoadFromBytes(bytes.data(), bytes.size()));
  EXPECT_EQ(b.SaveToBytes(), bytes);
  // Deleting the last object of a pair removes the pair; of the file empties the globals.
  b.Update(utDelete, TGrfIdt::Make(1, 5, 0, 1), TMapRectI{}, TVersion(0x0104));
  EXPECT_EQ(b.InfoItems().size(), 1u);
  b.Update(utDelete, TGrfIdt::Make(2, 3, 0, 1), TMapRectI{}, TVersion(0x0104));
  EXPECT_TRUE(b.InfoItems().empty());
  EXPECT_TRUE(b.IncludedLevels().empty());

  // Another format, and counts beyond the bytes: refused, nothing read past the stream.
  std::vector<std::uint8_t> other = bytes;
  other[0] = 1;
  TGrfSystemInfo c;
  EXPECT_FALSE(c.LoadFromBytes(other.data(), other.size()));
  for (std::size_t cut : {std::size_t(1), std::size_t(20), bytes.size() - 1}) {
    TGrfSystemInfo d;
    EXPECT_FALSE(d.LoadFromBytes(bytes.data(), cut)) << cut;
  }
  std::vector<std::uint8_t> huge = bytes;
  huge[26] = 0xFF;  // the level count's high byte
  TGrfSystemInfo e;
  EXPECT_FALSE(e.LoadFromBytes(huge.data(), huge.size()));
}

// The update time is read once per second of the clock: every update of a batch leaves a time
// of the second it ran in, a later second reads the clock again, and a summary loaded or summed
// anew reads it at its first update whatever second it stored.
TEST(GrfSystemInfo, TheUpdateTimeIsThatOfTheSecondOfTheLastUpdate) {
  const auto secondOf = [](TDateTime T) { return static_cast<std::int64_t>(std::floor(T * 86400.0 + 1e-6)); };
  TGrfSystemInfo a;
  const TMapRectI rect{{100, 200}, {100, 200}};
  // A run of updates whose first and last fall in one second (tried again if a second passes).
  for (int attempt = 0; attempt < 5; ++attempt) {
    const TDateTime before = Now();
    for (int i = 0; i < 200; ++i) a.Update(utInsert, TGrfIdt::Make(1, 5, 0, i + 1), rect, TVersion(0x0104));
    const TDateTime after = Now();
    if (secondOf(before) != secondOf(after)) continue;
    EXPECT_GE(a.UpdateTime(), before);
    EXPECT_LE(a.UpdateTime(), after);
    break;
  }
  // Past the next second the clock is read again.
  const std::int64_t first = secondOf(a.UpdateTime());
  while (secondOf(Now()) == first) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const TDateTime before = Now();
  a.Update(utModify, TGrfIdt::Make(1, 5, 0, 1), rect, TVersion(0x0104));
  EXPECT_GT(secondOf(a.UpdateTime()), first);
  EXPECT_GE(a.UpdateTime(), before);
  EXPECT_LE(a.UpdateTime(), Now());
  EXPECT_EQ(a.UpdateCount(), 201);
  // A summary read back from bytes, or summed, takes its own reading at its next update.
  TGrfSystemInfo b;
  std::vector<std::uint8_t> bytes = a.SaveToBytes();
  ASSERT_TRUE(b.LoadFromBytes(bytes.data(), bytes.size()));
  EXPECT_EQ(b.UpdateTime(), a.UpdateTime());
  b.Calculate(b.InfoItems(), TVersion(0x0104), TVersion(0x0104));
  EXPECT_EQ(b.UpdateTime(), 0);
  b.Update(utModify, TGrfIdt::Make(1, 5, 0, 1), rect, TVersion(0x0104));
  EXPECT_GE(b.UpdateTime(), before);
  b.Clear();
  b.Update(utInsert, TGrfIdt::Make(1, 5, 0, 1), rect, TVersion(0x0104));
  EXPECT_GE(b.UpdateTime(), before);
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

TEST_F(GrfFile, AFileWithAPasswordIsSummedAndReadBySql) {
  TJivError e;
  Ref<IGrfFile> f = TGrfFile::Open("DATA", "Tajny", "heslo", true, e);
  ASSERT_TRUE(f) << e.ToString();
  std::mt19937 rng(8);
  Ref<IGrfObject> o = MakeObject(2, rng, 10, false);
  o->SetIdt(TGrfIdt::Make(2, 1, 0, 1));
  ASSERT_TRUE(f->ObjectInsert(o, false));
  // The statements run with the file's password from their preparation on.
  f->CalcSystemInfo();
  ASSERT_TRUE(f->SystemInfo());
  EXPECT_EQ(f->SystemInfo()->GlobalCount(), 1);
  int n = 0;
  EXPECT_EQ(f->ReadRecordsSQL(pmNone, "", "", 0, 60000, [&](void*) { ++n; }), lrOK);
  EXPECT_EQ(n, 1);
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

// Two clients of one in-process server: the second session is another client's.
class GrfFileTwoClients : public GrfFile {
protected:
  GrfFileTwoClients() {
    Route = vizertest::kVizerRoutes[1];
    InMemoryFolder = false;
  }
  void SetUp() override {
    GrfFile::SetUp();
    TjivSessionConfig cfg;
    cfg.Name = "other";
    Server.Fill(cfg);
    ASSERT_TRUE(Mgr->SessionAdd(cfg));
    ASSERT_TRUE(Mgr->SessionOpen("other"));
  }
  Ref<IGrfFile> OtherClient() {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::FreeOpen(ltGrf, "other", "DATA", "Zelen", "", 77, "Zeleň",
                                         TGrfFile::PublicOptions(ltGrf), e);
    EXPECT_TRUE(f) << e.ToString();
    return f;
  }
};

TEST_F(GrfFileTwoClients, UniqueNumbersRaiseTheIdentityLockAndTwoClientsNeverShareOne) {
  ASSERT_EQ(Route.Conn, ctLocalCOM);
  Ref<IGrfFile> a = OpenFile();
  std::mt19937 rng(9);
  Ref<IGrfObject> o = MakeObject(2, rng, 10, false);
  o->SetIdt(TGrfIdt::Make(2, 3, 1, 120));
  ASSERT_TRUE(a->ObjectInsert(o, false));
  {
    Ref<TObjIdtLock> lock = MakeRef<TObjIdtLock>();
    lock->SetIdt(TGrfIdt::Make(129, 0, 0, 0));
    lock->SetLastUsedNumber(2, 3, 1, 100);
    ASSERT_TRUE(a->ObjectInsert(lock, false));
  }
  std::string log;
  EXPECT_EQ(a->UniqueIdtNumber(TGrfIdt::Make(2, 3, 1, 0), log), 121) << log;
  EXPECT_EQ(a->UniqueIdtNumber(TGrfIdt::Make(2, 3, 1, 0), log), 122) << log;
  // Another combination starts from its own highest number.
  EXPECT_EQ(a->UniqueIdtNumber(TGrfIdt::Make(2, 3, 2, 0), log), 1) << log;

  // The other client asks while this one holds the identity lock read: it never gets the same
  // number; it waits, and gets its answer only when the table is free.
  Ref<IGrfFile> b = OtherClient();
  dynamic_cast<TGrfFile&>(*b).IdtLockWait = 200;
  std::int32_t inside = -1;
  std::string insideLog;
  dynamic_cast<TGrfFile&>(*a).OnIdtLockRead = [&] { inside = b->UniqueIdtNumber(TGrfIdt::Make(2, 3, 1, 0), insideLog); };
  const std::int32_t mine = a->UniqueIdtNumber(TGrfIdt::Make(2, 3, 1, 0), log);
  dynamic_cast<TGrfFile&>(*a).OnIdtLockRead = nullptr;
  EXPECT_EQ(mine, 123) << log;
  EXPECT_NE(inside, mine);
  EXPECT_EQ(inside, 0);
  EXPECT_EQ(insideLog, "Soubor je uzamčen jiným klientem");
  EXPECT_EQ(b->UniqueIdtNumber(TGrfIdt::Make(2, 3, 1, 0), log), 124) << log;
  EXPECT_EQ(a->UniqueIdtNumber(TGrfIdt::Make(2, 3, 1, 0), log), 125) << log;
}

TEST_F(GrfFile, RandomNumbersOfTwoFilesDoNotRepeatEachOther) {
  Ref<IGrfFile> a = OpenFile("A1"), b = OpenFile("B1");
  std::set<std::int32_t> seen;
  for (int i = 0; i < 20; ++i) {
    const std::int32_t x = a->RandomIdtNumber(TGrfIdt::Make(2, 1, 0, 0), false);
    const std::int32_t y = b->RandomIdtNumber(TGrfIdt::Make(2, 1, 0, 0), true);
    EXPECT_GT(x, 0);
    EXPECT_LT(y, 0);
    seen.insert(x);
    seen.insert(-y);
  }
  EXPECT_EQ(seen.size(), 40u);
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

TEST_F(GrfFile, TheRowsShowNamesMetresUsersAndDocuments) {
  auto links = MakeRef<TTestDocLinksForGrf>();
  links->Docs[2] = {"Foto", "Posudek"};
  SetDocumentLinkAttach([&](const std::string&, const std::string&, const std::string&, const std::string& T)
                            -> Ref<IDocumentLinkFile> { return T == "Zelen_Doc" ? links : nullptr; });
  Ref<IGrfFile> f = OpenFile();
  SetDocumentLinkAttach(nullptr);
  ASSERT_TRUE(dynamic_cast<TGrfFile&>(*f).DocFile());
  auto text = MakeRef<TObjText>();
  text->SetOrigin(TMapCoordF{GY0 + 10, GX0 + 20});
  text->SetText("Dub letní");
  text->SetIdt(TGrfIdt::Make(4, 1, 0, 2));
  text->SetCreationUser(2);
  ASSERT_TRUE(f->ObjectInsert(text, false));
  const Ref<IjivDataSource> t = f->FetchDataSource();
  ASSERT_EQ(f->ReadRecords(pmNone, "", "", true, rdForward, [&](void* p) {
    const auto v = [&](const char* F) { return t->GetValue(p, F); };
    EXPECT_EQ(v("Kind").AsString(), GrfKindName(4));
    EXPECT_EQ(v("Text").AsString(), "Dub letní");
    EXPECT_EQ(v("CreationUser").AsString(), "Dvořák");
    EXPECT_EQ(v("Version").AsString(), "1.4");
    EXPECT_EQ(v("Documents").AsInteger(), 2);
    EXPECT_EQ(v("DocumentsName").AsString(), "Foto; Posudek");
    EXPECT_NEAR(v("RectY1").AsDouble(), GY0 + 10, 0.0005);
  }), lrOK);

  // Values that need no stored object: a definition's row and the validity's end.
  TGrfFileRecBuf r{};
  r.SetIdt(TGrfIdt::Make(128, 0, 0, 0));
  EXPECT_EQ(t->GetValue(&r, "Kind").AsString(), "Vrstvy");
  EXPECT_EQ(t->GetValue(&r, "ObjectName").AsString(), GrfIdtText(r.Idt()) + " ");
  EXPECT_TRUE(t->GetValue(&r, "Gid").IsEmpty() || t->GetValue(&r, "Gid").IsNull());
  const struct {
    double Expire;
    const char* Shown;  // the beginning of the text, or nothing for the date unchanged
  } expiry[] = {{401768, "neomezeně"}, {402000, "neomezeně"}, {Asc->Time - 1, "x "}, {Asc->Time + 365, nullptr}};
  for (const auto& c : expiry) {
    r.ExpireTime = c.Expire;
    const TjivValue v = t->GetValue(&r, "ExpireTime");
    if (c.Shown)
      EXPECT_EQ(v.AsString().rfind(c.Shown, 0), 0u) << c.Expire << " " << v.AsString();
    else
      EXPECT_EQ(v.AsDouble(), c.Expire);
  }
  EXPECT_EQ(GrfFileWizards.size(), GrfFileFields.size());
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

TEST_F(GrfFile, AnAttachedFileClosedForIdlenessReopensForItsNextNumber) {
  OpenFile()->Close();
  Ref<IGrfFile> f = TGrfFile::PublicAttach(ltGrf, "DATA", "Zelen", "");
  ASSERT_TRUE(f);
  std::string log;
  EXPECT_EQ(f->UniqueIdtNumber(TGrfIdt::Make(1, 1, 0, 0), log), 1) << log;
  auto& impl = dynamic_cast<TGrfFile&>(*f);
  ASSERT_TRUE(impl.IdleTimerEnabled());
  impl.OnTimerIntervalElapsed();
  ASSERT_FALSE(impl.IsOpen());
  EXPECT_EQ(f->UniqueIdtNumber(TGrfIdt::Make(1, 1, 0, 0), log), 2) << log;
  EXPECT_TRUE(f->ObjectExists(TGrfIdt::Make(129, 0, 0, 0)));
}

}  // namespace
}  // namespace korvi
