// The stand-in result page. As on Maps, the listings are links to
// /maps/place/... named in their aria-label, filled in by script after the
// load event; a click shows the listing's details in the same page and moves
// the address there with history.pushState. The first word of the search
// text picks one of the variants below.
"use strict";

function dukkan(no) {
  return {
    yol: "/maps/place/Dukkan+" + no + "/@41.0,29.0,17z",
    etiket: "Dükkan " + no + " · Mağaza",
    telefon: { etiket: "Telefon: 0212 000 00 " + no },
  };
}

function isletme(no) {
  const iki = String(no).padStart(2, "0");
  return {
    yol: "/maps/place/Isletme+" + iki + "/@41.0,29.0,17z",
    etiket: "İşletme " + iki,
    telefon: { etiket: "Telefon: 0216 000 00 " + iki },
  };
}

// yukleme_gecikmesi: ms until the load event at least, since a picture of
// the page takes that long (0 or none: no such picture); sonuc_gecikmesi: ms
// after the load event until the listings appear (0: at once, while the page
// is parsed); ayrinti_gecikmesi: ms after a click until
// its details appear (0: within the click). A listing may carry no label
// (etiket: null), no telephone (telefon: null), a telephone button without a
// label (telefon.etiket: null) or a hidden one (telefon.gizli), be hidden
// itself (gorunmez) or lie under another element (ortulu). A hostile one
// never lets its click end: its handler spins (takilma: "dongu") or opens
// dialogs without end (takilma: "uyari"); another takes the page to the
// same place path on another host (disari: "localhost" for 127.0.0.1).
// tek_yer: the search matched one business, and Maps shows its place page
// instead of a list (the address moves to its /maps/place/ path; the main
// panel carries the name in its aria-label, etiket, and the heading,
// baslik, either may be missing). engel_gecikmesi: ms after the load
// event until the page moves on to the unusual-traffic page.
const VARYANTLAR = {
  liste: {
    sonuc_gecikmesi: 400,
    ayrinti_gecikmesi: 100,
    ilanlar: [
      { yol: "/maps/place/Kuafor+Ali/@40.99,29.02,17z", etiket: "Kuaför Ali · 4,8 ★ · Kadıköy",
        telefon: { etiket: "Telefon: 0216 555 01 01" } },
      { yol: "/maps/place/Berber+Mehmet/@41.00,29.03,17z", etiket: "\u00A0 Berber Mehmet\u202F\u3000",
        telefon: { etiket: "Telefon:\u00A00212 444 22 33\u202F" } },
      { yol: "/maps/dir//Kuafor+Ali", etiket: "Yol tarifi", telefon: null },
      { yol: "/maps/place/Kuafor+Ali/@40.99,29.02,17z", etiket: "Kopya Ali",
        telefon: { etiket: "Telefon: 0000 000 00 00" } },
      { yol: "/maps/place/Etiketsiz/@41.01,29.04,17z", etiket: null,
        telefon: { etiket: "Telefon: 0232 111 11 11" } },
      { yol: "/maps/place/Bos+Etiket/@41.02,29.05,17z", etiket: "", telefon: null },
      { yol: "/maps/place/Bosluklar/@41.03,29.06,17z", etiket: "\u2003 \u00A0\t",
        telefon: { etiket: "Telefon: 0312 000 00 06" } },
      { yol: "/maps/place/Nokta/@41.04,29.07,17z", etiket: "· 4,2 ★",
        telefon: { etiket: "Telefon: 0312 000 00 07", gizli: true } },
      { yol: "/maps/place/Betik/@41.05,29.08,17z", etiket: "<script>alert(\"x\")</script> Büfe & 'Tost' · 3,9",
        telefon: { etiket: "Telefon: 0312 Telefon:111 22 33 Telefon:" } },
      { yol: "/maps/place/Pastane/@41.06,29.09,17z", etiket: "Pastane à\u00A0· 4,1",
        telefon: { etiket: "Telefon:" } },
      { yol: "/maps/place/Gizli+Dukkan/@41.07,29.10,17z", etiket: "Gizli Dükkan", gorunmez: true,
        telefon: { etiket: "Telefon: 0999 999 99 01" } },
      { yol: "/maps/place/Ortulu+Dukkan/@41.08,29.11,17z", etiket: "Örtülü Dükkan", ortulu: true,
        telefon: { etiket: "Telefon: 0999 999 99 02" } },
      { yol: "/maps/place/Tuhafiye+Nur/@41.09,29.12,17z", etiket: "Tuhafiye Nur",
        telefon: { etiket: null } },
      dukkan(13), dukkan(14), dukkan(15), dukkan(16), dukkan(17), dukkan(18), dukkan(19),
      dukkan(13),
    ],
  },
  // Slower than any short wait of a test: only the real pauses find it all.
  kisa: {
    sonuc_gecikmesi: 2500,
    ayrinti_gecikmesi: 1000,
    ilanlar: [isletme(1), isletme(2), isletme(3)],
  },
  // The listings follow a late load event: only a wait for the load finds
  // them after a short pause.
  yavas: {
    yukleme_gecikmesi: 1500,
    sonuc_gecikmesi: 100,
    ayrinti_gecikmesi: 0,
    ilanlar: Array.from({ length: 15 }, (_, i) => isletme(i + 1)),
  },
  tek: {
    sonuc_gecikmesi: 300,
    tek_yer: { yol: "/maps/place/Kuafor+Ali/@40.99,29.02,17z/data=!4m6", etiket: "Kuaför Ali · 4,8 ★",
      baslik: "Kuaför Ali (başlık)", telefon: { etiket: "Telefon: 0216 555 01 01" } },
  },
  tek_baslik: {
    sonuc_gecikmesi: 0,
    tek_yer: { yol: "/maps/place/Berber+Mehmet/@41.00,29.03,17z", etiket: null,
      baslik: "\u00A0Berber Mehmet · Berber ", telefon: null },
  },
  tek_adsiz: {
    sonuc_gecikmesi: 0,
    tek_yer: { yol: "/maps/place/Adsiz/@41.01,29.04,17z", etiket: "", baslik: null,
      telefon: { etiket: "Telefon: 0532 123 45 67", gizli: true } },
  },
  gec_engel: {
    sonuc_gecikmesi: 0,
    engel_gecikmesi: 200,
    ilanlar: [isletme(1)],
  },
  // Half of a UTF-16 pair in a name and in a telephone, which no UTF-8 holds.
  vekil: {
    sonuc_gecikmesi: 0,
    ayrinti_gecikmesi: 0,
    ilanlar: [
      { yol: "/maps/place/Yarim+Vekil/@41.0,29.0,17z", etiket: "Yarım \uD800 Vekil · 4,5",
        telefon: { etiket: "Telefon: 0212 \uDC00 000 00 01" } },
      isletme(2),
    ],
  },
  // The last listing's click never ends.
  dongu: {
    sonuc_gecikmesi: 0,
    ayrinti_gecikmesi: 0,
    ilanlar: [isletme(1), isletme(2), { ...isletme(3), takilma: "dongu" }],
  },
  // The second listing's click opens one alert after another.
  uyari: {
    sonuc_gecikmesi: 0,
    ayrinti_gecikmesi: 0,
    ilanlar: [isletme(1), { ...isletme(2), takilma: "uyari" }, isletme(3)],
  },
  // The second listing's click leaves the site; the first one's label and
  // telephone are longer than any business's.
  disari: {
    sonuc_gecikmesi: 0,
    ayrinti_gecikmesi: 0,
    ilanlar: [
      { yol: "/maps/place/Uzun/@41.0,29.0,17z", etiket: "Ş".repeat(1 << 19) + " · 4,5",
        telefon: { etiket: "Telefon: " + "5".repeat(100000) } },
      { ...isletme(2), disari: "localhost" },
      isletme(3),
    ],
  },
  // Needs no wait at all.
  onbes: {
    sonuc_gecikmesi: 0,
    ayrinti_gecikmesi: 0,
    ilanlar: Array.from({ length: 15 }, (_, i) => isletme(i + 1)),
  },
};

