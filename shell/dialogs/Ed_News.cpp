#include "shell/dialogs/Ed_News.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <QApplication>

#include "rtl/SysUtils.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {
const char* const NewsSection = "TNewsDlg";
constexpr double NewsSecond = 1.0 / 86400.0;

bool NewsNumber(const std::string& S, int& Value) {
  if (S.empty()) return false;
  auto [end, ec] = std::from_chars(S.data(), S.data() + S.size(), Value);
  return ec == std::errc() && end == S.data() + S.size();
}
}  // namespace

const std::vector<std::string>& BuiltInNews() {
  static const std::vector<std::string> notes = {
      "20.11.2026=Vlastní databázový stroj: tabulky, indexy, transakce a žurnál.",
      "20.11.2026=Dotazy SQL se spojeními, seskupením, řazením a poddotazy.",
      "1.12.2026=Aplikační server: přihlášení, uživatelé, skupiny a práva.",
      "1.12.2026=Seznamy záznamů s filtrem, exportem do CSV a dBase a s analýzou položek.",
      "7.12.2026=Hlavní okno s nabídkou, nástrojovými panely a až čtyřmi mapovými okny.",
      "7.12.2026=Mřížka, severka a měřítko v mapovém okně; souřadnice ve stavovém řádku.",
      "7.12.2026=Vlastní nástrojové panely a horké klávesy se ukládají v nastavení uživatele.",
      "14.12.2026=Průvodce filtrem a analýzou položek v seznamech.",
      "14.12.2026=Šablony: přehled uložených šablon všech uživatelů a jejich mazání podle práv.",
      "14.12.2026=Rady a tipy k ovládání programu a tento přehled novinek.",
      "15.12.2026=Aktivní relace aplikace: zprávy a ukončení relací jiných klientů (Systém).",
      "15.12.2026=Moduly serveru s jejich stavem a statistikou (Systém).",
      "15.12.2026=Správa skupin: odebrání skupiny; informační soubor uživatelů v administraci.",
      "15.12.2026=Nové novinky se po přihlášení zobrazí samy.",
      "16.12.2026=Dialogy v češtině včetně výběru souborů a tisku; ikony u příkazů a nástrojových panelů.",
      "16.12.2026=Nástrojové panely se zalamují do řádků a vlastní panel se ukáže hned.",
      "16.12.2026=Spojení tabulek přes složené indexy a rychlejší poddotazy v dotazech SQL.",
      "16.12.2026=Potvrzení transakcí více klientů najednou sdílejí zápis na disk.",
      "16.12.2026=Spojení tabulek bez vhodného indexu si index vytvoří na dobu dotazu.",
      "16.12.2026=Zhuštění tabulky uloží novou tabulku na disk dřív, než nahradí starou.",
      "17.12.2026=Vrstva aplikačních souborů: po přihlášení připojí nebo po dotazu založí výchozí aplikační soubor.",
      "17.12.2026=Objekty připojených aplikačních souborů se kreslí v mapových oknech podle vrstev, druhů a rozsahů měřítek.",
      "17.12.2026=Nastavení vyrovnávací paměti objektů a kroku zpět v Prostředí.",
      "17.12.2026=Okno Zobrazení a identifikace zapíná soubory, vrstvy a druhy objektů v každém mapovém okně.",
      "17.12.2026=Stránky nastavení vrstvy aplikačních souborů a každého připojeného souboru.",
      "17.12.2026=Evidence zeleně: masky záznamů stromů, keřů, živých plotů, trávníků a ploch, katalog taxonů a zastoupení taxonů.",
      "17.12.2026=Tvorba a editace objektů na mapě: body, linie, plochy s otvory a výřezy, kóty a popisky, výběr, transformace, zarovnání, přenos atributů, duplikace a schránka.",
      "17.12.2026=Tisk seznamů: náhled, tisk, export do PDF, CSV, HTML a textu a editor tiskových sestav.",
      "17.12.2026=Obrázky a skupiny objektů na mapě; panel Grafická tvorba/editace s příkazy každého druhu objektu.",
      "17.12.2026=Editor stylů, správce definic bodů, linií a šraf s výměnou souborů .def a křížový test grafiky a databází.",
      "17.12.2026=Editor definic bodů, linií a šraf na vlastní mapě; masky cest a dalších technických a zvláštních druhů zeleně.",
      "17.12.2026=Sumační sestava ploch a křížový test zeleně; seskupení, rozpuštění, konverze a redukce objektů; rychlé odstranění objektů, přístup k souboru a číselníkové změny.",
      "18.12.2026=Rozdělení a sloučení objektů zeleně z nabídky Objekt; aktivní soubor dostane předepsané vrstvy zeleně.",
      "18.12.2026=Tabulka připojených aplikačních souborů; informace o grafice, historie záznamu, situační výkresy a archiv akcí objektů.",
      "18.12.2026=Okna číselníků a tabulek připojených souborů; automatická tvorba objektů podél staničení; atributy členů skupiny.",
      "18.12.2026=Potvrzení transakce zapíše na disk jediný deník; dokumenty se zapisují s deníkem, takže je přerušení nepoškodí.",
      "18.12.2026=Automatická tvorba v nástrojovém panelu; úložiště dokumentace aktivního souboru; počet záznamů v okně číselníků odpovídá seznamu.",
      "18.12.2026=Posun a zarovnání výběru se zapíší celé, nebo vůbec; velké dokumenty se ukládají dvakrát rychleji.",
      "18.12.2026=Číselníkové změny zapíší všechny změny jednoho pole v jednom průchodu, mnohokrát rychleji; krok zpět velkého kroku a komprimace tabulek jsou rychlejší.",
      "20.12.2026=Posun a zarovnání velkého výběru jsou rychlejší: zámky, zápisy objektů i uvolnění zámků jdou po dávkách.",
  };
  return notes;
}

