#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""https-server.py DIR: a loopback HTTPS server for the download tests.

Makes a CA of its own and a certificate for 127.0.0.1 signed by it (DIR/ca.pem
is what a client is to trust), serves DIR/files, and writes its port to
DIR/port once listening; every request's line and Range to DIR/requests.log.
The first folder of a path names how it misbehaves:
  /plain/F   as a server should: Range, If-Range, a strong ETag
  /cut/F     the first answer ends after 30 % of the body; later ones as /plain
  /norange/F cut first; then Range ignored (200, the whole file)
  /changes/F cut first; then another ETag, so If-Range gets the whole new file
  /gzip/F    says Content-Encoding: gzip
  /long/F    sends more bytes than its Content-Length (a client keeps what
             was announced; only the file's digest can tell)
  /stall/F   sends 10 %, then nothing for a minute
  /tohttp/F  redirects to http://
  /loop/F    redirects to itself
  anything else: 404
"""
import http.server
import os
import pathlib
import ssl
import subprocess
import sys
import threading
import time

ROOT = pathlib.Path(sys.argv[1])
FILES = ROOT / "files"
served = {}  # path -> requests so far
lock = threading.Lock()


def make_certificates():
    run = lambda *args: subprocess.run(["openssl", *args], check=True, capture_output=True, cwd=ROOT)
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Quorvel test CA",
        "-keyout", "ca.key", "-out", "ca.pem")
    run("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", "server.key", "-out", "server.csr")
    (ROOT / "san.ext").write_text("subjectAltName=IP:127.0.0.1\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days", "2",
        "-extfile", "san.ext", "-out", "server.pem")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(ROOT / "requests.log", "a") as log:
            log.write(f"{self.path} Range={self.headers.get('Range', '-')} If-Range={self.headers.get('If-Range', '-')}\n")
        parts = self.path.strip("/").split("/", 1)
        fault, name = (parts + [""])[:2]
        with lock:
            count = served.get(self.path, 0)
            served[self.path] = count + 1
        if fault == "tohttp":
            return self.redirect(f"http://127.0.0.1:{self.server.server_port}/plain/{name}")
        if fault == "loop":
            return self.redirect(self.path)
        path = FILES / name
        if fault not in ("plain", "cut", "norange", "changes", "gzip", "long", "stall") or not path.is_file():
            return self.answer(404, b"not here\n", {"Content-Type": "text/plain"})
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
        cut = fault in ("cut", "norange", "changes") and count == 0
        if cut or fault == "stall":
            self.wfile.write(payload[: len(payload) * (30 if cut else 10) // 100])
            self.wfile.flush()
            if fault == "stall":
                time.sleep(60)
            self.close_connection = True
            self.connection.shutdown(2)
            return
        self.wfile.write(payload)

    def redirect(self, to):
        self.answer(302, b"", {"Location": to})

    def answer(self, status, body, headers):
        self.send_response(status)
        for key, value in headers.items():
            self.send_header(key, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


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
