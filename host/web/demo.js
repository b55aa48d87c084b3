// The demo on a web page. The programme's core and the simulated PC run as
// WebAssembly (demo.wasm, built from the same sources as the desktop
// player); this script lends them the page's clock, its keyboard and a
// canvas. A fresh instance of the module is a freshly powered-on PC.
//
// Page address options, for links and tests:
//   ?date=2026-12-20T12:34:56  the CMOS clock at power-on (default: now)
//   &t=125.5                   run to the first frame at or after that time
//                              (decimal seconds, at most LONGEST_SEEK)
//   &paused (or &paused=1)     start paused
// A value the page cannot take is named in a note, and the page starts as
// without it.
"use strict";

const WIDTH = 320;
const HEIGHT = 200;
// The programme's scenes: where each starts and what it shows.
const SCENES = [
  [0, "ring field"], [20, "noise column"], [40, "wobbling cube"],
  [70, "plasma tube"], [90, "zoom square"], [120, "Mandelbrot explorer"],
  [150, "diamond bands"], [180, "static"], [183, "playground"],
];
// The keys the programme watches, by their place on the keyboard, in the
// module's numbering (press_key, release_key).
const KEYS = ["KeyW", "KeyA", "KeyS", "KeyD", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight"];
// Running to a time, the page looks at its events and shows the frame
// reached this often.
const SEEK_SLICE_MS = 40;
// From 183 s the programme is the playground for good: an hour of it is a
// few minutes of running, and a later time shows nothing an earlier one
// cannot (the desktop tools stop at the same time).
const LONGEST_SEEK = 3600;
const DECIMAL_SECONDS = /^\d+(\.\d+)?$/;

const canvas = document.getElementById("screen");
const context = canvas.getContext("2d");
const status = document.getElementById("status");
const playButton = document.getElementById("play");
const stepButton = document.getElementById("step");

const demo = {
  module: null,    // the compiled demo.wasm
  machine: null,   // the exports of the running instance
  picture: null,   // ImageData over the instance's picture
  date: null,      // [year, month, day, hour, minute, second]
  playing: false,
  seeking: null,   // a Promise while running to a time or scene
  seek: null,      // that run: {target, cancelled}
  held: new Set(), // programme keys held down
  errors: [],      // what stopped the page
  notes: [],       // what it took otherwise than asked (a date, a time)
};

function fail(message) {
  demo.errors.push(message);
  document.getElementById("error").textContent = message;
}

function note(message) {
  demo.notes.push(message);
  document.getElementById("error").textContent = message;
}

function visitorsClock() {
  const now = new Date();
  return [now.getFullYear(), now.getMonth() + 1, now.getDate(),
          now.getHours(), now.getMinutes(), now.getSeconds()];
}

// The CMOS clock at power-on: ?date=, or the visitor's clock now, as a PC's
// battery-backed clock would show it. Whether the date exists (no 30
// February, no month 13) the module says at power-on.
function startDate(options) {
  const text = options.get("date");
  if (text !== null) {
    const m = /^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)$/.exec(text);
    if (m) return m.slice(1).map(Number);
    note(`date=${text} is not YYYY-MM-DDTHH:MM:SS; the clock shows the visitor's time.`);
  }
  return visitorsClock();
}

function showClock() {
  const d = demo.date.map((n) => String(n).padStart(2, "0"));
  document.getElementById("clock").textContent =
    `CMOS clock at power-on: ${d[0]}-${d[1]}-${d[2]}T${d[3]}:${d[4]}:${d[5]}`;
}

function powerOn() {
  const instance = new WebAssembly.Instance(demo.module, {
    page: { clock_seconds: () => performance.now() / 1000 },
  });
  const machine = instance.exports;
  machine.__wasm_call_ctors();
  if (!machine.power_on(...demo.date)) {
    const asked = demo.date.map((n) => String(n).padStart(2, "0"));
    note(`date=${asked[0]}-${asked[1]}-${asked[2]}T${asked[3]}:${asked[4]}:${asked[5]} is no date ` +
         "the clock can show; it shows the visitor's time.");
    demo.date = visitorsClock();
    showClock();
    if (!machine.power_on(...demo.date)) throw new Error(`the clock cannot show ${demo.date}`);
  }
  const rgba = new Uint8ClampedArray(machine.memory.buffer, machine.picture(), WIDTH * HEIGHT * 4);
  demo.picture = new ImageData(rgba, WIDTH, HEIGHT);
  demo.machine = machine;
}

