#!/usr/bin/env python3
"""A loopback stand-in for the business register's search service, for the GUI sessions.

Serves HTTP on 127.0.0.1 (a free port, written to the port file once it listens) on the search's
path only. A search by name answers the companies whose name contains the asked text (case
ignored), a search by company number the one of that number, in the register's answer form; each
request's query (decoded) is recorded in the log as one line.

  ares_register.py <port file> <log file>
"""

import http.server
import os
import sys
import urllib.parse
from xml.sax.saxutils import escape

PATH = "/cgi-bin/ares/darv_std.cgi"

# (company number, name, street, descriptive number, municipality, district, postcode)
COMPANIES = [
    ("27182818", "Zahradnictví Šťovík s.r.o.", "Lipová", "12", "Brno", "Brno-město", "60200"),
    ("31415926", "Zahradnictví U Lípy, spol. s r.o.", "Polní", "7", "Kuřim", "Brno-venkov", "66434"),
    ("16180339", "Lesy a parky města, a.s.", "Hlavní", "1", "Brno", "Brno-město", "60200"),
]


def record(c):
    ico, name, street, number, village, district, psc = (escape(x) for x in c)
    return ("<are:Zaznam><are:Datum_vzniku>1995-04-12</are:Datum_vzniku>"
            f"<are:ICO>{ico}</are:ICO><are:Obchodni_firma>{name}</are:Obchodni_firma>"
            "<are:Pravni_forma><dtt:Kod_PF>112</dtt:Kod_PF></are:Pravni_forma>"
            "<are:Identifikace><are:Adresa_ARES>"
            f"<dtt:Nazev_okresu>{district}</dtt:Nazev_okresu><dtt:Nazev_obce>{village}</dtt:Nazev_obce>"
            f"<dtt:Nazev_ulice>{street}</dtt:Nazev_ulice><dtt:Cislo_domovni>{number}</dtt:Cislo_domovni>"
            f"<dtt:PSC>{psc}</dtt:PSC>"
            "</are:Adresa_ARES></are:Identifikace></are:Zaznam>")


def answer(found):
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<are:Ares_odpovedi xmlns:are=\"http://example.invalid/are\" "
            "xmlns:dtt=\"http://example.invalid/dtt\"><are:Odpoved><are:Pomocne_ID>0</are:Pomocne_ID>"
            f"<are:Pocet_zaznamu>{len(found)}</are:Pocet_zaznamu>"
            + "".join(record(c) for c in found) + "</are:Odpoved></are:Ares_odpovedi>")


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path != PATH:
            self.send_error(404)
            return
        query = urllib.parse.parse_qs(url.query)
        with open(sys.argv[2], "a", encoding="utf-8") as log:
            log.write(urllib.parse.unquote(url.query) + "\n")
        if "ico" in query:
            found = [c for c in COMPANIES if c[0] == query["ico"][0]]
        else:
            asked = query.get("obchodni_firma", [""])[0].casefold()
            found = [c for c in COMPANIES if asked in c[1].casefold()]
        body = answer(found).encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.replace(sys.argv[1] + ".tmp", sys.argv[1])
server.serve_forever()