function arama_metni() {
  const yol = location.pathname;
  return decodeURIComponent(yol.slice(yol.indexOf("/maps/search/") + "/maps/search/".length));
}

const varyant = VARYANTLAR[arama_metni().split(" ")[0]] || { sonuc_gecikmesi: 0, ilanlar: [] };

function ayrintiyi_goster(ilan) {
  const ayrinti = document.getElementById("ayrinti");
  const baslik = document.createElement("h2");
  baslik.textContent = ilan.etiket || "";
  ayrinti.append(baslik);
  if (!ilan.telefon) return;
  const dugme = document.createElement("button");
  dugme.setAttribute("data-item-id", "phone:tel:" + (ilan.telefon.etiket || "").replace(/\D/g, ""));
  if (ilan.telefon.etiket !== null) dugme.setAttribute("aria-label", ilan.telefon.etiket);
  if (ilan.telefon.gizli) dugme.style.visibility = "hidden";
  dugme.textContent = "Ara";
  ayrinti.append(dugme);
}

function ilan_ac(olay, ilan) {
  olay.preventDefault();
  if (ilan.takilma === "dongu") for (;;);
  if (ilan.takilma === "uyari") for (;;) alert("Devam etmek için tıklayın");
  if (ilan.disari) {
    location.assign(location.protocol + "//" + ilan.disari + ":" + location.port + ilan.yol);
    return;
  }
  // Maps adds its own parameters, so the address is no copy of the href.
  history.pushState(null, "", ilan.yol + "?entry=ttu");
  document.getElementById("ayrinti").replaceChildren();
  if (varyant.ayrinti_gecikmesi === 0) {
    ayrintiyi_goster(ilan);
  } else {
    setTimeout(() => ayrintiyi_goster(ilan), varyant.ayrinti_gecikmesi);
  }
}

