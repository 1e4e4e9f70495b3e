// The page around the dance session: it reads the fields and check boxes, presses Lines,
// runs the timer the session sets, shows the picture and the errors as the window does, and
// reads and writes the link that holds a dance. Every step of the dance is the core's
// (web_dance.cpp); nothing here computes a picture.
import WormdanceCore from "./wormdance.js";

// The field texts in the order web_dance.cpp takes them, by the renderer's option names.
const TEXTS = ["worms", "pixel-size", "length", "last-val", "interval", "fade"];
// The check boxes, each a bit of web_dance.cpp's Box.
const BOXES = { "one-run": 1, boundaries: 2, circular: 4, white: 8, wormhate: 16 };
// The fields a tick reads; the others are read only by Lines.
const LIVE = ["fade", "circular", "white", "boundaries", "wormhate"];
// A link's ticks beyond this are refused: the page would stand still working them out.
const MOST_LINK_TICKS = 100000;
const FIRST_SEED = 1;   // the program's own start
const LARGEST_SIDE = 8192;   // a link's picture is at most this wide and high
const LONGEST_WAIT = 2 ** 30;   // milliseconds; setTimeout takes no more than 2^31 - 1

const core = await WormdanceCore();
const form = document.getElementById("fields");
const canvas = document.getElementById("dance");
// The full screen's picture: one pixel for each cell, scaled by a whole factor.
const cellsCanvas = document.getElementById("cells");
// The window's square picture, as the page is built with it, unless a link gives a size.
const EDGE = canvas.width;
const picture = document.getElementById("picture");
const errorBox = document.getElementById("error-box");
const note = document.getElementById("note");
const linkField = document.getElementById("link");
const commandField = document.getElementById("command");

const state = {
    dance: 0,   // the core's WebDance
    seed: FIRST_SEED,
    timer: { interval: 0, enabled: false },
    due: 0,
    wait: 0,
    shownTickError: null,   // the tick error the user has been shown, while ticks fail with it
    heldLinesError: null,   // Lines' error waiting for the open box to close
    linesSinceSeed: 0,   // presses of Lines that built a dance since the sequence was seeded
    ticks: 0,   // ticks since the last Lines that built the dance
    atLines: null,   // the fields and boxes the shown dance was built with
    liveChanged: false,   // a live field changed since then
    tickTime: 0,   // milliseconds the timer's ticks took
    handed: [],   // the field texts the core holds, in the order of TEXTS
    linkWait: 0,   // the timeout that brings the link up to date, while one is due
};

// By attribute: form.elements["length"] is the number of the form's controls.
const fields = new Map([...TEXTS, ...Object.keys(BOXES)].map((name) => [name, form.querySelector(`[name="${name}"]`)]));
function field(name) { return fields.get(name); }
function boxBits() {
    let bits = 0;
    for (const [name, bit] of Object.entries(BOXES)) if (field(name).checked) bits |= bit;
    return bits;
}
function settings() {
    const now = {};
    for (const name of TEXTS) now[name] = field(name).value;
    for (const name of Object.keys(BOXES)) now[name] = field(name).checked;
    return now;
}
function liveOf(values) { return LIVE.map((name) => values[name]).join("\u0000"); }

function text(pointer, length) {
    return new TextDecoder().decode(core.HEAPU8.slice(pointer, pointer + length));
}
function lastError() { return text(core._wd_error(state.dance), core._wd_error_length(state.dance)); }

// The field texts into the core, as typed (NULs and all): those that differ from the ones
// it holds, so a tick of unchanged fields hands over nothing.
const encoder = new TextEncoder();
function handTexts() {
    TEXTS.forEach((name, index) => {
        const value = field(name).value;
        if (state.handed[index] === value) return;
        const bytes = encoder.encode(value);
        const pointer = core._malloc(Math.max(bytes.length, 1));
        if (!pointer) return;
        core.HEAPU8.set(bytes, pointer);
        if (core._wd_set_text(state.dance, index, pointer, bytes.length)) state.handed[index] = value;
        core._free(pointer);
    });
}

// The core's view of what it shows (web_dance.cpp's PageView), word by word.
const VIEW = { picture: 0, changed: 1, cells: 5, cellsWidth: 6, cellsHeight: 7, cellsChanged: 8, words: 12 };
const pictureContext = canvas.getContext("2d");
const cellsContext = cellsCanvas.getContext("2d");
// ImageData over the core's memory, made anew only when the memory or the picture moved.
const images = new Map();
function imageAt(key, pointer, width, height) {
    const held = images.get(key);
    if (held && held.buffer === core.HEAPU8.buffer && held.pointer === pointer && held.image.width === width &&
        held.image.height === height) return held.image;
    const image = new ImageData(new Uint8ClampedArray(core.HEAPU8.buffer, pointer, width * height * 4), width, height);
    images.set(key, { buffer: core.HEAPU8.buffer, pointer, image });
    return image;
}
// Only the box the paints changed goes onto a canvas.
function putBox(context, image, view, at) {
    const [left, top, right, bottom] = view.subarray(at, at + 4);
    if (left < right && top < bottom) context.putImageData(image, 0, 0, left, top, right - left, bottom - top);
}

