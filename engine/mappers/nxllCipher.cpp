#include "engine/mappers/nxllCipher.h"
#include "engine/mappers/nxllRandomIV.h"

#include <pthread.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "engine/base/nxllSync.h"
#include "engine/base/nxllUtils.h"
#include "rtl/SysUtils.h"

namespace korvi {

// ---- Tables -------------------------------------------------------------------------------------

const TnxBlowfishP nxBlowfishInitP = {{
    0x243F6A88, 0x85A308D3, 0x13198A2E, 0x03707344, 0xA4093822, 0x299F31D0,
    0x082EFA98, 0xEC4E6C89, 0x452821E6, 0x38D01377, 0xBE5466CF, 0x34E90C6C,
    0xC0AC29B7, 0xC97C50DD, 0x3F84D5B5, 0xB5470917, 0x9216D5D9, 0x8979FB1B,
}};

const TnxBlowfishS nxBlowfishInitS = {{
    {{
        0xD1310BA6, 0x98DFB5AC, 0x2FFD72DB, 0xD01ADFB7, 0xB8E1AFED, 0x6A267E96,
        0xBA7C9045, 0xF12C7F99, 0x24A19947, 0xB3916CF7, 0x0801F2E2, 0x858EFC16,
        0x636920D8, 0x71574E69, 0xA458FEA3, 0xF4933D7E, 0x0D95748F, 0x728EB658,
        0x718BCD58, 0x82154AEE, 0x7B54A41D, 0xC25A59B5, 0x9C30D539, 0x2AF26013,
        0xC5D1B023, 0x286085F0, 0xCA417918, 0xB8DB38EF, 0x8E79DCB0, 0x603A180E,
        0x6C9E0E8B, 0xB01E8A3E, 0xD71577C1, 0xBD314B27, 0x78AF2FDA, 0x55605C60,
        0xE65525F3, 0xAA55AB94, 0x57489862, 0x63E81440, 0x55CA396A, 0x2AAB10B6,
        0xB4CC5C34, 0x1141E8CE, 0xA15486AF, 0x7C72E993, 0xB3EE1411, 0x636FBC2A,
        0x2BA9C55D, 0x741831F6, 0xCE5C3E16, 0x9B87931E, 0xAFD6BA33, 0x6C24CF5C,
        0x7A325381, 0x28958677, 0x3B8F4898, 0x6B4BB9AF, 0xC4BFE81B, 0x66282193,
        0x61D809CC, 0xFB21A991, 0x487CAC60, 0x5DEC8032, 0xEF845D5D, 0xE98575B1,
        0xDC262302, 0xEB651B88, 0x23893E81, 0xD396ACC5, 0x0F6D6FF3, 0x83F44239,
        0x2E0B4482, 0xA4842004, 0x69C8F04A, 0x9E1F9B5E, 0x21C66842, 0xF6E96C9A,
        0x670C9C61, 0xABD388F0, 0x6A51A0D2, 0xD8542F68, 0x960FA728, 0xAB5133A3,
        0x6EEF0B6C, 0x137A3BE4, 0xBA3BF050, 0x7EFB2A98, 0xA1F1651D, 0x39AF0176,
        0x66CA593E, 0x82430E88, 0x8CEE8619, 0x456F9FB4, 0x7D84A5C3, 0x3B8B5EBE,
        0xE06F75D8, 0x85C12073, 0x401A449F, 0x56C16AA6, 0x4ED3AA62, 0x363F7706,
        0x1BFEDF72, 0x429B023D, 0x37D0D724, 0xD00A1248, 0xDB0FEAD3, 0x49F1C09B,
        0x075372C9, 0x80991B7B, 0x25D479D8, 0xF6E8DEF7, 0xE3FE501A, 0xB6794C3B,
        0x976CE0BD, 0x04C006BA, 0xC1A94FB6, 0x409F60C4, 0x5E5C9EC2, 0x196A2463,
        0x68FB6FAF, 0x3E6C53B5, 0x1339B2EB, 0x3B52EC6F, 0x6DFC511F, 0x9B30952C,
        0xCC814544, 0xAF5EBD09, 0xBEE3D004, 0xDE334AFD, 0x660F2807, 0x192E4BB3,
        0xC0CBA857, 0x45C8740F, 0xD20B5F39, 0xB9D3FBDB, 0x5579C0BD, 0x1A60320A,
        0xD6A100C6, 0x402C7279, 0x679F25FE, 0xFB1FA3CC, 0x8EA5E9F8, 0xDB3222F8,
        0x3C7516DF, 0xFD616B15, 0x2F501EC8, 0xAD0552AB, 0x323DB5FA, 0xFD238760,
        0x53317B48, 0x3E00DF82, 0x9E5C57BB, 0xCA6F8CA0, 0x1A87562E, 0xDF1769DB,
        0xD542A8F6, 0x287EFFC3, 0xAC6732C6, 0x8C4F5573, 0x695B27B0, 0xBBCA58C8,
        0xE1FFA35D, 0xB8F011A0, 0x10FA3D98, 0xFD2183B8, 0x4AFCB56C, 0x2DD1D35B,
        0x9A53E479, 0xB6F84565, 0xD28E49BC, 0x4BFB9790, 0xE1DDF2DA, 0xA4CB7E33,
        0x62FB1341, 0xCEE4C6E8, 0xEF20CADA, 0x36774C01, 0xD07E9EFE, 0x2BF11FB4,
        0x95DBDA4D, 0xAE909198, 0xEAAD8E71, 0x6B93D5A0, 0xD08ED1D0, 0xAFC725E0,
        0x8E3C5B2F, 0x8E7594B7, 0x8FF6E2FB, 0xF2122B64, 0x8888B812, 0x900DF01C,
        0x4FAD5EA0, 0x688FC31C, 0xD1CFF191, 0xB3A8C1AD, 0x2F2F2218, 0xBE0E1777,
        0xEA752DFE, 0x8B021FA1, 0xE5A0CC0F, 0xB56F74E8, 0x18ACF3D6, 0xCE89E299,
        0xB4A84FE0, 0xFD13E0B7, 0x7CC43B81, 0xD2ADA8D9, 0x165FA266, 0x80957705,
        0x93CC7314, 0x211A1477, 0xE6AD2065, 0x77B5FA86, 0xC75442F5, 0xFB9D35CF,
        0xEBCDAF0C, 0x7B3E89A0, 0xD6411BD3, 0xAE1E7E49, 0x00250E2D, 0x2071B35E,
        0x226800BB, 0x57B8E0AF, 0x2464369B, 0xF009B91E, 0x5563911D, 0x59DFA6AA,
        0x78C14389, 0xD95A537F, 0x207D5BA2, 0x02E5B9C5, 0x83260376, 0x6295CFA9,
        0x11C81968, 0x4E734A41, 0xB3472DCA, 0x7B14A94A, 0x1B510052, 0x9A532915,
        0xD60F573F, 0xBC9BC6E4, 0x2B60A476, 0x81E67400, 0x08BA6FB5, 0x571BE91F,
        0xF296EC6B, 0x2A0DD915, 0xB6636521, 0xE7B9F9B6, 0xFF34052E, 0xC5855664,
        0x53B02D5D, 0xA99F8FA1, 0x08BA4799, 0x6E85076A,
    }},
    {{
        0x4B7A70E9, 0xB5B32944, 0xDB75092E, 0xC4192623, 0xAD6EA6B0, 0x49A7DF7D,
        0x9CEE60B8, 0x8FEDB266, 0xECAA8C71, 0x699A17FF, 0x5664526C, 0xC2B19EE1,
        0x193602A5, 0x75094C29, 0xA0591340, 0xE4183A3E, 0x3F54989A, 0x5B429D65,
        0x6B8FE4D6, 0x99F73FD6, 0xA1D29C07, 0xEFE830F5, 0x4D2D38E6, 0xF0255DC1,
        0x4CDD2086, 0x8470EB26, 0x6382E9C6, 0x021ECC5E, 0x09686B3F, 0x3EBAEFC9,
        0x3C971814, 0x6B6A70A1, 0x687F3584, 0x52A0E286, 0xB79C5305, 0xAA500737,
        0x3E07841C, 0x7FDEAE5C, 0x8E7D44EC, 0x5716F2B8, 0xB03ADA37, 0xF0500C0D,
        0xF01C1F04, 0x0200B3FF, 0xAE0CF51A, 0x3CB574B2, 0x25837A58, 0xDC0921BD,
        0xD19113F9, 0x7CA92FF6, 0x94324773, 0x22F54701, 0x3AE5E581, 0x37C2DADC,
        0xC8B57634, 0x9AF3DDA7, 0xA9446146, 0x0FD0030E, 0xECC8C73E, 0xA4751E41,
        0xE238CD99, 0x3BEA0E2F, 0x3280BBA1, 0x183EB331, 0x4E548B38, 0x4F6DB908,
        0x6F420D03, 0xF60A04BF, 0x2CB81290, 0x24977C79, 0x5679B072, 0xBCAF89AF,
        0xDE9A771F, 0xD9930810, 0xB38BAE12, 0xDCCF3F2E, 0x5512721F, 0x2E6B7124,
        0x501ADDE6, 0x9F84CD87, 0x7A584718, 0x7408DA17, 0xBC9F9ABC, 0xE94B7D8C,
        0xEC7AEC3A, 0xDB851DFA, 0x63094366, 0xC464C3D2, 0xEF1C1847, 0x3215D908,
        0xDD433B37, 0x24C2BA16, 0x12A14D43, 0x2A65C451, 0x50940002, 0x133AE4DD,
        0x71DFF89E, 0x10314E55, 0x81AC77D6, 0x5F11199B, 0x043556F1, 0xD7A3C76B,
        0x3C11183B, 0x5924A509, 0xF28FE6ED, 0x97F1FBFA, 0x9EBABF2C, 0x1E153C6E,
        0x86E34570, 0xEAE96FB1, 0x860E5E0A, 0x5A3E2AB3, 0x771FE71C, 0x4E3D06FA,
        0x2965DCB9, 0x99E71D0F, 0x803E89D6, 0x5266C825, 0x2E4CC978, 0x9C10B36A,
        0xC6150EBA, 0x94E2EA78, 0xA5FC3C53, 0x1E0A2DF4, 0xF2F74EA7, 0x361D2B3D,
        0x1939260F, 0x19C27960, 0x5223A708, 0xF71312B6, 0xEBADFE6E, 0xEAC31F66,
        0xE3BC4595, 0xA67BC883, 0xB17F37D1, 0x018CFF28, 0xC332DDEF, 0xBE6C5AA5,
        0x65582185, 0x68AB9802, 0xEECEA50F, 0xDB2F953B, 0x2AEF7DAD, 0x5B6E2F84,
        0x1521B628, 0x29076170, 0xECDD4775, 0x619F1510, 0x13CCA830, 0xEB61BD96,
        0x0334FE1E, 0xAA0363CF, 0xB5735C90, 0x4C70A239, 0xD59E9E0B, 0xCBAADE14,
        0xEECC86BC, 0x60622CA7, 0x9CAB5CAB, 0xB2F3846E, 0x648B1EAF, 0x19BDF0CA,
        0xA02369B9, 0x655ABB50, 0x40685A32, 0x3C2AB4B3, 0x319EE9D5, 0xC021B8F7,
        0x9B540B19, 0x875FA099, 0x95F7997E, 0x623D7DA8, 0xF837889A, 0x97E32D77,
        0x11ED935F, 0x16681281, 0x0E358829, 0xC7E61FD6, 0x96DEDFA1, 0x7858BA99,
        0x57F584A5, 0x1B227263, 0x9B83C3FF, 0x1AC24696, 0xCDB30AEB, 0x532E3054,
        0x8FD948E4, 0x6DBC3128, 0x58EBF2EF, 0x34C6FFEA, 0xFE28ED61, 0xEE7C3C73,
        0x5D4A14D9, 0xE864B7E3, 0x42105D14, 0x203E13E0, 0x45EEE2B6, 0xA3AAABEA,
        0xDB6C4F15, 0xFACB4FD0, 0xC742F442, 0xEF6ABBB5, 0x654F3B1D, 0x41CD2105,
        0xD81E799E, 0x86854DC7, 0xE44B476A, 0x3D816250, 0xCF62A1F2, 0x5B8D2646,
        0xFC8883A0, 0xC1C7B6A3, 0x7F1524C3, 0x69CB7492, 0x47848A0B, 0x5692B285,
        0x095BBF00, 0xAD19489D, 0x1462B174, 0x23820E00, 0x58428D2A, 0x0C55F5EA,
        0x1DADF43E, 0x233F7061, 0x3372F092, 0x8D937E41, 0xD65FECF1, 0x6C223BDB,
        0x7CDE3759, 0xCBEE7460, 0x4085F2A7, 0xCE77326E, 0xA6078084, 0x19F8509E,
        0xE8EFD855, 0x61D99735, 0xA969A7AA, 0xC50C06C2, 0x5A04ABFC, 0x800BCADC,
        0x9E447A2E, 0xC3453484, 0xFDD56705, 0x0E1E9EC9, 0xDB73DBD3, 0x105588CD,
        0x675FDA79, 0xE3674340, 0xC5C43465, 0x713E38D8, 0x3D28F89E, 0xF16DFF20,
        0x153E21E7, 0x8FB03D4A, 0xE6E39F2B, 0xDB83ADF7,
    }},
    {{
        0xE93D5A68, 0x948140F7, 0xF64C261C, 0x94692934, 0x411520F7, 0x7602D4F7,
        0xBCF46B2E, 0xD4A20068, 0xD4082471, 0x3320F46A, 0x43B7D4B7, 0x500061AF,
        0x1E39F62E, 0x97244546, 0x14214F74, 0xBF8B8840, 0x4D95FC1D, 0x96B591AF,
        0x70F4DDD3, 0x66A02F45, 0xBFBC09EC, 0x03BD9785, 0x7FAC6DD0, 0x31CB8504,
        0x96EB27B3, 0x55FD3941, 0xDA2547E6, 0xABCA0A9A, 0x28507825, 0x530429F4,
        0x0A2C86DA, 0xE9B66DFB, 0x68DC1462, 0xD7486900, 0x680EC0A4, 0x27A18DEE,
        0x4F3FFEA2, 0xE887AD8C, 0xB58CE006, 0x7AF4D6B6, 0xAACE1E7C, 0xD3375FEC,
        0xCE78A399, 0x406B2A42, 0x20FE9E35, 0xD9F385B9, 0xEE39D7AB, 0x3B124E8B,
        0x1DC9FAF7, 0x4B6D1856, 0x26A36631, 0xEAE397B2, 0x3A6EFA74, 0xDD5B4332,
        0x6841E7F7, 0xCA7820FB, 0xFB0AF54E, 0xD8FEB397, 0x454056AC, 0xBA489527,
        0x55533A3A, 0x20838D87, 0xFE6BA9B7, 0xD096954B, 0x55A867BC, 0xA1159A58,
        0xCCA92963, 0x99E1DB33, 0xA62A4A56, 0x3F3125F9, 0x5EF47E1C, 0x9029317C,
        0xFDF8E802, 0x04272F70, 0x80BB155C, 0x05282CE3, 0x95C11548, 0xE4C66D22,
        0x48C1133F, 0xC70F86DC, 0x07F9C9EE, 0x41041F0F, 0x404779A4, 0x5D886E17,
        0x325F51EB, 0xD59BC0D1, 0xF2BCC18F, 0x41113564, 0x257B7834, 0x602A9C60,
        0xDFF8E8A3, 0x1F636C1B, 0x0E12B4C2, 0x02E1329E, 0xAF664FD1, 0xCAD18115,
        0x6B2395E0, 0x333E92E1, 0x3B240B62, 0xEEBEB922, 0x85B2A20E, 0xE6BA0D99,
        0xDE720C8C, 0x2DA2F728, 0xD0127845, 0x95B794FD, 0x647D0862, 0xE7CCF5F0,
        0x5449A36F, 0x877D48FA, 0xC39DFD27, 0xF33E8D1E, 0x0A476341, 0x992EFF74,
        0x3A6F6EAB, 0xF4F8FD37, 0xA812DC60, 0xA1EBDDF8, 0x991BE14C, 0xDB6E6B0D,
        0xC67B5510, 0x6D672C37, 0x2765D43B, 0xDCD0E804, 0xF1290DC7, 0xCC00FFA3,
        0xB5390F92, 0x690FED0B, 0x667B9FFB, 0xCEDB7D9C, 0xA091CF0B, 0xD9155EA3,
        0xBB132F88, 0x515BAD24, 0x7B9479BF, 0x763BD6EB, 0x37392EB3, 0xCC115979,
        0x8026E297, 0xF42E312D, 0x6842ADA7, 0xC66A2B3B, 0x12754CCC, 0x782EF11C,
        0x6A124237, 0xB79251E7, 0x06A1BBE6, 0x4BFB6350, 0x1A6B1018, 0x11CAEDFA,
        0x3D25BDD8, 0xE2E1C3C9, 0x44421659, 0x0A121386, 0xD90CEC6E, 0xD5ABEA2A,
        0x64AF674E, 0xDA86A85F, 0xBEBFE988, 0x64E4C3FE, 0x9DBC8057, 0xF0F7C086,
        0x60787BF8, 0x6003604D, 0xD1FD8346, 0xF6381FB0, 0x7745AE04, 0xD736FCCC,
        0x83426B33, 0xF01EAB71, 0xB0804187, 0x3C005E5F, 0x77A057BE, 0xBDE8AE24,
        0x55464299, 0xBF582E61, 0x4E58F48F, 0xF2DDFDA2, 0xF474EF38, 0x8789BDC2,
        0x5366F9C3, 0xC8B38E74, 0xB475F255, 0x46FCD9B9, 0x7AEB2661, 0x8B1DDF84,
        0x846A0E79, 0x915F95E2, 0x466E598E, 0x20B45770, 0x8CD55591, 0xC902DE4C,
        0xB90BACE1, 0xBB8205D0, 0x11A86248, 0x7574A99E, 0xB77F19B6, 0xE0A9DC09,
        0x662D09A1, 0xC4324633, 0xE85A1F02, 0x09F0BE8C, 0x4A99A025, 0x1D6EFE10,
        0x1AB93D1D, 0x0BA5A4DF, 0xA186F20F, 0x2868F169, 0xDCB7DA83, 0x573906FE,
        0xA1E2CE9B, 0x4FCD7F52, 0x50115E01, 0xA70683FA, 0xA002B5C4, 0x0DE6D027,
        0x9AF88C27, 0x773F8641, 0xC3604C06, 0x61A806B5, 0xF0177A28, 0xC0F586E0,
        0x006058AA, 0x30DC7D62, 0x11E69ED7, 0x2338EA63, 0x53C2DD94, 0xC2C21634,
        0xBBCBEE56, 0x90BCB6DE, 0xEBFC7DA1, 0xCE591D76, 0x6F05E409, 0x4B7C0188,
        0x39720A3D, 0x7C927C24, 0x86E3725F, 0x724D9DB9, 0x1AC15BB4, 0xD39EB8FC,
        0xED545578, 0x08FCA5B5, 0xD83D7CD3, 0x4DAD0FC4, 0x1E50EF5E, 0xB161E6F8,
        0xA28514D9, 0x6C51133C, 0x6FD5C7E7, 0x56E14EC4, 0x362ABFCE, 0xDDC6C837,
        0xD79A3234, 0x92638212, 0x670EFA8E, 0x406000E0,
    }},
    {{
        0x3A39CE37, 0xD3FAF5CF, 0xABC27737, 0x5AC52D1B, 0x5CB0679E, 0x4FA33742,
        0xD3822740, 0x99BC9BBE, 0xD5118E9D, 0xBF0F7315, 0xD62D1C7E, 0xC700C47B,
        0xB78C1B6B, 0x21A19045, 0xB26EB1BE, 0x6A366EB4, 0x5748AB2F, 0xBC946E79,
        0xC6A376D2, 0x6549C2C8, 0x530FF8EE, 0x468DDE7D, 0xD5730A1D, 0x4CD04DC6,
        0x2939BBDB, 0xA9BA4650, 0xAC9526E8, 0xBE5EE304, 0xA1FAD5F0, 0x6A2D519A,
        0x63EF8CE2, 0x9A86EE22, 0xC089C2B8, 0x43242EF6, 0xA51E03AA, 0x9CF2D0A4,
        0x83C061BA, 0x9BE96A4D, 0x8FE51550, 0xBA645BD6, 0x2826A2F9, 0xA73A3AE1,
        0x4BA99586, 0xEF5562E9, 0xC72FEFD3, 0xF752F7DA, 0x3F046F69, 0x77FA0A59,
        0x80E4A915, 0x87B08601, 0x9B09E6AD, 0x3B3EE593, 0xE990FD5A, 0x9E34D797,
        0x2CF0B7D9, 0x022B8B51, 0x96D5AC3A, 0x017DA67D, 0xD1CF3ED6, 0x7C7D2D28,
        0x1F9F25CF, 0xADF2B89B, 0x5AD6B472, 0x5A88F54C, 0xE029AC71, 0xE019A5E6,
        0x47B0ACFD, 0xED93FA9B, 0xE8D3C48D, 0x283B57CC, 0xF8D56629, 0x79132E28,
        0x785F0191, 0xED756055, 0xF7960E44, 0xE3D35E8C, 0x15056DD4, 0x88F46DBA,
        0x03A16125, 0x0564F0BD, 0xC3EB9E15, 0x3C9057A2, 0x97271AEC, 0xA93A072A,
        0x1B3F6D9B, 0x1E6321F5, 0xF59C66FB, 0x26DCF319, 0x7533D928, 0xB155FDF5,
        0x03563482, 0x8ABA3CBB, 0x28517711, 0xC20AD9F8, 0xABCC5167, 0xCCAD925F,
        0x4DE81751, 0x3830DC8E, 0x379D5862, 0x9320F991, 0xEA7A90C2, 0xFB3E7BCE,
        0x5121CE64, 0x774FBE32, 0xA8B6E37E, 0xC3293D46, 0x48DE5369, 0x6413E680,
        0xA2AE0810, 0xDD6DB224, 0x69852DFD, 0x09072166, 0xB39A460A, 0x6445C0DD,
        0x586CDECF, 0x1C20C8AE, 0x5BBEF7DD, 0x1B588D40, 0xCCD2017F, 0x6BB4E3BB,
        0xDDA26A7E, 0x3A59FF45, 0x3E350A44, 0xBCB4CDD5, 0x72EACEA8, 0xFA6484BB,
        0x8D6612AE, 0xBF3C6F47, 0xD29BE463, 0x542F5D9E, 0xAEC2771B, 0xF64E6370,
        0x740E0D8D, 0xE75B1357, 0xF8721671, 0xAF537D5D, 0x4040CB08, 0x4EB4E2CC,
        0x34D2466A, 0x0115AF84, 0xE1B00428, 0x95983A1D, 0x06B89FB4, 0xCE6EA048,
        0x6F3F3B82, 0x3520AB82, 0x011A1D4B, 0x277227F8, 0x611560B1, 0xE7933FDC,
        0xBB3A792B, 0x344525BD, 0xA08839E1, 0x51CE794B, 0x2F32C9B7, 0xA01FBAC9,
        0xE01CC87E, 0xBCC7D1F6, 0xCF0111C3, 0xA1E8AAC7, 0x1A908749, 0xD44FBD9A,
        0xD0DADECB, 0xD50ADA38, 0x0339C32A, 0xC6913667, 0x8DF9317C, 0xE0B12B4F,
        0xF79E59B7, 0x43F5BB3A, 0xF2D519FF, 0x27D9459C, 0xBF97222C, 0x15E6FC2A,
        0x0F91FC71, 0x9B941525, 0xFAE59361, 0xCEB69CEB, 0xC2A86459, 0x12BAA8D1,
        0xB6C1075E, 0xE3056A0C, 0x10D25065, 0xCB03A442, 0xE0EC6E0E, 0x1698DB3B,
        0x4C98A0BE, 0x3278E964, 0x9F1F9532, 0xE0D392DF, 0xD3A0342B, 0x8971F21E,
        0x1B0A7441, 0x4BA3348C, 0xC5BE7120, 0xC37632D8, 0xDF359F8D, 0x9B992F2E,
        0xE60B6F47, 0x0FE3F11D, 0xE54CDA54, 0x1EDAD891, 0xCE6279CF, 0xCD3E7E6F,
        0x1618B166, 0xFD2C1D05, 0x848FD2C5, 0xF6FB2299, 0xF523F357, 0xA6327623,
        0x93A83531, 0x56CCCD02, 0xACF08162, 0x5A75EBB5, 0x6E163697, 0x88D273CC,
        0xDE966292, 0x81B949D0, 0x4C50901B, 0x71C65614, 0xE6C6C7BD, 0x327A140A,
        0x45E1D006, 0xC3F27B9A, 0xC9AA53FD, 0x62A80F00, 0xBB25BFE2, 0x35BDD2F6,
        0x71126905, 0xB2040222, 0xB6CBCF7C, 0xCD769C2B, 0x53113EC0, 0x1640E3D3,
        0x38ABBD60, 0x2547ADF0, 0xBA38209C, 0xF746CE76, 0x77AFA1C5, 0x20756060,
        0x85CBFE4E, 0x8AE88DD8, 0x7AAAF9B0, 0x4CF9AA7E, 0x1948C25C, 0x02FB8A8C,
        0x01C36AE4, 0xD6EBE1F9, 0x90D4F869, 0xA65CDEA0, 0x3F09252D, 0xC208E69F,
        0xB74E6132, 0xCE77E25B, 0x578FDFE3, 0x3AC372E6,
    }},
}};

// ---- Random bytes -------------------------------------------------------------------------------

void nxGetRandomBytes(void* aBuffer, std::size_t aCount) {
  auto* p = static_cast<std::uint8_t*>(aBuffer);
  while (aCount > 0) {
    ssize_t n = getrandom(p, aCount, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      nxRaiseLastOSError("getrandom");
    }
    p += n;
    aCount -= static_cast<std::size_t>(n);
  }
}

namespace {

// 512 vectors of 8 bytes a refill: one system call stands for a commit of a few hundred blocks.
struct TIVReserve {
  std::uint8_t Bytes[4096];
  std::size_t Next = sizeof Bytes;  // the first byte not handed out yet
};
thread_local TIVReserve tIVReserve;

// In the child of a fork only the forking thread lives on, holding a copy of its parent's
// reserve: the child would hand out the same vectors as the parent. The handler runs in that
// thread, so it reaches that very copy.
void EmptyIVReserveInChild() {
  explicit_bzero(tIVReserve.Bytes, sizeof tIVReserve.Bytes);
  tIVReserve.Next = sizeof tIVReserve.Bytes;
}

}  // namespace

void nxGetRandomIV(void* aBuffer, std::size_t aCount) {
  static const bool hooked = [] { return pthread_atfork(nullptr, nullptr, &EmptyIVReserveInChild) == 0; }();
  (void)hooked;
  TIVReserve& r = tIVReserve;
  auto* p = static_cast<std::uint8_t*>(aBuffer);
  while (aCount > 0) {
    if (r.Next == sizeof r.Bytes) {
      nxGetRandomBytes(r.Bytes, sizeof r.Bytes);
      r.Next = 0;
    }
    const std::size_t n = std::min(aCount, sizeof r.Bytes - r.Next);
    std::memcpy(p, r.Bytes + r.Next, n);
    // Handed out once: the bytes are cleared where they waited.
    std::memset(r.Bytes + r.Next, 0, n);
    r.Next += n;
    p += n;
    aCount -= n;
  }
}

// ---- TnxBaseCipher ------------------------------------------------------------------------------

const TnxCipherClass& TnxBaseCipher::BaseCipherClass() {
  static const TnxCipherClass c{};
  return c;
}

void TnxBaseCipher::CheckWholeBlocks(std::uint32_t aLen) const {
  std::uint32_t bl = BlockLength();
  if (bl == 0 || aLen % bl != 0)
    throw EnxBaseCipherException(DBIERR_INVALIDPARAM,
                                 std::string("Length %d is not a multiple of the block length %d of %s"),
                                 TVarRecs{static_cast<std::int64_t>(aLen), static_cast<std::int64_t>(bl),
                                          std::string(CipherClass().Name)});
}

void TnxBaseCipher::EncodeStorage(void* aIV, std::uint32_t, std::vector<std::uint8_t>&, const void* aDataIn,
                                  void* aDataOut, std::uint32_t aLen, void* aMac) {
  if (aLen) std::memmove(aDataOut, aDataIn, aLen);
  EncodeTransport(aIV, aDataOut, aLen, aMac);
}

void TnxBaseCipher::EncodeTransport(void* aIV, void* aData, std::uint32_t aLen, void* aMac) {
  RandomIVBlock(aIV);
  Encode(aData, aLen);
  Final(aMac);
}

bool TnxBaseCipher::DecodeStorage(const void* aIV, std::uint32_t, std::vector<std::uint8_t>& aCookie, void* aData,
                                  std::uint32_t aLen, const void* aMac) {
  std::fill(aCookie.begin(), aCookie.end(), 0);
  return DecodeTransport(aIV, aData, aLen, aMac);
}

bool TnxBaseCipher::DecodeTransport(const void* aIV, void* aData, std::uint32_t aLen, const void* aMac) {
  ResetIVBlock(aIV);
  Decode(aData, aLen);
  std::vector<std::uint8_t> mac(BlockLength());
  Final(mac.data());
  return mac.empty() || std::memcmp(mac.data(), aMac, mac.size()) == 0;
}

void TnxBaseCipher::GenerateRandom(const TnxCipherClass& aClass, void* aData, std::uint32_t aLength) {
  if (aClass.BlockLength == 0 || aLength % aClass.BlockLength != 0)
    throw EnxBaseCipherException(DBIERR_INVALIDPARAM,
                                 std::string("Length %d is not a multiple of the block length %d of %s"),
                                 TVarRecs{static_cast<std::int64_t>(aLength),
                                          static_cast<std::int64_t>(aClass.BlockLength), std::string(aClass.Name)});
  if (!aClass.GetRandomBlock) return;
  auto* p = static_cast<std::uint8_t*>(aData);
  for (std::uint32_t i = 0; i < aLength; i += aClass.BlockLength) aClass.GetRandomBlock(p + i);
}

// ---- Alternative-mode registry ------------------------------------------------------------------

namespace {

struct TAltRegistry {
  TnxPadlock Lock{true};
  std::vector<const TnxCipherClass*> List;
  const TnxCipherClass* Current = nullptr;
  int LockCount = 0;

