#include "test_destek/yerel_sunucu.hpp"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

namespace test_destek {

yerel_sunucu::~yerel_sunucu() { durdur(); }

int yerel_sunucu::bagla() {
  if (port_ > 0) throw std::runtime_error("yerel sunucu zaten bağlı");
  port_ = sunucu_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    port_ = 0;
    throw std::runtime_error("yerel sunucu için port alınamadı");
  }
  return port_;
}

int yerel_sunucu::baslat() {
  if (port_ <= 0) bagla();
  is_ = std::thread([this] {
    sunucu_.listen_after_bind();
    dinleme_bitti_ = true;
  });
  // cpp-httplib's stop() before its accept loop runs is lost, and the join
  // would then wait for ever; a loop that ends at once never counts as
  // running at all.
  while (!sunucu_.is_running() && !dinleme_bitti_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!sunucu_.is_running()) {
    is_.join();
    throw std::runtime_error("yerel sunucu dinlemeye başlayamadı");
  }
  return port_;
}

void yerel_sunucu::durdur() {
  if (!is_.joinable()) return;
  sunucu_.stop();
  is_.join();
}

std::string yerel_sunucu::adres(const std::string& yol) const {
  return "http://127.0.0.1:" + std::to_string(port_) + yol;
}

}  // namespace test_destek
