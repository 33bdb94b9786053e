#!/usr/bin/env python3
"""The rep's guide quotes the program's own texts (buttons, filters, messages) in double quotes, so that a rep
finds on the screen what the guide names. Each such text must still be one the program, its page or its installer
has: a button renamed or a message reworded fails here, not in front of a rep with the guide in hand."""

import pathlib
import re
import sys
import unittest

KOK = pathlib.Path(__file__).resolve().parent.parent
KILAVUZ = KOK / "paketleme" / "KULLANIM.txt"

# Where the texts a rep sees are written: the page, the program, the
# installer and the package's notes. Tests and the packages npm brings are
# left out: a text only a test holds is no text of the program's.
KAYNAKLAR = ["sayfa", "app", "scraper", "launcher", "platform", "paketleme", "scripts/package-windows"]
UZANTILAR = {".html", ".js", ".mjs", ".cpp", ".hpp", ".nsi", ".nsh", ""}

# What the guide quotes that is not the program's text: examples of what a
# rep types or sees filled in, texts the page puts together from parts,
# and the words of other programs (Excel, the desktop's Yes/No, Google).
DENETLENMEYENLER = {
    "0216 444 55 66",  # an example number in the grouping
    "Defterde: Arandı",  # "Defterde: " and the lead's status
    "Bugün N arama",  # the count of today's calls
    "Son görüşme: dün 14:30 · Ulaşılamadı",  # the last call's day, time and outcome
    "Görüşmeler (N)",  # the count of calls
    "Unicode metin",  # Excel's name of a file type
    "Evet",  # the desktop question's buttons
    "Hayır",
    "devam etmeden önce",  # Google's consent page
}


def tek_bosluk(metin):
    return re.sub(r"\s+", " ", metin)


def kaynak_metni():
    parcalar = []
    for ad in KAYNAKLAR:
        yol = KOK / ad
        dosyalar = [yol] if yol.is_file() else sorted(p for p in yol.rglob("*") if p.is_file())
        for dosya in dosyalar:
            goreli = dosya.relative_to(KOK).parts
            if "node_modules" in goreli or "test" in goreli or "_test" in dosya.stem or dosya == KILAVUZ:
                continue
            if dosya.suffix in UZANTILAR or dosya == yol:
                parcalar.append(dosya.read_text(encoding="utf-8", errors="replace"))
    return tek_bosluk("\n".join(parcalar))


def alintilar(kilavuz):
    """The guide's double-quoted texts, a line break inside one read as a space."""
    return [tek_bosluk(a) for a in re.findall(r'"([^"\n]+(?:\n[^"\n]+)*)"', kilavuz)]


class kilavuz_metinleri(unittest.TestCase):
    def test_alintilanan_her_metin_programda_var(self):
        kaynak = kaynak_metni()
        denetlenen = 0
        eksikler = []
        for alinti in alintilar(KILAVUZ.read_text(encoding="utf-8")):
            if alinti in DENETLENMEYENLER:
                continue
            # "..." stands for what the program fills in: each piece around it
            # must be there.
            for parca in filter(None, (p.strip() for p in alinti.split("..."))):
                denetlenen += 1
                if parca not in kaynak:
                    eksikler.append(parca)
        self.assertEqual(eksikler, [], "the guide quotes texts the program no longer has")
        # A guide whose quotes were all lost would pass the loop above.
        self.assertGreater(denetlenen, 50)


if __name__ == "__main__":
    sys.exit(unittest.main())
