// The document store browser offscreen, inside its modal run: the caption and type filter, the
// topics tree from the store's paths, the topic filter with and without subtopics, adding,
// renaming, moving and deleting topics as the store keeps them, documents dragged onto a topic,
// the ticked documents in and out, and documents copied or cut into the clipboard of one browser
// and pasted in another's store.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QClipboard>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "documents/R_DocFiles.h"
#include "documents/browsers/Br_DocumentSite.h"
#include "documents/browsers/F_DocumentPreview.h"
#include "documents/browsers/R_DocBrowse.h"
#include "documents/dialogs/D_ImportDocs.h"
#include "documents/tests/MetaTestKit.h"
#include "ui/R_Msg.h"

using namespace korvi;

namespace {

class SiteBrowser : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    tablestest::TablesFixture::SetUp();
    SetSilentMode(true);
    SysAdmin->RightsMgr->AllowAll = true;
    TJivError err;
    Site = TDocumentSiteFile::Open("eng", "DATA", "Zelen_Doc", "", true, err);
    ASSERT_TRUE(Site);
    Stromy = Site->WriteTopic("Stromy");
    Duby = Site->WriteTopic("Stromy\\Duby");
    Kere = Site->WriteTopic("Keře");
    D0 = Add(0, "koren.txt");
    D1 = Add(Stromy, "lipa.txt");
    D2 = Add(Duby, "dub.txt");
    D3 = Add(Kere, "zob.txt");
    DocSiteBrowserEnv().VectorDatabase = [] { return std::string("DATA"); };
  }
  void TearDown() override {
    DocSiteBrowserEnv() = TDocSiteBrowserEnv{};
    if (Site) Site->Close();
    Site = nullptr;
    SetSilentMode(false);
    tablestest::TablesFixture::TearDown();
  }
  std::int32_t Add(std::int32_t Topic, const std::string& Name, const std::string& Data = "") {
    TDocumentSiteRec r;
    r.DocId = Site->UniqueDocId();
    r.Topic = Topic;
    r.SourceName = Name;
    r.DocType = dtTxt;
    r.Caption = Name;
    TStringStream s(Data.empty() ? "obsah " + Name : Data);
    EXPECT_EQ(Site->WriteDoc(r, s), lrOK);
    return r.DocId;
  }
  // Opens a browser over a store and runs Body inside its modal run.
  void Browse(const std::string& Table, bool Editable, const std::function<void(TBrwDocumentSite&)>& Body,
              std::uint16_t Types = AllDocumentTypes) {
    TBrwDocumentSite dlg(nullptr);
    dlg.Ask = [this](const std::string& Q) {
      Asked.push_back(Q);
      return Answer;
    };
    dlg.AskText = [this](const std::string&, const std::string&, std::string& V) {
      if (Texts.empty()) return false;
      V = Texts.front();
      Texts.erase(Texts.begin());
      return true;
    };
    if (NewHeads) dlg.EditNewHeads = NewHeads;
    ASSERT_TRUE(dlg.OpenSite(Editable, nullptr, nullptr, Types, "eng", "DATA", Table, "", "Editace úložiště dokumentace"));
    bool ran = false;
    dlg.Run([&] {
      ran = true;
      Body(dlg);
      dlg.close();
    });
    dlg.CloseSite();
    EXPECT_TRUE(ran);
  }
  static std::set<std::int32_t> Listed(TBrwDocumentSite& B) {
    std::set<std::int32_t> ids;
    Ref<IjivDataSource> s = B.Grid()->DataSource()->Duplicate();
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(s->GetRecordSize()), 0);
    s->First();
    while (s->RecordRead(rec.data(), false)) {
      ids.insert(HeadFromRecord(*s, rec.data()).DocId);
      s->RecordNull(rec.data());
      if (!s->Next()) break;
    }
    s->RecordNull(rec.data());
    return ids;
  }
  static void Focus(TBrwDocumentSite& B, std::int32_t Topic) {
    QTreeWidgetItem* n = B.FindTopicNode(Topic);
    ASSERT_TRUE(n);
    B.TopicTree()->setCurrentItem(n);
  }
  std::int32_t TopicOf(std::int32_t Doc) {
    TDocumentSiteRec r;
    EXPECT_TRUE(Site->ReadHead(Doc, r));
    return r.Topic;
  }

  Ref<TDocumentSiteFile> Site;
  std::int32_t Stromy = 0, Duby = 0, Kere = 0, D0 = 0, D1 = 0, D2 = 0, D3 = 0;
  std::vector<std::string> Asked;
  std::vector<std::string> Texts;
  bool Answer = true;
  std::function<bool(const Ref<TDocumentSiteFile>&, std::vector<TDocumentSiteRec>&, const std::string&)> NewHeads;
};

}  // namespace