  // The class of highest priority; the earliest registered wins a tie.
  void ChooseCurrent() {
    Current = nullptr;
    for (const TnxCipherClass* c : List)
      if (!Current || c->AltPriority > Current->AltPriority) Current = c;
  }
};

TAltRegistry& AltRegistry() {
  static TAltRegistry r;
  return r;
}

[[noreturn]] void RaiseNoAltClass() {
  throw EnxBaseCipherException(DBIERR_NOTSUPPORTED, std::string("No alternative mode cipher class registered"));
}

}  // namespace

void TnxBaseCipher::AltRegister(const TnxCipherClass& aClass) {
  TAltRegistry& r = AltRegistry();
  TnxPadlockGuard g(r.Lock);
  r.List.push_back(&aClass);
  if (!r.Current || (aClass.AltPriority > r.Current->AltPriority && r.LockCount == 0)) r.Current = &aClass;
}

void TnxBaseCipher::AltUnregister(const TnxCipherClass& aClass) {
  TAltRegistry& r = AltRegistry();
  TnxPadlockGuard g(r.Lock);
  if (r.Current == &aClass) {
    if (r.LockCount > 0)
      throw EnxBaseCipherException(
          10241, std::string("The alternative mode cipher about to the unregistered is currently locked as begin in use"));
    r.Current = nullptr;
  }
  auto it = std::find(r.List.begin(), r.List.end(), &aClass);
  if (it != r.List.end()) r.List.erase(it);
  if (r.List.empty()) r.List.shrink_to_fit();
  if (!r.Current) r.ChooseCurrent();
}

void TnxBaseCipher::AltLock() {
  TAltRegistry& r = AltRegistry();
  TnxPadlockGuard g(r.Lock);
  if (!r.Current) RaiseNoAltClass();
  ++r.LockCount;
}

void TnxBaseCipher::AltUnLock() {
  TAltRegistry& r = AltRegistry();
  TnxPadlockGuard g(r.Lock);
  if (r.LockCount > 0) --r.LockCount;
  if (!r.Current) r.ChooseCurrent();
}

const TnxCipherClass* TnxBaseCipher::AltCurrentClass() {
  TAltRegistry& r = AltRegistry();
  TnxPadlockGuard g(r.Lock);
  return r.Current;
}

void TnxBaseCipher::EncodeAlt(void* aData, std::uint32_t aLen) {
  const TnxCipherClass* c = AltCurrentClass();
  if (!c || !c->AltEncode) RaiseNoAltClass();
  c->AltEncode(aData, aLen);
}

void TnxBaseCipher::DecodeAlt(void* aData, std::uint32_t aLen) {
  const TnxCipherClass* c = AltCurrentClass();
  if (!c || !c->AltDecode) RaiseNoAltClass();
  c->AltDecode(aData, aLen);
}

// ---- Key-wrap registry --------------------------------------------------------------------------

namespace {

struct TKeyWrapName {
  std::string Name;
  std::vector<const TnxCipherClass*> Classes;  // by priority, highest last
};

// Sorted by name without regard to ASCII case; changed only at start-up and shutdown.
std::vector<TKeyWrapName>& KeyWrapRegistry() {
  static std::vector<TKeyWrapName> r;
  return r;
}

std::vector<TKeyWrapName>::iterator FindKeyWrapName(const std::string& aName) {
  auto& r = KeyWrapRegistry();
  auto it = std::lower_bound(r.begin(), r.end(), aName,
                             [](const TKeyWrapName& e, const std::string& n) { return CompareText(e.Name, n) < 0; });
  if (it != r.end() && CompareText(it->Name, aName) == 0) return it;
  return r.end();
}

}  // namespace

void nxRegisterKeyWrapClass(const TnxCipherClass& aClass) {
  std::string name = aClass.KeyWrapName ? aClass.KeyWrapName : "";
  if (name.empty()) return;
  auto& r = KeyWrapRegistry();
  auto it = FindKeyWrapName(name);
  if (it == r.end()) {
    auto pos = std::lower_bound(r.begin(), r.end(), name, [](const TKeyWrapName& e, const std::string& n) {
      return CompareText(e.Name, n) < 0;
    });
    it = r.insert(pos, TKeyWrapName{name, {}});
  }
  auto& classes = it->Classes;
  for (const TnxCipherClass* c : classes)
    if (c->KeyWrapPriority == aClass.KeyWrapPriority)
      throw EnxBaseCipherException(std::string("Key wrap class %s is already registered with priority %.8x"),
                                   TVarRecs{name, static_cast<std::int64_t>(aClass.KeyWrapPriority)});
  auto pos = std::lower_bound(classes.begin(), classes.end(), &aClass,
                              [](const TnxCipherClass* a, const TnxCipherClass* b) {
                                return a->KeyWrapPriority < b->KeyWrapPriority;
                              });
  classes.insert(pos, &aClass);
}

void nxUnregisterKeyWrapClass(const TnxCipherClass& aClass) {
  auto& r = KeyWrapRegistry();
  for (auto it = r.begin(); it != r.end();) {
    auto& classes = it->Classes;
    classes.erase(std::remove(classes.begin(), classes.end(), &aClass), classes.end());
    if (classes.empty())
      it = r.erase(it);
    else
      ++it;
  }
}

const TnxCipherClass* TnxBaseCipher::FindKeyWrapClass(const std::string& aName) {
  auto it = FindKeyWrapName(aName);
  if (it == KeyWrapRegistry().end() || it->Classes.empty()) return nullptr;
  return it->Classes.back();
}

const TnxCipherClass& TnxBaseCipher::MustFindKeyWrapClass(const std::string& aName) {
  const TnxCipherClass* c = FindKeyWrapClass(aName);
  if (!c)
    throw EnxBaseCipherException(std::string("Unable to find key wrap class with algorithm name \"%s\""),
                                 TVarRecs{aName});
  return *c;
}

void TnxBaseCipher::GetRegisteredKeyWrapClasses(std::vector<std::pair<std::string, std::uint32_t>>& aList) {
  aList.clear();
  for (const TKeyWrapName& e : KeyWrapRegistry())
    if (!e.Classes.empty()) aList.emplace_back(e.Name, e.Classes.back()->KeyWrapPriority);
}

const TnxCipherClass* TnxBaseCipher::PreferredKeyWrapClass() {
  const TnxCipherClass* best = nullptr;
  for (const TKeyWrapName& e : KeyWrapRegistry()) {
    if (e.Classes.empty()) continue;
    const TnxCipherClass* c = e.Classes.back();
    if (c->KeyWrapPriority > 0 && (!best || c->KeyWrapPriority > best->KeyWrapPriority)) best = c;
  }
  return best;
}

// ---- TnxRC4 -------------------------------------------------------------------------------------

TnxRC4::TnxRC4() { SetKeys(nullptr, 0); }
TnxRC4::TnxRC4(const RawByteString& aKey) { SetKeys(aKey); }
TnxRC4::TnxRC4(const void* aKey, std::uint32_t aKeyLen) { SetKeys(aKey, aKeyLen); }

TnxRC4::~TnxRC4() {
  // The permutations are key material.
  volatile std::uint32_t* k = rcK.data();
  volatile std::uint32_t* o = rcOrgK.data();
  for (int i = 0; i < 256; ++i) {
    k[i] = 0;
    o[i] = 0;
  }
}

void TnxRC4::SetKeys(const RawByteString& aKey) { SetKeys(aKey.data(), static_cast<std::uint32_t>(aKey.size())); }

void TnxRC4::SetKeys(const void* aKey, std::uint32_t aKeyLen) {
  for (std::uint32_t i = 0; i < 256; ++i) rcOrgK[i] = i;
  rcI = rcJ = 0;
  if (aKey && aKeyLen > 0) {
    TnxRC4K init;
    const auto* key = static_cast<const std::uint8_t*>(aKey);
    for (std::uint32_t i = 0; i < 256; ++i) init[i] = key[i % aKeyLen];
    Reset(init);
    rcOrgK = rcK;
    volatile std::uint8_t* z = init.data();
    for (int i = 0; i < 256; ++i) z[i] = 0;
  } else {
    rcK = rcOrgK;
  }
}

namespace {

// aJ = (aJ + aX) mod 256 for an aJ below 256. The generator's second index is the one chain that
// runs through every step of it (the key schedule's too); as a 32-bit sum and a mask it is two
// steps of that chain a byte. Added as a byte it is one (a byte add leaves the upper bits clear;
// the mask the caller's address takes is off the chain): a seventh of the generator's time.
[[gnu::always_inline]] inline std::uint32_t AddModulo256(std::uint32_t& aJ, std::uint32_t aX) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  asm("addb %b1, %b0" : "+q"(aJ) : "q"(aX));
  return aJ & 0xFF;
#else
  aJ = (aJ + aX) & 0xFF;
  return aJ;
#endif
}

// The generator's indices in locals for a run of output: kept in the object, every store into
// the permutation could have changed them as far as the compiler knows, so each step would read
// them back from memory.
struct TRC4Run {
  std::uint32_t* K;
  std::uint32_t I, J;

