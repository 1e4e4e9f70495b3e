#!/usr/bin/python3
"""The web page in a real browser: Debian's headless Chromium, driven through chromium-driver
by python3-selenium, on the built site served from a free port on localhost. The canvas's
pixels are compared with wormdance-render's PNG for the same settings.

Usage: web_page_test.py SITE_DIR WORMDANCE_RENDER SERVE_PY
Exits 77 (skipped) when a tool is missing, unless CI is set, where that fails."""

import base64
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

SKIP = 77


def missing(what):
    print(f"web_page_test: {what} is missing (scripts/install-deps --test installs it)", file=sys.stderr)
    sys.exit(1 if os.environ.get("CI") else SKIP)


try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.common.exceptions import TimeoutException
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    missing("python3-selenium")

SITE, RENDER, SERVE = sys.argv[1:4]
for tool in ("chromium", "chromedriver", "convert"):
    if shutil.which(tool) is None:
        missing(tool)
WAIT = 60   # seconds for anything the page does; generous for a busy machine

# The table: a link's fragment and the renderer's arguments for the same picture.
PICTURES = [
    ("seed=1", []),
    ("worms=3&pixel-size=5&last-val=0.8&circular=1&seed=7&ticks=20",
     ["--worms", "3", "--pixel-size", "5", "--last-val", "0.8", "--circular", "--seed", "7", "--ticks", "20"]),
    ("worms=2&pixel-size=3&length=7&white=1&boundaries=1&seed=123&ticks=15",
     ["--worms", "2", "--pixel-size", "3", "--length", "7", "--white", "--boundaries", "--seed", "123",
      "--ticks", "15"]),
    # 553 is not a multiple of 6: the strips at the right and bottom stay white.
    ("pixel-size=6&length=-4&fade=2&wormhate=1&seed=0&ticks=10",
     ["--pixel-size", "6", "--length", "-4", "--fade", "2", "--wormhate", "--seed", "0", "--ticks", "10"]),
    # An oblong picture: the grid covers it as the renderer's does.
    ("size=301x200&pixel-size=4&worms=2&seed=9&ticks=8",
     ["--size", "301x200", "--pixel-size", "4", "--worms", "2", "--seed", "9", "--ticks", "8"]),
    ("worms=4&last-val=1.05&interval=0&seed=4294967295&ticks=5",
     ["--worms", "4", "--last-val", "1.05", "--interval", "0", "--seed", "4294967295", "--ticks", "5"]),
]

READ_CANVAS = """
const canvas = document.getElementById("dance");
const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
let text = "";
const chunk = [];
for (let i = 0; i < data.length; i += 4) {
    chunk.push(data[i], data[i + 1], data[i + 2]);
    if (chunk.length >= 3 * 4096) { text += String.fromCharCode(...chunk); chunk.length = 0; }
}
text += String.fromCharCode(...chunk);
return [canvas.width, canvas.height, btoa(text), Number(document.body.dataset.ticks || 0)];
"""


class Page:
    def __init__(self, driver, url):
        self.driver = driver
        self.url = url

    def open(self, fragment=""):
        self.driver.get("about:blank")
        self.driver.get(self.url + ("#" + fragment if fragment else ""))
        self.until(lambda d: d.execute_script("return document.body && document.body.dataset.ready === '1'"))

    def until(self, condition):
        return WebDriverWait(self.driver, WAIT, poll_frequency=0.02).until(condition)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def canvas(self):
        width, height, rgb, ticks = self.js(READ_CANVAS)
        return (width, height, base64.b64decode(rgb)), ticks

    def field(self, name):
        return self.driver.find_element(By.NAME, name)

    def ticks(self):
        return self.js("return Number(document.body.dataset.ticks || 0)")

    def error_box(self):
        return self.js("""const box = document.getElementById("error-box");
                          return box.open ? [document.getElementById("error-title").textContent,
                                             document.getElementById("error-text").textContent] : null;""")


