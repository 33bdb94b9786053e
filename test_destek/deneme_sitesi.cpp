#include "test_destek/deneme_sitesi.hpp"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace test_destek {
namespace {

// The consent stand-in lives on a host of its own, as Google's does. Chromium
// sends every *.localhost name to loopback without asking DNS.
const char* const ONAY_SUNUCUSU = "consent.localhost";

// A request that must never finish still has to let the server stop.
constexpr std::chrono::seconds EN_UZUN_ASILMA{30};

std::string dosya_oku(const std::string& ad) {
  std::ifstream dosya(std::string(DORVEK_MAPS_SITESI) + "/" + ad, std::ios::binary);
  if (!dosya) throw std::runtime_error("deneme sitesi dosyası yok: " + ad);
  std::ostringstream icerik;
  icerik << dosya.rdbuf();
  return icerik.str();
}

std::string yuzde_kodla(const std::string& metin) {
  static const char ONALTILIK[] = "0123456789ABCDEF";
  std::string sonuc;
  for (unsigned char c : metin) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      sonuc.push_back(static_cast<char>(c));
    } else {
      sonuc += {'%', ONALTILIK[c >> 4], ONALTILIK[c & 0x0F]};
    }
  }
  return sonuc;
}

}  // namespace

deneme_sitesi::deneme_sitesi() : sunucu_(std::make_unique<httplib::Server>()) {
  httplib::Server& s = *sunucu_;
  s.set_keep_alive_timeout(1);
  s.set_mount_point("/dosya", DORVEK_MAPS_SITESI);
  s.set_logger([this](const httplib::Request& istek, const httplib::Response&) {
    std::lock_guard<std::mutex> kilit(kilit_);
    istekler_.push_back(istek.method + " " + istek.target);
  });

  s.Get("/maps/search/.*", [](const httplib::Request&, httplib::Response& yanit) {
    yanit.set_content(dosya_oku("sonuc.html"), "text/html; charset=utf-8");
  });
  // A place page of its own, as another host would show one: with a
  // telephone that is not the listing's.
  s.Get("/maps/place/.*", [](const httplib::Request&, httplib::Response& yanit) {
    yanit.set_content(
        "<!doctype html><title>Yer</title>"
        "<button data-item-id=\"phone:tel:08500000000\" aria-label=\"Telefon: 0850 000 00 00\">Ara</button>",
        "text/html; charset=utf-8");
  });
  // Google's answer after too many searches: the search is sent on to
  // /sorry/, a robot check with status 429.
  s.Get("/engel(/maps/search/.*)", [this](const httplib::Request& istek, httplib::Response& yanit) {
    const std::string arama = istek.target.substr(istek.target.find("/maps/search/"));
    yanit.set_redirect("/sorry/index?continue=" + yuzde_kodla(adres() + arama) + "&q=EgQKAAAB", 302);
  });
  s.Get("/sorry/index", [](const httplib::Request&, httplib::Response& yanit) {
    yanit.status = 429;
    yanit.set_content(dosya_oku("engel.html"), "text/html; charset=utf-8");
  });
  s.Get("/asili/maps/search/.*", [](const httplib::Request&, httplib::Response& yanit) {
    yanit.set_content(dosya_oku("asili.html"), "text/html; charset=utf-8");
  });
  // An empty answer after `sure`, or as soon as the server stops.
  auto bekleyip_yanitla = [this](std::chrono::milliseconds sure, httplib::Response& yanit) {
    auto son = std::chrono::steady_clock::now() + std::min<std::chrono::milliseconds>(sure, EN_UZUN_ASILMA);
    while (!kapaniyor_ && std::chrono::steady_clock::now() < son) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    yanit.status = 204;
  };
  s.Get("/bekle", [bekleyip_yanitla](const httplib::Request&, httplib::Response& yanit) {
    bekleyip_yanitla(EN_UZUN_ASILMA, yanit);
  });
  s.Get("/gec/([0-9]+)", [bekleyip_yanitla](const httplib::Request& istek, httplib::Response& yanit) {
    bekleyip_yanitla(std::chrono::milliseconds(std::stoll(istek.matches[1].str())), yanit);
  });

  s.Get("/onay-(ret|etiket|ilk|dongu|asili)(/maps/search/.*)", [this](const httplib::Request& istek,
                                                                      httplib::Response& yanit) {
    const std::string tur = istek.matches[1].str();
    const std::string onay = "http://" + std::string(ONAY_SUNUCUSU) + ":" + std::to_string(port()) + "/ml";
    // The raw target keeps the search text encoded as the finder sent it.
    const std::string arama = istek.target.substr(istek.target.find("/maps/search/"));
    std::string geri = adres() + arama;
    std::string sayfa = tur;
    if (tur == "dongu") {
      geri = onay + "?sayfa=ret";
      sayfa = "ret";
    } else if (tur == "asili") {
      geri = adres() + "/asili" + arama;
      sayfa = "ret";
    }
    yanit.set_redirect(onay + "?sayfa=" + sayfa + "&continue=" + yuzde_kodla(geri));
  });
  s.Get("/ml", [](const httplib::Request& istek, httplib::Response& yanit) {
    yanit.set_content(dosya_oku("onay-" + istek.get_param_value("sayfa") + ".html"),
                      "text/html; charset=utf-8");
  });
  s.Post("/save", [this](const httplib::Request& istek, httplib::Response& yanit) {
    {
      std::lock_guard<std::mutex> kilit(kilit_);
      onay_yanitlari_.push_back(istek.body);
    }
    yanit.set_redirect(istek.get_param_value("continue"), 303);
  });

  calisan_.baslat();
}

deneme_sitesi::~deneme_sitesi() {
  // Handlers that wait let go first, or the stop would wait for them.
  kapaniyor_ = true;
  calisan_.durdur();
}

std::string deneme_sitesi::adres() const { return calisan_.adres(); }

std::vector<std::string> deneme_sitesi::istekler() const {
  std::lock_guard<std::mutex> kilit(kilit_);
  return istekler_;
}

std::vector<std::string> deneme_sitesi::onay_yanitlari() const {
  std::lock_guard<std::mutex> kilit(kilit_);
  return onay_yanitlari_;
}

}  // namespace test_destek
