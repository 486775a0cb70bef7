#!/usr/bin/env python3
"""Writes expected.tsv: text and its bytes in code pages, as Python's own codecs convert them.

Each line: code page, kind, UTF-8 of the text in hex, bytes in the code page in hex.
kind "exact": the page holds every character, so the bytes must match both ways.
kind "lossy": the page cannot hold some characters; they become "?" in the page.
Run: python3 make_expected.py > expected.tsv
"""
import codecs

WESTERN = "Grüße, café à la crème – naïve façade ÆØÅ æøå ñ ¿¡ «» © ® ° ± µ ¼ ½ € ‰ ‘’ “” • … ™"
CENTRAL = "Příliš žluťoučký kůň úpěl ďábelské ódy ŁÓDŹ źdźbło ŐŰ őű Ăâ Şş Ţţ"
CYRILLIC = "Съешь же ещё этих мягких французских булок, да выпей чаю ЁЇЄІЎ ёїєіў Ґґ"
GREEK = "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία ΆΈΉΊΌΎΏ ϊϋΐΰ"
TURKISH = "Pijamalı hasta yağız şoföre çabucak güvendi İı Ğğ Şş"
HEBREW = "דג סקרן שט בים מאוכזב ולפתע מצא חברה ₪"
ARABIC = "صِف خَلقَ خَودِ كَمِثلِ الشَمسِ إِذ بَزَغَت ، ؛ ؟"
BALTIC = "Ąą Čč Ęę Ėė Įį Šš Ųų Ūū Žž Āā Ēē Ģģ Īī Ķķ Ļļ Ņņ Õõ Ää Öö Üü"
VIETNAMESE = "Tiếng Việt có dấu đ Đ ư ơ Ư Ơ ă â ê ô ₫"
THAI = "เป็นมนุษย์สุดประเสริฐเลิศคุณค่า ๑๒๓"
JAPANESE = "いろはにほへと ちりぬるを カタカナ 漢字 日本語 ｶﾀｶﾅ ①②"
JAPANESE_NOKANA = "いろはにほへと ちりぬるを カタカナ 漢字 日本語"
SIMPLIFIED = "中华人民共和国 简体中文 汉字 “引号” 。，"
TRADITIONAL = "中華民國 繁體中文 漢字 「引號」 。，"
KOREAN = "대한민국 한국어 키스의 고유조건은 입술끼리 만나야 하고"
ASCII_ONLY = "Hello, World! 0123456789 ~`@#$%^&*()_+-={}[]|\\:;\"'<>,.?/"
ZERO = "a\x00b\x00"  # every #0 stays at its place; a final #0 stays too

