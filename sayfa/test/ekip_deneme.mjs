// The team's sync on a test document of its own (app/ekip_sayfa_test.cpp): the bundle puts PouchDB and the team's
// modules where the test's scripts reach them, until the page itself wires them to its view.
import PouchDB from '../betik/ekip_pouchdb.js';
import * as model from '../betik/ekip_modeli.js';
import * as esitleme from '../betik/ekip_esitleme.js';

globalThis.dorvekEkip = { PouchDB, model, esitleme };
