// The document dialogs in the running program, offscreen and logged in, driven by real key
// presses and mouse clicks: a folder tree of photos imported with its subfolders as subtopics,
// two heads edited at once, a photo made half its size and its metadata shown. The pictures of
// the dialogs stay in documents/ beside the program.
#include <QCheckBox>
#include <QComboBox>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <fstream>

#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/dialogs/D_Document.h"
#include "documents/dialogs/D_ImportDocs.h"
#include "documents/dialogs/D_PictureDlgs.h"
#include "documents/tests/MetaTestKit.h"
#include "shell/korvi/tests/SittingKit.h"

namespace korvi {
namespace {

using namespace sittingtest;

// A photo of W x H pixels with an EXIF block naming its camera and the time it was taken.
std::string PhotoBytes(int W, int H, QColor Colour) {
  QImage img(W, H, QImage::Format_RGB32);
  img.fill(Colour);
  QByteArray jpeg;
  {
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 90);
  }
  metatest::TiffBuilder b(false);
  metatest::Ifd exif;
  exif.Entries = {metatest::TiffBuilder::Ascii(0x9003, "2024:05:01 14:30:00")};
  metatest::Ifd root;
  root.Entries = {metatest::TiffBuilder::Ascii(0x010F, "Korvi"), metatest::TiffBuilder::Ascii(0x0110, "Zahradník 1"),
                  metatest::TiffBuilder::Pointer(0x8769, &exif)};
  const std::string app1 = metatest::ExifApp1(b.Build(root));
  std::string out(jpeg.constData(), static_cast<std::size_t>(jpeg.size()));
  // The EXIF block right after the start of image.
  out.insert(2, app1);
  return out;
}

// Runs Steps on the first visible top-level window of class T once it shows, then leaves it.
template <class T>
class TWhenShown {
public:
  explicit TWhenShown(std::function<void(T*)> Steps) : FSteps(std::move(Steps)) {
    FTimer.setInterval(50);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<T*>(w); d && d->isVisible()) {
          FTimer.stop();
          FSeen = true;
          FSteps(d);
          return;
        }
    });
    FTimer.start();
  }
  bool Seen() const { return FSeen; }

private:
  std::function<void(T*)> FSteps;
  QTimer FTimer;
  bool FSeen = false;
};

void Save(QWidget* W, const std::string& Name) {
  const fs::path dir = fs::path(KORVI_ARTIFACTS);
  fs::create_directories(dir);
  EXPECT_TRUE(W->grab().save(QString::fromStdString((dir / Name).string()))) << Name;
}

void Click(QAbstractButton* B) { QTest::mouseClick(B, Qt::LeftButton, {}, QPoint(6, B->height() / 2)); }

// Key presses of each character; letters beyond ASCII ("ů") as key events carrying their text,
// as a Czech keyboard sends them.
void TypeText(QWidget* W, const QString& Text) {
  for (const QChar c : Text) {
    if (c.unicode() < 128) {
      QTest::keyClick(W, c.toLatin1());
      continue;
    }
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(W, &press);
    QApplication::sendEvent(W, &release);
  }
}

void TypeInto(QWidget* W, const QString& Text) {
  QTest::mouseClick(W, Qt::LeftButton);
  QTest::keyClick(W, Qt::Key_A, Qt::ControlModifier);
  TypeText(W, Text);
}

