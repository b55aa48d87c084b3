// The demo on a web page. The programme's core and the simulated PC run as
// WebAssembly (demo.wasm, built from the same sources as the desktop
// player); this script lends them the page's clock, its keyboard and a
// canvas. A fresh instance of the module is a freshly powered-on PC.
//
// Page address options, for links and tests:
//   ?date=2026-12-20T12:34:56  the CMOS clock at power-on (default: now)
//   &t=125.5                   run to the first frame at or after that time
//   &paused                    start paused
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
  held: new Set(), // programme keys held down
  errors: [],
};

function fail(message) {
  demo.errors.push(message);
  document.getElementById("error").textContent = message;
}

// The CMOS clock at power-on: ?date=, or the visitor's clock now, as a PC's
// battery-backed clock would show it.
function startDate(options) {
  const text = options.get("date");
  if (text !== null) {
    const m = /^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)$/.exec(text);
    if (m) return m.slice(1).map(Number);
    fail(`date=${text} is not YYYY-MM-DDTHH:MM:SS; the clock shows now`);
  }
  const now = new Date();
  return [now.getFullYear(), now.getMonth() + 1, now.getDate(),
          now.getHours(), now.getMinutes(), now.getSeconds()];
}

function powerOn() {
  const instance = new WebAssembly.Instance(demo.module, {
    page: { clock_seconds: () => performance.now() / 1000 },
  });
  const machine = instance.exports;
  machine.__wasm_call_ctors();
  if (!machine.power_on(...demo.date)) throw new Error(`the clock cannot show ${demo.date}`);
  const rgba = new Uint8ClampedArray(machine.memory.buffer, machine.picture(), WIDTH * HEIGHT * 4);
  demo.picture = new ImageData(rgba, WIDTH, HEIGHT);
  demo.machine = machine;
}

function show() {
  const machine = demo.machine;
  machine.picture();
  context.putImageData(demo.picture, 0, 0);
  const scene = machine.shown_scene();
  const mode = demo.seeking ? "running to the time" : demo.playing ? "playing" : "paused";
  status.textContent =
    `t ${machine.shown_time().toFixed(3)} s · scene ${scene} ${SCENES[scene][1]} · ${mode}`;
}

// Held keys go up before a jump: the programme runs to the time as it
// would with no key pressed.
function releaseHeldKeys() {
  for (const key of demo.held) demo.machine.release_key(key);
  demo.held.clear();
}

// Runs to the first frame at or after a time, or to the first frame of a
// scene, from a fresh power-on when that lies behind the frame on show.
// Always runs at least one frame, as the frame-shot tool's rule does.
function runTo(target) {
  if (demo.seeking) return demo.seeking;
  releaseHeldKeys();
  const machine = () => demo.machine;
  document.getElementById("time").value = "scene" in target ? SCENES[target.scene][0] : target.time;
  const behind = "scene" in target ? machine().shown_scene() >= target.scene
                                   : machine().shown_time() > target.time;
  if (behind) powerOn();
  const reached = "scene" in target ? () => machine().shown_scene() >= target.scene
                                    : () => machine().shown_time() >= target.time;
  let done;
  const seeking = new Promise((resolve) => { done = resolve; });
  demo.seeking = seeking;
  let first = true;
  const slice = () => {
    const end = performance.now() + SEEK_SLICE_MS;
    while (first || (!reached() && performance.now() < end)) {
      machine().run_frame();
      first = false;
    }
    if (!reached()) {
      show();
      setTimeout(slice, 0);
      return;
    }
    demo.seeking = null;
    if (demo.playing) machine().start_pacer();
    show();
    done();
  };
  slice();
  return seeking;
}

function setPlaying(playing) {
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

function programmeKey(event) {
  const key = KEYS.indexOf(event.code);
  if (key < 0 || event.ctrlKey || event.altKey || event.metaKey) return -1;
  // Arrows in the time field move its value, not the player.
  if (event.target instanceof HTMLInputElement) return -1;
  return key;
}

function onKey(event, down) {
  const key = programmeKey(event);
  if (key < 0) return;
  event.preventDefault();  // the arrows would scroll the page
  if (demo.seeking) return;
  if (down && !event.repeat && !demo.held.has(key)) {
    demo.held.add(key);
    demo.machine.press_key(key);
  } else if (!down && demo.held.has(key)) {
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
    const time = Number(document.getElementById("time").value);
    if (Number.isFinite(time) && time >= 0) runTo({ time });
  });
  window.addEventListener("keydown", (event) => onKey(event, true));
  window.addEventListener("keyup", (event) => onKey(event, false));
  // A key let go while the page had no focus never reports its release.
  window.addEventListener("blur", () => { if (!demo.seeking) releaseHeldKeys(); });
  window.addEventListener("resize", fitCanvas);
  fitCanvas();
}

async function start() {
  const options = new URLSearchParams(location.search);
  demo.date = startDate(options);
  const d = demo.date.map((n) => String(n).padStart(2, "0"));
  document.getElementById("clock").textContent =
    `CMOS clock at power-on: ${d[0]}-${d[1]}-${d[2]}T${d[3]}:${d[4]}:${d[5]}`;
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
  const time = Number(options.get("t") || 0);
  demo.playing = !options.has("paused");
  setPlaying(demo.playing);
  await runTo({ time: Number.isFinite(time) && time >= 0 ? time : 0 });
  requestAnimationFrame(animate);
}

// For tests and benchmarks driving the page from outside.
window.demo = demo;
window.demoPage = { runTo, setPlaying, show, powerOn };
start();