  // Always inlined: out of line (as the compiler chose inside the larger lane loops) each word
  // was a call that put the indices back into memory, a third of the coding's time.
  [[gnu::always_inline]] inline std::uint32_t Byte() {
    I = (I + 1) & 0xFF;
    return ByteAt(K + I);
  }
  // One step at a place of the permutation the caller knows (aAt, I + 1 to I + 4 without a wrap):
  // no masking and no address of its own for the first index.
  [[gnu::always_inline]] inline std::uint32_t ByteAt(std::uint32_t* aAt) {
    const std::uint32_t a = *aAt;
    const std::uint32_t j = AddModulo256(J, a);
    const std::uint32_t b = K[j];
    *aAt = b;
    K[j] = a;
    return K[(a + b) & 0xFF];
  }
  // Four bytes, the first in bits 0 to 7. The first index of the four steps runs on from I; it
  // wraps within them only from I = 252 on (one word in 64), else its four places are fixed
  // offsets from I's, which saves the masking and the address of each step (a fifth of the
  // generator's instructions).
  [[gnu::always_inline]] inline std::uint32_t Word() {
    if (I <= 251) [[likely]] {
      std::uint32_t* const at = K + I;
      const std::uint32_t b0 = ByteAt(at + 1);
      const std::uint32_t b1 = ByteAt(at + 2);
      const std::uint32_t b2 = ByteAt(at + 3);
      const std::uint32_t b3 = ByteAt(at + 4);
      I += 4;
      return b0 | b1 << 8 | b2 << 16 | b3 << 24;
    }
    const std::uint32_t b0 = Byte();
    const std::uint32_t b1 = Byte();
    const std::uint32_t b2 = Byte();
    const std::uint32_t b3 = Byte();
    return b0 | b1 << 8 | b2 << 16 | b3 << 24;
  }
};

}  // namespace

