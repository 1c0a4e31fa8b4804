// The web editor of one recording: the video (and audio) with the pointer path and the clicks
// drawn over it, a timeline with every click and key press, and the click screenshots.
// Times in the capture files are recording milliseconds; positions are points from the
// captured region's top-left corner.
"use strict";

const SVG = "http://www.w3.org/2000/svg";
const MOUSE_DOWN_EVENTS = new Set([11, 14, 17]);
const CLICK_HIGHLIGHT_MS = 600;
const TRAIL_MS = 1500;

let resolveReady;
let rejectReady;
// Resolves once everything is drawn; tests and scripts can await it.
window.editorReady = new Promise((resolve, reject) => {
  resolveReady = resolve;
  rejectReady = reject;
});

const $ = (id) => document.getElementById(id);

function parseAddress() {
  const parts = location.pathname.split("/").filter(Boolean);
  // /go/open-recording/<workspace>/<recording>
  return { workspace: parts[2], recording: parts[3] };
}

async function fetchJson(url) {
  const response = await fetch(url, { credentials: "same-origin" });
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  return response.json();
}

// "mouse_path.json": [[time, x, y, cursorId], ...] sorted by time.
function readMousePath(json) {
  if (!Array.isArray(json)) return [];
  return json
    .filter((r) => Array.isArray(r) && r.length >= 3 && r.every((v) => typeof v === "number"))
    .map(([time, x, y, cursor]) => ({ time, x, y, cursor }))
    .sort((a, b) => a.time - b.time);
}

// "input_events.json": mouse actions carry "event", key presses "eventCode".
function readInputEvents(json) {
  if (!Array.isArray(json)) return { clicks: [], keys: [], all: [] };
  const all = json.filter((e) => e && typeof e === "object" && typeof e.time === "number");
  all.sort((a, b) => a.time - b.time);
  const clicks = all.filter((e) => "event" in e && MOUSE_DOWN_EVENTS.has(e.event));
  const keys = all.filter((e) => "eventCode" in e);
  return { clicks, keys, all };
}

// Names of the keys whose character shows nothing (or a box) on the page.
const KEY_NAMES = {
  "\u0008": "Backspace", "\t": "Tab", "\n": "Return", "\r": "Return", "\u001b": "Escape",
  " ": "Space", "\u007f": "Delete",
};

function keyName(character) {
  if (typeof character !== "string" || character.length === 0) return "?";
  if (character in KEY_NAMES) return KEY_NAMES[character];
  const code = character.codePointAt(0);
  // Other control characters: Control with a letter (U+0001 is Control-A).
  if (character.length === 1 && code < 0x20) return `Control-${String.fromCharCode(code + 64)}`;
  if (code < 0x20 || (code >= 0x7f && code <= 0x9f)) return `U+${code.toString(16).toUpperCase().padStart(4, "0")}`;
  return `“${character}”`;
}

// The texts of an element, as the capture describes it; values that are not text are left out.
function describeElement(element) {
  if (!element || typeof element !== "object") return "";
  return [element.type, element.title, element.label]
    .filter((t) => typeof t === "string" && t !== "" && !t.startsWith("no "))
    .join(" ");
}

function describeEvent(e) {
  const what = describeElement(e.element);
  if ("eventCode" in e) return `key ${keyName(e.keyCharacter)}${what ? " in " + what : ""}`;
  const names = { 11: "left click", 12: "left up", 13: "left drag", 14: "right click", 15: "right up",
                  16: "right drag", 17: "other click", 18: "other up", 19: "other drag" };
  return `${names[e.event] || "mouse"} at ${e.x}, ${e.y}${what ? " on " + what : ""}`;
}

function formatSeconds(ms) {
  return `${(ms / 1000).toFixed(3)} s`;
}

class Editor {
  constructor(details) {
    this.details = details;
    this.video = $("player");
    this.audio = $("audio");
    this.overlay = $("overlay");
    this.path = [];
    this.input = { clicks: [], keys: [], all: [] };
    this.screenshots = [];
    this.durationMs = 0;
  }

  file(type) {
    return this.details.files.find((f) => f.type === type && f.complete);
  }