function draw() {
    if (!core._wd_show(state.dance)) return;
    const view = new Int32Array(core.HEAPU8.buffer, core._wd_view(state.dance), VIEW.words);
    putBox(pictureContext, imageAt("picture", view[VIEW.picture], canvas.width, canvas.height), view, VIEW.changed);
    const [width, height] = [view[VIEW.cellsWidth], view[VIEW.cellsHeight]];
    if (cellsCanvas.width !== width || cellsCanvas.height !== height) {
        [cellsCanvas.width, cellsCanvas.height] = [width, height];
        fitPicture();
    }
    if (width > 0 && height > 0) putBox(cellsContext, imageAt("cells", view[VIEW.cells], width, height), view, VIEW.cellsChanged);
}

// The error box: one at a time, closed only by the user.
function showError(message) {
    if (errorBox.open) return false;
    document.getElementById("error-title").textContent = core.UTF8ToString(core._wd_title());
    document.getElementById("error-text").textContent = message;
    errorBox.showModal();
    return true;
}
errorBox.addEventListener("close", () => {
    const held = state.heldLinesError;
    state.heldLinesError = null;
    if (held !== null && showError(held)) state.shownTickError = held;
});
document.getElementById("error-ok").addEventListener("click", () => errorBox.close());

// The timer as the session sets it: off, or a tick every Interval milliseconds (0: none).
function setTimer(interval, enabled) {
    if (interval === state.timer.interval && enabled === state.timer.enabled) return;
    clearTimeout(state.wait);
    state.timer = { interval, enabled };
    if (enabled && interval > 0) {
        state.due = performance.now() + interval;
        waitForTick();
    }
}
function waitForTick() {
    state.wait = setTimeout(timerFired, Math.min(Math.max(state.due - performance.now(), 0), LONGEST_WAIT));
}
function timerFired() {
    const now = performance.now();
    if (now >= state.due) {
        tick();
        // The time the page's ticks took so far, for the benchmark.
        state.tickTime += performance.now() - now;
        document.body.dataset.tickMilliseconds = String(state.tickTime);
        // A tick that took longer than the Interval lets the ticks due meanwhile go.
        state.due = Math.max(state.due + state.timer.interval, now);
    }
    waitForTick();
}

function tick() {
    handTexts();
    const live = liveOf(settings());
    if (core._wd_tick(state.dance, boxBits())) {
        state.shownTickError = null;
        if (state.atLines && live !== liveOf(state.atLines)) state.liveChanged = true;
        state.ticks += 1;
        draw();
        showLinkSoon();
    } else {
        tickFailed(lastError());
    }
    document.body.dataset.ticks = String(Number(document.body.dataset.ticks || 0) + 1);
}
// A tick that fails again with the message shown stays silent, until a tick succeeds, it
// fails otherwise, or Lines is pressed; one dropped while a box was open has not been seen.
function tickFailed(message) {
    if (state.shownTickError === message) return;
    if (showError(message)) state.shownTickError = message;
}

function lines() {
    state.shownTickError = null;
    state.heldLinesError = null;
    handTexts();
    const before = settings();
    const danceBefore = core._wd_dance_id(state.dance);
    const built = core._wd_lines(state.dance, boxBits());
    // A dance is new when Lines built one, also when it failed after (at the Interval).
    if (core._wd_dance_id(state.dance) !== danceBefore) {
        state.linesSinceSeed += 1;
        state.ticks = 0;
        state.atLines = before;
        state.liveChanged = false;
    }
    draw();
    if (built) {
        setTimer(core._wd_timer_interval(state.dance), core._wd_timer_enabled(state.dance) === 1);
    } else {
        const message = lastError();
        if (showError(message)) state.shownTickError = message;
        else state.heldLinesError = message;
    }
    showLink();
    return built;
}
form.addEventListener("submit", (event) => {
    event.preventDefault();
    lines();
});

