// The team's connection as this tab knows it, for every view that shows what colleagues did: the running sync, the
// rep's user name and the team; and who wants to hear when the team's documents or the connection change.

// `esitleme` is the running sync (ekip_esitleme.js's controller), null while the rep has no team or is not
// connected; `temsilci` the rep's user name on the team's server, `ekip` the team's database.
export const ekipDurumu = { esitleme: null, temsilci: '', ekip: '' };

const dinleyenler = new Set();

// `f(kimlikler)` is called with the ids of the team's documents that changed in the local copy, or with null when
// the connection itself changed (connected, removed, another team): then everything is drawn again. Returns a
// function that stops the calls.
export function ekipDegisince(f) {
  dinleyenler.add(f);
  return () => dinleyenler.delete(f);
}

// Tells every listener; one that fails does not keep the others from hearing, and its error is thrown after.
export function ekipDegisti(kimlikler) {
  let hata = null;
  for (const f of dinleyenler) {
    try { f(kimlikler); } catch (e) { hata = hata || e; }
  }
  if (hata) throw hata;
}
