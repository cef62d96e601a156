# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
"""A stand-in for the Mender server, on 127.0.0.1 only, for one test run.

The client never logs inventory values, so the only way to see what it made
of the inventory scripts is what it sends. This server accepts any device,
saves the body of the first inventory upload to OUT and stops; it also stops
after DEADLINE seconds whatever happens.

Usage: mender-server.py PORT_FILE CERT KEY OUT DEADLINE
"""
import http.server
import os
import ssl
import sys
import time

port_file, cert, key, out, deadline = sys.argv[1:6]
done = False


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, form, *args):
        sys.stderr.write("mender-server: %s\n" % (form % args))

    def body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            data = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0], 16)
                chunk = self.rfile.read(size)
                self.rfile.readline()
                if size == 0:
                    return data
                data += chunk
        return self.rfile.read(int(self.headers.get("Content-Length") or 0))

    def reply(self, code, data=b""):
        self.send_response(code)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        self.body()
        if self.path.endswith("/authentication/auth_requests"):
            self.reply(200, b"token")
        else:
            self.reply(204)

    def do_PUT(self):
        global done
        data = self.body()
        if self.path.endswith("/inventory/device/attributes"):
            with open(out, "wb") as f:
                f.write(data)
            done = True
        self.reply(200)

    do_PATCH = do_PUT

    def do_GET(self):
        self.reply(204)


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
server.timeout = 0.5
with open(port_file + ".new", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".new", port_file)
end = time.monotonic() + float(deadline)
while not done and time.monotonic() < end:
    server.handle_request()
sys.exit(0 if done else 1)
