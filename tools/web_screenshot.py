#!/usr/bin/env python3
"""A picture of the web page for the README: build/web in headless
Chromium, paused at a time of the programme, as a PNG.

    python3 tools/web_screenshot.py --build-dir build [--at 75] [--out docs/web_page.png]
"""
import argparse
import base64
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import web_page  # noqa: E402
sys.path.insert(0, os.path.join(ROOT, "tools"))
from tool_files import write_whole  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--at", type=float, default=75.0)
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "web_page.png"))
    parser.add_argument("--chromium")
    args = parser.parse_args()
    server = web_page.serve(os.path.join(args.build_dir, "web"))
    # Room for the display at twice its size and the controls below it.
    browser = web_page.Browser(web_page.find_chromium(args.chromium), window=(760, 660))
    try:
        browser.open(web_page.page_url(server, t=args.at, paused=True))
        web_page.wait_started(browser, timeout=600)
        shot = browser.call("Page.captureScreenshot", {"format": "png"})
    finally:
        browser.close()
        server.shutdown()
    write_whole("web_screenshot.py", args.out, base64.b64decode(shot["data"]))
    print(args.out)


if __name__ == "__main__":
    main()
