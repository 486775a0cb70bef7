# Prints the string literals GNU xgettext finds in each file named on the command line as
# "LANGUAGE:PATH" (xgettext's -L name): a line "F<TAB>PATH", then "M<TAB>text" for every
# literal's text, escapes resolved and adjacent parts joined. Backslashes, tabs and line breaks
# are written as \\, \t, \n and \r. The files are read in Windows-1252, as the program writes them.
import re
import subprocess
import sys

ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "a": "\a", "b": "\b", "f": "\f", "v": "\v", "\\": "\\", '"': '"'}


def unquote(text):
    """The text of one PO string (without its quotes), its C escapes resolved."""
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        e = text[i + 1]
        octal = re.match(r"[0-7]{1,3}", text[i + 1:])
        if e in ESCAPES:
            out.append(ESCAPES[e])
            i += 2
        elif octal:
            out.append(chr(int(octal.group(0), 8)))
            i += 1 + len(octal.group(0))
        else:
            out.append(e)
            i += 2
    return "".join(out)


def msgids(po):
    ids, current, key = [], None, None
    for line in po.splitlines() + [""]:
        if line.startswith("msgid "):
            key, current = "msgid", [unquote(line[7:-1])]
        elif line.startswith('"') and key == "msgid":
            current.append(unquote(line[1:-1]))
        else:
            if key == "msgid":
                ids.append("".join(current))
            key = line.split(" ", 1)[0] if line.startswith("msg") else None
    return ids


def shown(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


for arg in sys.argv[1:]:
    language, path = arg.split(":", 1)
    run = subprocess.run(["xgettext", "-a", "--no-location", "--omit-header", "--no-wrap", "-L", language,
                          "--from-code=CP1252", "-o", "-", path], capture_output=True)
    print("F\t" + path)
    if run.returncode != 0:
        print("E\t" + shown(run.stderr.decode("utf-8", "replace")))
        continue
    for text in msgids(run.stdout.decode("utf-8")):
        print("M\t" + shown(text))