  async load() {
    $("title").textContent = this.details.title || "Untitled recording";
    document.title = `${$("title").textContent} – Marlowind`;
    this.listFiles();
    this.showIncompleteUpload();
    const video = this.file("video");
    const audio = this.file("audio");
    this.videoMeta = (video && video.metadata) || {};
    this.durationMs = this.videoMeta.duration || (audio && audio.metadata && audio.metadata.duration) || 0;
    if (video) this.video.src = video.url;
    if (audio) this.audio.src = audio.url;
    const mouse = this.file("mouse_path");
    const input = this.file("input_events");
    const [path, events] = await Promise.all([
      mouse ? fetchJson(mouse.url).catch(() => []) : [],
      input ? fetchJson(input.url).catch(() => []) : [],
    ]);
    this.path = readMousePath(path);
    this.input = readInputEvents(events);
    this.screenshots = this.details.files
      .filter((f) => f.type === "screenshot" && f.complete)
      .map((f) => ({ file: f, time: typeof f.metadata.time === "number" ? f.metadata.time : timeFromName(f.filename) }))
      .sort((a, b) => a.time - b.time);
    // Both lists are sorted by time; a spread of a long recording's path would overflow the
    // call's argument list.
    const lastOf = (list) => (list.length > 0 ? list[list.length - 1].time : 0);
    this.durationMs = Math.max(this.durationMs, lastOf(this.path), lastOf(this.input.all), 0);
    this.buildOverlay();
    this.buildTimeline();
    this.buildEventList();
    this.buildScreenshots();
    this.wireControls();
    this.render(0);
    const count = (n, one, many) => `${n} ${n === 1 ? one : many}`;
    $("status").textContent =
      `${count(this.input.clicks.length, "click", "clicks")}, ` +
      `${count(this.input.keys.length, "key press", "key presses")}`;
  }

  // A recording whose upload never finished lacks files: say so before anything else.
  showIncompleteUpload() {
    const missing = this.details.files.filter((f) => !f.complete);
    const notice = $("incomplete");
    notice.hidden = missing.length === 0;
    if (missing.length === 0) return;
    const total = this.details.files.length;
    notice.textContent =
      `This recording's upload did not finish: ${total - missing.length} of ${total} files arrived. ` +
      `Missing: ${missing.map((f) => f.filename).join(", ")}.`;
  }

  listFiles() {
    const list = $("files");
    for (const f of this.details.files) {
      const item = document.createElement("li");
      const state = f.complete ? "" : ` (${f.receivedBytes} of ${f.filesize} bytes)`;
      if (f.complete) {
        const link = document.createElement("a");
        link.href = f.url;
        link.textContent = f.filename;
        item.append(link, state);
      } else {
        item.textContent = f.filename + state;
      }
      list.append(item);
    }
  }

  // The overlay's coordinates are the capture's points, so the SVG scales with the video.
  viewSize() {
    const scale = this.videoMeta.scaleFactor || 1;
    const width = this.videoMeta.captureWidth || (this.video.videoWidth || this.videoMeta.width || 1280) / scale;
    const height = this.videoMeta.captureHeight || (this.video.videoHeight || this.videoMeta.height || 720) / scale;
    return { width, height };
  }

  buildOverlay() {
    const { width, height } = this.viewSize();
    this.overlay.setAttribute("viewBox", `0 0 ${width} ${height}`);
    this.overlay.setAttribute("preserveAspectRatio", "none");
    this.overlay.replaceChildren();
    const fullPath = document.createElementNS(SVG, "polyline");
    fullPath.setAttribute("class", "path");
    fullPath.setAttribute("points", this.path.map((p) => `${p.x},${p.y}`).join(" "));
    this.trail = document.createElementNS(SVG, "polyline");
    this.trail.setAttribute("class", "trail");
    this.overlay.append(fullPath, this.trail);
    this.clickDots = this.input.clicks.map((c) => {
      const dot = document.createElementNS(SVG, "circle");
      dot.setAttribute("class", "click");
      dot.setAttribute("cx", c.x);
      dot.setAttribute("cy", c.y);
      dot.setAttribute("r", Math.max(6, width / 80));
      dot.dataset.time = c.time;
      const title = document.createElementNS(SVG, "title");
      title.textContent = `${formatSeconds(c.time)}: ${describeEvent(c)}`;
      dot.append(title);
      this.overlay.append(dot);
      return dot;
    });
    this.pointer = document.createElementNS(SVG, "circle");
    this.pointer.setAttribute("class", "pointer");
    this.pointer.setAttribute("r", Math.max(4, width / 160));
    this.overlay.append(this.pointer);
  }

  position(ms) {
    return Math.min(100, (ms / Math.max(1, this.durationMs)) * 100);
  }

  buildTimeline() {
    const timeline = $("timeline");
    const marker = (className, e) => {
      const m = document.createElement("div");
      m.className = className;
      m.style.left = `${this.position(e.time)}%`;
      m.dataset.time = e.time;
      m.title = `${formatSeconds(e.time)}: ${describeEvent(e)}`;
      timeline.append(m);
    };
    this.input.clicks.forEach((c) => marker("click-marker", c));
    this.input.keys.forEach((k) => marker("key-marker", k));
    timeline.addEventListener("click", (event) => {
      const box = timeline.getBoundingClientRect();
      this.seek(((event.clientX - box.left) / box.width) * this.durationMs);
    });
  }

