#pragma once
// The team routes' pure rules, opened up for their tests.

#include <optional>
#include <string>

namespace app::ekip::ic {

// The address of the team's server without a trailing slash: https, or
// http when the host is this machine. nullopt for anything else (another
// scheme, user or password in the address, a query or fragment).
std::optional<std::string> sunucu_adresi(const std::string& metin);

// Whether `ad` is a database name CouchDB accepts (and not one of its own,
// which begin with "_").
bool ekip_adi_gecerli_mi(const std::string& ad);

// Whether the request `yontem` `hedef` (the raw target, query included,
// beginning with "/ekip") is one PouchDB's replication makes: the
// database's info, _changes, _revs_diff, _bulk_docs, _bulk_get, _all_docs,
// documents and _local/ checkpoints. Design documents, other databases,
// the server's own endpoints, dot segments (also percent-encoded) and
// anything else are refused.
bool iletilir_mi(const std::string& yontem, const std::string& hedef);

}  // namespace app::ekip::ic
