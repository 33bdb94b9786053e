#!/usr/bin/env python3
"""The book's calendar file read by a real parser (icalendar, as calendar programs read it): the page's own
function makes the file in Node from a few follow-ups, and every event must come back with its time in
Europe/Istanbul, its day, and its texts exactly as the rep typed them."""

import datetime
import json
import os
import subprocess
import sys
import unittest

import icalendar

BURASI = os.path.dirname(os.path.abspath(__file__))
NODE = os.environ.get("NODE", "node")

UZUN_NOT = "Şükrü Bey: fiyat, teslim; ödeme \\ peşin\nsonra tekrar ara " + "ğüşıöçİ" * 15
ADAYLAR = [
    {"anahtar": "yer:/maps/place/Kuaför Ali", "k": {
        "firma_adi": "Kuaför Ali", "telefon": "0532 123 45 67", "not": "ilk not; ikinci, üçüncü",
        "link": "https://www.google.com/maps/place/Kuaf%C3%B6r+Ali/@40.99,29.02,17z", "takip_sirasi": 2,
        "sektor": "kuaför", "il_ilce": "Kadıköy", "takip_tarihi": "2026-12-19", "takip_saati": "10:00",
        "takip_notu": UZUN_NOT, "takip_degisim": ""}},
    {"anahtar": "ad:berber|02165550000", "k": {
        "firma_adi": "Berber, Mehmet; ve Oğulları", "telefon": "-", "not": "", "sektor": "", "il_ilce": "",
        "takip_tarihi": "2027-03-01", "takip_saati": "", "takip_notu": "", "takip_degisim": ""}},
    {"anahtar": "ad:takipsiz|", "k": {
        "firma_adi": "Takipsiz", "telefon": "-", "not": "", "sektor": "", "il_ilce": "",
        "takip_tarihi": "", "takip_saati": "", "takip_notu": "", "takip_degisim": ""}},
    {"anahtar": "ad:gece|", "k": {
        "firma_adi": "Gece Eczanesi", "telefon": "0312 000 00 00", "not": "", "sektor": "", "il_ilce": "",
        "takip_tarihi": "2026-12-31", "takip_saati": "23:45", "takip_notu": "", "takip_degisim": ""}},
    # Done this morning: its event goes out again, cancelled.
    {"anahtar": "yer:/maps/place/Biten", "k": {
        "firma_adi": "Biten Kırtasiye", "telefon": "-", "not": "", "sektor": "", "il_ilce": "",
        "link": "https://www.google.com/maps/place/Biten", "takip_tarihi": "", "takip_saati": "", "takip_notu": "",
        "takip_degisim": "2026-12-18T07:00:00.000Z", "takip_eski_tarihi": "2026-12-17", "takip_eski_saati": "15:00",
        "takip_sirasi": 4}},
]

BETIK = """
const { pathToFileURL } = await import('node:url');
const t = await import(pathToFileURL(process.argv[1]).href);
const liste = JSON.parse(process.argv[2]);
process.stdout.write(t.icsOlustur(liste, new Date('2026-12-18T18:13:00Z')));
"""


def ics_yap():
    return subprocess.run([NODE, "--input-type=module", "-e", BETIK, os.path.join(BURASI, "..", "betik", "takip.js"),
                           json.dumps(ADAYLAR)],
                          check=True, capture_output=True).stdout


