// The picture editing mode driven by real mouse events on a map window through the dispatcher:
// the picture loaded and sized by the 200-pixel rule, its centre placed, its grips hit, moved,
// stretched and turned, its width and height typed with and without the aspect lock, the
// matching method with its three pairs (against gdaltransform), the undo of matching points,
// paste, clearing, and a file that holds no picture refused.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/M_Sound.h"
#include "modes/edit/O_EditPicture.h"
#include "modes/edit/R_EditModes.h"
#include "modes/edit/tests/EditTestKit.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjPicture.h"

namespace korvi::edittest {
namespace {

namespace fs = std::filesystem;

double Dist(const TMapCoordF& A, const TMapCoordF& B) { return std::hypot(A.Y - B.Y, A.X - B.X); }
TMapCoordF Plus(const TMapCoordF& A, double DY, double DX) { return TMapCoordF{A.Y + DY, A.X + DX}; }

class PictureModeTest : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    RegisterEditModes(*Dispatcher);
    O = OnScreen(TMapCoordF{737500, 1042500});
    Dir = fs::temp_directory_path() / ("korvi_picture_mode_" + std::to_string(::getpid()));
    fs::create_directories(Dir);
  }
  void TearDown() override {
    TEditFixture::TearDown();
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  // A PNG of the given pixels, striped so that it is no blank.
  std::string Image(const char* Name, int W, int H) {
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int x = 0; x < W; x += 4)
      for (int y = 0; y < H; ++y) img.setPixel(x, y, qRgb(200, 30, 30));
    const std::string file = (Dir / Name).string();
    EXPECT_TRUE(img.save(QString::fromStdString(file), "PNG"));
    return file;
  }
  Ref<TOmEditPicture> StartNew() {
    EXPECT_TRUE(Dispatcher->ModeActivate(omEditPicture, static_cast<TDBAction>(1)));
    auto mode = Running<TOmEditPicture>(omEditPicture);
    mode->PutCallBack(CallBack());
    mode->Confirm = [this](const std::string& Key, const std::string& Text) {
      Asked.push_back(Key + ": " + Text);
      return KeepAspect;
    };
    return mode;
  }
  // A new picture of a 400 × 300 bitmap with its centre clicked at O.
  Ref<TOmEditPicture> Placed() {
    auto mode = StartNew();
    Click(O);
    EXPECT_TRUE(mode->LoadPicture(Image("a.png", 400, 300)));
    return mode;
  }
  Ref<IGrfPicture> Pic(const Ref<TOmEditPicture>& Mode) { return QueryInterface<IGrfPicture>(Mode->FetchGrfObject()); }
  TPictureDescriptionRec Desc(const Ref<TOmEditPicture>& Mode) { return Pic(Mode)->Description(); }
  double L200() { return Window->GetProjection()->MapSize(200, muPixel); }

  TMapCoordF O;
  fs::path Dir;
  std::vector<std::string> Asked;
  bool KeepAspect = true;
};

TEST_F(PictureModeTest, ALoadedPictureTakesTwoHundredPixelsForItsLongerSideUprightOnTheScreen) {
  for (double viewTurn : {0.0, 0.5}) {
    SCOPED_TRACE(viewTurn);
    Ref<IMapProjection> pr = Window->GetProjection();
    pr->SetProjection(pr->ClientDpi(), pr->Center(), pr->Scale(), static_cast<float>(viewTurn));
    auto mode = StartNew();
    Click(O);
    ASSERT_TRUE(mode->LoadPicture(Image("a.png", 400, 300)));
    const TPictureDescriptionRec d = Desc(mode);
    // The pixels as ImageMagick reads the file.
    if (std::system("command -v identify >/dev/null 2>&1") == 0) {
      FILE* f = popen(("identify -format '%w %h' '" + (Dir / "a.png").string() + "'").c_str(), "r");
      int w = 0, h = 0;
      ASSERT_TRUE(f && std::fscanf(f, "%d %d", &w, &h) == 2);
      pclose(f);
      EXPECT_EQ(Pic(mode)->Holder()->Width(), w);
      EXPECT_EQ(Pic(mode)->Holder()->Height(), h);
      EXPECT_NEAR(d.Width / d.Height, static_cast<double>(w) / h, 1e-5);
    }
    EXPECT_NEAR(d.Width, L200(), 1e-4);
    EXPECT_NEAR(d.Height, 0.75 * L200(), 1e-4);
    EXPECT_NEAR(d.Rotation, -pr->Rotation(), 1e-6);
    EXPECT_EQ(d.SrcFileName, "a.png");
    EXPECT_EQ(mode->UndoCaption(), "nahrát obrázek " + (Dir / "a.png").string());
    EXPECT_TRUE(mode->GetLockAspect());
    EXPECT_TRUE(Asked.empty()) << "a picture sized by its own pixels keeps its proportions";
    Dispatcher->ModeDeactivate(omEditPicture);
  }
}