void TnxRC4::Reset(const TnxRC4K& aInitCode) {
  rcK = rcOrgK;
  std::uint32_t* k = rcK.data();
  std::uint32_t j = 0;
  for (std::uint32_t i = 0; i < 256; ++i) {
    const std::uint32_t t = AddModulo256(j, k[i] + aInitCode[i]);
    std::swap(k[i], k[t]);
  }
  rcI = rcJ = 0;
}

std::uint32_t TnxRC4::KeyStream() {
  TRC4Run r{rcK.data(), rcI, rcJ};
  const std::uint32_t w = r.Word();
  rcI = r.I;
  rcJ = r.J;
  return w;
}

void TnxRC4::KeyStreamWords(std::uint32_t* aOut, std::size_t aCount) {
  TRC4Run r{rcK.data(), rcI, rcJ};
  for (std::size_t n = 0; n < aCount; ++n) aOut[n] = r.Word();
  rcI = r.I;
  rcJ = r.J;
}

void TnxRC4::Mix(const void* aData, std::uint32_t aLen) {
  if (aLen == 0 || aLen > 256 || (aLen & (aLen - 1)) != 0)
    throw EnxBaseCipherException(DBIERR_INVALIDPARAM, std::string("Invalid mixing length %d"),
                                 TVarRecs{static_cast<std::int64_t>(aLen)});
  const auto* d = static_cast<const std::uint8_t*>(aData);
  std::uint32_t j = 0;
  for (std::uint32_t i = 0; i < 256; ++i) {
    j = (j + rcK[i] + d[i & (aLen - 1)]) & 0xFF;
    std::swap(rcK[i], rcK[j]);
  }
}

