// The dialog of the service's account: it shows the stored user name, address and authorities'
// file (tested and stored as edited) but never the stored password, an empty password keeps the
// stored one, its buttons wait for a complete entry, and the test tells a refused login from
// another failure.

#include <gtest/gtest.h>

#include "base/I_AscKeyValues.h"
#include "base/tests/BaseTestKit.h"
#include "dbaccess/tests/QtTestEnv.h"
#include "layers/cadastre/register/F_CtiOsServiceAccess.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

class CtiOsAccessDialog : public ::testing::Test {
protected:
  void SetUp() override {
    qttest::EnsureApp();
    Keys = new TMemoryAscKeyValues("STANICE", "SRV-1");
    SetCurrentAscKeyValues(Ref<IAscKeyValues>(Keys));
  }
  void TearDown() override { SetCurrentAscKeyValues(nullptr); }
  TMemoryAscKeyValues* Keys = nullptr;
  TSilentModeScope Silent{true};
};

TEST_F(CtiOsAccessDialog, KeepsTheStoredPasswordUnshown) {
  ASSERT_TRUE(SetWSAccess({"novák", "staré heslo"}));
  ASSERT_TRUE(CtiOsWriteSettings({"https://katastr.example", 20, "/etc/korvi/urad-ca.pem"}));
  TfrmAccessWS dlg;
  dlg.FormShow();
  EXPECT_EQ(dlg.edtName->text().toStdString(), "novák");
  EXPECT_TRUE(dlg.edtPass->text().isEmpty());
  EXPECT_EQ(dlg.edtAddress->text().toStdString(), "https://katastr.example");
  EXPECT_EQ(dlg.numTimeout->value(), 20);
  EXPECT_EQ(dlg.edtCaFile->text().toStdString(), "/etc/korvi/urad-ca.pem");
  EXPECT_TRUE(dlg.OkBtn->isEnabled());
  // The test goes with the stored password while the edit is empty.
  tCtiOsAccount tested;
  dlg.TestCall = [&](const tCtiOsAccount& A, const tCtiOsSettings& S, std::string&) {
    tested = A;
    EXPECT_EQ(S.Address, "https://katastr.example");
    EXPECT_EQ(S.CaFile, "/etc/korvi/urad-ca.pem");
    return true;
  };
  {
    testkit::LogCapture log;
    dlg.btnTestClick();
    EXPECT_TRUE(log.Has("Úspěšné přihlášení do WS.")) << log.Text();
  }
  EXPECT_EQ(tested.Password, "staré heslo");
  dlg.numTimeout->setValue(45);
  // Emptied, the system's authorities are trusted again.
  dlg.edtCaFile->clear();
  dlg.OkBtnClick();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  tCtiOsAccount a;
  ASSERT_TRUE(GetWSAccess(a));
  EXPECT_EQ(a.Password, "staré heslo");
  EXPECT_EQ(CtiOsReadSettings().TimeoutSec, 45);
  EXPECT_EQ(CtiOsReadSettings().CaFile, "");
}

TEST_F(CtiOsAccessDialog, ButtonsWaitAndTestFailuresAreTold) {
  TfrmAccessWS dlg;
  dlg.FormShow();
  EXPECT_FALSE(dlg.OkBtn->isEnabled());
  EXPECT_FALSE(dlg.btnTest->isEnabled());
  dlg.edtName->setText("  jan  ");
  dlg.edtPass->setText("tajné");
  EXPECT_FALSE(dlg.OkBtn->isEnabled()) << "no address yet";
  dlg.edtAddress->setText("http://katastr.example");
  EXPECT_FALSE(dlg.OkBtn->isEnabled()) << "plain HTTP is refused";
  dlg.edtAddress->setText("https://katastr.example");
  EXPECT_TRUE(dlg.OkBtn->isEnabled());
  EXPECT_TRUE(dlg.btnTest->isEnabled());

  struct TCase {
    const char* Log;
    const char* Shown;
  };
  const TCase cases[] = {
      {"Authentication of UsernameToken failed", "Chybné přihlášení do WS !"},
      {"Služba ČÚZK neodpověděla do 30 s.", "Chyba při komunikaci s WS (Služba ČÚZK neodpověděla do 30 s)!"},
  };
  for (const TCase& c : cases) {
    dlg.TestCall = [&](const tCtiOsAccount&, const tCtiOsSettings&, std::string& Log) {
      Log = c.Log;
      return false;
    };
    testkit::LogCapture log;
    dlg.btnTestClick();
    EXPECT_TRUE(log.Has(c.Shown)) << log.Text();
    EXPECT_EQ(log.Text().find("tajné"), std::string::npos);
  }
  dlg.OkBtnClick();
  tCtiOsAccount a;
  ASSERT_TRUE(GetWSAccess(a));
  EXPECT_EQ(a.UserName, "jan");
  EXPECT_EQ(a.Password, "tajné");
}

}  // namespace
}  // namespace korvi
