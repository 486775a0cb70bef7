#!/usr/bin/python3
# Writes stems.tsv: language code, word, stem as Snowball's own Python stemmers (Debian package
# python3-snowballstemmer, generated from the Snowball sources independently of libstemmer) give
# them. The memory lower-cases words before stemming; so does this script.
import snowballstemmer

WORDS = {
    "en": ["running", "files", "opened", "opening", "generalization", "happiness", "cities", "agreed",
           "printing", "dialogs", "settings", "translation", "translations", "the", "windows", "saved"],
    "de": ["Häuser", "Dateien", "geöffnet", "öffnen", "Übersetzungen", "Einstellungen", "Speichern",
           "gespeichert", "Fenster", "Straße", "aufeinanderfolgenden", "Drucker"],
    "fr": ["fichiers", "ouvrir", "ouvert", "enregistrement", "enregistrer", "paramètres", "traductions",
           "fenêtres", "imprimante", "continuellement", "été", "nationalité"],
    "es": ["archivos", "abrir", "abierto", "guardando", "configuración", "traducciones", "ventanas",
           "impresora", "rápidamente", "canciones", "niños", "útil"],
    "ru": ["файлы", "открыть", "открытие", "сохранение", "сохранить", "настройки", "переводы",
           "окна", "принтер", "быстро", "ёлки", "красивейший"],
    "fi": ["tiedostot", "avaa", "avaaminen", "tallenna", "tallennettu", "asetukset", "käännökset",
           "ikkunat", "tulostin", "talossa", "kirjoittaa", "järjestelmä"],
}
ALGORITHMS = {"en": "english", "de": "german", "fr": "french", "es": "spanish", "ru": "russian", "fi": "finnish"}

with open("stems.tsv", "w", encoding="utf-8") as out:
    for code, words in WORDS.items():
        stemmer = snowballstemmer.stemmer(ALGORITHMS[code])
        for word in words:
            out.write(f"{code}\t{word}\t{stemmer.stemWord(word.lower())}\n")