void TnxRC4::Crypt(void* aData, std::size_t aLen) {
  auto* d = static_cast<std::uint8_t*>(aData);
  TRC4Run r{rcK.data(), rcI, rcJ};
  for (std::size_t i = 0; i < aLen; ++i) d[i] ^= static_cast<std::uint8_t>(r.Byte());
  rcI = r.I;
  rcJ = r.J;
}

// ---- Blowfish block functions ---------------------------------------------------------------------

namespace {

// The variant reads S-box 0 by the low byte; the published algorithm by the high byte.
template <bool LowByteFirst>
inline std::uint32_t BF(const TnxBlowfishS& S, std::uint32_t x) {
  if constexpr (LowByteFirst)
    return ((S[0][x & 0xFF] + S[1][(x >> 8) & 0xFF]) ^ S[2][(x >> 16) & 0xFF]) + S[3][x >> 24];
  else
    return ((S[0][x >> 24] + S[1][(x >> 16) & 0xFF]) ^ S[2][(x >> 8) & 0xFF]) + S[3][x & 0xFF];
}

template <bool LowByteFirst>
inline void BFEncrypt(const TnxBlowfishP& P, const TnxBlowfishS& S, std::uint32_t& aL, std::uint32_t& aR) {
  std::uint32_t L = aL ^ P[0], R = aR;
  R ^= BF<LowByteFirst>(S, L) ^ P[1];
  L ^= BF<LowByteFirst>(S, R) ^ P[2];
  R ^= BF<LowByteFirst>(S, L) ^ P[3];
  L ^= BF<LowByteFirst>(S, R) ^ P[4];
  R ^= BF<LowByteFirst>(S, L) ^ P[5];
  L ^= BF<LowByteFirst>(S, R) ^ P[6];
  R ^= BF<LowByteFirst>(S, L) ^ P[7];
  L ^= BF<LowByteFirst>(S, R) ^ P[8];
  R ^= BF<LowByteFirst>(S, L) ^ P[9];
  L ^= BF<LowByteFirst>(S, R) ^ P[10];
  R ^= BF<LowByteFirst>(S, L) ^ P[11];
  L ^= BF<LowByteFirst>(S, R) ^ P[12];
  R ^= BF<LowByteFirst>(S, L) ^ P[13];
  L ^= BF<LowByteFirst>(S, R) ^ P[14];
  R ^= BF<LowByteFirst>(S, L) ^ P[15];
  L ^= BF<LowByteFirst>(S, R) ^ P[16];
  R ^= P[17];
  aL = R;
  aR = L;
}

template <bool LowByteFirst>
inline void BFDecrypt(const TnxBlowfishP& P, const TnxBlowfishS& S, std::uint32_t& aL, std::uint32_t& aR) {
  std::uint32_t L = aR, R = aL ^ P[17];
  L ^= BF<LowByteFirst>(S, R) ^ P[16];
  R ^= BF<LowByteFirst>(S, L) ^ P[15];
  L ^= BF<LowByteFirst>(S, R) ^ P[14];
  R ^= BF<LowByteFirst>(S, L) ^ P[13];
  L ^= BF<LowByteFirst>(S, R) ^ P[12];
  R ^= BF<LowByteFirst>(S, L) ^ P[11];
  L ^= BF<LowByteFirst>(S, R) ^ P[10];
  R ^= BF<LowByteFirst>(S, L) ^ P[9];
  L ^= BF<LowByteFirst>(S, R) ^ P[8];
  R ^= BF<LowByteFirst>(S, L) ^ P[7];
  L ^= BF<LowByteFirst>(S, R) ^ P[6];
  R ^= BF<LowByteFirst>(S, L) ^ P[5];
  L ^= BF<LowByteFirst>(S, R) ^ P[4];
  R ^= BF<LowByteFirst>(S, L) ^ P[3];
  L ^= BF<LowByteFirst>(S, R) ^ P[2];
  R ^= BF<LowByteFirst>(S, L) ^ P[1];
  aL = L ^ P[0];
  aR = R;
}

// The variant's block function over N independent blocks at once, round by round: one block's
// rounds form a chain of dependent table reads, so several chains side by side keep the core's
// load ports busy where one alone waits on each read. Same results as BFEncrypt/BFDecrypt.
template <int N>
inline void BFEncryptLanes(const TnxBlowfishP& P, const TnxBlowfishS& S, std::uint32_t* aL, std::uint32_t* aR) {
  std::uint32_t L[N], R[N];
  for (int k = 0; k < N; ++k) {
    L[k] = aL[k] ^ P[0];
    R[k] = aR[k];
  }
#pragma GCC unroll 8
  for (int r = 1; r < 17; r += 2) {
    const std::uint32_t p1 = P[r], p2 = P[r + 1];
    // The round key joins the other half before the table reads come back: one step less on
    // the chain from one round to the next.
    for (int k = 0; k < N; ++k) R[k] = (R[k] ^ p1) ^ BF<true>(S, L[k]);
    for (int k = 0; k < N; ++k) L[k] = (L[k] ^ p2) ^ BF<true>(S, R[k]);
  }
  for (int k = 0; k < N; ++k) {
    aL[k] = R[k] ^ P[17];
    aR[k] = L[k];
  }
}

template <int N>
inline void BFDecryptLanes(const TnxBlowfishP& P, const TnxBlowfishS& S, std::uint32_t* aL, std::uint32_t* aR) {
  std::uint32_t L[N], R[N];
  for (int k = 0; k < N; ++k) {
    L[k] = aR[k];
    R[k] = aL[k] ^ P[17];
  }
#pragma GCC unroll 8
  for (int r = 16; r > 0; r -= 2) {
    const std::uint32_t p1 = P[r], p2 = P[r - 1];
    for (int k = 0; k < N; ++k) L[k] ^= BF<true>(S, R[k]) ^ p1;
    for (int k = 0; k < N; ++k) R[k] ^= BF<true>(S, L[k]) ^ p2;
  }
  for (int k = 0; k < N; ++k) {
    aL[k] = L[k] ^ P[0];
    aR[k] = R[k];
  }
}

// BFEncryptLanes for blocks of different keys: lane k goes through the tables of its own key (the
// round keys gathered per round, lane beside lane, and each lane's S-boxes through its own base).
// Blocks of different files (each with its own block key) thus share the rounds as blocks of one
// file do; the table reads of all lanes stay in the first level cache (4 KiB and 72 bytes a key).
template <int N>
inline void BFEncryptLanesKeyed(const std::uint32_t (*P)[N], const TnxBlowfishS* const* S, std::uint32_t* aL,
                                std::uint32_t* aR) {
  std::uint32_t L[N], R[N];
  for (int k = 0; k < N; ++k) {
    L[k] = aL[k] ^ P[0][k];
    R[k] = aR[k];
  }
#pragma GCC unroll 8
  for (int r = 1; r < 17; r += 2) {
    for (int k = 0; k < N; ++k) R[k] = (R[k] ^ P[r][k]) ^ BF<true>(*S[k], L[k]);
    for (int k = 0; k < N; ++k) L[k] = (L[k] ^ P[r + 1][k]) ^ BF<true>(*S[k], R[k]);
  }
  for (int k = 0; k < N; ++k) {
    aL[k] = R[k] ^ P[17][k];
    aR[k] = L[k];
  }
}

// Key expansion over the initial tables; aKey is cycled over the 72 bytes that the P-array takes.
template <bool LowByteFirst>
void BFExpandKey(TnxBlowfishP& P, TnxBlowfishS& S, const std::uint8_t* aKey, std::size_t aKeyLen) {
  std::size_t k = 0;
  for (int i = 0; i < 18; ++i) {
    std::uint32_t w = 0;
    for (int b = 0; b < 4; ++b) {
      std::uint32_t byte = aKey[k];
      k = (k + 1) % aKeyLen;
      if constexpr (LowByteFirst)
        w |= byte << (8 * b);
      else
        w = (w << 8) | byte;
    }
    P[i] ^= w;
  }
  std::uint32_t L = 0, R = 0;
  for (int i = 0; i < 18; i += 2) {
    BFEncrypt<LowByteFirst>(P, S, L, R);
    P[i] = L;
    P[i + 1] = R;
  }
  for (int s = 0; s < 4; ++s)
    for (int i = 0; i < 256; i += 2) {
      BFEncrypt<LowByteFirst>(P, S, L, R);
      S[s][i] = L;
      S[s][i + 1] = R;
    }
}

template <class T>
void SecureZero(T& aValue) {
  volatile auto* p = reinterpret_cast<volatile std::uint8_t*>(&aValue);
  for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = 0;
}

}  // namespace

