// The team's sync: a local PouchDB of the team's documents in this browser, replicated live with the program's
// /ekip/ route, which forwards to the team's CouchDB and adds the rep's login.
//
// Chromium gives a host six connections, and each live replication holds one with its long poll: six tabs each
// syncing would stall the page. So one tab syncs, the one holding a Web Lock of ours; the others follow it on a
// BroadcastChannel (its state and which documents it pulled) and read the same local database, which all tabs of the
// profile share. When the syncing tab closes, its lock passes to a waiting tab, which takes over.

import { catisma, cozumYazilari, ortakBelge, ortakDegisti, silmeBelgesi, belgeKimligi } from './ekip_modeli.js';

const KILIT = 'dorvek-ekip-esitleme';
const KANAL = 'dorvek-ekip';
// A failed sync is tried again after 1 s, then twice as long each time, never more than a minute apart; the
// browser coming back online tries at once.
const ILK_GECIKME_MS = 1000;
const EN_UZUN_GECIKME_MS = 60000;
// Documents pulled or pushed in one batch of the replication.
const PARTI = 1000;
// Where this browser keeps the local seq up to which its changes reached the team (not replicated).
const GONDERILEN = '_local/dorvek-gonderilen';

// The sync's state, as the page shows it (esitlemeMetni):
//   { tur: 'baslamadi' }                    not started yet
//   { tur: 'esitleniyor', bekleyen }        a sync under way
//   { tur: 'esitlendi', zaman }             up to date, at that time (ISO)
//   { tur: 'cevrimdisi', bekleyen }         the browser is offline; N of my changes wait
//   { tur: 'ulasilamiyor', bekleyen }       the team's server (or the program) does not answer
//   { tur: 'yanit_yok', bekleyen }          the team's server stayed silent past the program's wait
//   { tur: 'sunucu_hatasi', kod, bekleyen } the team's server answered an error of its own (500, ...)
//   { tur: 'giris_reddedildi' }             the server refused the rep's login
//   { tur: 'baglanti_yok' }                 the program has no team connection
//   { tur: 'yer_yok' }                      this browser's storage is full
// and, beside any of them, `reddedilen`: the documents the team's validation refused, [{ kimlik, neden }].

function ikiHane(n) { return (n < 10 ? '0' : '') + n; }
function saatMetni(iso) {
  const t = new Date(iso);
  return ikiHane(t.getHours()) + ':' + ikiHane(t.getMinutes());
}
function bekleyenMetni(n) { return n ? ', ' + n + ' değişiklik gönderilmeyi bekliyor' : ''; }

export function esitlemeMetni(d) {
  let m;
  switch (d.tur) {
    case 'esitlendi': m = 'Eşitlendi ' + saatMetni(d.zaman); break;
    case 'esitleniyor': m = 'Eşitleniyor…' + bekleyenMetni(d.bekleyen); break;
    case 'cevrimdisi': m = 'Çevrimdışı' + bekleyenMetni(d.bekleyen); break;
    case 'ulasilamiyor': m = 'Ekip sunucusuna ulaşılamıyor' + bekleyenMetni(d.bekleyen); break;
    case 'yanit_yok': m = 'Ekip sunucusu yanıt vermiyor' + bekleyenMetni(d.bekleyen); break;
    case 'sunucu_hatasi': m = 'Ekip sunucusu hata verdi (' + d.kod + ')' + bekleyenMetni(d.bekleyen); break;
    case 'giris_reddedildi': m = 'Ekip sunucusu girişi reddetti: Ekip ayarlarından yeniden bağlanın'; break;
    case 'baglanti_yok': m = 'Ekip bağlantısı yok'; break;
    case 'yer_yok': m = 'Tarayıcıda yer kalmadı: ekip defteri kaydedilemiyor'; break;
    default: m = 'Ekip eşitlemesi başlamadı';
  }
  const r = d.reddedilen || [];
  if (r.length) m += ' · ' + r.length + ' kayıt sunucuca reddedildi';
  return m;
}

function yerYokMu(e) {
  const ad = String((e && (e.name || e.error)) || '') + ' ' + String((e && (e.message || e.reason)) || '');
  return /quota/i.test(ad);
}

// A replication's error as a state: the program's own answers (503 without a connection, 502 unreachable, 504
// silent) and the team's server's (401/403 login, anything else its own error); a fetch that failed outright is
// the program not answering. Not reaching the server after the browser said it went offline is being offline.
export function hataDurumu(e, cevrimdisi) {
  const neden = String((e && (e.reason || e.message || e.name)) || '');
  if (yerYokMu(e)) return { tur: 'yer_yok', neden };
  const kod = e && typeof e.status === 'number' ? e.status : 0;
  const ad = e && (e.error || e.name);
  if ((kod === 0 || kod === 502) && cevrimdisi) return { tur: 'cevrimdisi', neden };
  if (kod === 503 && ad === 'not_connected') return { tur: 'baglanti_yok', neden };
  if (kod === 401 || kod === 403) return { tur: 'giris_reddedildi', neden };
  if (kod === 504) return { tur: 'yanit_yok', neden };
  if (kod === 502 || kod === 503 || !kod) return { tur: 'ulasilamiyor', neden };
  return { tur: 'sunucu_hatasi', kod, neden };
}

