#!/usr/bin/env python3
"""Test-only: the resources of a Windows program, read from its PE file, as
JSON on standard output: the version block's strings and fixed numbers, the
manifest's text, and the images of its first icon group (the icon Explorer
shows), each as the SHA-256 of its bytes. With --ico FILE it prints the
images of an .ico file the same way, so that the two can be compared.

Usage: pe_kaynaklari.py PROGRAM.exe | pe_kaynaklari.py --ico FILE.ico
"""
import hashlib
import json
import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


def kaynaklar(veri):
    """{type: {name: bytes}} of every resource (first language of each)."""
    pe = struct.unpack_from("<I", veri, 0x3C)[0]
    if veri[pe:pe + 4] != b"PE\0\0":
        raise SystemExit("PE değil")
    bolum_sayisi, opt_boyu = struct.unpack_from("<H", veri, pe + 6)[0], struct.unpack_from("<H", veri, pe + 20)[0]
    opt = pe + 24
    sihir = struct.unpack_from("<H", veri, opt)[0]
    dizinler = opt + (112 if sihir == 0x20B else 96)
    rsrc_rva = struct.unpack_from("<I", veri, dizinler + 2 * 8)[0]
    bolumler = []
    for i in range(bolum_sayisi):
        b = opt + opt_boyu + 40 * i
        vboyut, va, hboyut, hyer = struct.unpack_from("<IIII", veri, b + 8)
        bolumler.append((va, max(vboyut, hboyut), hyer))

    def yer(rva):
        for va, boyut, hyer in bolumler:
            if va <= rva < va + boyut:
                return rva - va + hyer
        raise SystemExit("RVA %x hiçbir bölümde değil" % rva)

    kok = yer(rsrc_rva)

    def girdiler(dizin):
        adli, kimlikli = struct.unpack_from("<HH", veri, kok + dizin + 12)
        for i in range(adli + kimlikli):
            ad, hedef = struct.unpack_from("<II", veri, kok + dizin + 16 + 8 * i)
            if ad & 0x80000000:
                n = struct.unpack_from("<H", veri, kok + (ad & 0x7FFFFFFF))[0]
                ad = veri[kok + (ad & 0x7FFFFFFF) + 2:kok + (ad & 0x7FFFFFFF) + 2 + 2 * n].decode("utf-16-le")
            yield ad, hedef

    sonuc = {}
    for tur, t_hedef in girdiler(0):
        for ad, a_hedef in girdiler(t_hedef & 0x7FFFFFFF):
            for _, d_hedef in girdiler(a_hedef & 0x7FFFFFFF):
                rva, boyut = struct.unpack_from("<II", veri, kok + d_hedef)
                sonuc.setdefault(tur, {}).setdefault(ad, veri[yer(rva):yer(rva) + boyut])
                break
    return sonuc


def surum_bilgisi(blok):
    """The strings and the fixed FILEVERSION/PRODUCTVERSION of VS_VERSIONINFO."""
    metinler, sabit = {}, {}

    def dugum(bas):
        uzunluk, deger_boyu, tur = struct.unpack_from("<HHH", blok, bas)
        son = blok.index(b"\0\0", bas + 6)
        while (son - bas - 6) % 2:
            son = blok.index(b"\0\0", son + 1)
        anahtar = blok[bas + 6:son].decode("utf-16-le")
        deger = (son + 2 + 3) & ~3
        return uzunluk, deger_boyu, tur, anahtar, deger

    def gez(bas, bitis, ust):
        while bas < bitis:
            uzunluk, deger_boyu, tur, anahtar, deger = dugum(bas)
            if uzunluk == 0:
                break
            if anahtar == "VS_VERSION_INFO" and deger_boyu >= 52:
                f = struct.unpack_from("<13I", blok, deger)
                sabit["FileVersion"] = [f[2] >> 16, f[2] & 0xFFFF, f[3] >> 16, f[3] & 0xFFFF]
                sabit["ProductVersion"] = [f[4] >> 16, f[4] & 0xFFFF, f[5] >> 16, f[5] & 0xFFFF]
            cocuk = deger + ((deger_boyu * (2 if tur == 1 else 1) + 3) & ~3)
            if ust == "tablo" and tur == 1:
                metinler[anahtar] = blok[deger:deger + 2 * deger_boyu].decode("utf-16-le").rstrip("\0")
            else:
                gez(cocuk, bas + uzunluk, "tablo" if ust == "StringFileInfo" else anahtar)
            bas = (bas + uzunluk + 3) & ~3

    gez(0, len(blok), "")
    return {"metinler": metinler, "sabit": sabit}


def ozet(b):
    return hashlib.sha256(b).hexdigest()


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--ico":
        veri = open(sys.argv[2], "rb").read()
        n = struct.unpack_from("<H", veri, 4)[0]
        resimler = []
        for i in range(n):
            boyut, yer = struct.unpack_from("<II", veri, 6 + 16 * i + 8)
            resimler.append(ozet(veri[yer:yer + boyut]))
        print(json.dumps({"simge": resimler}))
        return
    k = kaynaklar(open(sys.argv[1], "rb").read())
    cikti = {}
    if RT_VERSION in k:
        cikti["surum"] = surum_bilgisi(next(iter(k[RT_VERSION].values())))
    if RT_MANIFEST in k:
        cikti["manifest"] = next(iter(k[RT_MANIFEST].values())).decode("utf-8", "replace")
    if RT_GROUP_ICON in k:
        grup = next(iter(k[RT_GROUP_ICON].values()))
        n = struct.unpack_from("<H", grup, 4)[0]
        kimlikler = [struct.unpack_from("<H", grup, 6 + 14 * i + 12)[0] for i in range(n)]
        cikti["simge"] = [ozet(k[RT_ICON][i]) for i in kimlikler]
    print(json.dumps(cikti, ensure_ascii=False))


if __name__ == "__main__":
    main()