TEST_F(SiteBrowser, TheCaptionNamesTheStoreAndALimitedTypeSetFiltersTheList) {
  Add(0, "foto.jpg");
  Browse("Zelen_Doc", true, [](TBrwDocumentSite& B) {
    EXPECT_EQ(B.windowTitle().toStdString(), "Editace úložiště dokumentace - Zelen_Doc");
  });
  {
    TBrwDocumentSite dlg(nullptr);
    ASSERT_TRUE(dlg.OpenSite(false, nullptr, nullptr, DocumentTypeBit(dtPicture) | DocumentTypeBit(dtVideo), "eng",
                             "DATA", "Zelen_Doc", "", "Výběr dokumentů"));
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Výběr dokumentů - Zelen_Doc (Obrázky, Video soubory)");
    EXPECT_EQ(dlg.BrowseFile()->GetFilterCount(), 1);
    dlg.CloseSite();
  }
  DocSiteBrowserEnv().VectorDatabase = [] { return std::string("JINA"); };
  TBrwDocumentSite dlg(nullptr);
  ASSERT_TRUE(dlg.OpenSite(true, nullptr, nullptr, AllDocumentTypes, "eng", "DATA", "Zelen_Doc", "", "Editace"));
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Editace - DATA -> Zelen_Doc");
  EXPECT_EQ(dlg.BrowseFile()->GetFilterCount(), 0);
  dlg.CloseSite();
}

TEST_F(SiteBrowser, TheTopicFilterShowsATopicAloneOrWithItsSubtopics) {
  Browse("Zelen_Doc", true, [&](TBrwDocumentSite& B) {
    ASSERT_EQ(B.TopicRoot()->text(0).toStdString(), "Základní téma");
    EXPECT_EQ(B.TopicPath(B.FindTopicNode(Duby)), "Stromy\\Duby");
    struct TCase {
      std::int32_t Topic;
      bool Descendants;
      std::set<std::int32_t> Shown;
      const char* Name;
    } cases[] = {
        {0, true, {D0, D1, D2, D3}, ""},
        {0, false, {D0}, " Téma Základní téma"},
        {Stromy, true, {D1, D2}, " Témata Stromy ... "},
        {Stromy, false, {D1}, " Téma Stromy"},
        {Duby, true, {D2}, " Témata Duby ... "},
    };
    for (const TCase& c : cases) {
      B.Action("TopicDescendntsMnu")->setChecked(c.Descendants);
      Focus(B, c.Topic);
      B.ChangeTopics();
      EXPECT_EQ(Listed(B), c.Shown) << c.Topic << " " << c.Descendants;
      EXPECT_EQ(B.FilterName(), c.Name);
    }
    // A hidden topics panel filters nothing.
    Focus(B, Duby);
    B.mniShowTopicClick();
    EXPECT_EQ(Listed(B).size(), 4u);
  });
}

TEST_F(SiteBrowser, TopicsAreAddedAndRenamedUnderTheirRulesAndTheStoreKeepsTheirPaths) {
  Browse("Zelen_Doc", true, [&](TBrwDocumentSite& B) {
    Focus(B, Stromy);
    Texts = {"Lípy"};
    B.TopicInsertMnuClick();
    EXPECT_TRUE(Site->ExistsTopic(std::string("Stromy\\Lípy")));
    // A backslash and the name of a sibling are refused; nothing is written.
    Focus(B, Stromy);
    Texts = {"A\\B"};
    B.TopicInsertMnuClick();
    Texts = {"Duby"};
    B.TopicInsertMnuClick();
    EXPECT_EQ(Site->ReadTopics().size(), 4u);
    // Renaming to a sibling's name is refused, to a child's name allowed; the subtree follows.
    Focus(B, Stromy);
    Texts = {"Keře"};
    B.TopicEditMnuClick();
    EXPECT_EQ(Site->ReadTopic(Stromy, "?"), "Stromy");
    Texts = {"Duby"};
    B.TopicEditMnuClick();
    EXPECT_EQ(Site->ReadTopic(Stromy, "?"), "Duby");
    EXPECT_EQ(Site->ReadTopic(Duby, "?"), "Duby\\Duby");
    EXPECT_TRUE(Site->ExistsTopic(std::string("Duby\\Lípy")));
    EXPECT_GE(Archive->Steps.size(), 2u);
  });
}

TEST_F(SiteBrowser, ATopicMovesWithItsSubtreeButNeverIntoItAndDeletingTakesItsDocuments) {
  Browse("Zelen_Doc", true, [&](TBrwDocumentSite& B) {
    QTreeWidgetItem* stromy = B.FindTopicNode(Stromy);
    QTreeWidgetItem* duby = B.FindTopicNode(Duby);
    EXPECT_FALSE(B.MoveTopic(stromy, duby));     // into its own subtree
    EXPECT_FALSE(B.MoveTopic(B.TopicRoot(), duby));  // the root stays
    EXPECT_TRUE(B.MoveTopic(stromy, B.FindTopicNode(Kere)));
    EXPECT_EQ(Site->ReadTopic(Stromy, "?"), "Keře\\Stromy");
    EXPECT_EQ(Site->ReadTopic(Duby, "?"), "Keře\\Stromy\\Duby");
    EXPECT_TRUE(B.MoveTopic(B.FindTopicNode(Duby), B.TopicRoot()));
    EXPECT_EQ(Site->ReadTopic(Duby, "?"), "Duby");
    // Deleting a topic with a subtopic: one question with both counts, then both go.
    ASSERT_TRUE(B.MoveTopic(B.FindTopicNode(Duby), B.FindTopicNode(Kere)));
    Focus(B, Kere);
    Answer = false;
    B.TopicDeleteMnuClick();
    ASSERT_FALSE(Asked.empty());
    EXPECT_EQ(Asked.back(), "Vymazat vybraná témata (3) a související dokumenty (3)?");
    EXPECT_TRUE(Site->Exists(D3));
    Answer = true;
    B.TopicDeleteMnuClick();
    EXPECT_FALSE(Site->Exists(D1));
    EXPECT_FALSE(Site->Exists(D2));
    EXPECT_FALSE(Site->Exists(D3));
    EXPECT_TRUE(Site->Exists(D0));
    EXPECT_TRUE(Site->ReadTopics().empty());
    EXPECT_FALSE(B.FindTopicNode(Kere));
    // The root is never deleted.
    Focus(B, 0);
    EXPECT_FALSE(B.Action("TopicDeleteMnu")->isEnabled());
  });
}