TEST_F(PictureModeTest, APictureOfOtherProportionsAsksWhetherToKeepThem) {
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    KeepAspect = keep;
    Asked.clear();
    auto mode = Placed();
    const float width = Desc(mode).Width, height = Desc(mode).Height;
    ASSERT_TRUE(mode->LoadPicture(Image("b.png", 100, 200)));
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0], "Zachovat poměr stran obrázku: Zachovat poměr stran obrázku?");
    EXPECT_FLOAT_EQ(Desc(mode).Width, width) << "a sized picture keeps its width";
    EXPECT_NEAR(Desc(mode).Height, keep ? 2 * width : height, 1e-4);
    EXPECT_EQ(mode->GetLockAspect(), keep);
    Dispatcher->ModeDeactivate(omEditPicture);
  }
}

TEST_F(PictureModeTest, AFileThatHoldsNoPictureIsRefusedAndThePictureStays) {
  SetSilentMode(false);
  TMessageAnswers boxes;
  boxes.Push("OK");
  auto mode = Placed();
  const TPictureDescriptionRec before = Desc(mode);
  const std::string junk = (Dir / "junk.png").string();
  std::ofstream(junk) << "no picture here";
  EXPECT_FALSE(mode->LoadPicture(junk));
  {
    TSilentModeScope quiet;
    EXPECT_FALSE(mode->LoadPicture((Dir / "missing.png").string()));
  }
  EXPECT_EQ(Desc(mode).SrcFileName, before.SrcFileName);
  EXPECT_EQ(Pic(mode)->Holder()->Width(), 400);
  ASSERT_GE(boxes.Texts.size(), 1u);
  EXPECT_NE(boxes.Texts[0].find("neobsahuje obrázek"), std::string::npos) << boxes.Texts[0];
}

TEST_F(PictureModeTest, AJpegCutShortIsLoadedWithAWarningThatItIsDamaged) {
  // Of many pixels, so that the compressed scans outweigh the headers and a cut leaves them whole.
  QImage img(320, 240, QImage::Format_RGB32);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) img.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, (x * y) % 256));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(img.save(&buffer, "JPEG", 90));
  const std::string whole(jpeg.constData(), static_cast<std::size_t>(jpeg.size()));
  struct TCase {
    const char* Name;
    std::string Bytes;
    bool Damaged;
  };
  const std::vector<TCase> cases = {
      {"whole", whole, false},
      {"whole, padded after its end", whole + std::string(3, '\0') + "\r\n", false},
      {"cut short", whole.substr(0, whole.size() * 3 / 4), true},
      {"without its last byte", whole.substr(0, whole.size() - 1), true},
      {"a PNG", std::string("\x89PNG\r\n\x1a\n", 8) + "rest", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(JpegTruncated(c.Bytes), c.Damaged);
  }
  SetSilentMode(false);
  TMessageAnswers boxes;
  boxes.Push("OK");
  auto mode = Placed();
  const std::string file = (Dir / "cut.jpg").string();
  std::ofstream(file, std::ios::binary) << cases[2].Bytes;
  EXPECT_TRUE(mode->LoadPicture(file)) << "what could be read is kept";
  EXPECT_EQ(Pic(mode)->Holder()->Width(), 320);
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_NE(boxes.Texts[0].find("je poškozený"), std::string::npos) << boxes.Texts[0];
}

