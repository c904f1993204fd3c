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
