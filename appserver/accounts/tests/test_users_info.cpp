// The users-info file: the entries of users and groups, the document xmllint accepts, reading it
// back, the defaults of missing elements and the refusal of another document.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "appserver/accounts/R_Password.h"
#include "appserver/accounts/R_UsersInfo.h"

using namespace korvi;

TEST(UsersInfoFile, UsersAndGroupsGoThereAndBackAndXmllintAcceptsTheFile) {
  TMemoryAccountStore store;
  CreateFirstAccounts(store, 1, "KORVI", "spravce", 46000);
  TUserAccount u;
  u.LoginName = "jana";
  u.FullName = "Jana \"Nováková\" & <spol.>";
  u.UserID = MakeAccountID(1, "KORVI", "jana");
  store.InsertUser(u);
  TDateTime now = EncodeDateTime(2026, 12, 14, 10, 15, 30, 0);
  std::vector<TUsersInfoRec> recs = UsersInfoOf(store, 7, 1, "KORVI", now);
  ASSERT_EQ(recs.size(), 5u);  // two users, three system groups
  std::string text = UsersInfoToXml(recs);
  EXPECT_NE(text.find("<user-info-file version=\"2.0\""), std::string::npos) << text;

  if (std::system("command -v xmllint > /dev/null 2>&1") == 0) {
    char path[] = "/tmp/korvi-uif-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    EXPECT_EQ(std::system((std::string("xmllint --noout ") + path + " 2>/dev/null").c_str()), 0) << text;
    unlink(path);
  }

  std::vector<TUsersInfoRec> back;
  std::string error;
  ASSERT_TRUE(UsersInfoFromXml(text, back, error));
  ASSERT_EQ(back.size(), recs.size());
  for (std::size_t i = 0; i < recs.size(); ++i) {
    EXPECT_EQ(back[i].Kind, recs[i].Kind);
    EXPECT_EQ(back[i].ID, recs[i].ID);
    EXPECT_EQ(back[i].Name, recs[i].Name);
    EXPECT_EQ(back[i].Server, 7);
    EXPECT_EQ(back[i].AppName, "KORVI");
    EXPECT_NEAR(back[i].UpdateTime, now, 1.0 / 86400);
    EXPECT_EQ(back[i].DeleteTime, 0.0);
  }
}

TEST(UsersInfoFile, MissingElementsTakeTheirDefaultsAndOtherDocumentsAreRefused) {
  std::vector<TUsersInfoRec> recs;
  std::string error;
  ASSERT_TRUE(UsersInfoFromXml("<?xml version=\"1.0\"?>\r\n<user-info-file version=\"2.0\">\r\n  <info>\r\n"
                               "    <id>5</id>\r\n  </info>\r\n</user-info-file>\r\n",
                               recs, error));
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].Name, "???");
  EXPECT_EQ(recs[0].ID, 5);
  EXPECT_EQ(recs[0].Kind, 0);
  for (const char* bad : {"<?xml version=\"1.0\"?>\r\n<application/>\r\n", "nic", ""}) {
    EXPECT_FALSE(UsersInfoFromXml(bad, recs, error));
    EXPECT_EQ(error, "Neznámý typ souboru!");
  }
}