TEST_F(PictureModeTest, TheHitTestNamesWhatAPressWouldDo) {
  auto mode = StartNew();
  MoveTo(O, Qt::NoButton);
  EXPECT_EQ(mode->Hint(), "umístit výchozí bod obrázku");
  Click(O);
  MoveTo(Plus(O, 5, 5), Qt::NoButton);
  EXPECT_EQ(mode->Hint(), "vyberte soubor s obrázkem") << "no grips before the bitmap";
  ASSERT_TRUE(mode->LoadPicture(Image("a.png", 400, 300)));
  const TDynCoordFArray b = Pic(mode)->Border();
  const TMapCoordF mid01{(b[0].Y + b[1].Y) / 2, (b[0].X + b[1].X) / 2};
  struct TCase {
    TMapCoordF At;
    Qt::KeyboardModifiers Mods;
    const char* Hint;
  };
  const TMapCoordF far = Plus(O, 3 * L200(), 3 * L200());
  for (const TCase& c : std::vector<TCase>{{Desc(mode).Origin, Qt::NoModifier, "posunout střed obrázku"},
                                          {b[2], Qt::NoModifier, "natáhnout obrázek"},
                                          {b[2], Qt::ShiftModifier, "zešikmit obrázek"},
                                          {mid01, Qt::NoModifier, "natáhnout obrázek"},
                                          {mid01, Qt::ShiftModifier, "zkosit obrázek"},
                                          {Plus(O, L200() / 5, L200() / 7), Qt::NoModifier, "posunout obrázek"},
                                          {far, Qt::NoModifier, "natočit obrázek"}}) {
    MoveTo(c.At, Qt::NoButton, c.Mods);
    EXPECT_EQ(mode->Hint(), c.Hint) << c.At.Y << " " << c.At.X;
  }
}

TEST_F(PictureModeTest, DragsMoveStretchAndTurnThePictureEachAsOneUndoStep) {
  auto mode = Placed();
  const TPictureDescriptionRec start = Desc(mode);
  const TMapCoordF inside = Plus(O, L200() / 5, L200() / 7);

  Drag(inside, Plus(inside, 10, -4));
  EXPECT_NEAR(Dist(Desc(mode).Origin, Plus(start.Origin, 10, -4)), 0, 2 * PixelSize());
  EXPECT_EQ(mode->UndoCaption(), "posunout obrázek");

  // A corner dragged outwards along the diagonal grows both sides.
  const TDynCoordFArray b = Pic(mode)->Border();
  const TMapCoordF corner = b[2], centre = Desc(mode).Origin;
  Drag(corner, Plus(corner, (corner.Y - centre.Y) * 0.5, (corner.X - centre.X) * 0.5));
  EXPECT_GT(Desc(mode).Width, start.Width * 1.1);
  EXPECT_GT(Desc(mode).Height, start.Height * 1.1);
  EXPECT_EQ(mode->UndoCaption(), "natáhnout obrázek");

  // Turned by a drag outside the outline.
  const TMapCoordF from = Plus(Desc(mode).Origin, 0, 3 * L200());
  Drag(from, Plus(Desc(mode).Origin, 3 * L200(), 0));
  EXPECT_GT(std::fabs(std::remainder(Desc(mode).Rotation - start.Rotation, 2 * 3.14159265358979)), 1.0);
  EXPECT_EQ(mode->UndoCaption(), "natočit obrázek");

  Dispatcher->Undo();
  Dispatcher->Undo();
  Dispatcher->Undo();
  EXPECT_NEAR(Dist(Desc(mode).Origin, start.Origin), 0, 1e-6);
  EXPECT_FLOAT_EQ(Desc(mode).Width, start.Width);
  EXPECT_FLOAT_EQ(Desc(mode).Rotation, start.Rotation);
}

TEST_F(PictureModeTest, ADragCopiesThePictureOnceAndTheUndoStepsKeepWithinTheirBudget) {
  auto mode = Placed();
  const TMapCoordF inside = Plus(O, L200() / 5, L200() / 7);
  const int before = mode->StandInsMade();
  // A drag of many moves: one stand-in, the object moved as far as the last move.
  Press(inside);
  for (int i = 1; i <= 20; ++i) MoveTo(Plus(inside, i * 0.5, -i * 0.2));
  Release(Plus(inside, 10, -4));
  EXPECT_EQ(mode->StandInsMade(), before + 1);
  const TMapCoordF moved = Desc(mode).Origin;
  // The next drag starts from the moved picture, with a stand-in of its own.
  Drag(Plus(inside, 10, -4), Plus(inside, 12, -4));
  EXPECT_EQ(mode->StandInsMade(), before + 2);
  EXPECT_NEAR(Dist(Desc(mode).Origin, Plus(moved, 2, 0)), 0, 2 * PixelSize());

  // Steps beyond the budget let the oldest go; the last two stay and undo as before.
  const std::size_t one = Pic(mode)->Holder()->EncodedSize();
  ASSERT_GT(one, 0u);
  mode->UndoBudget = 3 * one + one / 2;
  for (int i = 0; i < 6; ++i) Drag(Plus(inside, 12 + i, -4), Plus(inside, 13 + i, -4));
  EXPECT_LE(mode->UndoBytes(), mode->UndoBudget);
  EXPECT_EQ(mode->MemoryCount(), 3);
  const TMapCoordF last = Desc(mode).Origin;
  Dispatcher->Undo();
  EXPECT_NEAR(Dist(Desc(mode).Origin, Plus(last, -1, 0)), 0, 2 * PixelSize());
  Dispatcher->Undo();
  EXPECT_FALSE(mode->CanUndo()) << "the oldest steps are gone";
}

