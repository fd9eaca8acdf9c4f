#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""https-server.py DIR [RATE]: a loopback HTTPS server for the download tests.

Makes a CA of its own and a certificate for 127.0.0.1 signed by it (DIR/ca.pem
is what a client is to trust), serves DIR/files, and writes its port to
DIR/port once listening. Every request goes to DIR/requests.log as a line of
its path, Range and If-Range, led by its method where that isn't GET. HEAD
is answered with the headers GET would send, and doesn't count as an answer
for the faults below that change from the first answer on.
The first folder of a path names how it misbehaves:
  /plain/F   as a server should: Range, If-Range, a strong ETag
  /cut/F     the first answer ends after 30 % of the body; later ones as /plain
  /cut99/F   the first answer ends after 99 % of the body; later ones as /plain
  /norange/F cut first; then Range ignored (200, the whole file)
  /changes/F cut first; then another ETag, so If-Range gets the whole new file
  /gzip/F    says Content-Encoding: gzip
  /long/F    sends more bytes than its Content-Length (a client keeps what
             was announced; only the file's digest can tell)
  /stall/F   sends 10 %, then nothing for a minute
  /slow/F    as /plain, but the body sent evenly at RATE bytes a second
             (20,000,000 unless given)
  /noindex/F as /plain, but a folder answers 403
  /errorNNN/F a folder as /plain; a file answers status NNN
  /html/F    whatever was asked: 200 and an HTML error page, as a captive
             portal or a mirror's error page answers
  /tohttp/F  redirects to http://
  /loop/F    redirects to itself
  anything else: 404
Under the prefixes that serve files, a folder's path is answered with an
index page as Apache's autoindex writes it (without its final / first
redirected there, as Apache does).
"""
import html
import http.server
import os
import pathlib
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

ROOT = pathlib.Path(sys.argv[1])
FILES = ROOT / "files"
RATE = int(sys.argv[2]) if len(sys.argv) > 2 else 20_000_000
SERVING = ("plain", "cut", "cut99", "norange", "changes", "gzip", "long", "stall", "slow", "noindex")
CUT_PERCENT = {"cut": 30, "norange": 30, "changes": 30, "cut99": 99}
served = {}  # path -> GET requests so far
lock = threading.Lock()


def make_certificates():
    run = lambda *args: subprocess.run(["openssl", *args], check=True, capture_output=True, cwd=ROOT)
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Quorvel test CA",
        "-keyout", "ca.key", "-out", "ca.pem")
    run("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", "server.key", "-out", "server.csr")
    (ROOT / "san.ext").write_text("subjectAltName=IP:127.0.0.1\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days", "2",
        "-extfile", "san.ext", "-out", "server.pem")


def index_page(url_path, folder):
    """The folder's listing as Apache's mod_autoindex writes it (FancyIndexing, HTMLTable)."""
    title = html.escape(urllib.parse.unquote(url_path.rstrip("/")) or "/")
    parent = url_path.rstrip("/").rsplit("/", 1)[0] + "/"
    rows = []
    for entry in sorted(folder.iterdir(), key=lambda e: e.name):
        name = entry.name + ("/" if entry.is_dir() else "")
        href = urllib.parse.quote(name)
        if ":" in name.split("/")[0]:
            href = "./" + href  # so the colon isn't read as a scheme's
        icon = ("/icons/folder.gif", "[DIR]") if entry.is_dir() else ("/icons/unknown.gif", "[   ]")
        stamp = time.strftime("%Y-%m-%d %H:%M", time.gmtime(entry.stat().st_mtime))
        size = "  - " if entry.is_dir() else str(entry.stat().st_size)
        rows.append(f'<tr><td valign="top"><img src="{icon[0]}" alt="{icon[1]}"></td>'
                    f'<td><a href="{html.escape(href)}">{html.escape(name)}</a></td>'
                    f'<td align="right">{stamp}  </td><td align="right">{size}</td></tr>\n')
    return (
        '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 3.2 Final//EN">\n<html>\n <head>\n'
        f'  <title>Index of {title}</title>\n </head>\n <body>\n<h1>Index of {title}</h1>\n  <table>\n'
        '   <tr><th valign="top"><img src="/icons/blank.gif" alt="[ICO]"></th><th><a href="?C=N;O=D">Name</a></th>'
        '<th><a href="?C=M;O=A">Last modified</a></th><th><a href="?C=S;O=A">Size</a></th></tr>\n'
        '   <tr><th colspan="4"><hr></th></tr>\n'
        f'<tr><td valign="top"><img src="/icons/back.gif" alt="[PARENTDIR]"></td><td><a href="{html.escape(parent)}">'
        'Parent Directory</a></td><td>&nbsp;</td><td align="right">  - </td></tr>\n'
        + "".join(rows) +
        '   <tr><th colspan="4"><hr></th></tr>\n</table>\n'
        '<address>Apache/2.4.59 (Unix) Server at 127.0.0.1</address>\n</body></html>\n').encode()


def error_page(title, text):
    return (f'<!DOCTYPE HTML PUBLIC "-//IETF//DTD HTML 2.0//EN">\n<html><head>\n<title>{title}</title>\n'
            f'</head><body>\n<h1>{title}</h1>\n<p>{text}</p>\n</body></html>\n').encode()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.serve(head=False)

    def do_HEAD(self):
        self.serve(head=True)

    def serve(self, head):
        self.head = head
        method = "HEAD " if head else ""
        with open(ROOT / "requests.log", "a") as log:
            log.write(f"{method}{self.path} Range={self.headers.get('Range', '-')} "
                      f"If-Range={self.headers.get('If-Range', '-')}\n")
        url_path = self.path.split("?", 1)[0]
        parts = url_path.strip("/").split("/", 1)
        fault, name = (parts + [""])[:2]
        with lock:
            count = served.get(self.path, 0)
            if not head:
                served[self.path] = count + 1
        if fault == "html":
            return self.answer(200, error_page("Service Unavailable", "The requested page is not available right now."),
                               {"Content-Type": "text/html; charset=iso-8859-1"})
        if fault == "tohttp":
            return self.redirect(f"http://127.0.0.1:{self.server.server_port}/plain/{name}")
        if fault == "loop":
            return self.redirect(self.path)
        status = int(fault[5:]) if fault.startswith("error") and fault[5:].isdigit() else None
        path = FILES / urllib.parse.unquote(name)
        inside = FILES.resolve() == path.resolve() or FILES.resolve() in path.resolve().parents
        if (fault not in SERVING and status is None) or not inside:
            return self.answer(404, b"not here\n", {"Content-Type": "text/plain"})
        if path.is_dir():
            if fault == "noindex":
                return self.answer(403, error_page("403 Forbidden", "You don't have permission to access this resource."),
                                   {"Content-Type": "text/html; charset=iso-8859-1"})
            if not url_path.endswith("/"):
                return self.answer(301, b"", {"Location": url_path + "/"})
            return self.answer(200, index_page(url_path, path), {"Content-Type": "text/html;charset=UTF-8"}, fault)
        if not path.is_file():
            return self.answer(404, b"not here\n", {"Content-Type": "text/plain"})
        if status is not None:
            return self.answer(status, error_page(f"{status} Error", "The server could not answer."),
                               {"Content-Type": "text/html; charset=iso-8859-1"})
        body = path.read_bytes()
        tag = f'"v{1 if fault != "changes" or count == 0 else 2}"'
        start = 0
        ranged = self.headers.get("Range", "")
        if ranged.startswith("bytes=") and fault not in ("norange",) and self.headers.get("If-Range", tag) == tag:
            start = int(ranged[6:].split("-")[0])
        headers = {"ETag": tag, "Accept-Ranges": "bytes", "Content-Type": "application/octet-stream"}
        if fault == "gzip":
            headers["Content-Encoding"] = "gzip"
        status = 206 if start else 200
        if start:
            headers["Content-Range"] = f"bytes {start}-{len(body) - 1}/{len(body)}"
        payload = body[start:]
        length = len(payload) - 1000 if fault == "long" else len(payload)
        self.send_response(status)
        for key, value in headers.items():
            self.send_header(key, value)
        self.send_header("Content-Length", str(length))
        self.end_headers()
        if head:
            return
        cut = fault in CUT_PERCENT and count == 0
        if cut or fault == "stall":
            self.wfile.write(payload[: len(payload) * (CUT_PERCENT[fault] if cut else 10) // 100])
            self.wfile.flush()
            if fault == "stall":
                time.sleep(60)
            self.close_connection = True
            self.connection.shutdown(2)
            return
        self.send_body(payload, fault)

    def send_body(self, payload, fault):
        if fault != "slow":
            return self.wfile.write(payload)
        # Evenly: each chunk goes when the rate says the bytes before it are due.
        chunk = max(1, min(16384, RATE // 100))
        began = time.monotonic()
        for offset in range(0, len(payload), chunk):
            due = began + offset / RATE
            now = time.monotonic()
            if due > now:
                time.sleep(due - now)
            try:
                self.wfile.write(payload[offset:offset + chunk])
                self.wfile.flush()
            except (ConnectionError, ssl.SSLError):
                return

    def redirect(self, to):
        self.answer(302, b"", {"Location": to})

    def answer(self, status, body, headers, fault="plain"):
        self.send_response(status)
        for key, value in headers.items():
            self.send_header(key, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if not self.head:
            self.send_body(body, fault)


def main():
    make_certificates()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(ROOT / "server.pem", ROOT / "server.key")
    server.socket = context.wrap_socket(server.socket, server_side=True)
    (ROOT / "port.tmp").write_text(str(server.server_port))
    os.rename(ROOT / "port.tmp", ROOT / "port")
    server.serve_forever()


if __name__ == "__main__":
    main()