def rendered(arguments, folder):
    png = os.path.join(folder, "render.png")
    subprocess.run([RENDER, *arguments, png], check=True, stdout=subprocess.DEVNULL)
    size = subprocess.run(["identify", "-format", "%w %h", png], check=True, capture_output=True, text=True)
    width, height = map(int, size.stdout.split())
    rgb = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    return width, height, rgb


def differences(shown, wanted):
    if shown[:2] != wanted[:2]:
        return f"size {shown[:2]} instead of {wanted[:2]}"
    width = shown[0]
    wrong = [i // 3 for i in range(0, len(wanted[2]), 3) if shown[2][i:i + 3] != wanted[2][i:i + 3]]
    if not wrong:
        return None
    return f"{len(wrong)} pixels differ, the first at ({wrong[0] % width}, {wrong[0] // width})"


def check_pictures(page, folder):
    """The canvas after a link's Lines and ticks is the renderer's picture."""
    for fragment, arguments in PICTURES:
        page.open(fragment)
        shown, ticks = page.canvas()
        # A link without ticks starts the timer, which a busy machine may let tick first.
        if "ticks=" not in fragment and ticks > 0:
            arguments = [*arguments, "--ticks", str(ticks)]
        problem = differences(shown, rendered(arguments, folder))
        assert problem is None, f"#{fragment}: {problem}"


def type_into(page, name, text):
    element = page.field(name)
    element.clear()
    element.send_keys(text)


def check_typing(page, folder):
    """Fields typed and Lines pressed give the renderer's first picture; with "1 run" the
    timer stays off."""
    page.open()
    type_into(page, "worms", "2")
    type_into(page, "pixel-size", "$4")
    type_into(page, "last-val", "0.9")
    page.field("one-run").click()
    page.driver.find_element(By.ID, "lines").click()
    shown, ticks = page.canvas()
    problem = differences(shown, rendered(["--worms", "2", "--pixel-size", "$4", "--last-val", "0.9"], folder))
    assert problem is None, f"typed fields: {problem}"
    time.sleep(0.3)
    assert page.ticks() == 0, "the timer ticked after Lines with 1 run"


def check_errors(page):
    """Lines' error shows in the box, which stays until closed; a tick's failure shows once
    while the ticks keep failing with it."""
    page.open()
    page.js("""window.boxesShown = 0;
               const show = HTMLDialogElement.prototype.showModal;
               HTMLDialogElement.prototype.showModal = function () { window.boxesShown += 1; show.call(this); };""")
    type_into(page, "worms", "abc")
    page.driver.find_element(By.ID, "lines").click()
    assert page.error_box() == ["wormdance", "'abc' is not a valid integer value."], page.error_box()
    page.driver.find_element(By.ID, "error-ok").click()
    assert page.error_box() is None

    type_into(page, "worms", "1")
    page.driver.find_element(By.ID, "lines").click()
    page.until(lambda d: page.ticks() >= 1)
    page.js("document.getElementsByName('fade')[0].value = 'x';")
    page.until(lambda d: page.error_box() is not None)
    assert page.error_box()[1] == "'x' is not a valid floating point value.", page.error_box()
    start = page.ticks()
    page.until(lambda d: page.ticks() >= start + 3)   # the timer goes on behind the box
    page.driver.find_element(By.ID, "error-ok").click()
    start = page.ticks()
    page.until(lambda d: page.ticks() >= start + 3)
    assert page.error_box() is None, "the same tick error showed again"
    assert page.js("return window.boxesShown") == 2
    # Mended and broken again with another text: a new box.
    page.js("document.getElementsByName('fade')[0].value = 'y';")
    page.until(lambda d: page.error_box() is not None)
    assert page.error_box()[1] == "'y' is not a valid floating point value."


def grey(rgb):
    return all(rgb[i] == rgb[i + 1] == rgb[i + 2] for i in range(0, len(rgb), 3))


def check_live_field(page):
    """A live check box changed while the dance runs shows at the next tick."""
    page.open()
    page.driver.find_element(By.ID, "lines").click()
    page.until(lambda d: page.ticks() >= 1)
    (_, _, before), _ = page.canvas()
    assert not grey(before), "the green dance is grey"
    start = page.js("document.getElementsByName('white')[0].checked = true;"
                    "return Number(document.body.dataset.ticks || 0);")
    page.until(lambda d: page.ticks() > start)
    (_, _, after), ticks = page.canvas()
    assert ticks > start and grey(after), "White did not show at the next tick"


def check_link(page, folder):
    """A link's round trip: the page's link and command line give the same picture again."""
    fragment, _ = PICTURES[1]
    page.open(fragment)
    first, _ = page.canvas()
    link = page.js("return document.getElementById('link').value")
    command = page.js("return document.getElementById('command').value")
    assert command == "wormdance-render --worms 3 --last-val 0.8 --circular --seed 7 --ticks 20 dance.png", command
    page.driver.get("about:blank")
    page.driver.get(link)
    page.until(lambda d: d.execute_script("return document.body && document.body.dataset.ready === '1'"))
    again, _ = page.canvas()
    assert differences(again, first) is None, f"the copied link {link} shows another picture"
    words = shlex.split(command)
    assert differences(first, rendered(words[1:-1], folder)) is None, "the command line draws another picture"


def check_hostile_link(page):
    """A hostile fragment is never HTML: its text meets the field's own error, the rest is
    left out with a note."""
    text = "<img src=x onerror=alert(1)>"
    page.open("worms=%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E&bogus=1&seed=-5&ticks=99999999&white=yes&size=0x5")
    assert page.field("worms").get_attribute("value") == text
    assert page.error_box() == ["wormdance", f"'{text}' is not a valid integer value."], page.error_box()
    assert page.js("return document.querySelectorAll('img').length") == 0
    note = page.js("return document.getElementById('note').textContent")
    for name in ("bogus", "seed", "ticks", "white", "size"):
        assert f'"{name}"' in note, note


def check_save_and_keys(page, folder):
    """Return in a field presses Lines; Ctrl+S saves the canvas's own pixels as a PNG."""
    page.open()
    # The download is caught as the page hands it over: its blob and its file name.
    page.js("""window.saved = null;
               const blobs = new Map();
               const made = URL.createObjectURL;
               URL.createObjectURL = (blob) => { const url = made(blob); blobs.set(url, blob); return url; };
               HTMLAnchorElement.prototype.click = function () {
                   const name = this.download;
                   blobs.get(this.href).arrayBuffer().then((bytes) => {
                       let text = "";
                       for (const byte of new Uint8Array(bytes)) text += String.fromCharCode(byte);
                       window.saved = [name, btoa(text)];
                   });
               };""")
    type_into(page, "worms", "2")
    page.field("one-run").click()
    page.field("worms").send_keys("\ue007")   # Return
    shown, _ = page.canvas()
    assert differences(shown, rendered(["--worms", "2"], folder)) is None, "Return did not press Lines"
    page.field("worms").send_keys("\ue009s")   # Ctrl+S
    name, png = page.until(lambda d: d.execute_script("return window.saved"))
    assert name == "wormdance.png", name
    path = os.path.join(folder, "saved.png")
    with open(path, "wb") as file:
        file.write(base64.b64decode(png))
    rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    assert differences(shown, (shown[0], shown[1], rgb)) is None, "the saved PNG is not the picture"


def check_timer_ticks(page, folder):
    """The timer's ticks, each showing only the pixels its paint changed, add up to the
    renderer's picture after as many ticks."""
    page.open("worms=3&pixel-size=2&interval=1&seed=5")
    page.until(lambda d: page.ticks() >= 30)
    shown, ticks = page.canvas()   # the picture and its ticks in one go, between two ticks
    arguments = ["--worms", "3", "--pixel-size", "2", "--interval", "1", "--seed", "5", "--ticks", str(ticks)]
    problem = differences(shown, rendered(arguments, folder))
    assert problem is None, f"after {ticks} ticks: {problem}"
    # Copy link while the timer runs gives the ticks shown at that moment.
    link, ticks = page.js("""document.getElementById("copy-link").click();
                             return [document.getElementById("link").value, Number(document.body.dataset.ticks)];""")
    assert link.endswith(f"#worms=3&pixel-size=2&interval=1&seed=5&ticks={ticks}"), (link, ticks)


# The full screen as the page shows it: the shown canvas, its backing store and place in
# device pixels, the room, and how many of its pixels differ from the picture's cells.
FULL_SCREEN = """
const ratio = window.devicePixelRatio || 1;
const picture = document.getElementById("picture");
const dance = document.getElementById("dance");
const cells = document.getElementById("cells");
const full = document.fullscreenElement;
const shown = [dance, cells].filter((canvas) => getComputedStyle(canvas).display !== "none").map((c) => c.id);
const place = cells.getBoundingClientRect();
const side = Number(arguments[0]);
let wrong = 0;
if (cells.width > 0 && cells.height > 0) {
    const mine = cells.getContext("2d").getImageData(0, 0, cells.width, cells.height).data;
    const all = dance.getContext("2d").getImageData(0, 0, dance.width, dance.height).data;
    for (let y = 0; y < cells.height; ++y) {
        for (let x = 0; x < cells.width; ++x) {
            const at = (y * cells.width + x) * 4;
            const from = (y * side * dance.width + x * side) * 4;
            for (let k = 0; k < 4; ++k) if (mine[at + k] !== all[from + k]) { wrong += 1; break; }
        }
    }
}
return {full: full ? full.id : null, shown, cells: [cells.width, cells.height],
        place: [place.left, place.top, place.width, place.height].map((v) => Math.round(v * ratio)),
        room: [picture.clientWidth, picture.clientHeight].map((v) => Math.round(v * ratio)),
        ground: getComputedStyle(picture).backgroundColor, wrong};
"""


def full_screen_shown(page, side, cells):
    """The full screen shows the cells alone, as the window's does: a pixel of the
    cells' canvas for each cell of `side` pixels (`cells` of them across and down), each
    a square of the largest whole number of device pixels that fits, centred on black."""
    def place(view):
        room_width, room_height = view["room"]
        factor = max(1, min(room_width // cells[0], room_height // cells[1]))
        width, height = cells[0] * factor, cells[1] * factor
        return [(room_width - width) // 2, (room_height - height) // 2, width, height]

    # The page places the cells when the browser tells it of the change, a frame or so
    # after the full screen shows.
    try:
        view = page.until(lambda d: (lambda view: view if view["place"] == place(view) else None)(
            page.js(FULL_SCREEN, side)))
    except TimeoutException:
        view = page.js(FULL_SCREEN, side)
    assert view["full"] == "picture" and view["shown"] == ["cells"], view
    assert view["cells"] == cells, view
    assert view["wrong"] == 0, f"{view['wrong']} cells differ from the picture's"
    assert view["place"] == place(view), view
    assert view["ground"] == "rgb(0, 0, 0)", view


def out_of_full_screen(page):
    page.until(lambda d: d.execute_script("return document.fullscreenElement === null"))
    assert page.js(FULL_SCREEN, 1)["shown"] == ["dance"]


def check_full_screen(page):
    """A double click or F11 shows the dance's cells alone on the whole screen; Escape, F11
    or a double click there go back to the picture."""
    # 553 is not a multiple of 6: 92 cells of 6 pixels each way, a strip of 1 beyond them.
    page.open("pixel-size=6&seed=3&ticks=4")
    picture = page.driver.find_element(By.ID, "dance")
    ActionChains(page.driver).double_click(picture).perform()
    page.until(lambda d: d.execute_script("return document.fullscreenElement !== null"))
    full_screen_shown(page, 6, [92, 92])
    ActionChains(page.driver).send_keys(Keys.ESCAPE).perform()
    out_of_full_screen(page)

    ActionChains(page.driver).send_keys(Keys.F11).perform()
    page.until(lambda d: d.execute_script("return document.fullscreenElement !== null"))
    full_screen_shown(page, 6, [92, 92])
    # Lines there with another Pixel size: the full screen follows the new dance's cells.
    page.js("document.getElementsByName('pixel-size')[0].value = '5';"
            "document.getElementsByName('one-run')[0].checked = true;"
            "document.getElementById('lines').click();")
    full_screen_shown(page, 5, [110, 110])
    ActionChains(page.driver).send_keys(Keys.F11).perform()
    out_of_full_screen(page)

    ActionChains(page.driver).double_click(picture).perform()
    page.until(lambda d: d.execute_script("return document.fullscreenElement !== null"))
    ActionChains(page.driver).double_click(page.driver.find_element(By.ID, "cells")).perform()
    out_of_full_screen(page)


def check_copy(page, folder):
    """Ctrl+C copies the picture to the clipboard as a PNG, unless it copies a field's text."""
    page.open("worms=2&seed=11&ticks=6")
    origin = page.url.rstrip("/")
    page.driver.execute_cdp_cmd("Browser.grantPermissions", {
        "origin": origin, "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    note = "return document.getElementById('note').textContent"
    page.field("worms").send_keys(Keys.CONTROL, "c")
    time.sleep(0.5)
    assert page.js(note) != "The picture is copied.", "Ctrl+C in a field copied the picture"
    page.driver.find_element(By.ID, "lines").send_keys(Keys.CONTROL, "c")
    page.until(lambda d: d.execute_script(note) == "The picture is copied.")
    png = page.driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        navigator.clipboard.read()
            .then((items) => items[0].getType("image/png"))
            .then((blob) => blob.arrayBuffer())
            .then((bytes) => {
                let text = "";
                for (const byte of new Uint8Array(bytes)) text += String.fromCharCode(byte);
                done(btoa(text));
            })
            .catch((error) => done("failed: " + error));""")
    assert not png.startswith("failed"), png
    path = os.path.join(folder, "copied.png")
    with open(path, "wb") as file:
        file.write(base64.b64decode(png))
    shown, _ = page.canvas()
    rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    assert differences(shown, (shown[0], shown[1], rgb)) is None, "the copied picture is not the picture"


def main():
    folder = tempfile.mkdtemp(prefix="wormdance-web-")
    server = subprocess.Popen([sys.executable, SERVE, SITE, "0"], stdout=subprocess.PIPE, text=True)
    driver = None
    failures = 0
    try:
        port = int(server.stdout.readline())
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for argument in ("--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                         "--disable-component-update", "--disable-sync", "--window-size=1200,900",
                         f"--user-data-dir={os.path.join(folder, 'profile')}"):
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
        page = Page(driver, f"http://127.0.0.1:{port}/")
        checks = [lambda: check_pictures(page, folder), lambda: check_typing(page, folder),
                  lambda: check_errors(page), lambda: check_live_field(page),
                  lambda: check_link(page, folder), lambda: check_hostile_link(page),
                  lambda: check_save_and_keys(page, folder), lambda: check_timer_ticks(page, folder),
                  lambda: check_full_screen(page), lambda: check_copy(page, folder)]
        names = ["pictures", "typing", "errors", "live field", "link", "hostile link", "save and keys", "timer ticks",
                 "full screen", "copy"]
        for name, check in zip(names, checks):
            try:
                check()
                print(f"ok: {name}")
            except Exception:
                failures += 1
                print(f"FAILED: {name}")
                traceback.print_exc()
        # Nothing the page did broke its Content-Security-Policy or raised.
        severe = [entry["message"] for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
        if severe:
            failures += 1
            print("FAILED: the browser's console has errors:", *severe, sep="\n  ")
    finally:
        if driver is not None:
            driver.quit()
        server.terminate()
        server.wait()
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
