#include "shell/startup/R_OsPassword.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <pwd.h>
#include <security/pam_appl.h>
#include <shadow.h>
#include <unistd.h>

#include "base/R_Log.h"

namespace korvi {

namespace {

// PAM's questions: the hidden one is the password, the open one (a user name) is never asked
// because the name is given at the start; texts and errors for the user are not shown.
int PamConverse(int Count, const pam_message** Msg, pam_response** Resp, void* Data) {
  if (Count <= 0 || !Resp) return PAM_CONV_ERR;
  const std::string& password = *static_cast<const std::string*>(Data);
  auto* out = static_cast<pam_response*>(std::calloc(static_cast<std::size_t>(Count), sizeof(pam_response)));
  if (!out) return PAM_BUF_ERR;
  for (int i = 0; i < Count; ++i) {
    switch (Msg[i]->msg_style) {
      case PAM_PROMPT_ECHO_OFF:
        out[i].resp = ::strdup(password.c_str());
        if (!out[i].resp) {
          for (int j = 0; j < i; ++j) std::free(out[j].resp);
          std::free(out);
          return PAM_BUF_ERR;
        }
        break;
      case PAM_ERROR_MSG:
      case PAM_TEXT_INFO:
        break;
      default:
        for (int j = 0; j < i; ++j) std::free(out[j].resp);
        std::free(out);
        return PAM_CONV_ERR;
    }
  }
  *Resp = out;
  return PAM_SUCCESS;
}

class TPamPasswordChecker : public virtual IOsPasswordChecker, public virtual TInterfacedObject {
public:
  explicit TPamPasswordChecker(std::string Service) : FService(std::move(Service)) {}

  std::string Unavailable(const std::string& OsUser) override {
    if (OsUser.empty()) return "Účet operačního systému není známý.";
    passwd pw{};
    passwd* found = nullptr;
    std::vector<char> buf(16384);
    if (::getpwnam_r(OsUser.c_str(), &pw, buf.data(), buf.size(), &found) != 0 || !found)
      return "Účet operačního systému " + OsUser + " neexistuje.";
    // The stored password, where this process may read it: an account without one, or with one
    // that is locked, can never be unlocked by a password. Where the shadow file is closed to
    // the process (an ordinary user), PAM's helper checks the user's own password.
    std::string stored = found->pw_passwd ? found->pw_passwd : "";
    if (stored == "x") {
      spwd sp{};
      spwd* sfound = nullptr;
      std::vector<char> sbuf(16384);
      if (::getspnam_r(OsUser.c_str(), &sp, sbuf.data(), sbuf.size(), &sfound) == 0 && sfound)
        stored = sfound->sp_pwdp ? sfound->sp_pwdp : "";
    }
    if (stored.empty()) return "Účet operačního systému " + OsUser + " nemá heslo.";
    if (stored[0] == '!' || stored[0] == '*')
      return "Účet operačního systému " + OsUser + " nemá platné heslo (je zamčené nebo žádné).";
    pam_handle_t* h = nullptr;
    std::string none;
    const pam_conv conv{PamConverse, &none};
    const int rc = ::pam_start(FService.c_str(), OsUser.c_str(), &conv, &h);
    if (rc != PAM_SUCCESS) {
      WriteLog(mtWrn, "PAM nelze spustit pro službu " + FService + ".");
      if (h) ::pam_end(h, rc);
      return "Ověření hesla operačního systému (PAM) není k dispozici.";
    }
    ::pam_end(h, PAM_SUCCESS);
    return {};
  }

  bool Check(const std::string& OsUser, const std::string& Password, std::string& Error) override {
    if (Password.empty()) {
      Error = "Heslo musí být vyplněno.";
      return false;
    }
    // One PAM conversation at a time: the modules keep state of their own per process.
    std::lock_guard<std::mutex> guard(FLock);
    std::string password = Password;
    const pam_conv conv{PamConverse, &password};
    pam_handle_t* h = nullptr;
    int rc = ::pam_start(FService.c_str(), OsUser.c_str(), &conv, &h);
    if (rc == PAM_SUCCESS) rc = ::pam_authenticate(h, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    const std::string text = h ? ::pam_strerror(h, rc) : std::string();
    if (h) ::pam_end(h, rc);
    std::fill(password.begin(), password.end(), '\0');
    if (rc == PAM_SUCCESS) return true;
    switch (rc) {
      case PAM_AUTH_ERR:
      case PAM_USER_UNKNOWN:
      case PAM_PERM_DENIED:
      case PAM_CRED_INSUFFICIENT:
        Error = "Chybné heslo.";
        break;
      case PAM_MAXTRIES:
        Error = "Příliš mnoho chybných pokusů.";
        break;
      default:
        Error = "Heslo nelze ověřit (PAM: " + text + ").";
        break;
    }
    return false;
  }

private:
  std::string FService;
  std::mutex FLock;
};

std::mutex gOsPasswordCheckerLock;
Ref<IOsPasswordChecker> gOsPasswordChecker;

}  // namespace

Ref<IOsPasswordChecker> NewPamPasswordChecker(const std::string& Service) {
  return MakeRef<TPamPasswordChecker>(Service);
}

Ref<IOsPasswordChecker> OsPasswordChecker() {
  std::lock_guard<std::mutex> guard(gOsPasswordCheckerLock);
  if (!gOsPasswordChecker) gOsPasswordChecker = NewPamPasswordChecker();
  return gOsPasswordChecker;
}

void SetOsPasswordChecker(Ref<IOsPasswordChecker> Checker) {
  std::lock_guard<std::mutex> guard(gOsPasswordCheckerLock);
  gOsPasswordChecker = std::move(Checker);
}

}  // namespace korvi