function tek_yeri_ciz(yer) {
  history.replaceState(null, "", yer.yol + "?entry=ttu");
  const panel = document.getElementById("ayrinti");
  panel.setAttribute("role", "main");
  if (yer.etiket !== null) panel.setAttribute("aria-label", yer.etiket);
  if (yer.baslik !== null) {
    const baslik = document.createElement("h1");
    baslik.textContent = yer.baslik;
    panel.append(baslik);
  }
  if (!yer.telefon) return;
  const dugme = document.createElement("button");
  dugme.setAttribute("data-item-id", "phone:tel:" + yer.telefon.etiket.replace(/\D/g, ""));
  dugme.setAttribute("aria-label", yer.telefon.etiket);
  if (yer.telefon.gizli) dugme.style.visibility = "hidden";
  dugme.textContent = "Ara";
  panel.append(dugme);
}

function listeyi_ciz() {
  if (varyant.tek_yer) {
    tek_yeri_ciz(varyant.tek_yer);
    return;
  }
  const liste = document.getElementById("liste");
  for (const ilan of varyant.ilanlar) {
    const kutu = document.createElement("div");
    kutu.className = "ilan";
    const bag = document.createElement("a");
    bag.href = ilan.yol;
    if (ilan.etiket !== null) bag.setAttribute("aria-label", ilan.etiket);
    bag.textContent = ilan.etiket || "(adsız)";
    if (ilan.gorunmez) bag.style.display = "none";
    bag.addEventListener("click", (olay) => ilan_ac(olay, ilan));
    kutu.append(bag);
    if (ilan.ortulu) {
      const ortu = document.createElement("div");
      ortu.className = "ortu";
      kutu.append(ortu);
    }
    liste.append(kutu);
  }
}

if (varyant.yukleme_gecikmesi) {
  const resim = document.createElement("img");
  resim.alt = "";
  resim.src = "/gec/" + varyant.yukleme_gecikmesi;
  document.body.append(resim);
}

if (varyant.engel_gecikmesi) {
  addEventListener("load", () =>
    setTimeout(() => location.assign("/sorry/index?continue=" + encodeURIComponent(location.href)),
      varyant.engel_gecikmesi));
}

if (varyant.sonuc_gecikmesi === 0) {
  listeyi_ciz();
} else {
  addEventListener("load", () => setTimeout(listeyi_ciz, varyant.sonuc_gecikmesi));
}
