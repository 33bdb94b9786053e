// PouchDB as the team's book uses it: the browser's IndexedDB for the local
// copy, HTTP to the program's /ekip/ route, and replication between the two.
// Nothing that needs eval (no map/reduce, no design-document filters).
import PouchDB from 'pouchdb-core';
import idb from 'pouchdb-adapter-idb';
import http from 'pouchdb-adapter-http';
import replication from 'pouchdb-replication';

PouchDB.plugin(idb).plugin(http).plugin(replication);

export default PouchDB;