TEST_F(SiteBrowser, DocumentsDroppedOnATopicTakeItAndTheTicksGoInAndOut) {
  Browse("Zelen_Doc", true, [&](TBrwDocumentSite& B) {
    B.LoadSelected({D0, D3, 999});
    std::vector<std::int32_t> ticked;
    B.SaveSelected(ticked);
    std::sort(ticked.begin(), ticked.end());
    std::vector<std::int32_t> expected{D0, D3};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ticked, expected);
    const std::size_t steps = Archive->Steps.size();
    EXPECT_TRUE(B.MoveDocumentsToTopic(B.FindTopicNode(Duby)));
    EXPECT_EQ(Asked.back(), "Změnit téma dokumentů (2) na \"Duby\"?");
    EXPECT_EQ(TopicOf(D0), Duby);
    EXPECT_EQ(TopicOf(D3), Duby);
    EXPECT_EQ(TopicOf(D1), Stromy);
    // Onto the topic they have: nothing changes but the step.
    EXPECT_TRUE(B.MoveDocumentsToTopic(B.FindTopicNode(Duby)));
    EXPECT_EQ(TopicOf(D0), Duby);
    EXPECT_EQ(Archive->Steps.size(), steps + 2);
  });
}

TEST_F(SiteBrowser, DocumentsCopiedInOneBrowserArePastedIntoAnotherStoreAndACutRemovesThem) {
  TJivError err;
  Ref<TDocumentSiteFile> other = TDocumentSiteFile::Open("eng", "DATA", "Jinde_Doc", "", true, err);
  ASSERT_TRUE(other);
  other->Close();
  Browse("Zelen_Doc", true, [&](TBrwDocumentSite& B) {
    B.LoadSelected({D1, D2});
    EXPECT_TRUE(B.CopyToClipboard(false));
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(m && m->hasFormat(DocumentsClipFormat));
    EXPECT_TRUE(ClipboardHoldsDocuments());
    EXPECT_TRUE(Site->Exists(D1));
  });
  Browse("Jinde_Doc", true, [&](TBrwDocumentSite& B) {
    EXPECT_EQ(B.PasteFromClipboard(), lrOK);
    std::vector<std::string> contents;
    for (const TDocumentSiteRec& h : B.DocSiteFile()->ReadHeads()) {
      TMemoryStream mem;
      ASSERT_EQ(B.DocSiteFile()->ReadDocData(h.DocId, mem), lrOK);
      contents.push_back(std::string(reinterpret_cast<const char*>(mem.Memory()), static_cast<std::size_t>(mem.Size())));
    }
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"obsah dub.txt", "obsah lipa.txt"}));
    EXPECT_EQ(Listed(B).size(), 2u);
  });
  Browse("Zelen_Doc", true, [&](TBrwDocumentSite& B) {
    B.LoadSelected({D3});
    EXPECT_TRUE(B.CopyToClipboard(true));
    EXPECT_FALSE(Site->Exists(D3));
    EXPECT_EQ(Listed(B).count(D3), 0u);
  });
  // Text clips of both schemes are offered for pasting.
  for (const char* t : {"http://example.org", "https://example.org", "ftp://example.org"}) {
    QGuiApplication::clipboard()->setText(t);
    EXPECT_EQ(ClipboardHoldsDocuments(), std::string(t).rfind("ftp", 0) != 0) << t;
  }
  Browse("Jinde_Doc", true, [&](TBrwDocumentSite& B) {
    QGuiApplication::clipboard()->setText("https://example.org/park");
    EXPECT_EQ(B.PasteFromClipboard(), lrOK);
    bool found = false;
    for (const TDocumentSiteRec& h : B.DocSiteFile()->ReadHeads())
      if (h.DocType == dtUrl && h.Caption == "https://example.org/park") found = true;
    EXPECT_TRUE(found);
  });
}

