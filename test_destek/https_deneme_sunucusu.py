#!/usr/bin/python3
"""Test-only: an HTTPS server on 127.0.0.1 for the Windows client's tests
under Wine, which cannot serve TLS itself (no TLS library in the cross
build). Serves until killed; writes its port to the file given.

Usage: https_deneme_sunucusu.py CERT KEY PORT_FILE
"""
import http.server
import os
import ssl
import sys

EN_BUYUK_GOVDE = 64 * 1024


class Isleyici(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def gonder(self, kod, govde=b"", basliklar=(), parcali=False):
        self.send_response(kod)
        for ad, deger in basliklar:
            self.send_header(ad, deger)
        if parcali:
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(0, len(govde), 4096):
                parca = govde[i:i + 4096]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(parca), parca))
            self.wfile.write(b"0\r\n\r\n")
        else:
            self.send_header("Content-Length", str(len(govde)))
            self.end_headers()
            self.wfile.write(govde)

    def do_GET(self):
        port = self.server.server_address[1]
        yol = self.path
        # The request must carry no header of the client's own making.
        if yol == "/basliklar":
            adlar = ",".join(sorted(k.lower() for k in self.headers.keys()))
            return self.gonder(200, adlar.encode())
        if yol == "/belge":
            return self.gonder(200, b'{"version": "2.0"}', [("Content-Type", "application/json")])
        if yol == "/yok":
            return self.gonder(404, b"yok")
        if yol.startswith("/yonlendir/"):
            kalan = int(yol.rsplit("/", 1)[1])
            # Relative, as servers often send them.
            hedef = "/belge" if kalan == 0 else "%d" % (kalan - 1)
            return self.gonder(302, b"", [("Location", hedef)])
        if yol == "/http":
            return self.gonder(302, b"", [("Location", "http://127.0.0.1:%d/belge" % port)])
        if yol.startswith("/govde/"):
            _, _, boyut, tur = yol.split("/")
            return self.gonder(200, b"x" * int(boyut), parcali=(tur == "parcali"))
        return self.gonder(404, b"")


def main():
    sertifika, anahtar, port_dosyasi = sys.argv[1:4]
    sunucu = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Isleyici)
    baglam = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    baglam.load_cert_chain(sertifika, anahtar)
    # Wine's TLS layer (schannel over GnuTLS) fails Python's TLS 1.3
    # handshake; 1.2 is what it offers as well.
    baglam.maximum_version = ssl.TLSVersion.TLSv1_2
    sunucu.socket = baglam.wrap_socket(sunucu.socket, server_side=True)
    with open(port_dosyasi + ".yeni", "w") as f:
        f.write(str(sunucu.server_address[1]))
    os.rename(port_dosyasi + ".yeni", port_dosyasi)
    sunucu.serve_forever()


if __name__ == "__main__":
    main()