export function sonrakiGecikme(g) { return Math.min(EN_UZUN_GECIKME_MS, g ? g * 2 : ILK_GECIKME_MS); }

// The sync of one rep's team in this tab. `secenekler`:
//   PouchDB       PouchDB with the IndexedDB and HTTP adapters and replication (ekip_pouchdb.js)
//   temsilci      the rep's user name on the team's server; `ekip` the team's database (names the local copy)
//   anahtarBul    the book's key of a lead
//   durumDegisti  called with the sync's state whenever it changes (in every tab)
//   belgelerDegisti  called with the ids of the team's documents that changed in the local copy
//   uzak          the forwarding route's address (default /ekip on the page's own origin)
// Returns the controller; `baslat()` starts it.
export function ekipEsitlemesi(secenekler) {
  const { PouchDB, temsilci, ekip, anahtarBul } = secenekler;
  const durumDegisti = secenekler.durumDegisti || (() => {});
  const belgelerDegisti = secenekler.belgelerDegisti || (() => {});
  const uzakAdres = secenekler.uzak || new URL('/ekip', location.href).href;
  const yerel = new PouchDB('dorvek-ekip-' + ekip + '-' + temsilci, { adapter: 'idb' });
  const kanal = new BroadcastChannel(KANAL + '-' + ekip + '-' + temsilci);

  const belgeler = new Map();     // id -> the winning version of each live document
  const catismalar = new Map();   // id -> its versions (catisma's list), while the rep has not chosen
  let durum = { tur: 'baslamadi', reddedilen: [] };
  let lider = false;
  let durdu = false;
  let yerelAkis = null;
  let ceken = null, gonderen = null;
  let gecikme = 0, zamanlayici = null;
  // Each start of the sync counts one up, so that a start or a retry overtaken by a newer one (the browser back
  // online while a retry waits) never leaves a second pair of replications running.
  let kusak = 0;
  let birakKilidi = null;
  let cekmeGuncel = false, gondermeGuncel = false;
  // The browser's word on its network, from its online and offline events (navigator.onLine alone says little:
  // the program on loopback answers either way).
  let cevrimdisiDendi = false;

  function durumuKoy(yeni) {
    durum = { reddedilen: durum.reddedilen, ...yeni };
    durumDegisti(durum);
    if (lider) kanal.postMessage({ tur: 'durum', durum });
  }

  async function bekleyenSayisi() {
    let gonderilen = 0;
    try { gonderilen = (await yerel.get(GONDERILEN)).seq; } catch (e) { /* nothing sent from here yet */ }
    const d = await yerel.changes({ since: gonderilen, return_docs: true });
    return d.results.filter((c) => c.id.startsWith(temsilci + '/')).length;
  }

  // A change of mine while the sync cannot send it: the count of those waiting grows on the screen.
  function bekleyeniTazele() {
    if (!lider || !('bekleyen' in durum)) return;
    bekleyenSayisi().then((bekleyen) => {
      if ('bekleyen' in durum && bekleyen !== durum.bekleyen) durumuKoy({ ...durum, bekleyen });
    }).catch(() => {});
  }

  async function gonderileniKaydet(seq) {
    for (;;) {
      let eski = { _id: GONDERILEN, seq: 0 };
      try { eski = await yerel.get(GONDERILEN); } catch (e) { /* first time */ }
      if (eski.seq >= seq) return;
      try { await yerel.put({ ...eski, seq }); return; } catch (e) { if (e.status !== 409) throw e; }
    }
  }

  // The local copy, read by every tab from the changes of the database they share: each change of a document
  // updates what the page knows of it; a document with more than one leaf may be a conflict, whose versions are
  // read. Local writes, the syncing tab's word and this tab's own writes all start the same catch-up, one at a time.
  let sonSeq = 0;
  let yetisiyor = null, yeniden = false;
  async function yetisBir() {
    for (;;) {
      const d = await yerel.changes({ since: sonSeq, limit: 1000, include_docs: true, style: 'all_docs',
        return_docs: true });
      const degisen = [];
      for (const c of d.results) {
        if (c.id.startsWith('_')) continue;
        if (c.deleted) belgeler.delete(c.id); else belgeler.set(c.id, c.doc);
        const yapraklar = c.changes.length > 1 ? await yerel.get(c.id, { open_revs: 'all' }).catch(() => []) : [];
        const v = catisma(yapraklar);
        if (v) catismalar.set(c.id, v); else catismalar.delete(c.id);
        degisen.push(c.id);
      }
      sonSeq = d.last_seq;
      if (degisen.length) belgelerDegisti(degisen);
      if (degisen.some((id) => id.startsWith(temsilci + '/'))) bekleyeniTazele();
      if (d.results.length < 1000) return;
    }
  }
  function yetis() {
    if (yetisiyor) { yeniden = true; return yetisiyor; }
    yetisiyor = (async () => {
      do { yeniden = false; await yetisBir(); } while (yeniden);
    })().finally(() => { yetisiyor = null; });
    return yetisiyor;
  }

  async function yerelAkisiBaslat() {
    await yetis();
    yerelAkis = yerel.changes({ since: 'now', live: true, return_docs: false });
    yerelAkis.on('change', () => { yetis().catch(() => {}); });
  }

  // The live replication, in the syncing tab only: pull and push apart, so that each one's state is known.
  function esitlemeyiDurdur() {
    kusak++;
    clearTimeout(zamanlayici);
    zamanlayici = null;
    for (const r of [ceken, gonderen]) if (r) { r.removeAllListeners(); r.cancel(); }
    ceken = gonderen = null;
    cekmeGuncel = gondermeGuncel = false;
  }

  function hataVar(e) {
    if (!lider || durdu) return;
    esitlemeyiDurdur();
    const nesil = kusak;
    const yeni = hataDurumu(e, cevrimdisiDendi);
    bekleyenSayisi().catch(() => 0).then((bekleyen) => {
      if (durdu || nesil !== kusak) return;
      durumuKoy({ ...yeni, bekleyen });
      // A login refused or no connection waits for the rep; everything else is tried again, each time later.
      if (yeni.tur === 'giris_reddedildi' || yeni.tur === 'baglanti_yok') return;
      // The program's places for open requests all taken (a feed just given up still holds one until its next
      // heartbeat): that frees itself in moments, and is no reason to wait longer each time.
      const dolu = e && e.status === 503 && (e.error || e.name) === 'too_many_requests';
      if (!dolu) gecikme = sonrakiGecikme(gecikme);
      zamanlayici = setTimeout(esitlemeyiBaslat, dolu ? 2000 : gecikme);
    });
  }

  function guncelMi() {
    if (cekmeGuncel && gondermeGuncel) {
      gecikme = 0;
      durumuKoy({ tur: 'esitlendi', zaman: new Date().toISOString() });
    }
  }

  async function esitlemeyiBaslat() {
    if (!lider || durdu) return;
    esitlemeyiDurdur();
    const nesil = kusak;
    cekmeGuncel = gondermeGuncel = false;
    const bekleyen = await bekleyenSayisi().catch(() => 0);
    if (nesil !== kusak) return;
    durumuKoy({ tur: 'esitleniyor', bekleyen });
    const uzak = new PouchDB(uzakAdres, { adapter: 'http', skip_setup: true });
    let baslangic = 0;
    try { baslangic = (await yerel.info()).update_seq; } catch (e) { if (nesil === kusak) hataVar(e); return; }
    if (!lider || durdu || nesil !== kusak) return;
    let gonderilenSeq = baslangic;
    // Each batch costs its own round trips besides its documents (the missing revisions, the checkpoint written on
    // both sides) and one IndexedDB transaction: a new rep's first pull of 50,000 took more than twice as long at
    // PouchDB's 100 a batch. A live change still goes out, and comes in, on its own.
    ceken = yerel.replicate.from(uzak, { live: true, retry: false, batch_size: PARTI });
    gonderen = yerel.replicate.to(uzak, { live: true, retry: false, batch_size: PARTI });
    ceken.on('change', (bilgi) => {
      cekmeGuncel = false;
      kanal.postMessage({ tur: 'degisti', kimlikler: bilgi.docs.map((d) => d._id) });
    });
    ceken.on('paused', (e) => { if (e) hataVar(e); else { cekmeGuncel = true; guncelMi(); } });
    gonderen.on('change', (bilgi) => {
      gondermeGuncel = false;
      if (typeof bilgi.last_seq === 'number') gonderilenSeq = Math.max(gonderilenSeq, bilgi.last_seq);
    });
    // Caught up: every local change so far went out (or was the team's already, as those pulled are).
    gonderen.on('paused', (e) => {
      if (e) { hataVar(e); return; }
      // The record of what went out is written first; a sync stopped meanwhile (the browser offline, a retry
      // begun) must not then call itself up to date.
      yerel.info().then((b) => gonderileniKaydet(Math.max(gonderilenSeq, b.update_seq))).catch(() => {})
        .then(() => {
          if (nesil !== kusak) return;
          gondermeGuncel = true;
          guncelMi();
        });
    });
    // A document the team's validation refused (another rep's name, a field not shared) is not sent again
    // until it changes; the rep is told which.
    gonderen.on('denied', (e) => {
      const kimlik = String(e.id || '');
      const reddedilen = durum.reddedilen.filter((r) => r.kimlik !== kimlik)
        .concat([{ kimlik, neden: String(e.reason || e.message || e.name || '') }]);
      durumuKoy({ ...durum, reddedilen });
    });
    for (const r of [ceken, gonderen]) r.on('error', hataVar);
  }

  function cevrimici() {
    cevrimdisiDendi = false;
    if (!lider || durdu) return;
    gecikme = 0;
    esitlemeyiBaslat();
  }
  function cevrimdisi() {
    cevrimdisiDendi = true;
    if (!lider || durdu) return;
    esitlemeyiDurdur();
    const nesil = kusak;
    bekleyenSayisi().catch(() => 0).then((bekleyen) => {
      if (!durdu && nesil === kusak) durumuKoy({ tur: 'cevrimdisi', bekleyen });
    });
  }

  kanal.onmessage = (m) => {
    const v = m.data || {};
    if (v.tur === 'durum' && !lider) { durum = v.durum; durumDegisti(durum); }
    if (v.tur === 'sor' && lider) kanal.postMessage({ tur: 'durum', durum });
    if (v.tur === 'degisti' && !lider) yetis().catch(() => {});
  };

  function liderlikIste() {
    navigator.locks.request(KILIT + '-' + ekip + '-' + temsilci, () => {
      if (durdu) return undefined;
      lider = true;
      addEventListener('online', cevrimici);
      addEventListener('offline', cevrimdisi);
      esitlemeyiBaslat();
      // Held until this tab stops syncing or closes.
      return new Promise((bitti) => { birakKilidi = bitti; });
    });
  }

  // What the rep did in the book, written to the local copy; the sync takes it to the team. A write the browser
  // refuses is told, and the book itself stays as it is. Returns true when written (or nothing shared changed).
  async function yaz(kayit) {
    const yeni = ortakBelge(kayit, temsilci, anahtarBul);
    try {
      let eski = null;
      try { eski = await yerel.get(yeni._id); } catch (e) { if (e.status !== 404) throw e; }
      if (eski && !ortakDegisti(eski, yeni)) return true;
      await yerel.put(eski ? { ...yeni, _rev: eski._rev } : yeni);
      yetis().catch(() => {});
      return true;
    } catch (e) {
      if (yerYokMu(e)) durumuKoy({ tur: 'yer_yok' });
      else throw e;
      return false;
    }
  }

  async function sil(anahtar, zaman) {
    const id = belgeKimligi(temsilci, anahtar);
    let eski;
    try { eski = await yerel.get(id); } catch (e) { if (e.status === 404) return true; throw e; }
    try {
      await yerel.put({ ...silmeBelgesi(temsilci, anahtar, zaman), _rev: eski._rev });
      yetis().catch(() => {});
      return true;
    } catch (e) {
      if (!yerYokMu(e)) throw e;
      durumuKoy({ tur: 'yer_yok' });
      return false;
    }
  }

  // The rep's choice between a conflict's versions: the others end, here and, once synced, everywhere.
  async function sec(id, rev) {
    const surumler = catismalar.get(id);
    if (!surumler) return;
    const sonuc = await yerel.bulkDocs(cozumYazilari(id, surumler, rev));
    const hata = sonuc.find((s) => s.error);
    if (hata) throw Object.assign(new Error(hata.reason || hata.message || 'Seçim kaydedilemedi'), hata);
    await yetis();
  }

  return {
    async baslat() {
      await yerelAkisiBaslat();
      liderlikIste();
      if (!lider) kanal.postMessage({ tur: 'sor' });
    },
    durdur() {
      durdu = true;
      esitlemeyiDurdur();
      if (yerelAkis) yerelAkis.cancel();
      removeEventListener('online', cevrimici);
      removeEventListener('offline', cevrimdisi);
      kanal.close();
      if (birakKilidi) birakKilidi();
      lider = false;
    },
    durum: () => durum,
    liderMi: () => lider,
    // The documents of the local copy, less those the team refused (they never reached anyone).
    belgeler() {
      const reddedilen = new Set((durum.reddedilen || []).map((r) => r.kimlik));
      return [...belgeler.values()].filter((d) => !reddedilen.has(d._id));
    },
    // One document of the local copy, as belgeler() has it: undefined when gone or refused.
    belge(id) {
      return (durum.reddedilen || []).some((r) => r.kimlik === id) ? undefined : belgeler.get(id);
    },
    yetis,
    catismalar: () => catismalar,
    bekleyenSayisi,
    yaz,
    sil,
    sec,
    yerel,
  };
}