TEST_F(SiteBrowser, AReadOnlyBrowserOffersNoChange) {
  Browse("Zelen_Doc", false, [&](TBrwDocumentSite& B) {
    for (const char* n : {"mniDocumentsDelete", "mniDocumentEdit", "mniDocumentsLoad", "mniDocumentAddUrl",
                          "TopicInsertMnu", "TopicEditMnu", "mniDocumentsCut", "mniDocumentsPaste"})
      EXPECT_FALSE(B.Action(n)->isEnabled()) << n;
    Texts = {"Nové"};
    B.TopicInsertMnuClick();
    EXPECT_FALSE(Site->ExistsTopic(std::string("Nové")));
    EXPECT_FALSE(B.MoveDocumentsToTopic(B.FindTopicNode(Stromy)));
    EXPECT_EQ(TopicOf(D1), Stromy);
  });
}

TEST_F(SiteBrowser, SelectedPicturesAreTurnedInTheStoreAndOtherDocumentsLeftAlone) {
  QImage img(40, 20, QImage::Format_RGB32);
  img.fill(Qt::green);
  img.setPixelColor(0, 0, Qt::red);
  QByteArray b;
  QBuffer buf(&b);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  TDocumentSiteRec r;
  r.DocId = Site->UniqueDocId();
  r.SourceName = "strom.png";
  r.DocType = dtPicture;
  TStringStream s(std::string(b.constData(), static_cast<std::size_t>(b.size())));
  ASSERT_EQ(Site->WriteDoc(r, s), lrOK);
  Browse("Zelen_Doc", true, [&](TBrwDocumentSite& B) {
    B.LoadSelected({r.DocId, D1});
    std::vector<std::string> failed;
    EXPECT_EQ(B.TransformPictures(0, &failed), 1);
    EXPECT_TRUE(failed.empty());
  });
  TMemoryStream mem;
  ASSERT_EQ(Site->ReadDocData(r.DocId, mem), lrOK);
  QImage turned;
  ASSERT_TRUE(turned.loadFromData(mem.Memory(), static_cast<int>(mem.Size())));
  EXPECT_EQ(turned.size(), QSize(20, 40));
  // The red corner went from the top left to the top right.
  EXPECT_EQ(turned.pixelColor(19, 0), QColor(Qt::red));
  TMemoryStream text;
  ASSERT_EQ(Site->ReadDocData(D1, text), lrOK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.Memory()), static_cast<std::size_t>(text.Size())),
            "obsah lipa.txt");
}

// A tagged photo turned or flipped in the store and saved from it: exiftool finds the file valid,
// the sizes it states follow the turn, and the camera's tags, the time, the position and the IPTC
// city stay.
TEST_F(SiteBrowser, TurnedAndFlippedPhotosSaveAsValidJpegsWithTheirMetadata) {
  using namespace korvi::metatest;
  for (const char* t : {"convert", "exiftool"})
    if (!ToolOnPath(t)) GTEST_SKIP() << t << " is not installed";
  TempDir dir;
  const std::string photo = dir.File("foto.jpg");
  RunTool("convert -size 64x48 gradient:red-blue " + Quote(photo));
  RunTool("exiftool -q -q -overwrite_original -Make=Canon '-Model=PowerShot A1' '-DateTimeOriginal=2024:05:17 10:20:30'"
          " -ExifImageWidth=64 -ExifImageHeight=48 -GPSLatitude=49.2 -GPSLatitudeRef=N -GPSLongitude=16.6"
          " -GPSLongitudeRef=E -IPTC:City=Brno " + Quote(photo));
  const std::string original = ReadFileBytes(photo);
  ASSERT_FALSE(original.empty());
  struct TCase {
    const char* Name;
    int Turn;  // as the browser's menu gives it
    int Width, Height;
  };
  const TCase cases[] = {{"o 90° vpravo", 0, 48, 64}, {"o 180°", 1, 64, 48}, {"o 90° vlevo", 2, 48, 64},
                         {"vodorovně", 3, 64, 48},    {"svisle", 4, 64, 48}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDocumentSiteRec r;
    r.DocId = Site->UniqueDocId();
    r.SourceName = "foto.jpg";
    r.DocType = dtPicture;
    TStringStream s(original);
    ASSERT_EQ(Site->WriteDoc(r, s), lrOK);
    Browse("Zelen_Doc", true, [&](TBrwDocumentSite& B) {
      B.LoadSelected({r.DocId});
      std::vector<std::string> failed;
      EXPECT_EQ(B.TransformPictures(c.Turn, &failed), 1);
      EXPECT_TRUE(failed.empty());
    });
    std::string saved = dir.File("ulozeno.jpg");
    std::remove(saved.c_str());
    ASSERT_EQ(Site->SaveDoc(r.DocId, saved, csOverwrite), lrOK);
    ASSERT_NE(ReadFileBytes(saved), original) << "the picture was turned";
    const std::string validation = RunTool("exiftool -validate -warning -a " + Quote(saved) + " 2>&1");
    EXPECT_EQ(validation.find("Warning"), std::string::npos) << validation;
    EXPECT_NE(validation.find(": OK"), std::string::npos) << validation;
    const auto j = ExifToolJson(RunTool("exiftool -j -n -a -G1 " + Quote(saved) + " 2>/dev/null"));
    auto tag = [&](const char* Name) {
      auto it = j.find(Name);
      return it == j.end() ? std::string("(chybí)") : it->second;
    };
    EXPECT_EQ(tag("File:ImageWidth"), std::to_string(c.Width));
    EXPECT_EQ(tag("File:ImageHeight"), std::to_string(c.Height));
    EXPECT_EQ(tag("ExifIFD:ExifImageWidth"), std::to_string(c.Width));
    EXPECT_EQ(tag("ExifIFD:ExifImageHeight"), std::to_string(c.Height));
    EXPECT_EQ(tag("IFD0:Make"), "Canon");
    EXPECT_EQ(tag("IFD0:Model"), "PowerShot A1");
    EXPECT_EQ(tag("ExifIFD:DateTimeOriginal"), "2024:05:17 10:20:30");
    EXPECT_EQ(tag("GPS:GPSLatitude"), "49.2");
    EXPECT_EQ(tag("IPTC:City"), "Brno");
  }
}