// ---- TnxStandardBlowfish ------------------------------------------------------------------------

TnxStandardBlowfish::TnxStandardBlowfish(const void* aKey, std::size_t aKeyLen)
    : P(nxBlowfishInitP), S(nxBlowfishInitS) {
  if (!aKey || aKeyLen == 0)
    throw EnxBaseCipherException(DBIERR_INVALIDPARAM, std::string("A Blowfish key needs at least one byte"));
  BFExpandKey<false>(P, S, static_cast<const std::uint8_t*>(aKey), aKeyLen);
}

TnxStandardBlowfish::~TnxStandardBlowfish() {
  SecureZero(P);
  SecureZero(S);
}

void TnxStandardBlowfish::EncryptBlock(std::uint32_t& L, std::uint32_t& R) const { BFEncrypt<false>(P, S, L, R); }
void TnxStandardBlowfish::DecryptBlock(std::uint32_t& L, std::uint32_t& R) const { BFDecrypt<false>(P, S, L, R); }

namespace {
std::uint32_t GetBE32(const std::uint8_t* b) {
  return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}
void PutBE32(std::uint8_t* b, std::uint32_t v) {
  b[0] = std::uint8_t(v >> 24);
  b[1] = std::uint8_t(v >> 16);
  b[2] = std::uint8_t(v >> 8);
  b[3] = std::uint8_t(v);
}
}  // namespace

void TnxStandardBlowfish::EncryptECB(std::uint8_t* aBlock) const {
  std::uint32_t L = GetBE32(aBlock), R = GetBE32(aBlock + 4);
  EncryptBlock(L, R);
  PutBE32(aBlock, L);
  PutBE32(aBlock + 4, R);
}

void TnxStandardBlowfish::DecryptECB(std::uint8_t* aBlock) const {
  std::uint32_t L = GetBE32(aBlock), R = GetBE32(aBlock + 4);
  DecryptBlock(L, R);
  PutBE32(aBlock, L);
  PutBE32(aBlock + 4, R);
}

// ---- TnxBlowFishRC4 -----------------------------------------------------------------------------

namespace {

std::unique_ptr<TnxBaseCipher> CreateBlowFishRC4(const RawByteString& aKey) {
  return std::make_unique<TnxBlowFishRC4>(aKey);
}

bool BlowFishRC4SelfTest() { return true; }

// The process-wide random cipher; made on first use.
std::mutex& RandomCipherLock() {
  static std::mutex m;
  return m;
}
std::unique_ptr<TnxBlowFishRC4>& RandomCipherSlot() {
  static std::unique_ptr<TnxBlowFishRC4> c;
  return c;
}

}  // namespace

const TnxCipherClass& TnxBlowFishRC4::Class() {
  static const TnxCipherClass c{"TnxBlowFishRC4",
                                8,
                                0,
                                "BlowfishRC4",
                                1,
                                &TnxBlowFishRC4::AltEncode,
                                &TnxBlowFishRC4::AltDecode,
                                &TnxBlowFishRC4::GetRandom64,
                                &BlowFishRC4SelfTest,
                                &CreateBlowFishRC4,
                                &TnxBlowFishRC4::DeriveKey};
  return c;
}

TnxBlowFishRC4::TnxBlowFishRC4(const RawByteString& aKey) { SetKeys(aKey); }

TnxBlowFishRC4::~TnxBlowFishRC4() {
  SecureZero(bfKSF);
  SecureZero(bfP);
  SecureZero(bfS);
  SecureZero(bfChk);
}

void TnxBlowFishRC4::SetKeys(const RawByteString& aKey) {
  bfRC4 = std::make_unique<TnxRC4>(aKey);
  bfKey = aKey.empty() ? RawByteString(" ") : aKey;
  InitTables();
  ExpandKey();
}

void TnxBlowFishRC4::InitTables() {
  bfP = nxBlowfishInitP;
  bfS = nxBlowfishInitS;
}

void TnxBlowFishRC4::ExpandKey() {
  BFExpandKey<true>(bfP, bfS, reinterpret_cast<const std::uint8_t*>(bfKey.data()), bfKey.size());
}

void TnxBlowFishRC4::BlockEncrypt(std::uint32_t& L, std::uint32_t& R) const { BFEncrypt<true>(bfP, bfS, L, R); }
void TnxBlowFishRC4::BlockDecrypt(std::uint32_t& L, std::uint32_t& R) const { BFDecrypt<true>(bfP, bfS, L, R); }

void TnxBlowFishRC4::InitStream(std::uint32_t IVl, std::uint32_t IVr) {
  // Each block's stream is keyed from its vector: 32 encryptions (independent, so four at a
  // time) and RC4's schedule over the keyed permutation. Only this part depends on the vector;
  // the Blowfish and RC4 keys were expanded once when the cipher was keyed.
  TnxRC4K init;
  for (std::uint32_t i = 0; i < 32; i += 4) {
    std::uint32_t L[4] = {IVl, IVl, IVl, IVl}, R[4] = {i, i + 1, i + 2, i + 3};
    // The lanes' start values are hidden from the vectoriser: seeing four lanes of known values
    // it packed the rounds into vector registers, each table read a scalar load moved into a
    // lane, and the 32 encryptions took three quarters of a block's set-up (which is itself 7 %
    // of an 8 KiB block's decode and 14 % of a 4 KiB one's).
    for (int k = 0; k < 4; ++k) asm("" : "+r"(L[k]), "+r"(R[k]));
    BFEncryptLanes<4>(bfP, bfS, L, R);
    for (std::uint32_t k = 0; k < 4; ++k) {
      nxPutLE32(&init[8 * (i + k)], L[k]);
      nxPutLE32(&init[8 * (i + k) + 4], R[k] ^ IVr);
    }
  }
  bfRC4->Reset(init);
  // Key material, wiped once per block: the C library's wipe (never left out by the compiler)
  // writes it in a few wide stores, where a volatile byte loop took a sixth of the set-up.
  explicit_bzero(init.data(), init.size());
  bfChk = TnxBlowfishBlock{};
  bfKSF.Xl = bfRC4->KeyStream();
  bfKSF.Xr = bfRC4->KeyStream();
}

void TnxBlowFishRC4::ResetIV(std::uint32_t IVl, std::uint32_t IVr) {
  bfIVl = IVl;
  bfIVr = IVr;
  InitStream(IVl, IVr);
  bfMustReset = false;
}

void TnxBlowFishRC4::RandomIV(std::uint32_t& IVl, std::uint32_t& IVr) {
  std::uint8_t iv[8];
  nxGetRandomIV(iv, sizeof iv);
  IVl = nxGetLE32(iv);
  IVr = nxGetLE32(iv + 4);
  ResetIV(IVl, IVr);
}

void TnxBlowFishRC4::RandomIVBlock(void* aIV) {
  std::uint32_t l, r;
  RandomIV(l, r);
  nxPutLE32(aIV, l);
  nxPutLE32(static_cast<std::uint8_t*>(aIV) + 4, r);
}

void TnxBlowFishRC4::ResetIVBlock(const void* aIV) {
  ResetIV(nxGetLE32(aIV), nxGetLE32(static_cast<const std::uint8_t*>(aIV) + 4));
}

// The chaining values, the checksum and the generator's indices stay in locals for the whole
// buffer and go back into the object at the end; the stream is drawn inside the loop, so the
// generator's chain runs beside the block function's instead of after it.
void TnxBlowFishRC4::Encode(void* aData, std::uint32_t aLen) {
  CheckWholeBlocks(aLen);
  auto* d = static_cast<std::uint8_t*>(aData);
  TnxRC4& rc4 = *bfRC4;
  TRC4Run ks{rc4.rcK.data(), rc4.rcI, rc4.rcJ};
  std::uint32_t ivl = bfIVl, ivr = bfIVr, chkl = bfChk.Xl, chkr = bfChk.Xr;
  // Each block is chained to the coded one before it: no two blocks can be coded side by side.
  for (std::uint32_t i = 0; i < aLen; i += 8, d += 8) {
    const std::uint32_t p0 = nxGetLE32(d), p1 = nxGetLE32(d + 4);
    chkl ^= p0;
    chkr ^= p1;
    std::uint32_t x0 = p0 ^ ivl, x1 = p1 ^ ivr;
    BFEncryptLanes<1>(bfP, bfS, &x0, &x1);
    ivl = x0 ^ ks.Word();
    ivr = x1 ^ ks.Word();
    nxPutLE32(d, ivl);
    nxPutLE32(d + 4, ivr);
  }
  rc4.rcI = ks.I;
  rc4.rcJ = ks.J;
  bfIVl = ivl;
  bfIVr = ivr;
  bfChk.Xl = chkl;
  bfChk.Xr = chkr;
}

template <int N, class TRun>
void TnxBlowFishRC4::LoadLanes(TnxBlowFishRC4* const* aCiphers, TRun* aKs, std::uint32_t* aIVl, std::uint32_t* aIVr,
                               std::uint32_t* aChkL, std::uint32_t* aChkR) {
  for (int k = 0; k < N; ++k) {
    const TnxBlowFishRC4& c = *aCiphers[k];
    aKs[k] = TRun{c.bfRC4->rcK.data(), c.bfRC4->rcI, c.bfRC4->rcJ};
    aIVl[k] = c.bfIVl;
    aIVr[k] = c.bfIVr;
    aChkL[k] = c.bfChk.Xl;
    aChkR[k] = c.bfChk.Xr;
  }
}

template <int N, class TRun>
void TnxBlowFishRC4::StoreLanes(TnxBlowFishRC4* const* aCiphers, const TRun* aKs, const std::uint32_t* aIVl,
                                const std::uint32_t* aIVr, const std::uint32_t* aChkL, const std::uint32_t* aChkR) {
  for (int k = 0; k < N; ++k) {
    TnxBlowFishRC4& c = *aCiphers[k];
    c.bfRC4->rcI = aKs[k].I;
    c.bfRC4->rcJ = aKs[k].J;
    c.bfIVl = aIVl[k];
    c.bfIVr = aIVr[k];
    c.bfChk.Xl = aChkL[k];
    c.bfChk.Xr = aChkR[k];
  }
}

