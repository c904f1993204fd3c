#include "greenery/maintenance/T_SpImportTaxon.h"

#include <QString>
#include <QStringList>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string_view>
#include <vector>

namespace korvi {

namespace {

struct TKnown {
  std::int32_t Number;  // -1: the text is corrected, not resolved
  const char* Corrected;
};

// The customer's variants in the order they are looked at; the first equal text decides.
const std::vector<std::pair<std::string_view, TKnown>>& KnownList() {
  static const std::vector<std::pair<std::string_view, TKnown>> list = [] {
    std::vector<std::pair<std::string_view, TKnown>> l;
    const auto num = [&l](std::int32_t N, std::initializer_list<std::string_view> Texts) {
      for (std::string_view t : Texts) l.push_back({t, {N, nullptr}});
    };
    const auto fix = [&l](const char* To, std::initializer_list<std::string_view> Texts) {
      for (std::string_view t : Texts) l.push_back({t, {-1, To}});
    };
    num(0, {"Nic", "1.5", "smíšená skupina", "rovina do 1:5"});
    num(6, {"Abies nordmanniana"});
    num(7, {"Abies"});
    num(8, {"Acer camp.", "Acer capestre"});
    num(9, {"Acer gin.", "Acer ginnala"});
    num(10, {"Acer neg.", "Acer negundo; Fraxinus exclsior"});
    num(12, {"Acer plat.", "Acer plotanoides"});
    num(13, {"Acer platanoides ´Globosum´"});
    num(14, {"Acer ps.", "Acer pseud.", "Acer pseupoplatanus"});
    num(18, {"Acer tatarica"});
    num(23, {"Ailanthus altissima"});
    num(28, {"Amelanchier"});
    num(29, {"Amorpha"});
    num(32, {"Azaela", "Azalea"});
    num(35, {"Berb.", "Berberis"});
    num(38, {"Berberis vulg."});
    num(41, {"Betula p."});
    num(43, {"Betula"});
    num(46, {"Buddleia", "Buddleja", "Buddleya"});
    num(47, {"Buxus"});
    num(53, {"Caragana"});
    num(54, {"Carpinus"});
    num(55, {"Caryopteris"});
    num(62, {"Cercid. Japon.", "Cercidiphyllum", "Cercis"});
    num(71, {"Cornus"});
    num(72, {"Corylus av."});
    num(75, {"Corulus", "Corylus"});
    num(76, {"Cot. S.", "Cot. sal.", "Cot. Sal.", "Cotinus"});
    num(77, {"Cotoneaster dammerii"});
    num(79, {"Cotoneaster hor.", "Cotoneaster horiz."});
    num(84, {"Coton. Sal.", "Cotoneaster sal."});
    num(85, {"Coton.", "Cotoneaster"});
    num(86, {"Crataegus laevigata"});
    num(87, {"Crataegus monogyna", "Crataegus monogyna, Acer platanoides"});
    num(90, {"Crataegus", "Crathaegus"});
    num(91, {"Cydonia"});
    num(93, {"Cytisus"});
    num(97, {"Elaeagnus angustifolia"});
    num(100, {"Euonymus f.", "Euonymus fort."});
    num(102, {"Eonymus", "Euo.", "Euonymus"});
    num(106, {"Fagus sylvatica"});
    num(108, {"Fors.", "Forsyth.", "Forsythia", "Forsytia"});
    num(109, {"Forsithia"});
    num(113, {"Frax.", "Fraxinus", "Fraxinus exclsior"});
    num(115, {"Fraxinus pennsylvanica"});
    num(119, {"Hamamelis"});
    num(120, {"Hedera"});
    num(121, {"Hibiscus", "Hybiscus", "hybiscus", "hibiscus", "Hybiscus syriacus"});
    num(122, {"Hipp.", "Hippophae", "Hippophae rh."});
    num(123, {"Hydrangea"});
    num(127, {"Hypericum"});
    num(128, {"Chaenomeles", "Chaenomelis"});
    num(130, {"Chaaecyparis lawsoniana", "Cham. laws.", "Chamaecyp. laws."});
    num(132, {"Cham. Obtusa"});
    num(134, {"Cham.", "Chamaecyparis", "chamaecyparis", "Chamaecyp."});
    num(139, {"Jugans regia"});
    num(140, {"Juglans"});
    num(143, {"Junip. S", "Junip. Sab", "Junip. sab.", "Juniperus sab."});
    num(144, {"Jun.", "Junip.", "Juniperis", "Juniperus"});
    num(145, {"Juniperus squam."});
    num(148, {"Keria", "Kerria", "Kerria japonica"});
    num(150, {"Kolkw.", "Kolkwitzia"});
    num(153, {"Laburnum"});
    num(154, {"Ligustrum ov."});
    num(155, {"Lig.", "Ligustrum", "ligustrum"});
    num(158, {"Lonic.", "Lonicera"});
    num(159, {"Lonicera (pnoucí)"});
    num(167, {"Lonicera x.", "Lonicera xyl."});
    num(168, {"Lycium"});
    num(170, {"Magnolia", "Magnonia"});
    num(172, {"Magnolia x soulangeana"});
    num(174, {"Mahonia"});
    num(177, {"Malus", "Malus sp. Quercus petraea", "Malus ssp."});
    num(182, {"Parthenocissus quinquefolia"});
    num(183, {"Parthenocissus"});
    num(186, {"Philadelphus cor.", "Philadephus coronarius"});
    num(188, {"Phil.", "Philad.", "Philadelphus"});
    num(189, {"Physocarphus opulifolius", "Physocarpus"});
    num(190, {"P. abies", "Picea ab."});
    num(191, {"Picea gl. ´Conica´", "Picea glauca ,Conica,", "Picea glauca 'Konica'"});
    num(192, {"P. omorika", "Pic. om.", "Picea omorika"});
    num(194, {"P. pung.", "P. pungens", "Pecea pungens", "Picea pung."});
    num(195, {"Picea"});
    num(197, {"Pinus jeffreyi"});
    num(200, {"Pinus n.", "Pinus nigra ´Nigra´"});
    num(201, {"Pinus"});
    num(202, {"P. strobus"});
    num(203, {"P. sylvestris", "Pinus sylv.", "sylv.", "sylvestris"});
    num(205, {"Platanus acerifolia"});
    num(215, {"Potent.", "Potentilla", "Potentilla fr.", "Potentilla fruticosa"});
    num(219, {"Prunus avium (3 ks)", "Prunus avium"});
    num(226, {"Prun. laur.", "Prunus lauroc."});
    num(227, {"Punus mahaleb"});
    num(231, {"Prunus serullata"});
    num(232, {"Prunus", "Prunus sp", "Prunus sp. (okrasná)", "Prunus ssp."});
    num(239, {"Pyrac.", "Pyracantha"});
    num(240, {"Pyrrus sp.", "Pyrus sp."});
    num(248, {"Rhamnus"});
    num(249, {"Rhodod.", "Rhododendron"});
    num(250, {"Rhus"});
    num(252, {"Ribes", "Ribes alp."});
    num(258, {"Robinia pseudoacacacia", "Robinia pseudoaccacia"});
    num(259, {"Robinia"});
    num(260, {"Rosa c.", "Rosa caina", "Rosa can."});
    num(264, {"Rosa sp."});
    num(265, {"Rosa", "rosa", "Rosa, Parthenocissus quinquefolia", "Rosa, Wisteria"});
    num(267, {"Rubus fruticocus"});
    num(269, {"Rubus"});
    num(274, {"Salix"});
    num(276, {"Salix sepulcralis"});
    num(277, {"Samb.", "Sambucus", "Sambucus sp."});
    num(286, {"Sorbus"});
    num(292, {"Spir.", "Spiraea"});
    num(300, {"Swida sang.", "Swida sanguinea"});
    num(301, {"Swida", "Swida+"});
    num(302, {"Swida stolonifera"});
    num(303, {"Symph. Albus", "Symphor. Alb.", "Symphoric. Alb."});
    num(304, {"Symp.", "Symph.", "Sympharicarpus", "Symphor.", "Symphoric.", "Symphoricarpos", "Symphoricarpus"});
    num(305, {"Symp. ch.", "Symp.ch.", "Symph. ch.", "Symphoricarpos chen.", "Symphoricarpos chenaultii"});
    num(306, {"Syringa ch."});
    num(307, {"Syr.", "Syringa", "Sytringa"});
    num(309, {"Taarix alternifolia"});
    num(310, {"Tam.", "Tamarix"});
    num(312, {"Taxus", "Thuja."});
    num(313, {"Thuja or."});
    num(316, {"thuja", "Thuja"});
    num(319, {"Tilia", "Tilia ssp.", "Tilisa sp."});
    num(321, {"Tilia europaea"});
    num(323, {"Tsuga"});
    num(327, {"Ulmus", "Ulus sp.", "Vinus"});
    num(332, {"Vib. rh.", "Viburnum rh.", "Viburnum rhyt.", "Viburnum rhytidophyllum"});
    num(333, {"Vib.", "Vibrnum", "Viburnum"});
    num(334, {"Vib. pr."});
    num(335, {"Vinca"});
    num(337, {"Weig.", "Weigela"});
    num(340, {"Wisteria"});
    num(352, {"Ginkgo biloba"});
    fix("Acer pectinatum ssp. laxiflorum", {"Acer"});
    fix("Calocedrus decurrens", {"Calocedrus"});
    fix("Caryopteris x clandonensis", {"Caryoptris cl."});
    fix("Cryptomeria japonica", {"Cryptomeria"});
    fix("Cupresocyparis x leylandii", {"Cupresocyparis"});
    fix("Cupressus sempervirens", {"Cupressus"});
    fix("Deutzia scabra", {"Deutzia"});
    fix("Juniperus chinensis", {"Jun. ch."});
    fix("Juniperus x media 'Compactum'", {"Juniperus x media"});
    fix("Picea abies 'Pumila Nigra'", {"P. nigra ´Nigra´"});
    fix("Picea nigra", {"P. nigra"});
    fix("Prunus serrulata 'KANZAN'", {"P. serrulata ´Kanzan´", "Prunus serrulata ´Kanzan´"});
    fix("nelze určit - zmlazeno", {"nelze určit - zmlazená"});
    fix("Parrotia persica", {"Parrotia"});
    fix("Pinus ponderosa", {"Pinus pond."});
    fix("Populus x canadensis", {"Populus canadensis"});
    fix("Populus pyramidalis", {"Populus nigra ´Pyramidalis´"});
    fix("Prunus serrulata 'KIKU-SHIDARE-ZAKURA'", {"Prunus serrulata ´Kiku-Shidare-Zakura´"});
    fix("Quercus robur Fastigiata", {"Quercus robur ´Fastigiata´"});
    fix("Quercus frainetto", {"Querus frainetto"});
    fix("Sambucus nigra", {"Sabucus nigra"});
    fix("Cornus sericea", {"Swida sericea"});
    fix("Thuja occidentalis 'Smaragd'", {"Thuja occ. ´Smaragd´", "Thuja occidentalis ´Smaragd´"});
    fix("Tilia euchlora C. Koch", {"Tilia euchlora"});
    fix("Ulmus holandica", {"Ulus x hollandia"});
    fix("Vaccinium oxycoccus", {"Vaccinium"});
    return l;
  }();
  return list;
}

QString SpTaxQ(const std::string& S) { return QString::fromStdString(S); }
std::string SpTaxS(const QString& Q) { return Q.toStdString(); }

QString TrimRight(QString T) {
  while (!T.isEmpty() && T.back().unicode() <= ' ') T.chop(1);
  return T;
}

// A piece cut at a separator, every separator starting a new piece (an empty last one included).
QStringList Cut(const QString& Text, QChar Sep) { return Text.split(Sep, Qt::KeepEmptyParts); }

}  // namespace

bool KnownTaxon(std::string& Text, std::int32_t& Number) {
  Number = 0;
  for (const auto& [text, known] : KnownList()) {
    if (text != Text) continue;
    if (known.Number >= 0) {
      Number = known.Number;
      return true;
    }
    Text = known.Corrected;
    return false;
  }
  return false;
}

std::int32_t WholeTextToInt(const std::string& Text) {
  std::size_t i = 0;
  while (i < Text.size() && (Text[i] == ' ' || Text[i] == '\t')) ++i;
  std::size_t j = i;
  if (j < Text.size() && (Text[j] == '+' || Text[j] == '-')) ++j;
  const std::size_t digits = j;
  while (j < Text.size() && Text[j] >= '0' && Text[j] <= '9') ++j;
  if (j == digits || j != Text.size()) return 0;
  errno = 0;
  const long long v = std::strtoll(Text.c_str() + i, nullptr, 10);
  if (errno != 0 || v < INT32_MIN || v > INT32_MAX) return 0;
  return static_cast<std::int32_t>(v);
}

double DotTextToFloat(const std::string& Text) {
  std::size_t b = 0, e = Text.size();
  while (b < e && Text[b] == ' ') ++b;
  while (e > b && Text[e - 1] == ' ') --e;
  const std::string t = Text.substr(b, e - b);
  if (t.empty()) return 0;
  // Only a plain decimal form: no comma, no "inf", no hexadecimal.
  bool digit = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (!(c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E')) {
      return 0;
    }
  }
  if (!digit) return 0;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(t.c_str(), &end);
  // A number past the range of a double ("1e400") is no measure: it would be stored as infinite.
  if (end != t.c_str() + t.size() || (errno == ERANGE && std::isinf(v))) return 0;
  return v;
}

TSpTaxonResolver::TSpTaxonResolver(TOpener Opener) : FOpener(std::move(Opener)) {
  if (!FOpener)
    FOpener = [] {
      TJivError error;
      return TTaxonFile::Open(TjivTableOpenOptions{ooTestVersion, ooTestRecordSize}, error);
    };
}

void TSpTaxonResolver::Release() {
  if (FDbTaxon) FDbTaxon->Close();
  FDbTaxon = nullptr;
  FNumbers.clear();
}

std::int32_t TSpTaxonResolver::TaxonNumber(const std::string& Text) {
  if (!FDbTaxon) FDbTaxon = FOpener();
  if (!FDbTaxon) return 0;
  QString q = SpTaxQ(Text).trimmed();
  if (q.isEmpty()) return 0;
  q = q.left(50);
  std::string t = SpTaxS(q);
  std::int32_t n = 0;
  if (KnownTaxon(t, n)) return n;
  if (auto it = FNumbers.find(t); it != FNumbers.end()) return it->second;
  n = FDbTaxon->VratCisloDleNazvu(t, false);
  if (n != 0) return FNumbers[t] = n;
  std::int32_t cislo = 0;
  std::string msg;
  if (!FDbTaxon->UniqueNum(cislo, msg)) return 0;
  TTaxonRec rec;
  rec.Cislo = cislo;
  rec.NzvLatinsky = t;
  // A text the catalogue could not take is asked about again next time.
  if (!FDbTaxon->AddRec(rec, false)) return 0;
  return FNumbers[t] = cislo;
}

TSpTaxonShares TSpTaxonResolver::ParseTaxonShares(const std::string& Text) {
  TSpTaxonShares r;
  const QString text = SpTaxQ(Text);
  if (text.isEmpty()) return r;
  QStringList pieces;
  if (text.contains(';')) {
    const QStringList parts = Cut(text, ';');
    for (const QString& p : parts)
      if (!p.contains(',')) pieces << p;
    for (const QString& p : parts)
      if (p.contains(',')) pieces << Cut(p, ',');
  } else {
    pieces = Cut(text, ',');
  }
  r.Count = static_cast<std::uint16_t>(std::min<qsizetype>(pieces.size(), SpTaxonShareMax));
  for (int i = 0; i < r.Count; ++i) {
    const QString& p = pieces[i];
    QString name = p;
    std::uint8_t share = 0;
    const qsizetype pct = p.indexOf('%');
    if (pct >= 0) {
      // The two characters before the mark, as many as there are.
      const qsizetype from = std::max<qsizetype>(pct - 2, 0);
      // A minus before the digits ("-5%") is no share; taken as it stands it would wrap to 251 %.
      const std::int32_t percent = WholeTextToInt(SpTaxS(p.mid(from, pct - from)));
      share = static_cast<std::uint8_t>(percent > 0 ? percent : 0);
      name = TrimRight(p.left(std::max<qsizetype>(p.size() - 3, 0)));
    }
    r.Items[static_cast<std::size_t>(i)].Cislo = TaxonNumber(SpTaxS(name.trimmed()));
    r.Items[static_cast<std::size_t>(i)].Zastoupeni = share;
  }
  return r;
}

std::int32_t ParseCount(const std::string& Text, bool Trees) {
  if (Text.empty()) return 0;
  const QString text = SpTaxQ(Text);
  const QStringList words = Cut(text, ' ');
  if (words.size() == 2 && words[1] == "ks") return WholeTextToInt(SpTaxS(words[0]));
  const QChar letter = Trees ? 's' : 'k';
  for (const QString& p : Cut(text, '/')) {
    const qsizetype at = p.indexOf(letter);
    if (at >= 0) return WholeTextToInt(SpTaxS(p.mid(at + 1)));
  }
  return 0;
}

}  // namespace korvi