// "Hromadné připojení ..." over the focused topic: the dialog imports a folder with its subfolder,
// and the browser shows the subfolder as a new subtopic under the topic, which stays focused, and
// lists the imported documents.
TEST_F(SiteBrowser, TheFolderImportFillsTheFocusedTopicWithItsFoldersAsSubtopics) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("korvi_import_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "Lipy");
  std::ofstream(dir / "seznam.txt") << "seznam stromů";
  std::ofstream(dir / "Lipy" / "lipa1.txt") << "lipa u školy";
  std::vector<std::pair<std::int32_t, std::string>> asked;
  Browse("Zelen_Doc", true, [&](TBrwDocumentSite& B) {
    B.TopicRoot()->setExpanded(true);
    Focus(B, Kere);
    B.UpdateActions();
    ASSERT_TRUE(B.Action("mniDocumentsImport")->isEnabled());
    B.ImportDocs = [&](std::int32_t Topic, const std::string& Name, const Ref<TDocumentSiteFile>& S) {
      asked.emplace_back(Topic, Name);
      TfrmImportDocs d(nullptr, Topic, Name, S);
      d.Folder()->setText(QString::fromStdString(dir.string()));
      d.DirBox()->click();
      d.SubDirBox()->click();
      for (int i = 0; i < d.Types()->count(); ++i) d.Types()->item(i)->setCheckState(Qt::Checked);
      d.btnAddClick();
      return d.SavedCount() > 0;
    };
    B.Action("mniDocumentsImport")->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, Kere);
    EXPECT_EQ(asked[0].second, "Keře");
    const std::int32_t lipy = Site->FindTopic("Keře\\Lipy");
    ASSERT_GT(lipy, 0) << "the subfolder is a subtopic";
    TDocumentSiteRec seznam, lipa;
    ASSERT_TRUE(Site->FindDoc(Kere, "seznam.txt", seznam));
    ASSERT_TRUE(Site->FindDoc(lipy, "lipa1.txt", lipa));
    QTreeWidgetItem* focused = B.TopicTree()->currentItem();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->data(0, TDocTopicTree::CodeRole).toInt(), Kere);
    QTreeWidgetItem* sub = B.FindTopicNode(lipy);
    ASSERT_NE(sub, nullptr) << "the tree is read again";
    EXPECT_EQ(sub->parent(), focused);
    const std::set<std::int32_t> listed = Listed(B);
    EXPECT_TRUE(listed.count(seznam.DocId) && listed.count(lipa.DocId) && listed.count(D3)) << listed.size();
    EXPECT_FALSE(listed.count(D1)) << "another topic's document";
  });
  fs::remove_all(dir);
}

// "Hromadné uložení ...": each selected document goes under the folders of its topic path, and a
// topic whose stored path would lead out of the chosen folder stays inside it.
TEST_F(SiteBrowser, TheExportSavesIntoTheFoldersOfTheTopicsAndNeverOutsideTheFolder) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("korvi_export_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "cil");
  const std::int32_t forged = Site->WriteTopic("..\\..\\ven");
  const std::int32_t slash = Site->WriteTopic("Stromy\\a/b");
  const std::int32_t out = Add(forged, "../utek.txt");
  const std::int32_t inSlash = Add(slash, "lomeno.txt");
  std::vector<std::string> saved, messages;
  Browse("Zelen_Doc", true, [&](TBrwDocumentSite& B) {
    B.LoadSelected({D0, D2, D3, out, inSlash});
    EXPECT_EQ(B.ExportSelectedTo((root / "cil").string() + "/", &saved, &messages), lrOK);
  });
  EXPECT_TRUE(messages.empty()) << messages.front();
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files.insert(fs::relative(e.path(), root).generic_string());
  const std::set<std::string> expected = {"cil/koren.txt", "cil/Stromy/Duby/dub.txt", "cil/Keře/zob.txt",
                                          "cil/ven/utek.txt", "cil/Stromy/b/lomeno.txt"};
  EXPECT_EQ(files, expected);
  EXPECT_EQ(saved.size(), expected.size());
  std::ifstream dub(root / "cil" / "Stromy" / "Duby" / "dub.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(dub), {}), "obsah dub.txt");
  fs::remove_all(root);
}

// A second export into the same folder asks once whether to overwrite; declined, every file
// stays as it was, the changed document's too.
TEST_F(SiteBrowser, ASecondExportAsksOnceAndADeclineKeepsEveryFile) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("korvi_export2_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  Browse("Zelen_Doc", true, [&](TBrwDocumentSite& B) {
    B.LoadSelected({D1, D2});
    EXPECT_EQ(B.ExportSelectedTo(root.string()), lrOK);
    EXPECT_TRUE(Asked.empty()) << Asked.front();
    TDocumentSiteRec h;
    ASSERT_TRUE(Site->ReadHead(D2, h));
    TStringStream changed("nový obsah dubu, delší než dřív");
    ASSERT_EQ(Site->ModifyDoc(h, changed), lrOK);
    Answer = false;
    EXPECT_EQ(B.ExportSelectedTo(root.string()), lrOK);
  });
  EXPECT_EQ(std::count(Asked.begin(), Asked.end(), "Přepsat existující dokumenty?"), 1);
  std::ifstream dub(root / "Stromy" / "Duby" / "dub.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(dub), {}), "obsah dub.txt");
  fs::remove_all(root);
}