// The loop of Encode over N buffers at once: per buffer its own chaining values, checksum and
// generator, one block function call for the N blocks at the same offset. Alike: all lanes use the
// first cipher's tables (the caller checked that the keys are equal); otherwise each lane its own.
template <int N, bool Alike>
void TnxBlowFishRC4::EncodeLanes(TnxBlowFishRC4* const* aCiphers, std::uint8_t* const* aData, std::uint32_t aLen) {
  const TnxBlowfishP& P = aCiphers[0]->bfP;
  const TnxBlowfishS& S = aCiphers[0]->bfS;
  // The lanes' round keys side by side (for lanes of different keys), read per round at fixed
  // places instead of through each cipher.
  [[maybe_unused]] std::uint32_t lanesP[Alike ? 1 : 18][N];
  [[maybe_unused]] const TnxBlowfishS* lanesS[N];
  if constexpr (!Alike) {
    for (int k = 0; k < N; ++k) {
      for (int r = 0; r < 18; ++r) lanesP[r][k] = aCiphers[k]->bfP[r];
      lanesS[k] = &aCiphers[k]->bfS;
    }
  }
  std::uint8_t* d[N];
  TRC4Run ks[N];
  std::uint32_t ivl[N], ivr[N], chkl[N], chkr[N];
  for (int k = 0; k < N; ++k) d[k] = aData[k];
  LoadLanes<N>(aCiphers, ks, ivl, ivr, chkl, chkr);
  for (std::uint32_t i = 0; i < aLen; i += 8) {
    std::uint32_t x0[N], x1[N];
    for (int k = 0; k < N; ++k) {
      const std::uint32_t p0 = nxGetLE32(d[k] + i), p1 = nxGetLE32(d[k] + i + 4);
      chkl[k] ^= p0;
      chkr[k] ^= p1;
      x0[k] = p0 ^ ivl[k];
      x1[k] = p1 ^ ivr[k];
    }
    // The generators run while the block function's table reads are under way.
    std::uint32_t s0[N], s1[N];
    for (int k = 0; k < N; ++k) {
      s0[k] = ks[k].Word();
      s1[k] = ks[k].Word();
    }
    // The lanes' values hidden from the vectoriser: it packed two lanes' rounds into vector
    // registers, every table read a scalar moved into and out of a lane, and two blocks took
    // longer side by side than one after the other.
    for (int k = 0; k < N; ++k) asm("" : "+r"(x0[k]), "+r"(x1[k]));
    if constexpr (Alike)
      BFEncryptLanes<N>(P, S, x0, x1);
    else
      BFEncryptLanesKeyed<N>(lanesP, lanesS, x0, x1);
    for (int k = 0; k < N; ++k) {
      ivl[k] = x0[k] ^ s0[k];
      ivr[k] = x1[k] ^ s1[k];
      nxPutLE32(d[k] + i, ivl[k]);
      nxPutLE32(d[k] + i + 4, ivr[k]);
    }
  }
  StoreLanes<N>(aCiphers, ks, ivl, ivr, chkl, chkr);
}

std::uint32_t TnxBlowFishRC4::KeyedAlike(TnxBlowFishRC4* const* aCiphers, std::uint32_t aCount,
                                         std::uint32_t aMax) {
  std::uint32_t n = 1;
  while (n < aMax && n < aCount && aCiphers[n]->bfKey == aCiphers[0]->bfKey) ++n;
  return n;
}

template <int N>
void TnxBlowFishRC4::EncodeGroup(TnxBlowFishRC4* const* aCiphers, std::uint8_t* const* aData, std::uint32_t aLen) {
  if (KeyedAlike(aCiphers, N, N) == N)
    EncodeLanes<N, true>(aCiphers, aData, aLen);
  else
    EncodeLanes<N, false>(aCiphers, aData, aLen);
}

void TnxBlowFishRC4::EncodeSideBySide(TnxBlowFishRC4* const* aCiphers, std::uint8_t* const* aData,
                                      std::uint32_t aCount, std::uint32_t aLen) {
  // Eight chains side by side keep the load ports busy through the generators' steps, which
  // have no chain of their own worth hiding; four leave them waiting on the rounds' reads.
  constexpr std::uint32_t kLanes = 8;
  if (aCount == 0) return;
  aCiphers[0]->CheckWholeBlocks(aLen);
  std::uint32_t i = 0;
  while (i < aCount) {
    // Split evenly: one buffer left alone codes at a fraction of the speed (its chain of rounds
    // waits on every table read), whatever its key. Lanes of one key share the tables; lanes of
    // several keys go side by side through their own.
    const std::uint32_t n = nxEvenPartSize(aCount - i, kLanes);
    switch (n) {
      case 8: EncodeGroup<8>(aCiphers + i, aData + i, aLen); break;
      case 7: EncodeGroup<7>(aCiphers + i, aData + i, aLen); break;
      case 6: EncodeGroup<6>(aCiphers + i, aData + i, aLen); break;
      case 5: EncodeGroup<5>(aCiphers + i, aData + i, aLen); break;
      case 4: EncodeGroup<4>(aCiphers + i, aData + i, aLen); break;
      case 3: EncodeGroup<3>(aCiphers + i, aData + i, aLen); break;
      case 2: EncodeGroup<2>(aCiphers + i, aData + i, aLen); break;
      default: aCiphers[i]->Encode(aData[i], aLen); break;
    }
    i += n;
  }
}

// Decoding a block needs only the coded block before it, so eight blocks go through the block
// function side by side (with the generator's cheaper steps eight keep the load ports busier than
// four); the rest of a buffer one at a time.
void TnxBlowFishRC4::Decode(void* aData, std::uint32_t aLen) {
  constexpr int kLanes = 8;
  CheckWholeBlocks(aLen);
  auto* d = static_cast<std::uint8_t*>(aData);
  TnxRC4& rc4 = *bfRC4;
  TRC4Run ks{rc4.rcK.data(), rc4.rcI, rc4.rcJ};
  std::uint32_t ivl = bfIVl, ivr = bfIVr, chkl = bfChk.Xl, chkr = bfChk.Xr;
  std::uint32_t i = 0;
  for (; aLen - i >= 8 * kLanes; i += 8 * kLanes, d += 8 * kLanes) {
    std::uint32_t c[2 * kLanes], xl[kLanes], xr[kLanes];
    for (int k = 0; k < 2 * kLanes; ++k) c[k] = nxGetLE32(d + 4 * k);
    for (int k = 0; k < kLanes; ++k) {
      xl[k] = c[2 * k] ^ ks.Word();
      xr[k] = c[2 * k + 1] ^ ks.Word();
    }
    BFDecryptLanes<kLanes>(bfP, bfS, xl, xr);
    for (int k = 0; k < kLanes; ++k) {
      const std::uint32_t p0 = xl[k] ^ ivl, p1 = xr[k] ^ ivr;
      nxPutLE32(d + 8 * k, p0);
      nxPutLE32(d + 8 * k + 4, p1);
      chkl ^= p0;
      chkr ^= p1;
      ivl = c[2 * k];
      ivr = c[2 * k + 1];
    }
  }
  for (; i < aLen; i += 8, d += 8) {
    const std::uint32_t c0 = nxGetLE32(d), c1 = nxGetLE32(d + 4);
    std::uint32_t x0 = c0 ^ ks.Word();
    std::uint32_t x1 = c1 ^ ks.Word();
    BFDecrypt<true>(bfP, bfS, x0, x1);
    const std::uint32_t p0 = x0 ^ ivl, p1 = x1 ^ ivr;
    nxPutLE32(d, p0);
    nxPutLE32(d + 4, p1);
    chkl ^= p0;
    chkr ^= p1;
    ivl = c0;
    ivr = c1;
  }
  rc4.rcI = ks.I;
  rc4.rcJ = ks.J;
  bfIVl = ivl;
  bfIVr = ivr;
  bfChk.Xl = chkl;
  bfChk.Xr = chkr;
}

// The loop of Decode over N buffers at once: per buffer its own chaining values, checksum and
// generator; the key stream words of the N buffers are drawn in turn, and the four blocks of
// each buffer at the same offset go through one call of the block function. All lanes use the
// first cipher's tables (the callers checked that the keys are equal).
template <int N>
void TnxBlowFishRC4::DecodeLanes(TnxBlowFishRC4* const* aCiphers, std::uint8_t* const* aData, std::uint32_t aLen) {
  constexpr int kBlocks = 4;  // 8-byte blocks of each buffer per step
  const TnxBlowfishP& P = aCiphers[0]->bfP;
  const TnxBlowfishS& S = aCiphers[0]->bfS;
  std::uint8_t* d[N];
  TRC4Run ks[N];
  std::uint32_t ivl[N], ivr[N], chkl[N], chkr[N];
  for (int k = 0; k < N; ++k) d[k] = aData[k];
  LoadLanes<N>(aCiphers, ks, ivl, ivr, chkl, chkr);
  std::uint32_t i = 0;
  for (; aLen - i >= 8 * kBlocks; i += 8 * kBlocks) {
    std::uint32_t xl[N * kBlocks], xr[N * kBlocks];
#pragma GCC unroll 4
    for (int b = 0; b < kBlocks; ++b) {
#pragma GCC unroll 4
      for (int k = 0; k < N; ++k) xl[k * kBlocks + b] = nxGetLE32(d[k] + i + 8 * b) ^ ks[k].Word();
#pragma GCC unroll 4
      for (int k = 0; k < N; ++k) xr[k * kBlocks + b] = nxGetLE32(d[k] + i + 8 * b + 4) ^ ks[k].Word();
    }
    BFDecryptLanes<N * kBlocks>(P, S, xl, xr);
#pragma GCC unroll 4
    for (int k = 0; k < N; ++k) {
#pragma GCC unroll 4
      for (int b = 0; b < kBlocks; ++b) {
        std::uint8_t* q = d[k] + i + 8 * b;
        const std::uint32_t c0 = nxGetLE32(q), c1 = nxGetLE32(q + 4);
        const std::uint32_t p0 = xl[k * kBlocks + b] ^ ivl[k], p1 = xr[k * kBlocks + b] ^ ivr[k];
        nxPutLE32(q, p0);
        nxPutLE32(q + 4, p1);
        chkl[k] ^= p0;
        chkr[k] ^= p1;
        ivl[k] = c0;
        ivr[k] = c1;
      }
    }
  }
  for (; i < aLen; i += 8) {
    for (int k = 0; k < N; ++k) {
      std::uint8_t* q = d[k] + i;
      const std::uint32_t c0 = nxGetLE32(q), c1 = nxGetLE32(q + 4);
      std::uint32_t x0 = c0 ^ ks[k].Word();
      std::uint32_t x1 = c1 ^ ks[k].Word();
      BFDecrypt<true>(P, S, x0, x1);
      const std::uint32_t p0 = x0 ^ ivl[k], p1 = x1 ^ ivr[k];
      nxPutLE32(q, p0);
      nxPutLE32(q + 4, p1);
      chkl[k] ^= p0;
      chkr[k] ^= p1;
      ivl[k] = c0;
      ivr[k] = c1;
    }
  }
  StoreLanes<N>(aCiphers, ks, ivl, ivr, chkl, chkr);
}