// The link and the command line of what is shown: the fields the dance was built with, the
// live ones as they are, the seed and, while the picture is what they give, the ticks.
function shownSettings() {
    const now = settings();
    const shown = state.atLines ? { ...state.atLines } : now;
    for (const name of LIVE) shown[name] = now[name];
    return shown;
}
function picturesRepeat() { return state.linesSinceSeed === 1 && !state.liveChanged; }
function linkOf(shown) {
    const parts = [];
    for (const name of TEXTS) {
        if (shown[name] !== field(name).defaultValue) parts.push(`${name}=${encodeURIComponent(shown[name])}`);
    }
    for (const name of Object.keys(BOXES)) if (shown[name]) parts.push(`${name}=1`);
    if (canvas.width !== EDGE || canvas.height !== EDGE) parts.push(`size=${canvas.width}x${canvas.height}`);
    parts.push(`seed=${state.seed}`);
    if (picturesRepeat() && state.ticks > 0) parts.push(`ticks=${state.ticks}`);
    return `${location.href.split("#")[0]}#${parts.join("&")}`;
}
function shellWord(word) {
    return /^[A-Za-z0-9._+,:@%\/=-]+$/.test(word) ? word : `'${word.replace(/'/g, "'\\''")}'`;
}
function commandOf(shown) {
    const words = ["wormdance-render"];
    for (const name of TEXTS) {
        if (shown[name] !== field(name).defaultValue) words.push(`--${name}`, shellWord(shown[name]));
    }
    for (const name of ["circular", "white", "boundaries", "wormhate"]) if (shown[name]) words.push(`--${name}`);
    if (canvas.width !== EDGE || canvas.height !== EDGE) words.push("--size", `${canvas.width}x${canvas.height}`);
    if (state.seed !== FIRST_SEED) words.push("--seed", String(state.seed));
    if (picturesRepeat() && state.ticks > 0) words.push("--ticks", String(state.ticks));
    words.push("dance.png");
    return words.join(" ");
}
// The timer's ticks bring the link and the command line up to date a few times a second:
// written at every tick, their fields cost the browser more than the tick itself. Copy
// link and every other step write them at once.
const LINK_FOLLOWS = 250;   // milliseconds
function showLinkSoon() {
    if (!state.linkWait) state.linkWait = setTimeout(showLink, LINK_FOLLOWS);
}
function showLink() {
    clearTimeout(state.linkWait);
    state.linkWait = 0;
    const shown = shownSettings();
    linkField.value = linkOf(shown);
    commandField.value = commandOf(shown);
}

document.getElementById("copy-link").addEventListener("click", async () => {
    showLink();
    if (!picturesRepeat())
        say("The link starts these settings afresh; the dance shown came after other presses of Lines or changes.");
    try {
        await navigator.clipboard.writeText(linkField.value);
    } catch {
        linkField.select();
        say("The link is selected below: copy it from there.");
    }
});

function say(message) { note.textContent = message; }

// A link's fragment: fields by the renderer's option names, check boxes as =1, the seed
// and the ticks. Anything else is left out, and said so; field texts go into the fields
// as they are, and meet the field's own error at Lines.
function readLink(fragment) {
    const params = new URLSearchParams(fragment);
    const ignored = [];
    const values = {};
    let seed = FIRST_SEED;
    let ticks = null;
    let size = [EDGE, EDGE];
    for (const [name, value] of params) {
        if (TEXTS.includes(name)) {
            values[name] = value;
        } else if (name in BOXES && (value === "1" || value === "0")) {
            values[name] = value === "1";
        } else if (name === "seed" && /^[0-9]{1,10}$/.test(value) && Number(value) <= 0xFFFFFFFF) {
            seed = Number(value);
        } else if (name === "size" && /^[0-9]{1,4}x[0-9]{1,4}$/.test(value) &&
                   value.split("x").every((side) => Number(side) >= 1 && Number(side) <= LARGEST_SIDE)) {
            size = value.split("x").map(Number);
        } else if (name === "ticks" && /^[0-9]{1,6}$/.test(value) && Number(value) <= MOST_LINK_TICKS) {
            ticks = Number(value);
        } else {
            ignored.push(name);
        }
    }
    return { values, seed, ticks, size, ignored };
}

