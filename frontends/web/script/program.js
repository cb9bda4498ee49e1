// The calls into the WebAssembly module and its memory, all through the
// Module object, wherever the program runs: in its worker, or on the page.
// This script runs first and makes that object; emscripten's runtime, run
// after it, fills it in.
const Module = globalThis.Module = {};

// The runtime may come up before anyone asks: it is noted from the start.
const ready = new Promise((resolve) => { Module.onRuntimeInitialized = resolve; });

// The page's answers to the program's imports (page_imports.js).
export function answerImports(imports) {
  Module.page = imports;
}

// Resolves once the module is compiled and its runtime is up.
export function whenReady() {
  return ready;
}

export function onAbort(report) {
  Module.onAbort = report;
}

// One run of the program, to its end: resolves to its return code. The
// program sleeps in it at each retrace.
export function runToEnd() {
  return Module.ccall('page_run_to_end', 'number', [], [], { async: true });
}

export function words(at, count) {
  return Module.HEAP32.subarray(at, at + count);
}

export function bytes(at, count) {
  return Module.HEAPU8.subarray(at, at + count);
}

// Calls made while the program sleeps go straight to the export: ccall
// would take them for the end of the run.
function withString(text, call) {
  const saved = Module.stackSave();
  const length = text.length * 4 + 1;
  const at = Module.stackAlloc(length);
  Module.stringToUTF8(text, at, length);
  try {
    return call(at);
  } finally {
    Module.stackRestore(saved);
  }
}

export function setRate(name) {
  withString(name, (at) => Module._page_set_rate(at));
}

// The look, for a picture `rows` of the screen's own pixels high: the note
// to show where crt falls back to sharp there, or ''.
export function setLook(name, rows) {
  return withString(name, (at) => Module.UTF8ToString(Module._page_set_look(at, rows)));
}

// The display drawn again as it stands, in the look set.
export function redrawPicture() {
  Module._page_redraw_picture();
}

// The frame the program drew last, as the recorder's PNG holds it:
// { frame, width, height, rgb }.
export function framePicture() {
  const saved = Module.stackSave();
  try {
    const widthAt = Module.stackAlloc(8), heightAt = widthAt + 4;
    const at = Module._page_frame_picture(widthAt, heightAt);
    const width = Module.HEAP32[widthAt >> 2], height = Module.HEAP32[heightAt >> 2];
    return { frame: Module._page_frame_number(), width, height, rgb: Module.HEAPU8.slice(at, at + width * height * 3) };
  } finally {
    Module.stackRestore(saved);
  }
}

// The text the program scrolls, its spaces and end marker left out.
export function messageText() {
  return Module.UTF8ToString(Module._page_message_text()).trim().replace(/ {2,}.*$/, '');
}

// font.dat as these bytes, or as a file that can't be read (null), from the
// next run on.
export function storeFont(font) {
  if (!font) {
    Module._page_store_unreadable_font();
    return;
  }
  const at = Module._page_store_font(font.length);
  Module.HEAPU8.set(font, at);
}

export function removeFont() {
  Module._page_remove_font();
}

// A key by KeyboardEvent.code, with the lock states as the browser has them.
export function key(code, down, locks) {
  withString(code, (at) => Module._page_key(at, down ? 1 : 0, locks.capsLock ? 1 : 0, locks.numLock ? 1 : 0,
                                            locks.scrollLock ? 1 : 0));
}

export function releaseKeys() {
  Module._page_release_keys();
}