// The time a seek runs to: the target's own, or its scene's start.
function seekTime(target) {
  return "scene" in target ? SCENES[target.scene][0] : target.time;
}

function show() {
  const machine = demo.machine;
  machine.picture();
  context.putImageData(demo.picture, 0, 0);
  const scene = machine.shown_scene();
  let mode = demo.playing ? "playing" : "paused";
  if (demo.seek) {
    const to = seekTime(demo.seek.target);
    const percent = to > 0 ? Math.min(100, Math.floor(100 * machine.shown_time() / to)) : 100;
    mode = `running to ${to} s: ${percent} % (Pause, a scene or Go stops it)`;
  }
  status.textContent =
    `t ${machine.shown_time().toFixed(3)} s · scene ${scene} ${SCENES[scene][1]} · ${mode}`;
}

// Held keys go up before a jump: the programme runs to the time as it
// would with no key pressed.
function releaseHeldKeys() {
  for (const key of demo.held) demo.machine.release_key(key);
  demo.held.clear();
}

// Stops a run to a time where it is: the frame reached stays on show.
function cancelSeek() {
  if (demo.seek) demo.seek.cancelled = true;
}

// Runs to the first frame at or after a time, or to the first frame of a
// scene, from a fresh power-on when that lies behind the frame on show.
// Always runs at least one frame, as the frame-shot tool's rule does. A
// run already going is cancelled: the new target replaces it.
function runTo(target) {
  cancelSeek();
  releaseHeldKeys();
  const machine = () => demo.machine;
  document.getElementById("time").value = seekTime(target);
  const behind = "scene" in target ? machine().shown_scene() >= target.scene
                                   : machine().shown_time() > target.time;
  if (behind) powerOn();
  const reached = "scene" in target ? () => machine().shown_scene() >= target.scene
                                    : () => machine().shown_time() >= target.time;
  let done;
  const seeking = new Promise((resolve) => { done = resolve; });
  const seek = { target, cancelled: false };
  demo.seeking = seeking;
  demo.seek = seek;
  let first = true;
  const slice = () => {
    const end = performance.now() + SEEK_SLICE_MS;
    while (!seek.cancelled && (first || (!reached() && performance.now() < end))) {
      machine().run_frame();
      first = false;
    }
    if (!seek.cancelled && !reached()) {
      show();
      setTimeout(slice, 0);
      return;
    }
    // A cancelled run leaves the page to whatever cancelled it (a newer
    // run, or the pause).
    if (demo.seek === seek) {
      demo.seeking = null;
      demo.seek = null;
      if (demo.playing) machine().start_pacer();
      show();
    }
    done();
  };
  slice();
  return seeking;
}

function setPlaying(playing) {
  // Pause stops a run to a time where it is.
  if (!playing && demo.seek) {
    cancelSeek();
    demo.seeking = null;
    demo.seek = null;
  }
  demo.playing = playing;
  if (playing) demo.machine.start_pacer();
  playButton.textContent = playing ? "Pause" : "Play";
  stepButton.disabled = playing;
  show();
}

// The programme's 60 Hz tick from the page's clock: every animation frame
// runs the frames that fell due, as the desktop player's pacer does
// (catching up a few at a time, dropping a backlog past half a second).
function animate() {
  if (demo.playing && !demo.seeking && demo.machine.run_due_frames() > 0) show();
  requestAnimationFrame(animate);
}

// A press counts only without Ctrl, Alt or Meta (those are the browser's
// shortcuts) and outside the time field, whose arrows move its value; a
// release of a held key counts whatever is down and wherever the focus is,
// or the key would stay held for ever.
function programmeKey(event, down) {
  const key = KEYS.indexOf(event.code);
  if (key < 0) return -1;
  if (!down) return demo.held.has(key) ? key : -1;
  if (event.ctrlKey || event.altKey || event.metaKey) return -1;
  if (event.target instanceof HTMLInputElement) return -1;
  return key;
}

