'use strict';
// A CouchDB stand-in for the tests: express-pouchdb (the code of
// pouchdb-server) on PouchDB's in-memory adapter, on a loopback port the
// kernel picks. Its admin is given in the environment
// (DORVEK_COUCH_YONETICI=name:password); it writes "PORT <n>" on standard
// output once it listens and ends when its standard input closes, so a test
// that dies never leaves it behind.
const path = require('path');
const os = require('os');
const fs = require('fs');
const express = require('express');
const PouchDB = require('pouchdb-core')
  .plugin(require('pouchdb-adapter-memory'))
  .plugin(require('pouchdb-mapreduce'))
  .plugin(require('pouchdb-replication'));

const yonetici = process.env.DORVEK_COUCH_YONETICI || '';
const ayrac = yonetici.indexOf(':');
if (ayrac <= 0) {
  process.stderr.write('DORVEK_COUCH_YONETICI=ad:parola gerekli\n');
  process.exit(2);
}
// Its log file goes to a folder of its own, removed at the end.
const klasor = fs.mkdtempSync(path.join(os.tmpdir(), 'dorvek-couch-'));
const Bellekte = PouchDB.defaults({ adapter: 'memory' });
const uygulama = express();
const couch = require('express-pouchdb')(Bellekte, {
  inMemoryConfig: true,
  logPath: path.join(klasor, 'log.txt'),
});
couch.couchConfig.set('admins', yonetici.slice(0, ayrac), yonetici.slice(ayrac + 1), () => {});
// pouchdb-validation writes the stored document's _revisions over those of
// a replicated one (new_edits: false) before it validates, and the update
// is then dropped without a word: a rep's change made after the first push
// would never reach the team. CouchDB keeps the history it is sent, so the
// sent history is kept here too. (express-pouchdb's own parser leaves a
// body already read alone.)
uygulama.post(/\/_bulk_docs$/, express.json({ limit: '64mb' }), (istek, yanit, sonraki) => {
  const govde = istek.body;
  if (govde && govde.new_edits === false && Array.isArray(govde.docs)) {
    for (const d of govde.docs) {
      if (!d || !d._revisions) continue;
      const gecmis = d._revisions;
      Object.defineProperty(d, '_revisions', { get: () => gecmis, set: () => {}, enumerable: true, configurable: true });
    }
  }
  sonraki();
});
uygulama.use(couch);
// The test reads the port and then stops reading: whatever PouchDB or
// express-pouchdb writes later (a warning of many listeners under six
// tabs' feeds) must not end the server on a closed pipe.
for (const akis of [process.stdout, process.stderr]) akis.on('error', () => {});
const sunucu = uygulama.listen(0, '127.0.0.1', () => {
  process.stdout.write('PORT ' + sunucu.address().port + '\n');
});
process.stdin.resume();
process.stdin.on('end', () => {
  fs.rmSync(klasor, { recursive: true, force: true });
  process.exit(0);
});