// Files a file manager put on the clipboard are pasted into the focused topic by their decoded
// names (a blank and a Czech letter escaped in the list); an address of another machine is not.
// What the clipboard gives takes the template of new documents: with the new-document dialog of
// the settings, the paste asks once under "Chcete vložit dokumenty ze schránky?"; confirmed, the
// store's documents, a file and an address come in with the template's caption and comment into
// the focused topic; cancelled, nothing comes in. Nothing pasteable asks nothing.
TEST_F(SiteBrowser, PastedDocumentsTakeTheNewDocumentTemplate) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("korvi_template_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "sad.txt";
  std::ofstream(file) << "sad";
  TJivError err;
  Ref<TDocumentSiteFile> other = TDocumentSiteFile::Open("eng", "DATA", "Jinde_Doc", "", true, err);
  ASSERT_TRUE(other);
  const std::int32_t sady = other->WriteTopic("Sady");
  other->Close();
  DocBrowserEnv().DocumentCfg = [] {
    TDocumentCfg cfg = FactoryDocumentCfg;
    cfg.NewDocumentDlg = true;
    return cfg;
  };
  enum TKind { kDocuments, kFile, kAddress, kNothing };
  for (const TKind kind : {kDocuments, kFile, kAddress, kNothing})
    for (const bool confirm : {false, true}) {
      SCOPED_TRACE(std::to_string(kind) + (confirm ? " confirmed" : " cancelled"));
      if (kind == kDocuments) {
        Browse("Zelen_Doc", true, [&](TBrwDocumentSite& B) {
          B.LoadSelected({D1});
          ASSERT_TRUE(B.CopyToClipboard(false));
        });
      } else {
        auto* data = new QMimeData;
        if (kind == kFile) data->setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
        if (kind == kAddress) data->setText("https://example.org/sad");
        if (kind == kNothing) data->setText("sad u školy");
        QGuiApplication::clipboard()->setMimeData(data);
      }
      std::vector<std::string> asked;
      NewHeads = [&](const Ref<TDocumentSiteFile>&, std::vector<TDocumentSiteRec>& Heads, const std::string& Caption) {
        asked.push_back(Caption);
        EXPECT_EQ(Heads.size(), 2u);
        EXPECT_EQ(Heads.front().Topic, sady) << "the focused topic";
        Heads.front().Caption = "Z pasportu";
        Heads.front().Comment = "kontrola";
        return confirm;
      };
      std::vector<TDocumentSiteRec> heads;
      Browse("Jinde_Doc", true, [&](TBrwDocumentSite& B) {
        Focus(B, sady);
        EXPECT_EQ(B.PasteFromClipboard(), kind == kNothing || confirm ? lrOK : lrAbort);
        heads = B.DocSiteFile()->ReadHeads();
        for (const TDocumentSiteRec& h : heads) EXPECT_EQ(B.DocSiteFile()->DeleteDocs({h.DocId}), lrOK);
      });
      NewHeads = nullptr;
      EXPECT_EQ(asked, kind == kNothing ? std::vector<std::string>{}
                                        : std::vector<std::string>{"Chcete vložit dokumenty ze schránky?"});
      if (!confirm || kind == kNothing) {
        EXPECT_TRUE(heads.empty());
        continue;
      }
      ASSERT_EQ(heads.size(), 1u);
      EXPECT_EQ(heads[0].Caption, "Z pasportu");
      EXPECT_EQ(heads[0].Comment, "kontrola");
      EXPECT_EQ(heads[0].Topic, sady);
      EXPECT_EQ(heads[0].DocType, kind == kAddress ? dtUrl : dtTxt);
    }
  DocBrowserEnv().DocumentCfg = nullptr;
  fs::remove_all(dir);
}