# (code page, Python codec, texts the page holds, a text it cannot hold wholly)
PAGES = [
    (1250, "cp1250", [CENTRAL, ZERO], "Ā Ω 中"),
    (1251, "cp1251", [CYRILLIC], "Ā Ω 中"),
    (1252, "cp1252", [WESTERN, ZERO], "Ā Ω 中 Ł"),
    (1253, "cp1253", [GREEK], "Ā Ж 中"),
    (1254, "cp1254", [TURKISH], "Ā Ω 中"),
    (1255, "cp1255", [HEBREW], "Ā Ω 中"),
    (1256, "cp1256", [ARABIC], "Ā Ω 中"),
    (1257, "cp1257", [BALTIC], "Ω 中"),
    (1258, "cp1258", [VIETNAMESE.replace("ế", "ê").replace("ệ", "ê").replace("ấ", "â")], "Ω 中"),
    (874, "cp874", [THAI], "Ā Ω 中"),
    (932, "cp932", [JAPANESE, ZERO], "Ā Ω€ 한"),
    (936, "gbk", [SIMPLIFIED], "Ā 한"),  # Python's gbk lacks the euro at 80 hex that page 936 has
    (949, "cp949", [KOREAN], "Ā€ 中华"),
    (950, "cp950", [TRADITIONAL], "Ā 한"),
    (20866, "koi8_r", [CYRILLIC.replace("ЇЄІЎ", "").replace("їєіў", "").replace("Ґґ", "")], "Ї Ω"),
    (21866, "koi8_u", [CYRILLIC.replace("Ў", "").replace("ў", "")], "Ω 中"),
    (28591, "latin_1", [WESTERN.split(" €")[0].replace("–", "-"), ZERO], "€ Ω 中"),
    (28592, "iso8859_2", ["Příliš žluťoučký kůň úpěl ďábelské ódy ŁÓDŹ źdźbło ŐŰ őű Ăâ"], "€ Ω"),
    (28593, "iso8859_3", ["Ħħ Ĥĥ Ġġ Ĵĵ Ŝŝ Ŭŭ Ċċ Ĉĉ"], "€ Ω"),
    (28594, "iso8859_4", ["Ąą Čč Ęę Ėė Įį Šš Ųų Ūū Žž Āā Ēē Ģģ Īī Ķķ Ļļ Ņņ Õõ"], "€ Ω"),
    (28595, "iso8859_5", ["Съешь же ещё этих мягких французских булок ЁЇЄІЎ"], "€ Ω"),
    (28596, "iso8859_6", ["صف خلق خود كمثل الشمس ، ؛ ؟"], "€ Ω"),
    (28597, "iso8859_7", [GREEK], "Ж 中"),
    (28598, "iso8859_8", [HEBREW.replace(" ₪", "")], "€ Ω"),
    (28599, "iso8859_9", [TURKISH], "€ Ω"),
    (28605, "iso8859_15", ["Grüße, café € Œœ Šš Žž Ÿ"], "Ω 中"),
    (50220, "iso2022_jp", [JAPANESE_NOKANA, ASCII_ONLY], "Ω€ 한"),
    (50225, "iso2022_kr", [KOREAN], "한 Ā 中"),
    (51932, "euc_jp", [JAPANESE_NOKANA], None),
    (51949, "euc_kr", [KOREAN], None),
    (52936, "hz", [SIMPLIFIED.replace("“", "").replace("”", "") + "."], None),  # ends in ASCII
    (54936, "gb18030", [SIMPLIFIED + TRADITIONAL + KOREAN + "Ā 𝄞"], None),
    (65000, "utf_7", [WESTERN + " 中 𝄞"], None),
    (65001, "utf_8", [WESTERN + CYRILLIC + JAPANESE + " 𝄞", ZERO], None),
    (1200, "utf_16_le", [WESTERN + JAPANESE + " 𝄞", ZERO], None),
    (1201, "utf_16_be", [WESTERN + JAPANESE + " 𝄞", ZERO], None),
    (20127, "ascii", [ASCII_ONLY], "é"),
    (850, "cp850", ["Grüße, café ÆØÅ æøå ñ ¿¡ «» ½ ¼"], "€ Ω"),
    (852, "cp852", ["Příliš žluťoučký kůň úpěl ďábelské ódy"], "€"),
    (855, "cp855", ["Съешь же ещё этих мягких"], "€"),
    (857, "cp857", [TURKISH], "€"),
    (858, "cp858", ["Grüße € café"], "Ω"),
    (866, "cp866", ["Съешь же ещё этих мягких французских булок"], "€"),
    (869, "cp869", [GREEK.split(" Ά")[0]], "€"),
    (10000, "mac_roman", ["Grüße, café – € ™ ∂ ∑ π"], "Ω中"),
    (10007, "mac_cyrillic", ["Съешь же ещё этих мягких"], "中"),
    (1140, "cp1140", [ASCII_ONLY.replace("[]", "").replace("^", "").replace("|", ""), "Grüße € café"], "Ω"),
    (1026, "cp1026", ["Pijamalı hasta yağız şoföre"], "€"),
    (875, "cp875", ["Ξεσκεπάζω την"], "€"),
]

def hexs(b):
    return b.hex()

def main():
    print("# code page\tkind\ttext (UTF-8, hex)\tbytes (hex); written by make_expected.py")
    for cp, codec, texts, lossy in PAGES:
        for text in texts:
            data = codecs.encode(text, codec)
            assert codecs.decode(data, codec) == text, (cp, text)
            print(f"{cp}\texact\t{hexs(text.encode('utf-8'))}\t{hexs(data)}")
        if lossy:
            data = codecs.encode(lossy, codec, errors="replace")
            print(f"{cp}\tlossy\t{hexs(lossy.encode('utf-8'))}\t{hexs(data)}")

if __name__ == "__main__":
    main()