TEST_F(PictureModeTest, TypedSidesFollowTheBitmapsProportionsOnlyUnderTheLock) {
  auto mode = Placed();
  ASSERT_TRUE(mode->GetLockAspect());
  mode->SetWidth(40);
  EXPECT_FLOAT_EQ(Desc(mode).Height, 30);
  EXPECT_EQ(mode->UndoCaption().rfind("šířka na 40", 0), 0u) << mode->UndoCaption();
  mode->SetHeight(15);
  EXPECT_FLOAT_EQ(Desc(mode).Width, 20);
  mode->SetLockAspect(false);
  mode->SetWidth(50);
  EXPECT_FLOAT_EQ(Desc(mode).Height, 15) << "without the lock the other side stays";
  // The lock taken again brings the proportions back as a step of its own.
  mode->SetLockAspect(true);
  EXPECT_FLOAT_EQ(Desc(mode).Height, 37.5f);
  EXPECT_EQ(mode->UndoCaption(), "zámek rozměrů");
  // A picture without a bitmap changes only the side typed.
  mode->Clear();
  EXPECT_EQ(mode->UndoCaption(), "vymazat obrázek");
  EXPECT_FALSE(mode->IsActiveRect());
  mode->SetWidth(12);
  EXPECT_FLOAT_EQ(Desc(mode).Width, 12);
  EXPECT_FLOAT_EQ(Desc(mode).Height, 0);
}

// Runs gdaltransform with the three pairs on the points; false when it is not installed.
bool GdalTransform(const std::array<TMapCoordF, 6>& MP, const TDynCoordFArray& Points, TDynCoordFArray& Out) {
  if (std::system("command -v gdaltransform >/dev/null 2>&1") != 0) return false;
  std::ostringstream cmd;
  cmd.precision(17);
  cmd << "printf '";
  for (const auto& p : Points) cmd << p.Y << " " << p.X << "\\n";
  cmd << "' | gdaltransform -order 1";
  for (int k = 0; k < 3; ++k)
    cmd << " -gcp " << MP[2 * k].Y << " " << MP[2 * k].X << " " << MP[2 * k + 1].Y << " " << MP[2 * k + 1].X;
  FILE* f = popen(cmd.str().c_str(), "r");
  if (!f) return false;
  double y, x, z;
  while (std::fscanf(f, "%lf %lf %lf", &y, &x, &z) == 3) Out.push_back(TMapCoordF{y, x});
  pclose(f);
  return Out.size() == Points.size();
}