TEST_F(SiteBrowser, PastedFilesAreLoadedByTheirDecodedNames) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("korvi_paste_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "lipa u školy.txt";
  std::ofstream(file) << "lipa";
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string())), QUrl("file://server/share/cizi.txt")});
  QGuiApplication::clipboard()->setMimeData(data);
  Browse("Zelen_Doc", true, [&](TBrwDocumentSite& B) {
    Focus(B, Kere);
    EXPECT_EQ(B.PasteFromClipboard(), lrOK);
  });
  TDocumentSiteRec r;
  EXPECT_TRUE(Site->FindDoc(Kere, "lipa u školy.txt", r));
  EXPECT_FALSE(Site->FindDoc(Kere, "cizi.txt", r));
  fs::remove_all(dir);
}

// "Formát" of the picture menu: each case a stored picture converted to a target type, with the
// source name and the stored type it gets, or the reason it stays.
TEST_F(SiteBrowser, PicturesConvertToTheChosenFormatAndTakeItsExtension) {
  auto encoded = [](const char* Format) {
    QImage img(24, 16, QImage::Format_RGB32);
    img.fill(Qt::green);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) img.setPixelColor(x, y, Qt::red);  // a block JPEG keeps
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buf, Format)) << Format;
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
  };
  const struct {
    const char* Name;
    const char* Format;  // of the stored bytes
    const char* Source;
    TImgPictureType Target;
    bool Converted;
    const char* NewSource;
    const char* NewFormat;  // what QImageReader sees afterwards
  } cases[] = {
      {"png to jpeg", "PNG", "lipa.png", TImgPictureType::itJpeg, true, "lipa.jpg", "jpeg"},
      {"jpeg to png", "JPG", "dub.JPG", TImgPictureType::itPng, true, "dub.png", "png"},
      {"bmp to jpeg", "BMP", "keř.bmp", TImgPictureType::itJpeg, true, "keř.jpg", "jpeg"},
      {"jpeg already jpeg", "JPG", "javor.jpg", TImgPictureType::itJpeg, false, "javor.jpg", "jpeg"},
      {"jpeg without an extension", "JPG", "javor", TImgPictureType::itJpeg, true, "javor.jpg", "jpeg"},
      {"no encoder of gif", "PNG", "buk.png", TImgPictureType::itGif, false, "buk.png", "png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDocumentSiteRec r;
    r.DocId = Site->UniqueDocId();
    r.SourceName = c.Source;
    r.DocType = dtPicture;
    const std::string bytes = encoded(c.Format);
    TStringStream s(bytes);
    ASSERT_EQ(Site->WriteDoc(r, s), lrOK);
    std::vector<std::string> failed;
    int converted = -1;
    Browse("Zelen_Doc", true, [&](TBrwDocumentSite& B) {
      B.LoadSelected({r.DocId, D1});
      converted = B.ConvertPictures(c.Target, &failed);
    });
    EXPECT_EQ(converted, c.Converted ? 1 : 0);
    EXPECT_EQ(failed.empty(), std::string(c.Name) != "no encoder of gif") << (failed.empty() ? "" : failed.front());
    TDocumentSiteRec head;
    ASSERT_TRUE(Site->ReadHead(r.DocId, head));
    EXPECT_EQ(head.SourceName, c.NewSource);
    TMemoryStream mem;
    ASSERT_EQ(Site->ReadDocData(r.DocId, mem), lrOK);
    const QByteArray stored(reinterpret_cast<const char*>(mem.Memory()), static_cast<qsizetype>(mem.Size()));
    EXPECT_EQ(head.Size, mem.Size());
    QBuffer in(const_cast<QByteArray*>(&stored));
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    EXPECT_EQ(reader.format().toStdString(), c.NewFormat);
    if (!c.Converted) {
      EXPECT_EQ(std::string(stored.constData(), static_cast<std::size_t>(stored.size())), bytes);
    }
    const QImage back = reader.read();
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(24, 16));
    EXPECT_GT(back.pixelColor(3, 3).red(), 180) << "the red corner stays";
  }
}

