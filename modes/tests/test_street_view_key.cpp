// The dialog of the street view's key: the stored modes 0 to 3, keys shown only masked (and never
// written to the log), an untouched masked field that keeps the stored key, the server's key for
// administrators only, the read-only fields of the default key chosen with the mouse, and the
// services' addresses.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <string>

#include "base/I_AscKeyValues.h"
#include "base/R_Cipher.h"
#include "base/R_MapImagery.h"
#include "base/tests/BaseTestKit.h"
#include "modes/Dlg_StreetViewApiKey.h"
#include "ui/R_Msg.h"

using namespace korvi;

namespace {

class StreetViewKeyDialog : public ::testing::Test {
protected:
  void SetUp() override {
    Keys = MakeRef<TMemoryAscKeyValues>("Pracoviste1", "SRV-42");
    SetCurrentAscKeyValues(Keys);
  }
  void TearDown() override { SetCurrentAscKeyValues(nullptr); }

  // The dialog as it opens over the stored values.
  std::unique_ptr<TfrmStreetViewApiKey> Open(bool Administrator = true) {
    auto dlg = std::make_unique<TfrmStreetViewApiKey>(nullptr, Administrator);
    dlg->BeforeShowModal();
    dlg->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    return dlg;
  }
  // OK clicked: the dialog's own check, then what the form base runs with the result.
  static bool Confirm(TfrmStreetViewApiKey& Dlg) {
    Dlg.btnOk->click();
    return Dlg.result() == mrOk && Dlg.ModalResultOk(mrOk);
  }
  // A click on the button's mark (its widget may be wider than its mark and caption).
  static void Pick(QRadioButton* R) { QTest::mouseClick(R, Qt::LeftButton, Qt::NoModifier, QPoint(8, R->height() / 2)); }
  static void Type(QLineEdit* Edit, const std::string& Text) {
    Edit->selectAll();
    QTest::keyClicks(Edit, QString::fromStdString(Text));
  }

  Ref<TMemoryAscKeyValues> Keys;
  TSilentModeScope Silent;
  const std::string ServerKey = "SRV-key-0123456789-abcdef";
  const std::string OwnKey = "own-key-9876543210";
};

}  // namespace