function onKey(event, down) {
  const key = programmeKey(event, down);
  if (key < 0) return;
  event.preventDefault();  // the arrows would scroll the page
  if (demo.seeking) return;
  if (down && !event.repeat && !demo.held.has(key)) {
    demo.held.add(key);
    demo.machine.press_key(key);
  } else if (!down) {
    demo.held.delete(key);
    demo.machine.release_key(key);
  }
}

// Canvas size: the largest whole number of device pixels per display pixel
// that fits the window, at least one.
function fitCanvas() {
  const ratio = window.devicePixelRatio || 1;
  const page = canvas.parentElement.getBoundingClientRect();  // <main>, padding and all
  const others = page.height - canvas.getBoundingClientRect().height;
  const across = (document.documentElement.clientWidth - 16) * ratio / WIDTH;
  const down = (window.innerHeight - others) * ratio / HEIGHT;
  const scale = Math.max(1, Math.floor(Math.min(across, down)));
  canvas.style.width = `${WIDTH * scale / ratio}px`;
  canvas.style.height = `${HEIGHT * scale / ratio}px`;
}

function buildControls() {
  const scenes = document.getElementById("scenes");
  SCENES.forEach(([start, name], scene) => {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = String(scene);
    button.title = `${name}, from ${start} s`;
    button.addEventListener("click", () => runTo({ scene }));
    scenes.appendChild(button);
  });
  playButton.addEventListener("click", () => setPlaying(!demo.playing));
  stepButton.addEventListener("click", () => {
    if (demo.playing || demo.seeking) return;
    demo.machine.run_frame();
    show();
  });
  document.getElementById("go").addEventListener("submit", (event) => {
    event.preventDefault();
    const time = seekable(document.getElementById("time").value, "the time field");
    if (time !== null) runTo({ time });
  });
  window.addEventListener("keydown", (event) => onKey(event, true));
  window.addEventListener("keyup", (event) => onKey(event, false));
  // A key let go while the page had no focus never reports its release,
  // nor one let go in the time field, whose keys are its own.
  window.addEventListener("blur", releaseHeldKeys);
  document.addEventListener("focusin", (event) => {
    if (event.target instanceof HTMLInputElement) releaseHeldKeys();
  });
  window.addEventListener("resize", fitCanvas);
  fitCanvas();
}

// A time to run to, from the address or the time field: decimal seconds
// up to LONGEST_SEEK, or null with a note saying why not.
function seekable(text, where) {
  if (!DECIMAL_SECONDS.test(text)) {
    note(`${where}: "${text}" is not a time in seconds (digits, a decimal point).`);
    return null;
  }
  const time = Number(text);
  if (time > LONGEST_SEEK) {
    note(`${where}: ${text} s is beyond the ${LONGEST_SEEK} s the page runs to ` +
         "(from 183 s the programme is the playground for good).");
    return null;
  }
  return time;
}

// paused as a bare flag or paused=1; any other value is named in a note
// and the page plays.
function startPaused(options) {
  if (!options.has("paused")) return false;
  const value = options.get("paused");
  if (value === "" || value === "1") return true;
  note(`paused=${value}: give paused or paused=1 to start paused; the page plays.`);
  return false;
}

async function start() {
  const options = new URLSearchParams(location.search);
  demo.date = startDate(options);
  showClock();
  buildControls();
  try {
    const response = await fetch("demo.wasm");
    if (!response.ok) throw new Error(`demo.wasm: ${response.status} ${response.statusText}`);
    demo.module = await WebAssembly.compile(await response.arrayBuffer());
    powerOn();
  } catch (error) {
    fail(`cannot start: ${error.message} (serve this folder, e.g. python3 -m http.server)`);
    return;
  }
  const time = options.has("t") ? seekable(options.get("t"), "t") : 0;
  demo.playing = !startPaused(options);
  setPlaying(demo.playing);
  await runTo({ time: time === null ? 0 : time });
  requestAnimationFrame(animate);
}

// For tests and benchmarks driving the page from outside.
window.demo = demo;
window.demoPage = { runTo, setPlaying, show, powerOn };
start();
