#!/usr/bin/env python3
"""A loopback stand-in for the cadastre office's person-data service, for the GUI sessions.

Serves HTTPS on 127.0.0.1 (a free port, written to the port file once it listens) with the given
certificate, on the service's endpoint only. A request whose UsernameToken is not the expected
account, or whose password is not of the profile's text type, gets the office's login fault; a
request for ids answers each known anonymised id with its person and any other with "unknown".
Each request is recorded in the log as one line: the user name, the password's type, whether the
password matched, and the ids asked (never the password itself).

  ctios_office.py <cert> <key> <port file> <log file> <user> <password>
"""

import http.server
import os
import ssl
import sys
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

ENDPOINT = "/ws/ctios/2.8/ctios"
PASSWORD_TEXT = ("http://docs.oasis-open.org/wss/2004/01/"
                 "oasis-200401-wss-username-token-profile-1.0#PasswordText")

# The persons behind the register's anonymised ids: (office's id, details).
PERSONS = {
    "9ab3f0e1": ("7100", [
        ("stavDat", "0"), ("opsubType", "OFO"), ("charOsType", "2"),
        ("jmeno", "Alena"), ("prijmeni", "Svobodová"), ("prijmeniU", "SVOBODOVA"),
        ("cisloDomovni", "8"), ("nazevUlice", "Jabloňová"), ("obec", "Zelená Hora"),
        ("psc", "25601"),
    ]),
    # A joint property of spouses: the office names its partners by their real ids.
    "c4e7a2b9": ("7200", [
        ("stavDat", "0"), ("opsubType", "OFO"), ("charOsType", "1"),
        ("nazev", "Horák Tomáš a Horáková Jana"), ("partnerBsm1", "7201"),
        ("partnerBsm2", "7202"),
    ]),
    "d2b9f0c3": ("7300", [
        ("stavDat", "0"), ("opsubType", "OPO"), ("charOsType", "7"),
        ("nazev", "Vodárny Zelená Hora a.s."), ("ico", "4455"), ("nazevUlice", "Nádražní"),
        ("cisloDomovni", "12"), ("obec", "Zelená Hora"), ("psc", "25601"),
    ]),
    "c4e7a2b1": ("7201", [
        ("stavDat", "0"), ("opsubType", "OFO"), ("charOsType", "2"),
        ("jmeno", "Tomáš"), ("prijmeni", "Horák"), ("cisloDomovni", "3"),
        ("nazevUlice", "Polní"), ("obec", "Zelená Hora"), ("psc", "25601"),
    ]),
    "c4e7a2b2": ("7202", [
        ("stavDat", "0"), ("opsubType", "OFO"), ("charOsType", "2"),
        ("jmeno", "Jana"), ("prijmeni", "Horáková"), ("cisloDomovni", "3"),
        ("nazevUlice", "Polní"), ("obec", "Zelená Hora"), ("psc", "25601"),
    ]),
}

ENVELOPE = (
    '<?xml version="1.0" encoding="UTF-8"?>\n'
    '<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/">'
    "<SOAP-ENV:Header/><SOAP-ENV:Body>"
    '<ns0:CtiOsResponse xmlns:ns0="http://{host}/ctios/types/v2.8" '
    'xmlns:ns1="http://{host}/commonTypes/v2.8" xmlns:ns2="http://{host}/baseTypes/v2.8">'
    '<ns0:vysledek><ns1:zprava kod="0" ns2:uroven="INFORMACE">Požadavek zpracován</ns1:zprava>'
    "</ns0:vysledek>{list}</ns0:CtiOsResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>")

FAULT = (
    '<?xml version="1.0"?><SOAP-ENV:Envelope '
    'xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Body><SOAP-ENV:Fault>'
    "<faultcode>wsse:FailedAuthentication</faultcode>"
    "<faultstring>Authentication of UsernameToken failed</faultstring>"
    "</SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>")


def local(tag):
    return tag.rsplit("}", 1)[-1]


def person(ident):
    if ident not in PERSONS:
        return ("<ns0:os><ns0:pOSIdent>%s</ns0:pOSIdent>"
                "<ns0:chybaPOSIdent>OPRAVNENY_SUBJEKT_NEEXISTUJE</ns0:chybaPOSIdent></ns0:os>"
                % escape(ident))
    os_id, details = PERSONS[ident]
    detail = "".join("<ns0:%s>%s</ns0:%s>" % (k, escape(v), k) for k, v in details)
    return ("<ns0:os><ns0:pOSIdent>%s</ns0:pOSIdent><ns0:osId>%s</ns0:osId>"
            "<ns0:osDetail>%s</ns0:osDetail></ns0:os>" % (escape(ident), os_id, detail))


class Office(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length)
        if self.path != ENDPOINT:
            self.answer(404, "")
            return
        try:
            root = ET.fromstring(body)
        except ET.ParseError:
            self.answer(400, "")
            return
        user = password = kind = None
        ids = []
        for e in root.iter():
            name = local(e.tag)
            if name == "Username":
                user = e.text or ""
            elif name == "Password":
                password = e.text or ""
                kind = e.get("Type")
            elif name == "pOSIdent":
                ids.append(e.text or "")
        matched = user == self.server.user and password == self.server.password
        with open(self.server.log, "a", encoding="utf-8") as log:
            log.write("user=%s type=%s password=%s ids=%s\n" % (
                user, "text" if kind == PASSWORD_TEXT else kind,
                "ok" if matched else "wrong", ",".join(ids)))
        if not matched or kind != PASSWORD_TEXT:
            self.answer(500, FAULT)
            return
        found = "".join(person(i) for i in ids if i)
        self.answer(200, ENVELOPE.format(host="127.0.0.1",
                                         list="<ns0:osList>%s</ns0:osList>" % found if found else ""))


def main():
    cert, key, port_file, log, user, password = sys.argv[1:7]
    server = http.server.HTTPServer(("127.0.0.1", 0), Office)
    server.user, server.password, server.log = user, password, log
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(port_file + ".part", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".part", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
