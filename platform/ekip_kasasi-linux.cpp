/*
 * Writes the connection file under a temporary name that then replaces the old one, and keeps the
 * password in the desktop's Secret Service through libsecret. Sealing stores the password there
 * and returns a fixed mark for the file; opening accepts only that mark and then looks the entry
 * up. Storing, looking up and clearing share one schema and the same three attributes, so a change
 * to either must reach all three calls, and entries stored before it would no longer be found.
 */
#include "platform/ekip_kasasi.hpp"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/hata.hpp"

namespace platform {
namespace {

// The Secret Service entry of one connection: looked up by its server, team
// and user, so that a second connection never takes another's password.
const SecretSchema* sema() {
  // The entry with a null name ends the attribute list. With SECRET_SCHEMA_NONE the schema's own
  // name takes part in the match too, so renaming it loses sight of stored entries.
  static const SecretSchema s = {"org.dorvek.EkipParolasi",
                                 SECRET_SCHEMA_NONE,
                                 {
                                     {"sunucu", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                     {"ekip", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                     {"kullanici", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                     {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                 },
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

// What the file keeps in the password's place: the password is in the
// Secret Service.
constexpr const char* KASADA = "secret-service";

// Takes over `h` and frees it, so the caller must not touch it afterwards; a null error gives the
// general text.
std::string hata_metni(GError* h) {
  std::string m = h != nullptr && h->message != nullptr ? h->message : "bilinmeyen hata";
  if (h != nullptr) g_error_free(h);
  return m;
}

// The error number comes as an argument because callers remove the temporary file first, and that
// call can change errno.
[[noreturn]] void dosya_hatasi(const std::string& ne, const std::filesystem::path& yol, int kod) {
  throw hata(ne + ": " + yol.string() + " (" + std::strerror(kod) + ")");
}

// Closes the descriptor on every way out of the scope, also when dosya_hatasi throws; a negative
// one was never opened.
struct tanimlayici {
  int fd;
  ~tanimlayici() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::filesystem::path ayar_klasoru() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // As XDG has it, a relative value counts as unset.
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg) / "dorvek";
  const char* ev = std::getenv("HOME");
  // A relative HOME is refused too: the folder would otherwise depend on the working directory.
  if (ev == nullptr || ev[0] != '/') throw hata("Ayar klasörü bulunamadı: HOME tanımlı değil");
  return std::filesystem::path(ev) / ".config" / "dorvek";
}

void ozel_dosyaya_yaz(const std::filesystem::path& klasor, const std::string& ad, const std::string& icerik) {
  std::error_code ec;
  // Only the parents are made here, so that mkdir can give the last folder its 0700. The error is
  // dropped because a missing parent makes mkdir fail next.
  std::filesystem::create_directories(klasor.parent_path(), ec);
  if (::mkdir(klasor.c_str(), 0700) != 0 && errno != EEXIST)
    dosya_hatasi("Klasör oluşturulamadı", klasor, errno);
  // A folder made earlier by someone's umask is narrowed to the user.
  if (::chmod(klasor.c_str(), 0700) != 0) dosya_hatasi("Klasörün izinleri ayarlanamadı", klasor, errno);
  const std::filesystem::path hedef = klasor / ad;
  // Lies in the same folder because rename replaces a file in one step only within one file
  // system.
  const std::filesystem::path gecici = klasor / ("." + ad + ".yeni");
  ::unlink(gecici.c_str());
  {
    // O_EXCL refuses a name that exists, which is why a leftover is unlinked first. The mode is
    // given at creation, so the file is at no moment open to others.
    tanimlayici d{::open(gecici.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600)};
    if (d.fd < 0) dosya_hatasi("Dosya yazılamadı", gecici, errno);
    size_t yazilan = 0;
    // write may take less than it was given: if 4 of 10 bytes went out, the next round starts at
    // byte 4 and asks for 6.
    while (yazilan < icerik.size()) {
      const ssize_t n = ::write(d.fd, icerik.data() + yazilan, icerik.size() - yazilan);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int kod = errno;
        ::unlink(gecici.c_str());
        dosya_hatasi("Dosya yazılamadı", gecici, kod);
      }
      yazilan += static_cast<size_t>(n);
    }
    // Must come before the rename, or a crash could leave the final name on a file whose text
    // never reached the disk.
    if (::fsync(d.fd) != 0) {
      const int kod = errno;
      ::unlink(gecici.c_str());
      dosya_hatasi("Dosya diske yazılamadı", gecici, kod);
    }
  }
  if (::rename(gecici.c_str(), hedef.c_str()) != 0) {
    const int kod = errno;
    ::unlink(gecici.c_str());
    dosya_hatasi("Dosya yerine konamadı", hedef, kod);
  }
  // The new name itself reaches the disk with the folder.
  tanimlayici k{::open(klasor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (k.fd >= 0) ::fsync(k.fd);
}

std::optional<std::string> parolayi_muhurle(const kasa_anahtari& a, const std::string& parola,
                                            std::string& neden) {
  GError* h = nullptr;
  const std::string etiket = "DORVEK ekip parolası (" + a.kullanici + " · " + a.ekip + ")";
  const gboolean tamam = secret_password_store_sync(
      sema(), SECRET_COLLECTION_DEFAULT, etiket.c_str(), parola.c_str(), nullptr, &h, "sunucu",
      a.sunucu.c_str(), "ekip", a.ekip.c_str(), "kullanici", a.kullanici.c_str(), nullptr);
  if (!tamam) {
    neden = "masaüstünün parola kasası (Secret Service) yanıt vermedi: " + hata_metni(h);
    return std::nullopt;
  }
  return std::string(KASADA);
}

std::optional<std::string> parolayi_ac(const kasa_anahtari& a, const std::string& muhur, std::string& neden) {
  // Checked before the service is asked, so a seal made on Windows is refused here without a
  // lookup.
  if (muhur != KASADA) {
    neden = "dosyadaki parola kaydı tanınmıyor";
    return std::nullopt;
  }
  GError* h = nullptr;
  gchar* parola = secret_password_lookup_sync(sema(), nullptr, &h, "sunucu", a.sunucu.c_str(), "ekip",
                                              a.ekip.c_str(), "kullanici", a.kullanici.c_str(), nullptr);
  // A null password has two meanings: with an error the service failed, without one there is no
  // such entry. The error must therefore be looked at first.
  if (h != nullptr) {
    neden = "masaüstünün parola kasasına (Secret Service) ulaşılamadı: " + hata_metni(h);
    return std::nullopt;
  }
  if (parola == nullptr) {
    neden = "parola, masaüstünün parola kasasında bulunamadı";
    return std::nullopt;
  }
  std::string sonuc = parola;
  secret_password_free(parola);
  return sonuc;
}

void parolayi_unut(const kasa_anahtari& a) {
  GError* h = nullptr;
  // An error is freed and dropped: the caller does not learn whether anything was removed.
  secret_password_clear_sync(sema(), nullptr, &h, "sunucu", a.sunucu.c_str(), "ekip", a.ekip.c_str(),
                             "kullanici", a.kullanici.c_str(), nullptr);
  if (h != nullptr) g_error_free(h);
}

}  // namespace platform