class DocumentsInProgram : public TSitting {
protected:
  void SetUp() override {
    TSitting::SetUp();
    if (HasFatalFailure()) return;
    Photos = fs::path(FRoot) / "Fotky";
    auto put = [&](const fs::path& Rel, const std::string& Bytes) {
      fs::create_directories((Photos / Rel).parent_path());
      std::ofstream(Photos / Rel, std::ios::binary) << Bytes;
    };
    put("dub.jpg", PhotoBytes(64, 48, Qt::darkGreen));
    put("Park/lipa.jpg", PhotoBytes(32, 32, Qt::green));
    put("Park/Jaro/buk.jpg", PhotoBytes(16, 16, Qt::yellow));
    put("poznamka.txt", "nejde do fotek");
    TJivError err;
    Site = TDocumentSiteFile::Open(TablesJIV()->DefaultSession(), TablesASC()->GetDbProxy(altGrf), "KorviFoto_Doc",
                                   "", true, err);
    ASSERT_TRUE(Site) << err.Info;
  }
  void TearDown() override {
    if (Site) Site->Close();
    Site = nullptr;
    TSitting::TearDown();
  }
  // The progress log that waits at the end of a run (its report button shown, its interrupt
  // button gone) is pictured and closed; watched until the run's dialog has returned.
  void CloseProgressWhenItWaits(const std::string& Picture) {
    FProgress = std::make_unique<QTimer>();
    FProgress->setInterval(100);
    QObject::connect(FProgress.get(), &QTimer::timeout, [Picture] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* p = dynamic_cast<TMultiProgressDlg*>(w);
        if (!p || !p->isVisible()) continue;
        QAbstractButton *close = nullptr, *report = nullptr, *interrupt = nullptr;
        for (QAbstractButton* b : p->findChildren<QAbstractButton*>()) {
          if (!b->isVisible()) continue;
          const QString t = b->text();
          if (t == QStringLiteral("Zavřít")) close = b;
          else if (t == QStringLiteral("Sestava")) report = b;
          else if (t == QStringLiteral("Přerušit")) interrupt = b;
        }
        if (close && report && !interrupt) {
          Save(p, Picture);
          close->click();
        }
      }
    });
    FProgress->start();
  }
  // A dialog that nobody answers (a step that went wrong) is reported and closed after a while,
  // so that the test fails instead of hanging.
  void Watchdog() {
    FWatchdog = std::make_unique<QTimer>();
    FWatchdog->setSingleShot(true);
    FWatchdog->setInterval(120000);
    QObject::connect(FWatchdog.get(), &QTimer::timeout, [] {
      ADD_FAILURE() << "unanswered windows:\n" << OpenDialogs();
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    });
    FWatchdog->start();
  }
  fs::path Photos;
  Ref<TDocumentSiteFile> Site;
  std::unique_ptr<QTimer> FProgress, FWatchdog;
};

