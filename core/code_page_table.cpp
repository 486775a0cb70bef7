// The code-page table: 142 rows in their fixed order (look-ups take the first match, so the
// order decides between rows of the same name). Generated from the table of code pages; keep the order.
#include "core/code_pages.h"

namespace ql::code_page_detail {

// Support starts empty; each row's is filled once, when the row is first looked up.
TQlCodePageData CodePageRows[CodePageCount] = {
    {1, 1252, "windows-1252", u"Windows Western Europe", efAnsi, 0},  // 0
    {1, 1250, "windows-1250", u"Windows Eastern Europe", efAnsi, 0},  // 1
    {3, 1251, "windows-1251", u"Windows Cyrillic", efAnsi, 0},  // 2
    {2, 1253, "windows-1253", u"Windows Greek", efAnsi, 0},  // 3
    {1, 1254, "windows-1254", u"Windows Turkish", efAnsi, 0},  // 4
    {5, 1255, "windows-1255", u"Windows Hebrew", efAnsi, 0},  // 5
    {4, 1256, "windows-1256", u"Windows Arabic", efAnsi, 0},  // 6
    {1, 1257, "windows-1257", u"Windows Baltic", efAnsi, 0},  // 7
    {1, 1258, "windows-1258", u"Windows Vietnam", efAnsi, 0},  // 8
    {10, 874, "windows-874", u"Windows Thai", efAnsi, 0},  // 9
    {6, 932, "shift_jis", u"Windows Japanese, Shift-JIS", efAnsi, 0},  // 10
    {8, 936, "gb2312", u"Windows Simplified Chinese, GB2312", efAnsi, 0},  // 11
    {9, 949, "ks_c_5601-1987", u"Windows Korean, KSC5601", efAnsi, 0},  // 12
    {7, 950, "big5", u"Windows Traditional Chinese, Big5", efAnsi, 0},  // 13
    {1, 28591, "iso-8859-1", u"ISO 8859-1 Latin 1", efIso, 0},  // 14
    {1, 28592, "iso-8859-2", u"ISO 8859-2 Central Europe", efIso, 0},  // 15
    {1, 28593, "iso-8859-3", u"ISO 8859-3 Latin 3", efIso, 0},  // 16
    {1, 28594, "iso-8859-4", u"ISO 8859-4 Baltic", efIso, 0},  // 17
    {3, 28595, "iso-8859-5", u"ISO 8859-5 Cyrillic", efIso, 0},  // 18
    {4, 28596, "iso-8859-6", u"ISO 8859-6 Arabic", efIso, 0},  // 19
    {2, 28597, "iso-8859-7", u"ISO 8859-7 Greek", efIso, 0},  // 20
    {5, 28598, "iso-8859-8", u"ISO 8859-8 Hebrew Visual Ordering", efIso, 0},  // 21
    {1, 28599, "iso-8859-9", u"ISO 8859-9 Turkish", efIso, 0},  // 22
    {1, 28605, "iso-8859-15", u"ISO 8859-15 European", efIso, 0},  // 23
    {5, 38598, "iso-8859-8-i", u"ISO 8859-8 Hebrew Logical Ordering", efIso, 0},  // 24
    {6, 50220, "iso-2022-jp", u"ISO 2022 Japanese with no half-width Katakana", efIso, 0},  // 25
    {6, 50221, "csISO2022JP", u"ISO 2022 Japanese with half-width Katakana", efIso, 0},  // 26
    {6, 50222, "iso-2022-jp", u"ISO 2022 Japanese JIS X 0201-1989", efIso, 0},  // 27
    {9, 50225, "iso-2022-kr", u"ISO 2022 Korean", efIso, 0},  // 28
    {8, 50227, "iso-2022-cn", u"ISO 2022 Simplified Chinese", efIso, 0},  // 29
    {7, 50229, "iso-2022-tw", u"ISO 2022 Traditional Chinese", efIso, 0},  // 30
    {1, 20269, "iso-6937", u"ISO 6937 Non-Spacing Accent", efIso, 0},  // 31
    {1, 10000, "macintosh", u"Mac Roman", efMac, 0},  // 32
    {6, 10001, "x-mac-japanese", u"Mac Japanese", efMac, 0},  // 33
    {7, 10002, "x-mac-chinesetrad", u"Mac Traditional Chinese", efMac, 0},  // 34
    {9, 10003, "x-mac-korean", u"Mac Korean", efMac, 0},  // 35
    {4, 10004, "x-mac-arabic", u"Mac Arabic", efMac, 0},  // 36
    {5, 10005, "x-mac-hebrew", u"Mac Hebrew", efMac, 0},  // 37
    {2, 10006, "x-mac-greek", u"Mac Greek", efMac, 0},  // 38
    {3, 10007, "x-mac-cyrillic", u"Mac Cyrillic", efMac, 0},  // 39
    {8, 10008, "x-mac-chinesesimp", u"Mac Simplified Chinese", efMac, 0},  // 40
    {1, 10010, "x-mac-romania", u"Mac Romania", efMac, 0},  // 41
    {3, 10017, "x-mac-ukraine", u"Mac Ukraine", efMac, 0},  // 42
    {10, 10021, "x-mac-thai", u"Mac Thai", efMac, 0},  // 43
    {1, 10029, "x-mac-latin", u"Mac Latin", efMac, 0},  // 44
    {1, 10079, "x-mac-icelandic", u"Mac Icelandic", efMac, 0},  // 45
    {1, 10081, "x-mac-turkish", u"Mac Turkish", efMac, 0},  // 46
    {1, 10082, "x-mac-croatian", u"Mac Croatian", efMac, 0},  // 47
    {4, 708, "ASMO-708", u"Arabic ASMO", efOem, 0},  // 48
    {4, 720, "DOS-720", u"Arabic Transparent ASMO", efOem, 0},  // 49
    {2, 737, "ibm737", u"OEM Greek", efOem, 0},  // 50
    {1, 775, "ibm775", u"OEM Baltic", efOem, 0},  // 51
    {1, 850, "ibm850", u"OEM Latin 1", efOem, 0},  // 52
    {1, 852, "ibm852", u"OEM Latin 2", efOem, 0},  // 53
    {3, 855, "ibm855", u"OEM Cyrillic", efOem, 0},  // 54
    {1, 857, "ibm857", u"OEM Turkish", efOem, 0},  // 55
    {1, 858, "ibm858", u"OEM Latin 1 + Euro", efOem, 0},  // 56
    {1, 860, "ibm860", u"OEM Portuguese", efOem, 0},  // 57
    {1, 861, "ibm861", u"OEM Icelandic", efOem, 0},  // 58
    {5, 862, "DOS-862", u"OEM Hebrew", efOem, 0},  // 59
    {1, 863, "DOS-863", u"OEM Canadian French", efOem, 0},  // 60
    {4, 864, "DOS-864", u"OEM Arabic", efOem, 0},  // 61
    {1, 865, "DOS-865", u"OEM Nordic", efOem, 0},  // 62
    {3, 866, "cp866", u"OEM Russian", efOem, 0},  // 63
    {2, 869, "ibm869", u"OEM Greek", efOem, 0},  // 64
    {1, 870, "CP870", u"EBCDIC Latin 2", efEbcdic, 0},  // 65
    {2, 875, "x-EBCDIC-GreekModern", u"EBCDIC Greek", efEbcdic, 0},  // 66
    {1, 1026, "CP1026", u"EBCDIC Turkish", efEbcdic, 0},  // 67
    {1, 1047, "ebcdic-1047", u"EBCDIC Latin 1", efEbcdic, 0},  // 68
    {1, 1140, "x-ebcdic-cp-us-euro", u"EBCDIC US/Canada + Euro", efEbcdic, 0},  // 69
    {1, 1141, "x-ebcdic-germany-euro", u"EBCDIC Germany + Euro", efEbcdic, 0},  // 70
    {1, 1142, "x-ebcdic-denmarknorway-euro", u"EBCDIC Denmark/Norway + Euro", efEbcdic, 0},  // 71
    {1, 1143, "x-ebcdic-finlandsweden-euro", u"EBCDIC Finland/Sweden + Euro", efEbcdic, 0},  // 72
    {1, 1144, "x-ebcdic-italy-euro", u"EBCDIC Italy + Euro", efEbcdic, 0},  // 73
    {1, 1145, "x-ebcdic-spain-euro", u"EBCDIC Latin America/Spain + Euro", efEbcdic, 0},  // 74
    {1, 1146, "x-ebcdic-uk-euro", u"EBCDIC United Kingdom + Euro", efEbcdic, 0},  // 75
    {1, 1147, "x-ebcdic-france-euro", u"EBCDIC France + Euro", efEbcdic, 0},  // 76
    {1, 1148, "x-ebcdic-international-euro", u"EBCDIC International + Euro", efEbcdic, 0},  // 77
    {1, 1149, "x-ebcdic-icelandic-euro", u"EBCDIC Icelandic + Euro", efEbcdic, 0},  // 78
    {1, 20273, "x-EBCDIC-Germany", u"EBCDIC Germany", efEbcdic, 0},  // 79
    {1, 20277, "x-EBCDIC-DenmarkNorway", u"EBCDIC Denmark/Norway", efEbcdic, 0},  // 80
    {1, 20278, "x-EBCDIC-FinlandSweden", u"EBCDIC Finland/Sweden", efEbcdic, 0},  // 81
    {1, 20280, "x-EBCDIC-Italy", u"EBCDIC Italy", efEbcdic, 0},  // 82
    {1, 20284, "X-EBCDIC-Spain", u"EBCDIC Latin America/Spain", efEbcdic, 0},  // 83
    {1, 20285, "x-EBCDIC-UK", u"EBCDIC United Kingdom", efEbcdic, 0},  // 84
    {6, 20290, "x-EBCDIC-JapaneseKatakana", u"EBCDIC Japanese Katakana Extended", efEbcdic, 0},  // 85
    {1, 20297, "x-EBCDIC-France", u"EBCDIC France", efEbcdic, 0},  // 86
    {4, 20420, "x-EBCDIC-Arabic", u"EBCDIC Arabic", efEbcdic, 0},  // 87
    {2, 20423, "x-EBCDIC-Greek", u"EBCDIC Greek", efEbcdic, 0},  // 88
    {5, 20424, "x-EBCDIC-Hebrew", u"EBCDIC Hebrew", efEbcdic, 0},  // 89
    {9, 20833, "x-EBCDIC-KoreanExtended", u"EBCDIC Korean Extended", efEbcdic, 0},  // 90
    {10, 20838, "x-EBCDIC-Thai", u"EBCDIC Thai", efEbcdic, 0},  // 91
    {1, 20871, "x-EBCDIC-Icelandic", u"EBCDIC Icelandic", efEbcdic, 0},  // 92
    {3, 20880, "x-EBCDIC-CyrillicRussian", u"EBCDIC Cyrillic Russian", efEbcdic, 0},  // 93
    {1, 20905, "x-EBCDIC-Turkish", u"EBCDIC Turkish", efEbcdic, 0},  // 94
    {1, 20924, "ebcdic-20924", u"EBCDIC Latin 1 + Euro", efEbcdic, 0},  // 95
    {3, 21025, "x-EBCDIC-CyrillicSerbianBulgarian", u"EBCDIC Cyrillic Serbian, Bulgarian", efEbcdic, 0},  // 96
    {6, 50930, "x-EBCDIC-JapaneseAndKana", u"EBCDIC Japanese Katakana Extended and Japanese", efEbcdic, 0},  // 97
    {6, 50931, "x-EBCDIC-JapaneseAndUSCanada", u"EBCDIC US/Canada and Japanese", efEbcdic, 0},  // 98
    {9, 50933, "x-EBCDIC-KoreanAndKoreanExtended", u"EBCDIC Korean Extended and Korean", efEbcdic, 0},  // 99
    {8, 50935, "x-EBCDIC-SimplifiedChinese", u"EBCDIC Simplified Chinese", efEbcdic, 0},  // 100
    {7, 50937, "x-EBCDIC-TraditionalChinese", u"EBCDIC Traditional Chinese", efEbcdic, 0},  // 101
    {6, 50939, "x-EBCDIC-JapaneseAndJapaneseLatin", u"EBCDIC Japanese Latin Extended and Japanese", efEbcdic, 0},  // 102
    {0, 65000, "utf-7", u"UTF-7", efUtf8, 0},  // 103
    {0, 65001, "utf-8", u"UTF-8", efUtf8, 0},  // 104
    {0, 1200, "unicode", u"Unicode little endian", efUtf16Le, 0},  // 105
    {0, 1201, "unicodeFFFE", u"Unicode big endian", efUtf16Be, 0},  // 106
    {9, 1361, "Johab", u"Korean Johab", efOther, 0},  // 107
    {7, 20000, "x-Chinese-CNS", u"CNS Taiwan", efOther, 0},  // 108
    {7, 20001, "x-Chinese-TCA", u"TCA Taiwan", efOther, 0},  // 109
    {7, 20002, "x-Chinese-Eten", u"Elten Taiwan", efOther, 0},  // 110
    {7, 20003, "x-Chinese-IBM5550", u"IBM5550 Taiwan", efOther, 0},  // 111
    {7, 20004, "x-Chinese-TeleText", u"TeleText Taiwan", efOther, 0},  // 112
    {7, 20005, "x-Chinese-Wang", u"Wang Taiwan", efOther, 0},  // 113
    {1, 20105, "x-IA5", u"IA5 International", efOther, 0},  // 114
    {1, 20106, "x-IA5-German", u"IA5 German", efOther, 0},  // 115
    {1, 20107, "x-IA5-Swedish", u"IA5 Swedish", efOther, 0},  // 116
    {1, 20108, "x-IA5-Norwegian", u"IA5 Norwegian", efOther, 0},  // 117
    {1, 20127, "us-ascii", u"US ASCII", efOther, 0},  // 118
    {1, 20261, "20261", u"T.61", efOther, 0},  // 119
    {3, 20866, "koi8-r", u"Russian KOI8", efOther, 0},  // 120
    {6, 20932, "jisx", u"JIS X 0208-1990 & 0212-1990", efOther, 0},  // 121
    {8, 20936, "gbk", u"Simplified Chinese GB2312", efOther, 0},  // 122
    {9, 20949, "wansung", u"Korean Wansung", efOther, 0},  // 123
    {1, 21027, "21027", u"Ext Alpha Lowercase", efOther, 0},  // 124
    {3, 21866, "koi8-u", u"Ukranian KOI8-U", efOther, 0},  // 125
    {6, 51932, "euc-jp", u"EUC Japanese", efOther, 0},  // 126
    {8, 51936, "euc-cn", u"EUC Simplified Chinese", efOther, 0},  // 127
    {9, 51949, "euc-kr", u"EUC Korean", efOther, 0},  // 128
    {7, 51950, "euc-tw", u"EUC Traditional Chinese", efOther, 0},  // 129
    {8, 52936, "hz-gb-2312", u"HZ-GB2312 Simplified Chinese", efOther, 0},  // 130
    {8, 54936, "GB18030", u"GB18030 Simplified Chinese", efOther, 0},  // 131
    {15, 57002, "x-iscii-de", u"ISCII Devanagari", efOther, 0},  // 132
    {16, 57003, "x-iscii-be", u"ISCII Bengali", efOther, 0},  // 133
    {19, 57004, "x-iscii-ta", u"ISCII Tamil", efOther, 0},  // 134
    {20, 57005, "x-iscii-te", u"ISCII Telugu", efOther, 0},  // 135
    {16, 57006, "x-iscii-as", u"ISCII Assamese", efOther, 0},  // 136
    {18, 57007, "x-iscii-or", u"ISCII Oriya", efOther, 0},  // 137
    {21, 57008, "x-iscii-ka", u"ISCII Kannada", efOther, 0},  // 138
    {22, 57009, "x-iscii-ma", u"ISCII Malayalam", efOther, 0},  // 139
    {23, 57010, "x-iscii-gu", u"ISCII Gujarati", efOther, 0},  // 140
    {17, 57011, "x-iscii-pa", u"ISCII Punjabi", efOther, 0},  // 141
};

}  // namespace ql::code_page_detail
