#include "shell/dialogs/F_About.h"

#include <fstream>

#include <sys/utsname.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace korvi {

const std::vector<TReleaseNote>& ReleaseNotes() {
  static const std::vector<TReleaseNote> notes = {
      {"0.1", "14.12.2026",
       "První verze programu: přihlášení k vestavěnému serveru, hlavní okno s nabídkou, "
       "nástrojovými panely a až čtyřmi mapovými okny."},
  };
  return notes;
}

std::string PlatformText() {
  std::string text = "Linux";
  struct utsname u {};
  if (::uname(&u) == 0) text = std::string(u.sysname) + " " + u.release + " (" + u.machine + ")";
  std::ifstream f("/etc/os-release");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("PRETTY_NAME=", 0) == 0) {
      std::string v = line.substr(12);
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      text += ", " + v;
    }
  return text;
}

TfrmAbout::TfrmAbout(QWidget* Owner, const std::string& AppTitle, const std::string& ServerText) : QDialog(Owner) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("O programu"));
  auto* root = new QVBoxLayout(this);
  auto* title = new QLabel(QString::fromStdString(AppTitle), this);
  QFont f = title->font();
  f.setPointSize(f.pointSize() + 6);
  f.setBold(true);
  title->setFont(f);
  root->addWidget(title);
  auto* form = new QFormLayout();
  form->addRow(QStringLiteral("Verze"), new QLabel(QApplication::applicationVersion(), this));
  form->addRow(QStringLiteral("Platforma"), new QLabel(QString::fromStdString(PlatformText()), this));
  if (!ServerText.empty()) form->addRow(QStringLiteral("Server"), new QLabel(QString::fromStdString(ServerText), this));
  root->addLayout(form);
  auto* notes = new QTextBrowser(this);
  QString html;
  for (const auto& n : ReleaseNotes())
    html += QStringLiteral("<p><b>%1</b> (%2)<br>%3</p>")
                .arg(QString::fromStdString(n.Version), QString::fromStdString(n.Date),
                     QString::fromStdString(n.Text).toHtmlEscaped());
  notes->setHtml(html);
  root->addWidget(notes);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Close, this);
  box->button(QDialogButtonBox::Close)->setText(QStringLiteral("Zavřít"));
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  root->addWidget(box);
  resize(480, 360);
}

void TfrmAbout::Execute(const std::string& AppTitle, const std::string& ServerText) {
  TfrmAbout dlg(QApplication::activeWindow(), AppTitle, ServerText);
  dlg.exec();
}

}  // namespace korvi
