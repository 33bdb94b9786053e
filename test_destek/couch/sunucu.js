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
uygulama.use(couch);
const sunucu = uygulama.listen(0, '127.0.0.1', () => {
  process.stdout.write('PORT ' + sunucu.address().port + '\n');
});
process.stdin.resume();
process.stdin.on('end', () => {
  fs.rmSync(klasor, { recursive: true, force: true });
  process.exit(0);
});
