#include "app/app.hpp"

namespace app {
const char* const VERSIYON_URL = "https://" DORVEK_GUNCELLEME_SUNUCUSU "/api/version.json";
}