function openLink() {
    const fragment = location.hash.replace(/^#/, "");
    if (fragment === "") return;
    const link = readLink(fragment);
    for (const name of TEXTS) field(name).value = name in link.values ? link.values[name] : field(name).defaultValue;
    for (const name of Object.keys(BOXES)) field(name).checked = link.values[name] === true;
    [canvas.width, canvas.height] = link.size;
    fitPicture();
    startDance(link.seed);
    say(link.ignored.length ? `Left out of the link: ${link.ignored.map((name) => JSON.stringify(name)).join(", ")}.` : "");
    if (lines() && link.ticks !== null) {
        setTimer(0, false);
        const ticksStarted = performance.now();
        const ticked = link.ticks > 0 && core._wd_ticks(state.dance, boxBits(), link.ticks);
        // What the core's ticks alone took, for the benchmark (bench/web_page_bench.py).
        document.body.dataset.ticksMilliseconds = String(performance.now() - ticksStarted);
        if (ticked) {
            state.ticks = link.ticks;
            draw();
        } else if (link.ticks > 0) {
            tickFailed(lastError());
        }
        showLink();
    }
}

// A fresh dance session: its sequence seeded, no dance, the timer as at start-up.
function startDance(seed) {
    setTimer(0, false);
    if (state.dance) core._wd_destroy(state.dance);
    state.dance = core._wd_create(canvas.width, canvas.height, seed);
    state.seed = seed;
    state.handed = [];
    state.linesSinceSeed = 0;
    state.ticks = 0;
    state.atLines = null;
    state.timer = { interval: core._wd_timer_interval(state.dance), enabled: false };
}

// The picture on screen: the largest whole number of device pixels for each of its pixels
// that fits the room, or smaller when not even one does. Full screen, the dance's cells
// alone instead (not the strips at the right and bottom that no whole cell covers), each
// the largest whole number of device pixels that fits the screen (at least one), centred
// on black, as the window's full screen shows them.
function fitPicture() {
    const ratio = window.devicePixelRatio || 1;
    if (document.fullscreenElement === picture) {
        const roomWidth = Math.round(picture.clientWidth * ratio);
        const roomHeight = Math.round(picture.clientHeight * ratio);
        const cells = [cellsCanvas.width, cellsCanvas.height];
        const factor = cells.every((side) => side > 0)
            ? Math.max(1, Math.floor(Math.min(roomWidth / cells[0], roomHeight / cells[1]))) : 0;
        const [width, height] = cells.map((side) => side * factor);
        cellsCanvas.style.width = `${width / ratio}px`;
        cellsCanvas.style.height = `${height / ratio}px`;
        cellsCanvas.style.left = `${Math.trunc((roomWidth - width) / 2) / ratio}px`;
        cellsCanvas.style.top = `${Math.trunc((roomHeight - height) / 2) / ratio}px`;
        return;
    }
    const roomWidth = picture.clientWidth * ratio;
    const roomHeight = Math.max(window.innerHeight - 32, 64) * ratio;
    const factor = Math.floor(Math.min(roomWidth / canvas.width, roomHeight / canvas.height));
    const scale = factor >= 1 ? factor : Math.min(roomWidth / canvas.width, roomHeight / canvas.height);
    canvas.style.width = `${(canvas.width * scale) / ratio}px`;
    canvas.style.height = `${(canvas.height * scale) / ratio}px`;
}
window.addEventListener("resize", fitPicture);
document.addEventListener("fullscreenchange", fitPicture);

function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else picture.requestFullscreen().catch(() => say("The browser refused the full screen."));
}
picture.addEventListener("dblclick", toggleFullScreen);
document.getElementById("full-screen").addEventListener("click", toggleFullScreen);

function savePicture() {
    canvas.toBlob((blob) => {
        if (!blob) return;
        const anchor = document.createElement("a");
        anchor.href = URL.createObjectURL(blob);
        anchor.download = "wormdance.png";
        anchor.click();
        setTimeout(() => URL.revokeObjectURL(anchor.href), 0);
    }, "image/png");
}
document.getElementById("save").addEventListener("click", savePicture);

function copyPicture() {
    canvas.toBlob(async (blob) => {
        try {
            await navigator.clipboard.write([new ClipboardItem({ "image/png": blob })]);
            say("The picture is copied.");
        } catch {
            say("The browser does not let the page copy the picture; Save as PNG does.");
        }
    }, "image/png");
}

// The window's keys, where the browser lets a page have them.
document.addEventListener("keydown", (event) => {
    if (event.key === "F11") {
        event.preventDefault();
        toggleFullScreen();
    } else if (event.key === "Escape" && document.fullscreenElement && !errorBox.open) {
        // Where the browser leaves Escape to the page; an open error box takes it itself.
        event.preventDefault();
        document.exitFullscreen().catch(() => {});
    } else if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "s") {
        event.preventDefault();
        savePicture();
    } else if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "c" &&
               !(event.target instanceof HTMLInputElement) && String(getSelection()) === "") {
        // Ctrl+C copies the picture, unless it copies the text of a field or a selection.
        event.preventDefault();
        copyPicture();
    }
});
window.addEventListener("hashchange", openLink);

startDance(FIRST_SEED);
draw();
fitPicture();
showLink();
openLink();
document.body.dataset.ready = "1";
