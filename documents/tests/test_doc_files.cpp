// Names from stored data inside a chosen folder, and web-address documents.

#include <gtest/gtest.h>

#include "documents/R_DocFiles.h"

using namespace korvi;

TEST(DocFiles, BaseNamesStayInsideTheFolder) {
  const struct { const char* Name; const char* Base; } cases[] = {
      {"foto.jpg", "foto.jpg"},
      {"C:\\Fotky\\2024\\lipa.jpg", "lipa.jpg"},
      {"../../etc/passwd", "passwd"},
      {"..", ""},
      {"...", ""},
      {"a..b.txt", "a.b.txt"},
      {".skryty", "skryty"},
      {"zpráva .txt. ", "zpráva .txt"},
      {"a<b>c:d\"e|f?g*h.doc", "abcdefgh.doc"},
      {"tab\there\x01.pdf", "tabhere.pdf"},
      {"složka/", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DocBaseName(c.Name), c.Base) << c.Name;
}

TEST(DocFiles, StoredNamesFitTheirFieldWithTheirExtension) {
  const std::string b60(60, 'a');
  EXPECT_EQ(DocSourceName("C:\\Fotky\\" + b60 + ".jpg"), b60 + ".jpg");  // 64 characters stay
  // 64 characters of which some are Czech letters of two bytes: still 64 characters.
  const std::string czech = "žluťoučký kůň " + std::string(46, 'x') + ".txt";
  EXPECT_EQ(DocSourceName("/data/" + czech), czech);

  const std::string b61(61, 'b');
  const std::string inA = DocSourceName("/a/" + b61 + ".jpg"), inB = DocSourceName("/b/" + b61 + ".jpg");
  for (const std::string& n : {inA, inB}) {
    SCOPED_TRACE(n);
    EXPECT_LE(n.size(), 64u);
    EXPECT_EQ(n.substr(0, 52), std::string(52, 'b'));
    EXPECT_EQ(n[52], '(');
    const std::size_t close = n.find(')');
    ASSERT_NE(close, std::string::npos);
    EXPECT_GT(close, 53u);
    EXPECT_EQ(n.find_first_not_of("0123456789", 53), close);
    EXPECT_EQ(n.substr(close), ").jpg");
  }
  EXPECT_NE(inA, inB);  // one long name in two folders: two stored names
  EXPECT_EQ(DocSourceName("/a/" + b61 + ".jpg"), inA);

  // Czech letters count one character each and are cut whole, never inside their bytes.
  std::string cs;
  for (int i = 0; i < 70; ++i) cs += "č";
  const std::string longCzech = DocSourceName("/x/" + cs + ".docx");
  std::size_t chars = 0;
  for (const char c : longCzech) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  EXPECT_LE(chars, 64u);
  EXPECT_GT(chars, 58u);
  EXPECT_EQ(longCzech.substr(0, 2 * 51), cs.substr(0, 2 * 51));
  EXPECT_EQ(longCzech[2 * 51], '(');
  EXPECT_EQ(longCzech.substr(longCzech.size() - 5), ".docx");
  EXPECT_EQ(DocSourceName("/x/a." + std::string(70, 'e')).size(), 64u);
}

TEST(DocFiles, InternetShortcutsReadWhatIsWritten) {
  EXPECT_EQ(MakeInternetShortcut("https://a.cz/x"), "[InternetShortcut]\r\nURL=https://a.cz/x");
  const struct { const char* Content; const char* Url; } cases[] = {
      {"[InternetShortcut]\r\nURL=https://a.cz/x", "https://a.cz/x"},
      {"[InternetShortcut]\nURL=http://b/\nIconIndex=0\n", "http://b/"},
      {"[DEFAULT]\r\nBASEURL=http://jiny/\r\n[InternetShortcut]\r\nURL=http://c/\r\n", "http://c/"},
      {"[Other]\nURL=http://ne/\n", ""},
      {"URL=http://bez-sekce/", ""},
      {"[internetshortcut]\nurl = http://d/ \n", "http://d/"},
      {"[InternetShortcut]\nURL=\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadInternetShortcut(c.Content), c.Url) << c.Content;
  const std::string longest(2083, 'u'), tooLong(2084, 'u');
  EXPECT_EQ(ReadInternetShortcut(MakeInternetShortcut(longest)), longest);
  EXPECT_EQ(ReadInternetShortcut("[InternetShortcut]\nURL=" + tooLong), "");
}

TEST(DocFiles, DroppedListsGiveTheLocalFilesOnly) {
  const struct {
    const char* Name;
    std::string List;
    std::vector<std::string> Files;
  } cases[] = {
      {"a file manager's drop", "file:///home/jan/Fotky/lipa%201.jpg\r\nfile:///tmp/dub.png\r\n",
       {"/home/jan/Fotky/lipa 1.jpg", "/tmp/dub.png"}},
      {"Czech letters escaped", "file:///tmp/%C5%A1kola.pdf\n", {"/tmp/škola.pdf"}},
      {"localhost and the short form", "file://localhost/tmp/a.txt\nfile:/tmp/b.txt\nFILE:///tmp/c.txt",
       {"/tmp/a.txt", "/tmp/b.txt", "/tmp/c.txt"}},
      {"copied files with the verb", "copy\nfile:///tmp/a.txt\nfile:///tmp/b.txt", {"/tmp/a.txt", "/tmp/b.txt"}},
      {"cut only on the first line", "file:///tmp/a.txt\ncut\n", {"/tmp/a.txt"}},
      {"comments and blank lines", "# from the desktop\r\n\r\n  file:///tmp/a.txt  \r\n", {"/tmp/a.txt"}},
      {"other hosts and schemes", "file://server/share/a.txt\nhttps://example.org/a.jpg\nsmb://x/y.txt\n", {}},
      {"relative and bare paths", "file:tmp/a.txt\n/tmp/a.txt\nfile://\nfile:///\n", {}},
      {"bad escapes", "file:///tmp/a%2.txt\nfile:///tmp/a%zz.txt\nfile:///tmp/a%", {}},
      {"escaped NUL and line breaks", "file:///tmp/a%00.txt\nfile:///tmp/b%0A.txt\nfile:///tmp/c%0d.txt", {}},
      {"no base name", "file:///tmp/..\nfile:///tmp/\nfile:///tmp/%2E%2E", {}},
      {"a query and a fragment", "file:///tmp/a.txt?x=1\nfile:///tmp/b.txt#c", {"/tmp/a.txt", "/tmp/b.txt"}},
      {"twice the same file", "file:///tmp/a.txt\nfile:///tmp/a.txt\nfile:///tmp/%61.txt", {"/tmp/a.txt"}},
      {"too long a name", "file:///" + std::string(MaxDroppedFileName + 1, 'a') + "\nfile:///tmp/b.txt",
       {"/tmp/b.txt"}},
  };
  for (const auto& c : cases) EXPECT_EQ(DroppedFileNames(c.List), c.Files) << c.Name;
  std::string many;
  for (std::size_t i = 0; i < MaxDroppedFiles + 5; ++i) many += "file:///tmp/f" + std::to_string(i) + "\n";
  EXPECT_EQ(DroppedFileNames(many).size(), MaxDroppedFiles);
}
