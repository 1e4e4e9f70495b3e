#!/usr/bin/python3
"""The web page's speed in headless Chromium against the native core, both on one thread.

Ticks at once: a link's N ticks painting only the last, timed inside the page around the
core's call (the page's data-ticks-milliseconds), against the same dance natively
(wd_bench_core's BM_LinkTicks: the renderer's dance, seed 1, timed in the process around the
same call, best of five repetitions). In the browser both ways a person meets them: warm,
the link opened again and again in one page (best of eight, after two), as the page's code
is once the browser has compiled it fully; and cold, the first link after a fresh load of
the page (best of five loads), whose ticks run while the browser still compiles.

The timer's ticks: the default dance as a person sees it, every tick painted onto the
canvas at the timer's 20 ticks a second for 10 s: the page's own time in a tick (its
data-tick-milliseconds) and the processor time of all of Chromium's processes.

Usage: web_page_bench.py WD_BENCH_CORE SERVE_PY SITE_DIR [SITE_DIR...]
(scripts/web build SITE_DIR first; each site is measured in turn, in one run). Chromium's
own flags may be added in WEB_BENCH_BROWSER_FLAGS, for example
WEB_BENCH_BROWSER_FLAGS=--js-flags=--liftoff-only for WebAssembly's baseline code alone."""

import json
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

BENCH_CORE, SERVE = sys.argv[1:3]
SITES = sys.argv[3:]
WAIT = 120
# A case: its name, the link's fields, its ticks, and the native benchmark of the same.
CASES = [
    ("the default dance", "", 2000, "BM_LinkTicks/1/5/2000"),
    ("16 worms, Pixel size 1", "worms=16&pixel-size=1&", 1000, "BM_LinkTicks/16/1/1000"),
    ("64 worms, Pixel size 1", "worms=64&pixel-size=1&", 400, "BM_LinkTicks/64/1/400"),
]
WARM_UP, WARM_RUNS, COLD_RUNS = 2, 8, 5


def native_ticks():
    """Milliseconds per tick of each native case, best of five."""
    out = subprocess.run([BENCH_CORE, "--benchmark_filter=BM_LinkTicks", "--benchmark_repetitions=5",
                          "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    best = {}
    for run in json.loads(out)["benchmarks"]:
        if run.get("run_type") == "iteration":
            name = run["run_name"] if "run_name" in run else run["name"]
            best[name] = min(best.get(name, float("inf")), run["tick"] * 1000)
    return best


def ready(driver):
    WebDriverWait(driver, WAIT).until(lambda d: d.execute_script("return document.body.dataset.ready === '1'"))


def cold_ms(driver, url, fragment):
    driver.get("about:blank")
    driver.get(f"{url}#{fragment}")
    ready(driver)
    return float(driver.execute_script("return document.body.dataset.ticksMilliseconds"))


def warm_ms(driver, url, fragment):
    driver.get("about:blank")
    driver.get(url)
    ready(driver)
    times = []
    for run in range(WARM_UP + WARM_RUNS):
        # Another fragment each time, so that the page opens it: a trailing "&" changes nothing else.
        driver.execute_script("document.body.dataset.ticksMilliseconds = ''; location.hash = arguments[0];",
                              fragment + "&" * (run % 2))
        WebDriverWait(driver, WAIT).until(
            lambda d: d.execute_script("return document.body.dataset.ticksMilliseconds !== ''"))
        times.append(float(driver.execute_script("return document.body.dataset.ticksMilliseconds")))
    return min(times[WARM_UP:])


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


def timer_ticks(driver, url, profile):
    driver.get("about:blank")
    driver.get(url)
    ready(driver)
    driver.find_element(By.ID, "lines").click()
    time.sleep(2)
    seconds = 10
    read = "return [Number(document.body.dataset.ticks || 0), Number(document.body.dataset.tickMilliseconds || 0)]"
    ticks_before, page_before = driver.execute_script(read)
    cpu_before = cpu_seconds(profile)
    time.sleep(seconds)
    cpu = cpu_seconds(profile) - cpu_before
    ticks, page = driver.execute_script(read)
    ticks -= ticks_before
    return ticks / seconds, (page - page_before) / max(ticks, 1), cpu / seconds


def measure(site, folder):
    profile = os.path.join(folder, "profile-" + str(abs(hash(site))))
    server = subprocess.Popen([sys.executable, SERVE, site, "0"], stdout=subprocess.PIPE, text=True)
    driver = None
    try:
        url = f"http://127.0.0.1:{int(server.stdout.readline())}/"
        options = webdriver.ChromeOptions()
        for argument in ("--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                         "--disable-component-update", "--disable-sync", "--window-size=1200,900",
                         f"--user-data-dir={profile}", *os.environ.get("WEB_BENCH_BROWSER_FLAGS", "").split()):
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
        ticks = {}
        for name, fields, count, _ in CASES:
            fragment = f"{fields}seed=1&ticks={count}"
            ticks[name] = (warm_ms(driver, url, fragment) / count,
                           min(cold_ms(driver, url, fragment) for _ in range(COLD_RUNS)) / count)
        return ticks, timer_ticks(driver, url, profile)
    finally:
        if driver is not None:
            driver.quit()
        server.terminate()
        server.wait()


def main():
    folder = tempfile.mkdtemp(prefix="wormdance-web-bench-")
    try:
        native = native_ticks()
        results = [measure(site, folder) for site in SITES]
        for site, (ticks, (rate, page_ms, cores)) in zip(SITES, results):
            print(f"\n{site}\n")
            print("| ticks at once | native | browser, warm | warm / native | browser, cold | cold / native |")
            print("|---|---|---|---|---|---|")
            for name, _, count, bench in CASES:
                warm, cold = ticks[name]
                print(f"| {name} ({count:,} ticks) | {native[bench] * 1000:.2f} µs | {warm * 1000:.2f} µs | "
                      f"{warm / native[bench]:.1f}× | {cold * 1000:.2f} µs | {cold / native[bench]:.1f}× |")
            print(f"\nthe default dance's timer: {rate:.1f} ticks/s, the page's tick {page_ms:.3f} ms, "
                  f"Chromium's processes {cores:.3f} of a core")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