TEST_F(StreetViewKeyDialog, OpensInEveryStoredMode) {
  ASSERT_TRUE(WriteMapApiKey(false, ServerKey));
  ASSERT_TRUE(WriteMapApiKey(true, OwnKey));
  struct Case {
    int Mode;
    bool Use;
    const char* Radio;
    bool SrvEditable, AppEditable;
  } cases[] = {{akmNone, false, "rbtUnAut", false, false},
               {akmCommon, true, "rbtSrv", true, false},
               {akmOwn, true, "rbtApp", false, true},
               {akmDefault, true, "rbtUnAut", false, false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(SetMapApiKeyMode(c.Mode));
    auto dlg = Open();
    EXPECT_EQ(dlg->chbUse->isChecked(), c.Use) << c.Mode;
    for (QRadioButton* r : {dlg->rbtSrv, dlg->rbtApp, dlg->rbtUnAut}) {
      EXPECT_EQ(r->isChecked(), r->objectName() == c.Radio) << c.Mode << " " << r->objectName().toStdString();
      EXPECT_EQ(r->isEnabled(), c.Use) << c.Mode;
    }
    EXPECT_EQ(dlg->edtSrv->isEnabled() && !dlg->edtSrv->isReadOnly(), c.SrvEditable) << c.Mode;
    EXPECT_EQ(dlg->edtApp->isEnabled() && !dlg->edtApp->isReadOnly(), c.AppEditable) << c.Mode;
    EXPECT_EQ(dlg->edtSrv->text().toStdString(), MaskMapApiKey(ServerKey));
    EXPECT_EQ(dlg->edtApp->text().toStdString(), MaskMapApiKey(OwnKey)) << "the application key is masked too";
  }
}

TEST_F(StreetViewKeyDialog, KeysAreNeverShownOrLoggedWhole) {
  testkit::LogCapture log;
  for (const std::string key : {"ab", "abcdefghi", "0123456789abcdef"}) {
    ASSERT_TRUE(WriteMapApiKey(false, key));
    ASSERT_TRUE(WriteMapApiKey(true, key + "x"));
    ASSERT_TRUE(SetMapApiKeyMode(akmCommon));
    auto dlg = Open();
    EXPECT_NE(dlg->edtSrv->text().toStdString(), key);
    EXPECT_NE(dlg->edtApp->text().toStdString(), key + "x");
    EXPECT_EQ(dlg->edtSrv->text().toStdString().find(key), std::string::npos);
    // Confirmed untouched, the stored key stays although the field shows the mask.
    EXPECT_TRUE(Confirm(*dlg));
    EXPECT_EQ(ReadMapApiKey(false), key);
    EXPECT_EQ(GetMapApiKeyMode(), akmCommon);
  }
  // A key the store refuses is reported without the key itself.
  auto dlg = Open();
  Type(dlg->edtSrv, "secret|part");
  EXPECT_FALSE(Confirm(*dlg));
  EXPECT_EQ(ReadMapApiKey(false), "0123456789abcdef");
  EXPECT_EQ(log.Text().find("secret"), std::string::npos) << log.Text();
  EXPECT_EQ(log.Text().find("0123456789abcdef"), std::string::npos) << log.Text();
}

TEST_F(StreetViewKeyDialog, StoresEachModeAndTypedKeys) {
  ASSERT_TRUE(WriteMapApiKey(false, ServerKey));
  ASSERT_TRUE(WriteMapApiDefaultKey("built-in-default-key"));
  struct Case {
    const char* Radio;
    const char* Typed;  // into the chosen field, or nothing
    int Mode;
    const char* KeyUsed;
  } cases[] = {{"rbtSrv", "new-server-key-1", akmCommon, "new-server-key-1"},
               {"rbtApp", "my-own-key-2", akmOwn, "my-own-key-2"},
               {"rbtApp", nullptr, akmOwn, "my-own-key-2"},
               {"rbtUnAut", nullptr, akmDefault, "built-in-default-key"},
               {nullptr, nullptr, akmNone, ""}};
  for (const Case& c : cases) {
    auto dlg = Open();
    dlg->chbUse->setChecked(c.Radio != nullptr);
    dlg->chbUseClick();
    if (c.Radio) {
      QRadioButton* r = dlg->findChild<QRadioButton*>(c.Radio);
      Pick(r);
      ASSERT_TRUE(r->isChecked()) << c.Radio;
      if (c.Typed) Type(std::string(c.Radio) == "rbtSrv" ? dlg->edtSrv : dlg->edtApp, c.Typed);
    }
    EXPECT_TRUE(Confirm(*dlg)) << c.Mode;
    EXPECT_EQ(GetMapApiKeyMode(), c.Mode);
    EXPECT_EQ(GetMapApiKey(), c.KeyUsed) << c.Mode;
  }
  // Návrat stores nothing.
  auto dlg = Open();
  dlg->chbUse->setChecked(true);
  dlg->chbUseClick();
  Pick(dlg->rbtUnAut);
  dlg->btnCancel->click();
  EXPECT_FALSE(dlg->ModalResultOk(dlg->result()));
  EXPECT_EQ(GetMapApiKeyMode(), akmNone);
}

TEST_F(StreetViewKeyDialog, DefaultKeyChosenWithTheMouseMakesBothFieldsReadOnly) {
  ASSERT_TRUE(SetMapApiKeyMode(akmOwn));
  auto dlg = Open();
  ASSERT_FALSE(dlg->edtApp->isReadOnly());
  Pick(dlg->rbtUnAut);
  EXPECT_TRUE(dlg->edtApp->isReadOnly());
  EXPECT_TRUE(dlg->edtSrv->isReadOnly());
  Pick(dlg->rbtSrv);
  EXPECT_FALSE(dlg->edtSrv->isReadOnly());
  EXPECT_TRUE(dlg->edtApp->isReadOnly());
}

TEST_F(StreetViewKeyDialog, OnlyAnAdministratorChoosesOrWritesTheServerKey) {
  ASSERT_TRUE(WriteMapApiKey(false, ServerKey));
  ASSERT_TRUE(SetMapApiKeyMode(akmCommon));
  auto dlg = Open(false);
  EXPECT_FALSE(dlg->rbtSrv->isEnabled());
  EXPECT_TRUE(dlg->edtSrv->isReadOnly());
  dlg->edtSrv->setText("typed-anyway");
  EXPECT_TRUE(Confirm(*dlg));
  EXPECT_EQ(ReadMapApiKey(false), ServerKey);
  EXPECT_EQ(GetMapApiKeyMode(), akmCommon) << "the administrator's choice stays";
  // His own key he may choose.
  dlg = Open(false);
  Pick(dlg->rbtApp);
  Type(dlg->edtApp, OwnKey);
  EXPECT_TRUE(Confirm(*dlg));
  EXPECT_EQ(GetMapApiKeyMode(), akmOwn);
  EXPECT_EQ(GetMapApiKey(), OwnKey);
}

TEST_F(StreetViewKeyDialog, ServiceAddressesAreWebAddressesOrNothing) {
  struct Case {
    const char* Url;
    const char* Script;
    bool Accepted;
  } cases[] = {{"https://maps.example/?ll=%latitude%,%longitude%", "https://p.example/l.js", true},
               {"file:///etc/passwd", "", false},
               {"", "javascript:alert(1)", false},
               {"", "", true}};
  ASSERT_TRUE(SetStreetViewUrlTemplate("https://old.example/"));
  for (const Case& c : cases) {
    auto dlg = Open();
    Type(dlg->edtUrl, c.Url);
    if (!*c.Url) dlg->edtUrl->clear();
    Type(dlg->edtScript, c.Script);
    if (!*c.Script) dlg->edtScript->clear();
    dlg->btnOk->click();
    EXPECT_EQ(dlg->result() == mrOk, c.Accepted) << c.Url << " " << c.Script;
    if (!c.Accepted) continue;
    EXPECT_TRUE(dlg->ModalResultOk(mrOk));
    EXPECT_EQ(GetStreetViewUrlTemplate(), c.Url);
    EXPECT_EQ(GetPanoramaScriptUrl(), c.Script);
  }
  EXPECT_EQ(GetStreetViewUrlTemplate(), "") << "the last accepted values";
}
