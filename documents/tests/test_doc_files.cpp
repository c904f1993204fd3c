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
