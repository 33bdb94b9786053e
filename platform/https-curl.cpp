#include <curl/curl.h>

#include "platform/hata.hpp"
#include "platform/https.hpp"

namespace platform {

void internet_modulunu_hazirla() {
  CURLcode sonuc = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (sonuc != CURLE_OK) {
    throw hata(std::string("İnternet modülü başlatılamadı: ") + curl_easy_strerror(sonuc));
  }
}

std::string internet_modulu_adi() {
  return std::string("libcurl ") + curl_version_info(CURLVERSION_NOW)->version;
}

}  // namespace platform