void TnxBlowFishRC4::DecodeSideBySide(TnxBlowFishRC4* const* aCiphers, std::uint8_t* const* aData,
                                      std::uint32_t aCount, std::uint32_t aLen) {
  constexpr std::uint32_t kLanes = 2;
  if (aCount == 0) return;
  aCiphers[0]->CheckWholeBlocks(aLen);
  std::uint32_t i = 0;
  while (i < aCount) {
    const std::uint32_t n = KeyedAlike(aCiphers + i, aCount - i, kLanes);
    if (n == 2)
      DecodeLanes<2>(aCiphers + i, aData + i, aLen);
    else
      aCiphers[i]->Decode(aData[i], aLen);
    i += n;
  }
}

void TnxBlowFishRC4::Final(void* aMac) {
  std::uint32_t m0 = bfChk.Xl ^ bfRC4->KeyStream();
  std::uint32_t m1 = bfChk.Xr ^ bfRC4->KeyStream();
  BlockEncrypt(m0, m1);
  m0 ^= bfKSF.Xl;
  m1 ^= bfKSF.Xl;
  nxPutLE32(aMac, m0);
  nxPutLE32(static_cast<std::uint8_t*>(aMac) + 4, m1);
  bfMustReset = true;
}

void TnxBlowFishRC4::GetRandom64(void* aData) { nxGetRandomBytes(aData, 8); }

TnxBlowFishRC4& TnxBlowFishRC4::RandomCipher() {
  std::lock_guard<std::mutex> g(RandomCipherLock());
  auto& slot = RandomCipherSlot();
  if (!slot) {
    // Keyed from the operating system's random source, never from a clock.
    std::string seed(16, '\0');
    nxGetRandomBytes(seed.data(), seed.size());
    slot = std::make_unique<TnxBlowFishRC4>(seed);
    std::fill(seed.begin(), seed.end(), '\0');
  }
  return *slot;
}

void TnxBlowFishRC4::FreeRandomCipher() {
  std::lock_guard<std::mutex> g(RandomCipherLock());
  RandomCipherSlot().reset();
}

namespace {

// One absorbing step of the key derivation: 28-byte pieces key fresh ciphers that encode a
// 16-byte value in turn; the rest, with 0x80 after it, keys the last one.
void CipherHash(const std::uint8_t* aData, std::size_t aLen, std::uint8_t* aValue) {
  std::memset(aValue, 0, 16);
  std::size_t pos = 0;
  while (aLen - pos >= 28) {
    TnxBlowFishRC4 c(RawByteString(reinterpret_cast<const char*>(aData + pos), 28));
    c.Encode(aValue, 16);
    pos += 28;
  }
  RawByteString rest(reinterpret_cast<const char*>(aData + pos), aLen - pos);
  rest.push_back('\x80');
  TnxBlowFishRC4 c(rest);
  c.Encode(aValue, 16);
  std::fill(rest.begin(), rest.end(), '\0');
}

}  // namespace

std::unique_ptr<TnxBaseCipher> TnxBlowFishRC4::DeriveKey(const void* aPwd, std::uint32_t aPwdLen, const void* aSalt,
                                                         std::uint32_t aSaltLen, const RawByteString& aLabel) {
  RawByteString key(48, '\0');
  auto* k = reinterpret_cast<std::uint8_t*>(key.data());
  CipherHash(static_cast<const std::uint8_t*>(aSalt), aSalt ? aSaltLen : 0, k);
  CipherHash(reinterpret_cast<const std::uint8_t*>(aLabel.data()), aLabel.size(), k + 16);
  CipherHash(static_cast<const std::uint8_t*>(aPwd), aPwd ? aPwdLen : 0, k + 32);
  auto result = std::make_unique<TnxBlowFishRC4>(key);
  std::fill(key.begin(), key.end(), '\0');
  return result;
}

// ---- Alternative mode ---------------------------------------------------------------------------

void TnxBlowFishRC4::Encrypt256(std::uint8_t* aBlock) const {
  std::uint32_t c0 = 0, c1 = 0;
  for (int i = 0; i < 32; ++i) {
    std::uint8_t* b = aBlock + 8 * i;
    c0 ^= nxGetLE32(b);
    c1 ^= nxGetLE32(b + 4);
    BlockEncrypt(c0, c1);
    nxPutLE32(b, c0);
    nxPutLE32(b + 4, c1);
  }
  for (int i = 0; i < 31; ++i) {
    std::uint8_t* b = aBlock + 8 * i;
    c0 ^= nxGetLE32(b);
    c1 ^= nxGetLE32(b + 4);
    BlockEncrypt(c0, c1);
    nxPutLE32(b, c0);
    nxPutLE32(b + 4, c1);
  }
}

void TnxBlowFishRC4::Decrypt256(std::uint8_t* aBlock) const {
  std::uint32_t c0 = nxGetLE32(aBlock + 248), c1 = nxGetLE32(aBlock + 252);
  for (int i = 0; i < 31; ++i) {
    std::uint8_t* b = aBlock + 8 * i;
    std::uint32_t x0 = nxGetLE32(b), x1 = nxGetLE32(b + 4);
    std::uint32_t p0 = x0, p1 = x1;
    BlockDecrypt(p0, p1);
    nxPutLE32(b, p0 ^ c0);
    nxPutLE32(b + 4, p1 ^ c1);
    c0 = x0;
    c1 = x1;
  }
  c0 = c1 = 0;
  for (int i = 0; i < 32; ++i) {
    std::uint8_t* b = aBlock + 8 * i;
    std::uint32_t x0 = nxGetLE32(b), x1 = nxGetLE32(b + 4);
    std::uint32_t p0 = x0, p1 = x1;
    BlockDecrypt(p0, p1);
    nxPutLE32(b, p0 ^ c0);
    nxPutLE32(b + 4, p1 ^ c1);
    c0 = x0;
    c1 = x1;
  }
}

namespace {

void CheckAltLength(std::uint32_t aLen) {
  if (aLen < 256 || aLen % 256 != 0)
    throw EnxBaseCipherException(DBIERR_INVALIDPARAM,
                                 std::string("Length %d is not a positive multiple of 256 bytes"),
                                 TVarRecs{static_cast<std::int64_t>(aLen)});
}

void XorKeyStreamWords(TnxRC4& aGen, std::uint8_t* aData, std::uint32_t aLen) {
  for (std::uint32_t i = 0; i < aLen; i += 4) nxPutLE32(aData + i, nxGetLE32(aData + i) ^ aGen.KeyStream());
}

}  // namespace

void TnxBlowFishRC4::AltEncode(void* aData, std::uint32_t aLen) {
  CheckAltLength(aLen);
  auto* d = static_cast<std::uint8_t*>(aData);
  const TnxBlowFishRC4& rc = RandomCipher();
  TnxRC4 mixer;
  for (std::uint32_t p = 256; p < aLen; p += 256) mixer.Mix(d + p, 128);
  std::uint8_t k[256];
  std::memcpy(k, d, 256);
  XorKeyStreamWords(mixer, k, 256);
  rc.Encrypt256(k);
  std::memcpy(d, k, 256);
  rc.Encrypt256(d);
  TnxRC4 stream(k, 256);
  XorKeyStreamWords(stream, d + 256, aLen - 256);
  SecureZero(k);
}

void TnxBlowFishRC4::AltDecode(void* aData, std::uint32_t aLen) {
  CheckAltLength(aLen);
  auto* d = static_cast<std::uint8_t*>(aData);
  const TnxBlowFishRC4& rc = RandomCipher();
  std::uint8_t k[256];
  std::memcpy(k, d, 256);
  rc.Decrypt256(k);
  TnxRC4 stream(k, 256);
  XorKeyStreamWords(stream, d + 256, aLen - 256);
  TnxRC4 mixer;
  for (std::uint32_t p = 256; p < aLen; p += 256) mixer.Mix(d + p, 128);
  rc.Decrypt256(k);
  XorKeyStreamWords(mixer, k, 256);
  std::memcpy(d, k, 256);
  SecureZero(k);
}

// ---- Registration -------------------------------------------------------------------------------

namespace {
bool& CipherRegistered() {
  static bool registered = false;
  return registered;
}
}  // namespace

void nxRegisterBlowFishRC4Cipher() {
  if (CipherRegistered()) return;
  TnxBaseCipher::AltRegister(TnxBlowFishRC4::Class());
  nxRegisterKeyWrapClass(TnxBlowFishRC4::Class());
  CipherRegistered() = true;
}

void nxUnregisterBlowFishRC4Cipher() {
  if (!CipherRegistered()) return;
  TnxBlowFishRC4::FreeRandomCipher();
  TnxBaseCipher::AltUnregister(TnxBlowFishRC4::Class());
  nxUnregisterKeyWrapClass(TnxBlowFishRC4::Class());
  CipherRegistered() = false;
}

namespace {
// Unit start-up: the cipher serves the alternative mode and the key wrap.
struct TCipherUnit {
  TCipherUnit() { nxRegisterBlowFishRC4Cipher(); }
} gCipherUnit;
}  // namespace

}  // namespace korvi