  buildEventList() {
    const list = $("events");
    this.eventItems = this.input.all
      .filter((e) => "eventCode" in e || MOUSE_DOWN_EVENTS.has(e.event))
      .map((e) => {
        const item = document.createElement("li");
        item.textContent = `${formatSeconds(e.time)} ${describeEvent(e)}`;
        item.dataset.time = e.time;
        item.addEventListener("click", () => this.seek(e.time));
        list.append(item);
        return item;
      });
  }

  buildScreenshots() {
    const panel = $("screenshots");
    this.shotFigures = this.screenshots.map((shot) => {
      const figure = document.createElement("figure");
      const image = document.createElement("img");
      image.src = shot.file.url;
      image.alt = `screenshot at ${formatSeconds(shot.time)}`;
      image.loading = "eager";
      const caption = document.createElement("figcaption");
      caption.textContent = formatSeconds(shot.time);
      figure.append(image, caption);
      figure.dataset.time = shot.time;
      figure.addEventListener("click", () => this.seek(shot.time));
      panel.append(figure);
      return figure;
    });
    if (this.screenshots.length === 0) panel.textContent = "No clicks were recorded.";
  }

  wireControls() {
    const play = $("play");
    play.addEventListener("click", () => (this.video.paused ? this.play() : this.pause()));
    this.video.addEventListener("play", () => { play.textContent = "Pause"; this.syncAudio(true); });
    this.video.addEventListener("pause", () => { play.textContent = "Play"; this.audio.pause(); });
    this.video.addEventListener("seeked", () => this.syncAudio(!this.video.paused));
    this.video.addEventListener("loadedmetadata", () => this.buildOverlayIfUnsized());
    $("show-path").addEventListener("change", (e) => this.overlay.classList.toggle("hide-path", !e.target.checked));
    const tick = () => {
      this.render(this.video.currentTime * 1000);
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }

  buildOverlayIfUnsized() {
    if (!this.videoMeta.captureWidth) this.buildOverlay();
  }

  play() {
    return this.video.play();
  }

  pause() {
    this.video.pause();
  }

  seek(ms) {
    this.video.currentTime = Math.max(0, ms) / 1000;
    this.render(ms);
  }

  syncAudio(playing) {
    if (!this.audio.src) return;
    this.audio.currentTime = this.video.currentTime;
    if (playing) this.audio.play().catch(() => {});
  }

  // The index of the first point of the path later than `ms` (the path is sorted by time).
  pathIndexAfter(ms) {
    let low = 0;
    let high = this.path.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (this.path[middle].time <= ms) low = middle + 1;
      else high = middle;
    }
    return low;
  }

  render(ms) {
    $("clock").textContent = formatSeconds(ms);
    $("playhead").style.left = `${this.position(ms)}%`;
    // Every frame looks at the trail's points only, however long the recording.
    const end = this.pathIndexAfter(ms);
    const recent = this.path
      .slice(this.pathIndexAfter(ms - TRAIL_MS - 1), end)
      .filter((p) => p.time >= ms - TRAIL_MS);
    this.trail.setAttribute("points", recent.map((p) => `${p.x},${p.y}`).join(" "));
    const current = end > 0 ? this.path[end - 1] : null;
    this.pointer.style.display = current ? "" : "none";
    if (current) {
      this.pointer.setAttribute("cx", current.x);
      this.pointer.setAttribute("cy", current.y);
    }
    this.clickDots.forEach((dot) => {
      const age = ms - Number(dot.dataset.time);
      dot.classList.toggle("active", age >= 0 && age < CLICK_HIGHLIGHT_MS);
    });
    // What just happened is highlighted; what is still to come is not.
    const near = (t) => {
      const age = ms - Number(t);
      return age >= 0 && age < CLICK_HIGHLIGHT_MS;
    };
    this.shotFigures.forEach((f) => f.classList.toggle("current", near(f.dataset.time)));
    this.eventItems.forEach((i) => i.classList.toggle("current", near(i.dataset.time)));
  }
}

// "screenshot_1532.png" → 1532, for a description without "time".
function timeFromName(name) {
  const match = /_(\d+)\.png$/.exec(name);
  return match ? Number(match[1]) : 0;
}

async function main() {
  try {
    const { workspace, recording } = parseAddress();
    const details = await fetchJson(`/api/workspace/${workspace}/recordings/${recording}`);
    const editor = new Editor(details);
    window.editor = editor;
    await editor.load();
    resolveReady(editor);
  } catch (error) {
    $("title").textContent = "This recording cannot be shown";
    $("status").textContent = String(error.message || error);
    rejectReady(error);
  }
}

main();
