#!/usr/bin/env python3
"""Serves the page folder as a static web server should: each file's gzipped
copy (FILE.gz, made by the build) to browsers that take gzip, with the file's
own type, `Content-Encoding: gzip` and `Vary: Accept-Encoding`; `no-cache`,
so a browser checks for a new build on every start (a 304 when there is none);
WebAssembly as `application/wasm`, which browsers need to compile it while it
downloads.

    web/serve.py SITE_DIR [PORT] [--bind ADDRESS]     (127.0.0.1:8080)
"""
import email.utils
import http.server
import os
import sys

TYPES = {
    ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".wasm": "application/wasm",
    ".data": "application/octet-stream", ".webmanifest": "application/manifest+json", ".png": "image/png",
    ".svg": "image/svg+xml", ".ico": "image/x-icon", ".json": "application/json",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        if os.environ.get("WRIGGLE_SERVE_LOG"):
            super().log_message(fmt, *args)

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()  # the redirect to the folder
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            self.send_error(404, "File not found")
            return None
        ctype = TYPES.get(os.path.splitext(path)[1], "application/octet-stream")
        accepts = self.headers.get("Accept-Encoding", "")
        gz = path + ".gz"
        encoded = "gzip" in accepts and os.path.isfile(gz)
        send = gz if encoded else path
        st = os.stat(send)
        modified = email.utils.formatdate(int(os.stat(path).st_mtime), usegmt=True)
        etag = '"%x-%x%s"' % (int(st.st_mtime), st.st_size, "-gz" if encoded else "")
        if self.headers.get("If-None-Match") == etag:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.send_header("Cache-Control", "no-cache")
            self.send_header("Vary", "Accept-Encoding")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return None
        f = open(send, "rb")
        self.send_response(200)
        self.send_header("Content-Type", ctype)
        if encoded:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(st.st_size))
        self.send_header("Last-Modified", modified)
        self.send_header("ETag", etag)
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        return f


def main():
    args = [a for a in sys.argv[1:]]
    bind = "127.0.0.1"
    if "--bind" in args:
        i = args.index("--bind")
        bind = args[i + 1]
        del args[i:i + 2]
    if not args:
        sys.exit("usage: web/serve.py SITE_DIR [PORT] [--bind ADDRESS]")
    site = args[0]
    port = int(args[1]) if len(args) > 1 else 8080
    os.chdir(site)
    server = http.server.ThreadingHTTPServer((bind, port), Handler)
    print(f"serving {site} on http://{bind}:{port}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
