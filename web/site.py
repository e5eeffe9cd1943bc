#!/usr/bin/env python3
"""Finishes the page folder after the link: the icons and the manifest beside
the game, the build's list of files (size and SHA-256 of each) and its version
written into the page and the service worker, and a gzipped copy beside every
file that shrinks (web/serve.py and static servers send it as is). The fonts
of Chinese, Japanese and Korean go beside the page (fonts/), fetched only
when their language is chosen.

    web/site.py SITE_DIR SOURCE_DIR
"""
import glob
import gzip
import hashlib
import json
import os
import shutil
import sys

TYPES = {
    ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".wasm": "application/wasm",
    ".data": "application/octet-stream", ".webmanifest": "application/manifest+json", ".png": "image/png",
    ".svg": "image/svg+xml", ".ico": "image/x-icon", ".json": "application/json",
}
# What the page loads itself, with a progress bar over it.
GAME_FILES = ["index.js", "index.wasm", "index.data"]


def type_of(name):
    return TYPES.get(os.path.splitext(name)[1], "application/octet-stream")


def describe(site, name):
    with open(os.path.join(site, name), "rb") as f:
        data = f.read()
    return {"size": len(data), "sha256": hashlib.sha256(data).hexdigest(), "type": type_of(name)}


def write_if_changed(path, text):
    old = None
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            old = f.read()
    if old != text:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def main(site, source):
    web = os.path.join(source, "web")
    # Left over from an older build: gone, so no stale copy is ever served.
    for name in os.listdir(site):
        if name.endswith(".gz") or name.endswith(".br"):
            os.remove(os.path.join(site, name))
    icons = os.path.join(site, "icons")
    shutil.rmtree(icons, ignore_errors=True)
    shutil.copytree(os.path.join(web, "icons"), icons)
    shutil.copyfile(os.path.join(web, "icons", "favicon.ico"), os.path.join(site, "favicon.ico"))
    shutil.copyfile(os.path.join(web, "manifest.webmanifest"), os.path.join(site, "manifest.webmanifest"))
    # The loading screen's picture: the mascot of the home screen.
    shutil.copyfile(os.path.join(source, "assets", "ui", "worm_mascot.svg"), os.path.join(site, "mascot.svg"))
    # The fonts of the languages with their own letters, left out of the packed
    # assets: the page fetches them into the asset folder when the game asks.
    fonts = os.path.join(site, "fonts")
    shutil.rmtree(fonts, ignore_errors=True)
    os.makedirs(fonts)
    for f in sorted(glob.glob(os.path.join(source, "assets", "fonts", "NotoSansCJK*.ttf"))):
        shutil.copyfile(f, os.path.join(fonts, os.path.basename(f)))

    names = sorted(
        os.path.relpath(os.path.join(d, f), site).replace(os.sep, "/")
        for d, _, files in os.walk(site) for f in files
        if f not in ("index.html", "sw.js") and not f.endswith((".gz", ".br")))
    files = {n: describe(site, n) for n in names}

    # The page as the linker wrote it, with the list of the files it loads.
    page_path = os.path.join(site, "index.html")
    with open(page_path, encoding="utf-8") as f:
        page = f.read()
    marker = "/*@BUILD@*/null"
    if marker not in page:
        sys.exit("web/site.py: the page has no " + marker + " (is it web/shell.html?)")
    version = hashlib.sha256((page + json.dumps(files, sort_keys=True)).encode()).hexdigest()[:16]
    build = {"version": version,
             "files": {n: {"size": files[n]["size"], "sha256": files[n]["sha256"]} for n in GAME_FILES},
             "fonts": {n: {"size": files[n]["size"], "sha256": files[n]["sha256"]} for n in names
                       if n.startswith("fonts/")}}
    page = page.replace(marker, json.dumps(build, sort_keys=True))
    with open(page_path, "w", encoding="utf-8") as f:
        f.write(page)
    files["index.html"] = describe(site, "index.html")

    with open(os.path.join(web, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    worker = worker.replace("@VERSION@", version).replace("/*@FILES@*/ {}", json.dumps(files, indent=1, sort_keys=True))
    write_if_changed(os.path.join(site, "sw.js"), worker)

    # Precompressed copies, bit for bit the same on every build of the same files.
    for d, _, entries in os.walk(site):
        for f in entries:
            if f.endswith((".gz", ".br", ".png", ".ico")):
                continue
            path = os.path.join(d, f)
            with open(path, "rb") as src:
                data = src.read()
            packed = gzip.compress(data, compresslevel=9, mtime=0)
            if len(packed) < len(data) * 0.9:
                with open(path + ".gz", "wb") as out:
                    out.write(packed)
    print(f"== build {version}: {len(files)} files")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: web/site.py SITE_DIR SOURCE_DIR")
    main(sys.argv[1], sys.argv[2])