TEST_F(PictureModeTest, ThreeMatchingPairsFitThePictureOntoTheMap) {
  auto mode = Placed();
  mode->SetMode(epimMatch);
  const double l = L200();
  const TDynCoordFArray before = Pic(mode)->Border();
  // A press outside the picture places nothing while a picture point is next.
  Click(Plus(O, 2 * l, 2 * l));
  EXPECT_FALSE(std::fabs(mode->MatchPoint(1).Y) >= 0.0001);
  const TMapCoordF pics[3] = {Plus(O, -l / 4, -l / 5), Plus(O, l / 4, -l / 5), Plus(O, -l / 4, l / 5)};
  const TMapCoordF maps[3] = {Plus(O, 2 * l, 0), Plus(O, 2 * l, l), Plus(O, l, 0)};
  for (int k = 0; k < 3; ++k) {
    Click(pics[k]);
    Click(maps[k]);  // a map point may lie anywhere
  }
  std::array<TMapCoordF, 6> placed;
  for (int i = 0; i < 6; ++i) {
    placed[static_cast<std::size_t>(i)] = mode->MatchPoint(i + 1);
    EXPECT_TRUE(std::fabs(placed[static_cast<std::size_t>(i)].Y) >= 0.0001) << i + 1;
  }
  EXPECT_EQ(mode->UndoCaption(), "třetí bod na napě");
  // One step back takes the last map point away again, one forward brings it.
  Dispatcher->Undo();
  EXPECT_FALSE(std::fabs(mode->MatchPoint(6).Y) >= 0.0001);
  Dispatcher->Redo();
  EXPECT_NEAR(Dist(mode->MatchPoint(6), placed[5]), 0, 1e-6);

  // A click inside the previewed result accepts the fit.
  TTransformation fit;
  fit.Match(placed[0], placed[2], placed[4], placed[1], placed[3], placed[5]);
  TMapCoordF inside = fit.T(Desc(mode).Origin);
  MoveTo(inside, Qt::NoButton);
  EXPECT_EQ(mode->Hint(), "sesouhlasit");
  Click(inside);
  EXPECT_EQ(mode->GetMode(), epimBasic);
  EXPECT_FALSE(std::fabs(mode->MatchPoint(1).Y) >= 0.0001) << "the points are reset";
  const TDynCoordFArray after = Pic(mode)->Border();
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(Dist(after[i], fit.T(before[i])), 0, 1e-3) << i;
  TDynCoordFArray gdal;
  if (!GdalTransform(placed, before, gdal)) GTEST_SKIP() << "gdaltransform (gdal-bin) is not installed";
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(Dist(after[i], gdal[i]), 0, 0.001) << i;
}

TEST_F(PictureModeTest, PicturePointsOnOneLineLeaveThePictureWhereItIs) {
  auto mode = Placed();
  mode->SetMode(epimMatch);
  const double l = L200();
  const TDynCoordFArray before = Pic(mode)->Border();
  const TMapCoordF pics[3] = {Plus(O, -l / 4, 0), Plus(O, 0, 0.001), Plus(O, l / 4, 0)};
  for (int k = 0; k < 3; ++k) {
    Click(pics[k]);
    Click(Plus(O, 2 * l + k, k * 3.0));
  }
  Click(Desc(mode).Origin);
  const TDynCoordFArray after = Pic(mode)->Border();
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(Dist(after[i], before[i]), 0, 1e-6) << i;
}

TEST_F(PictureModeTest, APastedPictureKeepsTheIdentityOfTheOneEdited) {
  auto mode = Placed();
  Pic(mode)->SetIdt(TGrfIdt::Make(7, 160, 0, 42));
  auto clip = MakeRef<TMapObjects>();
  Ref<TObjPicture> other(new TObjPicture());
  TPictureDescriptionRec d;
  d.Origin = Plus(O, 7, 7);
  d.Width = 3;
  d.Height = 2;
  d.SrcFileName = "jiny.png";
  other->SetDescription(d);
  other->SetIdt(TGrfIdt::Make(7, 160, 0, 99));
  clip->Add(Ref<IMapObject>(other));
  mode->PasteSelect(clip);
  EXPECT_EQ(Desc(mode).SrcFileName, "jiny.png");
  EXPECT_TRUE(SameGrfIdt(Pic(mode)->Idt(), TGrfIdt::Make(7, 160, 0, 42)));
  EXPECT_EQ(mode->UndoCaption(), "vložit");
}

TEST(PictureModeParams, TheUndoStateReadsBackAndDamagedPointsReadAsNotPlaced) {
  auto cfg = MakeRef<TMemCfgStorage>();
  TEditPictureParams p;
  p.Mode = epimMatch;
  p.LockAspect = false;
  p.Points[0] = TMapCoordF{737500.125, 1042500.5};
  p.Points[5] = TMapCoordF{-12.75, 3};
  WriteEditPictureParams(*cfg, "S", p);
  const TEditPictureParams back = ReadEditPictureParams(*cfg, "S");
  EXPECT_EQ(back.Mode, epimMatch);
  EXPECT_FALSE(back.LockAspect);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(back.Points[i], p.Points[i]) << i;
  for (const char* damaged : {"", "1;", ";2", "a;b", "1,5;2", "nan;1", "1e999;2"}) {
    cfg->WriteString("D", "Point0", damaged);
    EXPECT_FALSE(std::fabs(ReadEditPictureParams(*cfg, "D").Points[0].Y) >= 0.0001) << damaged;
  }
  EXPECT_EQ(ReadEditPictureParams(*cfg, "none").Mode, epimBasic);
  EXPECT_TRUE(ReadEditPictureParams(*cfg, "none").LockAspect);
}

}  // namespace
}  // namespace korvi::edittest