bool ParseNewsLine(const std::string& Line, TDateTime& Date, std::string& Text) {
  const std::size_t eq = Line.find('=');
  if (eq == std::string::npos) return false;
  const std::string date = Trim(Line.substr(0, eq));
  int part[3];
  std::size_t from = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = date.find('.', from);
    if ((dot == std::string::npos) != (i == 2)) return false;
    if (!NewsNumber(date.substr(from, dot == std::string::npos ? std::string::npos : dot - from), part[i])) return false;
    from = dot + 1;
  }
  if (!TryEncodeDate(part[2], part[1], part[0], Date)) return false;
  Text = Trim(Line.substr(eq + 1));
  return true;
}

bool BuildNews(const std::vector<std::string>& Lines, bool ShowAll, TDateTime& LastShow,
               std::vector<TNewsGroup>& Groups) {
  Groups.clear();
  struct TNote {
    TDateTime Date;
    std::string Text;
  };
  std::vector<TNote> notes;
  for (const std::string& l : Lines) {
    TNote n{0, {}};
    const bool dated = ParseNewsLine(l, n.Date, n.Text);
    if (!ShowAll && (!dated || n.Date <= LastShow)) continue;
    if (!dated) {
      // Shown with every note, under no date of its own (the first group).
      const std::size_t eq = l.find('=');
      n.Text = Trim(eq == std::string::npos ? l : l.substr(eq + 1));
    }
    notes.push_back(std::move(n));
  }
  if (notes.empty()) return false;
  // By date, ascending; a note keeps its place among the notes of its date.
  std::stable_sort(notes.begin(), notes.end(), [](const TNote& A, const TNote& B) {
    return std::fabs(A.Date - B.Date) >= NewsSecond && A.Date < B.Date;
  });
  TDateTime newest = LastShow;
  bool haveGroup = false;
  std::vector<TNewsGroup> ascending;
  for (const TNote& n : notes) {
    const bool isNew = n.Date > LastShow;
    if (!haveGroup || std::fabs(n.Date - ascending.back().Date) >= NewsSecond) {
      ascending.push_back(TNewsGroup{n.Date, {}});
      haveGroup = true;
    }
    ascending.back().Items.push_back(TNewsItem{n.Text, isNew});
    newest = std::max(newest, n.Date);
  }
  Groups.assign(ascending.rbegin(), ascending.rend());
  LastShow = newest;
  return true;
}

std::vector<std::string> NewsReportLines(const std::vector<TNewsGroup>& Groups) {
  std::vector<std::string> out{"<h1>Novinky</h1>", "<table>"};
  auto cell = [](const TNewsItem& I) {
    const std::string t = HtmlEncode(I.Text);
    return I.New ? "<b>" + t + "</b>" : t;
  };
  for (const TNewsGroup& g : Groups) {
    if (g.Items.empty()) continue;
    out.push_back("<tr><td valign=\"top\" rowspan=\"" + std::to_string(g.Items.size()) + "\"><b>" +
                  HtmlEncode(DateToStr(g.Date)) + "</b></td><td>" + cell(g.Items[0]) + "</td></tr>");
    for (std::size_t i = 1; i < g.Items.size(); ++i) out.push_back("<tr><td>" + cell(g.Items[i]) + "</td></tr>");
  }
  out.push_back("</table>");
  return out;
}

TDateTime ReadNewsLastShow(IMapCfgStorage& Cfg) {
  // Kept as a number with "." whatever the locale; unreadable counts as never.
  const std::string s = Cfg.ReadString(NewsSection, "LastShow", "");
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(v) ? v : 0;
}

void WriteNewsLastShow(IMapCfgStorage& Cfg, TDateTime Value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9f", static_cast<double>(Value));
  Cfg.WriteString(NewsSection, "LastShow", buf);
}

bool TNewsDlg::Execute(bool ShowAll, IMapCfgStorage* Cfg, const std::vector<std::string>& Lines) {
  TDateTime last = Cfg ? ReadNewsLastShow(*Cfg) : 0;
  std::vector<TNewsGroup> groups;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool any = BuildNews(Lines, ShowAll, last, groups);
  QApplication::restoreOverrideCursor();
  if (any) {
    auto report = MakeRef<THtmlReport>("Novinky");
    for (const std::string& l : NewsReportLines(groups)) report->Add(l);
    report->Show();
    if (Cfg) WriteNewsLastShow(*Cfg, last);
  }
  return any;
}

}  // namespace korvi
