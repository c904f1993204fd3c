#include "engine/base/nxllLocaleIds.h"

#include <unicode/uloc.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace korvi {

namespace {

struct TIcuLocaleId {
  const char* Name;
  std::uint32_t Id;
};

// The ICU version whose answers the table holds.
constexpr std::uint8_t IcuLocaleTableVersion[4] = {72, 1, 0, 0};

// uloc_getAvailable's names of that ICU, in its order (strcmp's), each with uloc_getLCID's id.
constexpr TIcuLocaleId IcuLocaleIds[] = {
    {"af", 54}, {"af_NA", 54}, {"af_ZA", 1078}, {"agq", 0}, {"agq_CM", 0}, {"ak", 0}, {"ak_GH", 0},
    {"am", 94}, {"am_ET", 1118}, {"ar", 1}, {"ar_001", 1}, {"ar_AE", 14337}, {"ar_BH", 15361}, {"ar_DJ", 1},
    {"ar_DZ", 5121}, {"ar_EG", 3073}, {"ar_EH", 1}, {"ar_ER", 1}, {"ar_IL", 1}, {"ar_IQ", 2049},
    {"ar_JO", 11265}, {"ar_KM", 1}, {"ar_KW", 13313}, {"ar_LB", 12289}, {"ar_LY", 4097}, {"ar_MA", 6145},
    {"ar_MR", 1}, {"ar_OM", 8193}, {"ar_PS", 1}, {"ar_QA", 16385}, {"ar_SA", 1025}, {"ar_SD", 1},
    {"ar_SO", 1}, {"ar_SS", 1}, {"ar_SY", 10241}, {"ar_TD", 1}, {"ar_TN", 7169}, {"ar_YE", 9217}, {"as", 77},
    {"as_IN", 1101}, {"asa", 0}, {"asa_TZ", 0}, {"ast", 0}, {"ast_ES", 0}, {"az", 44}, {"az_Cyrl", 29740},
    {"az_Cyrl_AZ", 2092}, {"az_Latn", 30764}, {"az_Latn_AZ", 1068}, {"bas", 0}, {"bas_CM", 0}, {"be", 35},
    {"be_BY", 1059}, {"bem", 0}, {"bem_ZM", 0}, {"bez", 0}, {"bez_TZ", 0}, {"bg", 2}, {"bg_BG", 1026},
    {"bgc", 0}, {"bgc_IN", 0}, {"bho", 0}, {"bho_IN", 0}, {"bm", 0}, {"bm_ML", 0}, {"bn", 69},
    {"bn_BD", 2117}, {"bn_IN", 1093}, {"bo", 81}, {"bo_CN", 1105}, {"bo_IN", 81}, {"br", 126},
    {"br_FR", 1150}, {"brx", 0}, {"brx_IN", 0}, {"bs", 30746}, {"bs_Cyrl", 25626}, {"bs_Cyrl_BA", 8218},
    {"bs_Latn", 26650}, {"bs_Latn_BA", 5146}, {"ca", 3}, {"ca_AD", 3}, {"ca_ES", 1027}, {"ca_FR", 3},
    {"ca_IT", 3}, {"ccp", 0}, {"ccp_BD", 0}, {"ccp_IN", 0}, {"ce", 0}, {"ce_RU", 0}, {"ceb", 0},
    {"ceb_PH", 0}, {"cgg", 0}, {"cgg_UG", 0}, {"chr", 92}, {"chr_US", 1116}, {"ckb", 146}, {"ckb_IQ", 146},
    {"ckb_IR", 146}, {"cs", 5}, {"cs_CZ", 1029}, {"cv", 0}, {"cv_RU", 0}, {"cy", 82}, {"cy_GB", 1106},
    {"da", 6}, {"da_DK", 1030}, {"da_GL", 6}, {"dav", 0}, {"dav_KE", 0}, {"de", 7}, {"de_AT", 3079},
    {"de_BE", 7}, {"de_CH", 2055}, {"de_DE", 1031}, {"de_IT", 7}, {"de_LI", 5127}, {"de_LU", 4103},
    {"dje", 0}, {"dje_NE", 0}, {"doi", 0}, {"doi_IN", 0}, {"dsb", 31790}, {"dsb_DE", 2094}, {"dua", 0},
    {"dua_CM", 0}, {"dyo", 0}, {"dyo_SN", 0}, {"dz", 0}, {"dz_BT", 3153}, {"ebu", 0}, {"ebu_KE", 0},
    {"ee", 0}, {"ee_GH", 0}, {"ee_TG", 0}, {"el", 8}, {"el_CY", 8}, {"el_GR", 1032}, {"en", 9}, {"en_001", 9},
    {"en_150", 9}, {"en_AE", 9}, {"en_AG", 9}, {"en_AI", 9}, {"en_AS", 1033}, {"en_AT", 9}, {"en_AU", 3081},
    {"en_BB", 9}, {"en_BE", 9}, {"en_BI", 9}, {"en_BM", 9}, {"en_BS", 9}, {"en_BW", 9}, {"en_BZ", 10249},
    {"en_CA", 4105}, {"en_CC", 9}, {"en_CH", 9}, {"en_CK", 9}, {"en_CM", 9}, {"en_CX", 9}, {"en_CY", 9},
    {"en_DE", 9}, {"en_DG", 9}, {"en_DK", 9}, {"en_DM", 9}, {"en_ER", 9}, {"en_FI", 9}, {"en_FJ", 9},
    {"en_FK", 9}, {"en_FM", 9}, {"en_GB", 2057}, {"en_GD", 9}, {"en_GG", 9}, {"en_GH", 9}, {"en_GI", 9},
    {"en_GM", 9}, {"en_GU", 1033}, {"en_GY", 9}, {"en_HK", 15369}, {"en_IE", 6153}, {"en_IL", 9},
    {"en_IM", 9}, {"en_IN", 16393}, {"en_IO", 9}, {"en_JE", 9}, {"en_JM", 8201}, {"en_KE", 9}, {"en_KI", 9},
    {"en_KN", 9}, {"en_KY", 9}, {"en_LC", 9}, {"en_LR", 9}, {"en_LS", 9}, {"en_MG", 9}, {"en_MH", 1033},
    {"en_MO", 9}, {"en_MP", 1033}, {"en_MS", 9}, {"en_MT", 9}, {"en_MU", 9}, {"en_MV", 9}, {"en_MW", 9},
    {"en_MY", 17417}, {"en_NA", 9}, {"en_NF", 9}, {"en_NG", 9}, {"en_NL", 9}, {"en_NR", 9}, {"en_NU", 9},
    {"en_NZ", 5129}, {"en_PG", 9}, {"en_PH", 13321}, {"en_PK", 9}, {"en_PN", 9}, {"en_PR", 9}, {"en_PW", 9},
    {"en_RW", 9}, {"en_SB", 9}, {"en_SC", 9}, {"en_SD", 9}, {"en_SE", 9}, {"en_SG", 18441}, {"en_SH", 9},
    {"en_SI", 9}, {"en_SL", 9}, {"en_SS", 9}, {"en_SX", 9}, {"en_SZ", 9}, {"en_TC", 9}, {"en_TK", 9},
    {"en_TO", 9}, {"en_TT", 11273}, {"en_TV", 9}, {"en_TZ", 9}, {"en_UG", 9}, {"en_UM", 1033},
    {"en_US", 1033}, {"en_US_POSIX", 127}, {"en_VC", 9}, {"en_VG", 9}, {"en_VI", 9225}, {"en_VU", 9},
    {"en_WS", 9}, {"en_ZA", 7177}, {"en_ZM", 9}, {"en_ZW", 12297}, {"eo", 0}, {"eo_001", 0}, {"es", 10},
    {"es_419", 22538}, {"es_AR", 11274}, {"es_BO", 16394}, {"es_BR", 10}, {"es_BZ", 10}, {"es_CL", 13322},
    {"es_CO", 9226}, {"es_CR", 5130}, {"es_CU", 23562}, {"es_DO", 7178}, {"es_EA", 10}, {"es_EC", 12298},
    {"es_ES", 3082}, {"es_GQ", 10}, {"es_GT", 4106}, {"es_HN", 18442}, {"es_IC", 10}, {"es_MX", 2058},
    {"es_NI", 19466}, {"es_PA", 6154}, {"es_PE", 10250}, {"es_PH", 10}, {"es_PR", 20490}, {"es_PY", 15370},
    {"es_SV", 17418}, {"es_US", 21514}, {"es_UY", 14346}, {"es_VE", 8202}, {"et", 37}, {"et_EE", 1061},
    {"eu", 45}, {"eu_ES", 1069}, {"ewo", 0}, {"ewo_CM", 0}, {"fa", 41}, {"fa_AF", 1164}, {"fa_IR", 1065},
    {"ff", 103}, {"ff_Adlm", 103}, {"ff_Adlm_BF", 103}, {"ff_Adlm_CM", 103}, {"ff_Adlm_GH", 103},
    {"ff_Adlm_GM", 103}, {"ff_Adlm_GN", 103}, {"ff_Adlm_GW", 103}, {"ff_Adlm_LR", 103}, {"ff_Adlm_MR", 103},
    {"ff_Adlm_NE", 103}, {"ff_Adlm_NG", 103}, {"ff_Adlm_SL", 103}, {"ff_Adlm_SN", 103}, {"ff_Latn", 31847},
    {"ff_Latn_BF", 31847}, {"ff_Latn_CM", 31847}, {"ff_Latn_GH", 31847}, {"ff_Latn_GM", 31847},
    {"ff_Latn_GN", 31847}, {"ff_Latn_GW", 31847}, {"ff_Latn_LR", 31847}, {"ff_Latn_MR", 31847},
    {"ff_Latn_NE", 31847}, {"ff_Latn_NG", 31847}, {"ff_Latn_SL", 31847}, {"ff_Latn_SN", 2151}, {"fi", 11},
    {"fi_FI", 1035}, {"fil", 100}, {"fil_PH", 1124}, {"fo", 56}, {"fo_DK", 56}, {"fo_FO", 1080}, {"fr", 12},
    {"fr_BE", 2060}, {"fr_BF", 12}, {"fr_BI", 12}, {"fr_BJ", 12}, {"fr_BL", 12}, {"fr_CA", 3084},
    {"fr_CD", 9228}, {"fr_CF", 12}, {"fr_CG", 9228}, {"fr_CH", 4108}, {"fr_CI", 12300}, {"fr_CM", 11276},
    {"fr_DJ", 12}, {"fr_DZ", 12}, {"fr_FR", 1036}, {"fr_GA", 12}, {"fr_GF", 12}, {"fr_GN", 12}, {"fr_GP", 12},
    {"fr_GQ", 12}, {"fr_HT", 15372}, {"fr_KM", 12}, {"fr_LU", 5132}, {"fr_MA", 14348}, {"fr_MC", 6156},
    {"fr_MF", 12}, {"fr_MG", 12}, {"fr_ML", 13324}, {"fr_MQ", 12}, {"fr_MR", 12}, {"fr_MU", 12},
    {"fr_NC", 12}, {"fr_NE", 12}, {"fr_PF", 12}, {"fr_PM", 12}, {"fr_RE", 8204}, {"fr_RW", 12}, {"fr_SC", 12},
    {"fr_SN", 10252}, {"fr_SY", 12}, {"fr_TD", 12}, {"fr_TG", 12}, {"fr_TN", 12}, {"fr_VU", 12},
    {"fr_WF", 12}, {"fr_YT", 12}, {"fur", 0}, {"fur_IT", 0}, {"fy", 98}, {"fy_NL", 1122}, {"ga", 60},
    {"ga_GB", 60}, {"ga_IE", 2108}, {"gd", 145}, {"gd_GB", 1169}, {"gl", 86}, {"gl_ES", 1110}, {"gsw", 132},
    {"gsw_CH", 132}, {"gsw_FR", 1156}, {"gsw_LI", 132}, {"gu", 71}, {"gu_IN", 1095}, {"guz", 0},
    {"guz_KE", 0}, {"gv", 0}, {"gv_IM", 0}, {"ha", 104}, {"ha_GH", 104}, {"ha_NE", 104}, {"ha_NG", 104},
    {"haw", 117}, {"haw_US", 1141}, {"he", 13}, {"he_IL", 1037}, {"hi", 57}, {"hi_IN", 1081}, {"hi_Latn", 57},
    {"hi_Latn_IN", 57}, {"hr", 26}, {"hr_BA", 4122}, {"hr_HR", 1050}, {"hsb", 46}, {"hsb_DE", 1070},
    {"hu", 14}, {"hu_HU", 1038}, {"hy", 43}, {"hy_AM", 1067}, {"ia", 0}, {"ia_001", 0}, {"id", 33},
    {"id_ID", 1057}, {"ig", 112}, {"ig_NG", 1136}, {"ii", 120}, {"ii_CN", 1144}, {"is", 15}, {"is_IS", 1039},
    {"it", 16}, {"it_CH", 2064}, {"it_IT", 1040}, {"it_SM", 16}, {"it_VA", 16}, {"ja", 17}, {"ja_JP", 1041},
    {"jgo", 0}, {"jgo_CM", 0}, {"jmc", 0}, {"jmc_TZ", 0}, {"jv", 0}, {"jv_ID", 0}, {"ka", 55},
    {"ka_GE", 1079}, {"kab", 0}, {"kab_DZ", 0}, {"kam", 0}, {"kam_KE", 0}, {"kde", 0}, {"kde_TZ", 0},
    {"kea", 0}, {"kea_CV", 0}, {"kgp", 0}, {"kgp_BR", 0}, {"khq", 0}, {"khq_ML", 0}, {"ki", 0}, {"ki_KE", 0},
    {"kk", 63}, {"kk_KZ", 1087}, {"kkj", 0}, {"kkj_CM", 0}, {"kl", 111}, {"kl_GL", 1135}, {"kln", 0},
    {"kln_KE", 0}, {"km", 83}, {"km_KH", 1107}, {"kn", 75}, {"kn_IN", 1099}, {"ko", 18}, {"ko_KP", 2066},
    {"ko_KR", 1042}, {"kok", 87}, {"kok_IN", 1111}, {"ks", 96}, {"ks_Arab", 96}, {"ks_Arab_IN", 1120},
    {"ks_Deva", 96}, {"ks_Deva_IN", 2144}, {"ksb", 0}, {"ksb_TZ", 0}, {"ksf", 0}, {"ksf_CM", 0}, {"ksh", 0},
    {"ksh_DE", 0}, {"ku", 0}, {"ku_TR", 0}, {"kw", 0}, {"kw_GB", 0}, {"ky", 64}, {"ky_KG", 1088}, {"lag", 0},
    {"lag_TZ", 0}, {"lb", 110}, {"lb_LU", 1134}, {"lg", 0}, {"lg_UG", 0}, {"lkt", 0}, {"lkt_US", 0},
    {"ln", 0}, {"ln_AO", 0}, {"ln_CD", 0}, {"ln_CF", 0}, {"ln_CG", 0}, {"lo", 84}, {"lo_LA", 1108},
    {"lrc", 0}, {"lrc_IQ", 0}, {"lrc_IR", 0}, {"lt", 39}, {"lt_LT", 1063}, {"lu", 0}, {"lu_CD", 0},
    {"luo", 0}, {"luo_KE", 0}, {"luy", 0}, {"luy_KE", 0}, {"lv", 38}, {"lv_LV", 1062}, {"mai", 0},
    {"mai_IN", 0}, {"mas", 0}, {"mas_KE", 0}, {"mas_TZ", 0}, {"mer", 0}, {"mer_KE", 0}, {"mfe", 0},
    {"mfe_MU", 0}, {"mg", 0}, {"mg_MG", 0}, {"mgh", 0}, {"mgh_MZ", 0}, {"mgo", 0}, {"mgo_CM", 0}, {"mi", 129},
    {"mi_NZ", 1153}, {"mk", 47}, {"mk_MK", 1071}, {"ml", 76}, {"ml_IN", 1100}, {"mn", 80}, {"mn_MN", 1104},
    {"mni", 88}, {"mni_Beng", 88}, {"mni_Beng_IN", 88}, {"mr", 78}, {"mr_IN", 1102}, {"ms", 62},
    {"ms_BN", 2110}, {"ms_ID", 62}, {"ms_MY", 1086}, {"ms_SG", 62}, {"mt", 58}, {"mt_MT", 1082}, {"mua", 0},
    {"mua_CM", 0}, {"my", 85}, {"my_MM", 1109}, {"mzn", 0}, {"mzn_IR", 0}, {"naq", 0}, {"naq_NA", 0},
    {"nb", 31764}, {"nb_NO", 1044}, {"nb_SJ", 31764}, {"nd", 0}, {"nd_ZW", 0}, {"ne", 97}, {"ne_IN", 2145},
    {"ne_NP", 1121}, {"nl", 19}, {"nl_AW", 19}, {"nl_BE", 2067}, {"nl_BQ", 19}, {"nl_CW", 19},
    {"nl_NL", 1043}, {"nl_SR", 19}, {"nl_SX", 19}, {"nmg", 0}, {"nmg_CM", 0}, {"nn", 30740}, {"nn_NO", 2068},
    {"nnh", 0}, {"nnh_CM", 0}, {"no", 20}, {"nus", 0}, {"nus_SS", 0}, {"nyn", 0}, {"nyn_UG", 0}, {"om", 114},
    {"om_ET", 1138}, {"om_KE", 114}, {"or", 72}, {"or_IN", 1096}, {"os", 0}, {"os_GE", 0}, {"os_RU", 0},
    {"pa", 70}, {"pa_Arab", 70}, {"pa_Arab_PK", 2118}, {"pa_Guru", 70}, {"pa_Guru_IN", 70}, {"pcm", 0},
    {"pcm_NG", 0}, {"pl", 21}, {"pl_PL", 1045}, {"ps", 99}, {"ps_AF", 1123}, {"ps_PK", 99}, {"pt", 22},
    {"pt_AO", 22}, {"pt_BR", 1046}, {"pt_CH", 22}, {"pt_CV", 22}, {"pt_GQ", 22}, {"pt_GW", 22}, {"pt_LU", 22},
    {"pt_MO", 22}, {"pt_MZ", 22}, {"pt_PT", 2070}, {"pt_ST", 22}, {"pt_TL", 22}, {"qu", 107}, {"qu_BO", 1131},
    {"qu_EC", 2155}, {"qu_PE", 3179}, {"raj", 0}, {"raj_IN", 0}, {"rm", 23}, {"rm_CH", 1047}, {"rn", 0},
    {"rn_BI", 0}, {"ro", 24}, {"ro_MD", 2072}, {"ro_RO", 1048}, {"rof", 0}, {"rof_TZ", 0}, {"ru", 25},
    {"ru_BY", 25}, {"ru_KG", 25}, {"ru_KZ", 25}, {"ru_MD", 2073}, {"ru_RU", 1049}, {"ru_UA", 25}, {"rw", 135},
    {"rw_RW", 1159}, {"rwk", 0}, {"rwk_TZ", 0}, {"sa", 79}, {"sa_IN", 1103}, {"sah", 133}, {"sah_RU", 1157},
    {"saq", 0}, {"saq_KE", 0}, {"sat", 0}, {"sat_Olck", 0}, {"sat_Olck_IN", 0}, {"sbp", 0}, {"sbp_TZ", 0},
    {"sc", 0}, {"sc_IT", 0}, {"sd", 89}, {"sd_Arab", 31833}, {"sd_Arab_PK", 2137}, {"sd_Deva", 89},
    {"sd_Deva_IN", 1113}, {"se", 59}, {"se_FI", 3131}, {"se_NO", 1083}, {"se_SE", 2107}, {"seh", 0},
    {"seh_MZ", 0}, {"ses", 0}, {"ses_ML", 0}, {"sg", 0}, {"sg_CF", 0}, {"shi", 0}, {"shi_Latn", 0},
    {"shi_Latn_MA", 0}, {"shi_Tfng", 0}, {"shi_Tfng_MA", 0}, {"si", 91}, {"si_LK", 1115}, {"sk", 27},
    {"sk_SK", 1051}, {"sl", 36}, {"sl_SI", 1060}, {"smn", 28731}, {"smn_FI", 9275}, {"sn", 0}, {"sn_ZW", 0},
    {"so", 119}, {"so_DJ", 119}, {"so_ET", 119}, {"so_KE", 119}, {"so_SO", 1143}, {"sq", 28}, {"sq_AL", 1052},
    {"sq_MK", 28}, {"sq_XK", 28}, {"sr", 31770}, {"sr_Cyrl", 27674}, {"sr_Cyrl_BA", 7194},
    {"sr_Cyrl_ME", 12314}, {"sr_Cyrl_RS", 10266}, {"sr_Cyrl_XK", 27674}, {"sr_Latn", 28698},
    {"sr_Latn_BA", 6170}, {"sr_Latn_ME", 11290}, {"sr_Latn_RS", 9242}, {"sr_Latn_XK", 28698}, {"su", 0},
    {"su_Latn", 0}, {"su_Latn_ID", 0}, {"sv", 29}, {"sv_AX", 29}, {"sv_FI", 2077}, {"sv_SE", 1053},
    {"sw", 65}, {"sw_CD", 65}, {"sw_KE", 1089}, {"sw_TZ", 65}, {"sw_UG", 65}, {"ta", 73}, {"ta_IN", 1097},
    {"ta_LK", 2121}, {"ta_MY", 73}, {"ta_SG", 73}, {"te", 74}, {"te_IN", 1098}, {"teo", 0}, {"teo_KE", 0},
    {"teo_UG", 0}, {"tg", 40}, {"tg_TJ", 40}, {"th", 30}, {"th_TH", 1054}, {"ti", 115}, {"ti_ER", 2163},
    {"ti_ET", 1139}, {"tk", 66}, {"tk_TM", 1090}, {"to", 0}, {"to_TO", 0}, {"tr", 31}, {"tr_CY", 31},
    {"tr_TR", 1055}, {"tt", 68}, {"tt_RU", 1092}, {"twq", 0}, {"twq_NE", 0}, {"tzm", 95}, {"tzm_MA", 95},
    {"ug", 128}, {"ug_CN", 1152}, {"uk", 34}, {"uk_UA", 1058}, {"ur", 32}, {"ur_IN", 2080}, {"ur_PK", 1056},
    {"uz", 67}, {"uz_Arab", 67}, {"uz_Arab_AF", 67}, {"uz_Cyrl", 30787}, {"uz_Cyrl_UZ", 2115},
    {"uz_Latn", 31811}, {"uz_Latn_UZ", 1091}, {"vai", 0}, {"vai_Latn", 0}, {"vai_Latn_LR", 0},
    {"vai_Vaii", 0}, {"vai_Vaii_LR", 0}, {"vi", 42}, {"vi_VN", 1066}, {"vun", 0}, {"vun_TZ", 0}, {"wae", 0},
    {"wae_CH", 0}, {"wo", 136}, {"wo_SN", 1160}, {"xh", 52}, {"xh_ZA", 1076}, {"xog", 0}, {"xog_UG", 0},
    {"yav", 0}, {"yav_CM", 0}, {"yi", 61}, {"yi_001", 1085}, {"yo", 106}, {"yo_BJ", 106}, {"yo_NG", 1130},
    {"yrl", 0}, {"yrl_BR", 0}, {"yrl_CO", 0}, {"yrl_VE", 0}, {"yue", 0}, {"yue_Hans", 0}, {"yue_Hans_CN", 0},
    {"yue_Hant", 0}, {"yue_Hant_HK", 0}, {"zgh", 0}, {"zgh_MA", 0}, {"zh", 30724}, {"zh_Hans", 4},
    {"zh_Hans_CN", 2052}, {"zh_Hans_HK", 4}, {"zh_Hans_MO", 4}, {"zh_Hans_SG", 4100}, {"zh_Hant", 31748},
    {"zh_Hant_HK", 3076}, {"zh_Hant_MO", 5124}, {"zh_Hant_TW", 1028}, {"zu", 53}, {"zu_ZA", 1077},
};

bool NameBefore(const TIcuLocaleId& a, const char* b) { return std::strcmp(a.Name, b) < 0; }

bool TableFitsRunningIcu() {
  UVersionInfo v;
  u_getVersion(v);
  const std::uint8_t running[4] = {v[0], v[1], v[2], v[3]};
  return nxIcuLocaleTableFits(running);
}

}  // namespace

bool nxIcuLocaleTableFits(const std::uint8_t (&aVersion)[4]) {
  return std::equal(std::begin(aVersion), std::end(aVersion), std::begin(IcuLocaleTableVersion));
}

bool nxIcuLocaleTableLCID(const char* aLocale, std::uint32_t& aId) {
  aId = 0;
  if (!aLocale) return false;
  const auto* it = std::lower_bound(std::begin(IcuLocaleIds), std::end(IcuLocaleIds), aLocale, NameBefore);
  if (it == std::end(IcuLocaleIds) || std::strcmp(it->Name, aLocale) != 0) return false;
  aId = it->Id;
  return true;
}

std::uint32_t nxIcuLocaleLCID(const char* aLocale) {
  static const bool fits = TableFitsRunningIcu();
  std::uint32_t id = 0;
  if (fits && nxIcuLocaleTableLCID(aLocale, id)) return id;
  return uloc_getLCID(aLocale);
}

}  // namespace korvi