class takip_ics(unittest.TestCase):
    def setUp(self):
        self.ham = ics_yap()
        self.takvim = icalendar.Calendar.from_ical(self.ham)
        self.olaylar = {str(o["SUMMARY"]): o for o in self.takvim.walk("VEVENT")}

    def test_her_takip_bir_olay_istanbul_saatiyle(self):
        self.assertEqual(sorted(self.olaylar), ["Ara: Berber, Mehmet; ve Oğulları", "Ara: Biten Kırtasiye",
                                                "Ara: Gece Eczanesi (0312 000 00 00)",
                                                "Ara: Kuaför Ali (0532 123 45 67)"])
        saatli = self.olaylar["Ara: Kuaför Ali (0532 123 45 67)"]
        bas = saatli.decoded("DTSTART")
        self.assertEqual(bas.replace(tzinfo=None), datetime.datetime(2026, 12, 19, 10, 0))
        self.assertEqual(bas.utcoffset(), datetime.timedelta(hours=3))
        self.assertEqual(bas.astimezone(datetime.timezone.utc),
                         datetime.datetime(2026, 12, 19, 7, 0, tzinfo=datetime.timezone.utc))
        self.assertEqual(saatli.decoded("DTEND") - bas, datetime.timedelta(minutes=30))
        gece = self.olaylar["Ara: Gece Eczanesi (0312 000 00 00)"]
        self.assertEqual(gece.decoded("DTEND").replace(tzinfo=None), datetime.datetime(2027, 1, 1, 0, 15))
        # A calendar that knows no zone names goes by the file's own zone: UTC+3 all year.
        [dilim] = self.takvim.walk("VTIMEZONE")
        self.assertEqual(dilim["TZID"], "Europe/Istanbul")
        self.assertEqual([(k.name, k.decoded("TZOFFSETFROM"), k.decoded("TZOFFSETTO")) for k in dilim.subcomponents],
                         [("STANDARD", datetime.timedelta(hours=3), datetime.timedelta(hours=3))])

    def test_saatsiz_takip_tum_gun_olayidir(self):
        o = self.olaylar["Ara: Berber, Mehmet; ve Oğulları"]
        self.assertEqual(o.decoded("DTSTART"), datetime.date(2027, 3, 1))
        self.assertNotIsInstance(o.decoded("DTSTART"), datetime.datetime)
        self.assertEqual(o.decoded("DTEND"), datetime.date(2027, 3, 2))
        self.assertNotIn("DESCRIPTION", o)

    def test_metinler_oldugu_gibi_geri_okunur(self):
        o = self.olaylar["Ara: Kuaför Ali (0532 123 45 67)"]
        self.assertEqual(str(o["DESCRIPTION"]),
                         "Telefon: 0532 123 45 67\nYapılacak: " + UZUN_NOT +
                         "\nNot: ilk not; ikinci, üçüncü\nArama: kuaför · Kadıköy")
        self.assertEqual(o.decoded("DTSTAMP").astimezone(datetime.timezone.utc),
                         datetime.datetime(2026, 12, 18, 18, 13, tzinfo=datetime.timezone.utc))
        uidler = [str(e["UID"]) for e in self.takvim.walk("VEVENT")]
        self.assertEqual(len(set(uidler)), 4)

    def test_biten_takip_ayni_olayin_iptalidir(self):
        o = self.olaylar["Ara: Biten Kırtasiye"]
        self.assertEqual(str(o["STATUS"]), "CANCELLED")
        self.assertEqual(int(o["SEQUENCE"]), 4)
        self.assertEqual(o.decoded("DTSTART").replace(tzinfo=None), datetime.datetime(2026, 12, 17, 15, 0))
        self.assertEqual(list(o.walk("VALARM")), [])
        self.assertEqual(str(o["URL"]), "https://www.google.com/maps/place/Biten")

    def test_her_etkin_olayin_hatirlatmasi_var(self):
        beklenen = {"Ara: Kuaför Ali (0532 123 45 67)": -datetime.timedelta(minutes=15),
                    "Ara: Gece Eczanesi (0312 000 00 00)": -datetime.timedelta(minutes=15),
                    "Ara: Berber, Mehmet; ve Oğulları": datetime.timedelta(hours=9)}
        for ozet, tetik in beklenen.items():
            o = self.olaylar[ozet]
            [alarm] = o.walk("VALARM")
            self.assertEqual(str(alarm["ACTION"]), "DISPLAY", ozet)
            self.assertEqual(alarm.decoded("TRIGGER"), tetik, ozet)
            self.assertTrue(str(alarm["DESCRIPTION"]), ozet)
            self.assertNotIn("STATUS", o)
        self.assertEqual(int(self.olaylar["Ara: Kuaför Ali (0532 123 45 67)"]["SEQUENCE"]), 2)
        self.assertEqual(str(self.olaylar["Ara: Kuaför Ali (0532 123 45 67)"]["URL"]),
                         "https://www.google.com/maps/place/Kuaf%C3%B6r+Ali/@40.99,29.02,17z")
        self.assertNotIn("URL", self.olaylar["Ara: Gece Eczanesi (0312 000 00 00)"])

    def test_dosya_satirlari_kurala_uyar(self):
        satirlar = self.ham.split(b"\r\n")
        self.assertEqual(satirlar[-1], b"")
        for s in satirlar:
            self.assertNotIn(b"\n", s)
            self.assertLessEqual(len(s), 75, s)
        self.assertTrue(any(s.startswith(b" ") for s in satirlar), "the long note was not folded")
        self.ham.decode("utf-8")  # whole characters on every line


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