// "Editace URL": the stored address is offered, a changed one replaces the value of the "URL" line
// with the other lines kept (an https address keeps its scheme), an unchanged one writes nothing,
// and a declined question ends the walk.
TEST_F(SiteBrowser, AWebAddressIsEditedInItsOwnLineAndTheOtherLinesStay) {
  auto addUrl = [&](const std::string& Name, const std::string& Content) {
    TDocumentSiteRec r;
    r.DocId = Site->UniqueDocId();
    r.SourceName = Name;
    r.DocType = dtUrl;
    TStringStream s(Content);
    EXPECT_EQ(Site->WriteDoc(r, s), lrOK);
    return r.DocId;
  };
  auto content = [&](std::int32_t Id) {
    TMemoryStream mem;
    EXPECT_EQ(Site->ReadDocData(Id, mem), lrOK);
    return std::string(reinterpret_cast<const char*>(mem.Memory()), static_cast<std::size_t>(mem.Size()));
  };
  const std::int32_t park = addUrl("park.url", "[InternetShortcut]\r\nURL=http://park.example/\r\nIconIndex=3\r\n");
  const std::int32_t same = addUrl("same.url", "[InternetShortcut]\r\nURL=https://kept.example/");
  const std::int32_t bare = addUrl("bare.url", "[InternetShortcut]");
  const std::int32_t last = addUrl("last.url", "[InternetShortcut]\r\nURL=http://last.example/");
  std::vector<std::string> offered;
  int changed = -1;
  Browse("Zelen_Doc", true, [&](TBrwDocumentSite& B) {
    B.AskText = [&](const std::string& Title, const std::string& Label, std::string& V) {
      EXPECT_EQ(Title, "Změnit odkaz do internetu");
      EXPECT_EQ(Label, "URL");
      offered.push_back(V);
      if (V == "http://park.example/") V = "https://park.example/stromy";
      else if (V.empty()) V = "https://new.example/";
      return true;
    };
    B.LoadSelected({park, same, bare, D1});
    changed = B.EditUrls();
  });
  EXPECT_EQ(changed, 2);
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(offered, (std::vector<std::string>{"", "http://park.example/", "https://kept.example/"}));
  EXPECT_EQ(content(park), "[InternetShortcut]\r\nURL=https://park.example/stromy\r\nIconIndex=3\r\n");
  EXPECT_EQ(content(same), "[InternetShortcut]\r\nURL=https://kept.example/");
  EXPECT_EQ(content(bare), "[InternetShortcut]\r\nURL=https://new.example/");
  TDocumentSiteRec head;
  ASSERT_TRUE(Site->ReadHead(park, head));
  EXPECT_EQ(head.Size, static_cast<std::int64_t>(content(park).size()));
  // Declined: the walk ends at the first address, nothing is written.
  int asked = 0;
  Browse("Zelen_Doc", true, [&](TBrwDocumentSite& B) {
    B.AskText = [&](const std::string&, const std::string&, std::string& V) {
      ++asked;
      V = "https://never.example/";
      return false;
    };
    B.LoadSelected({park, last});
    changed = B.EditUrls();
  });
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(content(last), "[InternetShortcut]\r\nURL=http://last.example/");
  EXPECT_EQ(content(park), "[InternetShortcut]\r\nURL=https://park.example/stromy\r\nIconIndex=3\r\n");
  EXPECT_EQ(ReadInternetShortcut(content(bare)), "https://new.example/");
}

// "Změnit rozměr ...": the dialog's values resize each selected picture in its own format; the
// text document beside them stays, and a declined dialog changes nothing.
TEST_F(SiteBrowser, SelectedPicturesAreResizedInTheirOwnFormat) {
  auto picture = [&](const char* Format, const char* Name, int W, int H) {
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::green);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buf, Format));
    TDocumentSiteRec r;
    r.DocId = Site->UniqueDocId();
    r.SourceName = Name;
    r.DocType = dtPicture;
    TStringStream s(std::string(b.constData(), static_cast<std::size_t>(b.size())));
    EXPECT_EQ(Site->WriteDoc(r, s), lrOK);
    return r.DocId;
  };
  auto stored = [&](std::int32_t Id, QByteArray& Format) {
    TMemoryStream mem;
    EXPECT_EQ(Site->ReadDocData(Id, mem), lrOK);
    QByteArray bytes(reinterpret_cast<const char*>(mem.Memory()), static_cast<qsizetype>(mem.Size()));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    Format = reader.format();
    return reader.read().size();
  };
  const std::int32_t png = picture("PNG", "plan.png", 40, 20);
  const std::int32_t jpg = picture("JPG", "foto.jpg", 64, 48);
  struct TCase {
    const char* Name;
    bool Confirm;
    int Width, Height;
    TPictureResizeUnits Units;
    QSize Png, Jpg;
  };
  const TCase cases[] = {{"declined", false, 50, 50, pruPercent, {40, 20}, {64, 48}},
                         {"half", true, 50, 50, pruPercent, {20, 10}, {32, 24}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Browse("Zelen_Doc", true, [&](TBrwDocumentSite& B) {
      B.AskResize = [&](int& W, int& H, bool& Lock, TPictureResizeUnits& U) {
        W = c.Width;
        H = c.Height;
        Lock = true;
        U = c.Units;
        return c.Confirm;
      };
      B.LoadSelected({png, jpg, D1});
      B.mniResizePicturesClick();
    });
    QByteArray format;
    EXPECT_EQ(stored(png, format), c.Png);
    EXPECT_EQ(format.toStdString(), "png");
    EXPECT_EQ(stored(jpg, format), c.Jpg);
    EXPECT_EQ(format.toStdString(), "jpeg");
    TDocumentSiteRec head;
    ASSERT_TRUE(Site->ReadHead(png, head));
    EXPECT_EQ(head.SourceName, "plan.png");
    TMemoryStream mem;
    ASSERT_EQ(Site->ReadDocData(png, mem), lrOK);
    EXPECT_EQ(head.Size, mem.Size());
  }
  TMemoryStream text;
  ASSERT_EQ(Site->ReadDocData(D1, text), lrOK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.Memory()), static_cast<std::size_t>(text.Size())),
            "obsah lipa.txt");
}