TEST_F(DocumentsInProgram, ImportTheTreeEditTwoHeadsResizeAPhotoAndShowItsMetadata) {
  const std::int32_t topic = Site->WriteTopic("Zeleň");
  ASSERT_GT(topic, 0);

  Watchdog();
  // 1. The import of the folder tree with its subfolders as subtopics.
  CloseProgressWhenItWaits("import-log.png");
  TWhenShown<TfrmImportDocs> import([&](TfrmImportDocs* d) {
    TypeInto(d->Folder(), QString::fromStdString(Photos.string()));
    Click(d->DirBox());
    Click(d->SubDirBox());
    QListWidget* types = d->Types();
    const QRect picture = types->visualItemRect(types->item(dtPicture));
    QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, picture.center());
    QTest::keyClick(types->viewport(), Qt::Key_Space);
    QTest::mouseClick(d->Note(), Qt::LeftButton);
    TypeText(d->Note(), QStringLiteral("Pochůzka"));
    Save(d, "import.png");
    EXPECT_EQ(types->item(dtPicture)->checkState(), Qt::Checked);
    QTest::mouseClick(d->AddButton(), Qt::LeftButton);
  });
  TfrmImportDocs::Execute(topic, "Zeleň", Site);
  FProgress->stop();
  ASSERT_TRUE(import.Seen());
  std::map<std::string, std::string> stored;  // source name -> topic path
  for (const auto& h : Site->ReadHeads()) {
    stored[h.SourceName] = Site->ReadTopic(h.Topic, "???");
    EXPECT_EQ(h.Comment, "Pochůzka");
  }
  EXPECT_EQ(stored, (std::map<std::string, std::string>{
                        {"dub.jpg", "Zeleň"}, {"lipa.jpg", "Zeleň\\Park"}, {"buk.jpg", "Zeleň\\Park\\Jaro"}}));

  // 2. Two heads at once: only the comment is touched.
  std::vector<TDocumentSiteRec> two;
  for (const auto& h : Site->ReadHeads())
    if (h.SourceName != "buk.jpg") two.push_back(h);
  ASSERT_EQ(two.size(), 2u);
  const std::vector<TDocumentSiteRec> before = two;
  TWhenShown<TfrmDocument> edit([&](TfrmDocument* d) {
    EXPECT_FALSE(d->CaptionState().Equivalent);
    TypeInto(d->Comment(), QStringLiteral("Zkontrolováno"));
    Save(d, "document.png");
    QTest::mouseClick(d->OkButton(), Qt::LeftButton);
  });
  ASSERT_TRUE(TfrmDocument::Execute(true, Site, two, "Editace dokumentu"));
  ASSERT_TRUE(edit.Seen());
  for (std::size_t i = 0; i < two.size(); ++i) {
    EXPECT_EQ(two[i].Comment, "Zkontrolováno");
    EXPECT_EQ(two[i].Caption, before[i].Caption);
    EXPECT_EQ(two[i].Topic, before[i].Topic);
    ASSERT_TRUE(Site->ModifyHead(two[i]));
  }

  // 3. The photo made half its size, in percent with the lock down.
  int w = 0, h = 0;
  bool lock = false;
  TPictureResizeUnits units = pruPixel;
  TWhenShown<TfrmPictureResize> resize([&](TfrmPictureResize* d) {
    d->UnitList()->setFocus();
    QTest::keyClick(d->UnitList(), Qt::Key_Down);
    TypeInto(d->WidthEdit(), QStringLiteral("50"));
    QTest::keyClick(d->WidthEdit(), Qt::Key_Tab);
    EXPECT_EQ(d->HeightEdit()->value(), 50);
    Save(d, "resize.png");
    QTest::mouseClick(d->OkButton(), Qt::LeftButton);
  });
  ASSERT_TRUE(TfrmPictureResize::Execute(w, h, lock, units));
  ASSERT_TRUE(resize.Seen());
  EXPECT_EQ(units, pruPercent);
  EXPECT_EQ(w, 50);
  EXPECT_EQ(h, 50);
  EXPECT_TRUE(lock);
  TDocumentSiteRec dub;
  ASSERT_TRUE(Site->FindDoc(topic, "dub.jpg", dub));
  TMemoryStream content;
  ASSERT_EQ(Site->ReadDocData(dub.DocId, content), lrOK);
  auto pic = MakeRef<TDocGdiPicture>();
  pic->LoadFromStream(std::string(reinterpret_cast<const char*>(content.Memory()), static_cast<std::size_t>(content.Size())));
  TfrmPictureResize::Resize(*pic, w, h, lock, units, 90);
  EXPECT_EQ(pic->GetWidth(), 32);
  EXPECT_EQ(pic->GetHeight(), 24);
  const std::string resized = pic->SaveToStream();
  TMemoryStream data;
  data.Write(resized.data(), static_cast<std::int64_t>(resized.size()));
  ASSERT_EQ(Site->ModifyDoc(dub, data), lrOK) << Site->LastErrorStr();

  // 4. Its metadata, kept through the resize.
  tImgMetaData meta;
  ASSERT_TRUE(meta.ReadFromStream(TImgPictureType::itJpeg, resized));
  int rows = 0;
  TWhenShown<TfrmExif> details([&](TfrmExif* d) {
    rows = d->List()->topLevelItemCount();
    Save(d, "metadata.png");
    QTest::mouseClick(d->CloseButton(), Qt::LeftButton);
  });
  TfrmExif::Execute(&meta);
  ASSERT_TRUE(details.Seen());
  EXPECT_GE(rows, 3);
}

}  // namespace
}  // namespace korvi
