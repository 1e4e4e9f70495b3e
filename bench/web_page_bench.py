#!/usr/bin/python3
"""The web page's speed in headless Chromium against the native renderer, both on one thread:
a tick in the browser and natively (the time of Lines and N ticks less that of Lines
alone, each the best of a few runs), and the share of a core the browser takes while the
default dance runs at its 20 ticks a second.

Usage: web_page_bench.py SITE_DIR WORMDANCE_RENDER SERVE_PY  (scripts/web build SITE_DIR first)"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

SITE, RENDER, SERVE = sys.argv[1:4]
RUNS = 5
# Settings (the renderer's options) and the ticks each is timed over.
CASES = [
    ("the default dance", [], 2000),
    ("16 worms, Pixel size 1", ["--worms", "16", "--pixel-size", "1"], 1000),
    ("64 worms, Pixel size 1", ["--worms", "64", "--pixel-size", "1"], 400),
]


def fragment(arguments, ticks):
    parts = [f"{arguments[i][2:]}={arguments[i + 1]}" for i in range(0, len(arguments), 2)]
    return "&".join(parts + ["seed=1", f"ticks={ticks}"])


def browser_ms(driver, url, arguments, ticks):
    driver.get("about:blank")
    driver.get(f"{url}#{fragment(arguments, ticks)}")
    WebDriverWait(driver, 120).until(lambda d: d.execute_script("return document.body.dataset.ready === '1'"))
    return float(driver.execute_script("return document.body.dataset.linkMilliseconds"))


def native_ms(arguments, ticks, folder):
    started = time.perf_counter()
    subprocess.run([RENDER, *arguments, "--ticks", str(ticks), os.path.join(folder, "bench.png")], check=True,
                   env={**os.environ, "WORMDANCE_THREADS": "1"})
    return (time.perf_counter() - started) * 1000


def cpu_seconds(marker):
    """The processor time of every process whose command line holds `marker`."""
    ticks = os.sysconf("SC_CLK_TCK")
    total = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as file:
                if marker.encode() not in file.read():
                    continue
            with open(f"/proc/{pid}/stat") as file:
                fields = file.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            continue
    return total / ticks


def main():
    folder = tempfile.mkdtemp(prefix="wormdance-web-bench-")
    profile = os.path.join(folder, "profile")
    server = subprocess.Popen([sys.executable, SERVE, SITE, "0"], stdout=subprocess.PIPE, text=True)
    driver = None
    try:
        url = f"http://127.0.0.1:{int(server.stdout.readline())}/"
        options = webdriver.ChromeOptions()
        for argument in ("--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                         "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}"):
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
        print("| case | browser tick | native tick | browser / native |")
        print("|---|---|---|---|")
        for name, arguments, ticks in CASES:
            browser = (min(browser_ms(driver, url, arguments, ticks) for _ in range(RUNS)) -
                       min(browser_ms(driver, url, arguments, 0) for _ in range(RUNS))) / ticks
            native = (min(native_ms(arguments, ticks, folder) for _ in range(RUNS)) -
                      min(native_ms(arguments, 0, folder) for _ in range(RUNS))) / ticks
            print(f"| {name} | {browser:.3f} ms | {native:.3f} ms | {browser / native:.1f}x |")

        # The default dance as a person sees it: Lines, then the timer's ticks, each painted.
        driver.get("about:blank")
        driver.get(url)
        WebDriverWait(driver, 60).until(lambda d: d.execute_script("return document.body.dataset.ready === '1'"))
        driver.find_element(By.ID, "lines").click()
        time.sleep(2)
        seconds = 10
        ticks_before = driver.execute_script("return Number(document.body.dataset.ticks || 0)")
        cpu_before = cpu_seconds(profile)
        time.sleep(seconds)
        cpu = cpu_seconds(profile) - cpu_before
        ticks = driver.execute_script("return Number(document.body.dataset.ticks || 0)") - ticks_before
        print(f"\nthe default dance: {ticks / seconds:.1f} ticks/s, the browser's processes "
              f"{cpu / seconds:.3f} of a core")
    finally:
        if driver is not None:
            driver.quit()
        server.terminate()
        server.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
