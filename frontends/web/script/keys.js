// The keys the program sees: only the held state of the modifiers reaches
// it, and every key still does what the browser does with it. The Stop
// control holds Ctrl and Alt for the program, as a person ends a run.
import { key, releaseKeys } from './program.js';

let locks = { capsLock: false, numLock: false, scrollLock: false };
let heldForStop = false;

function onKey(event) {
  locks = {
    capsLock: event.getModifierState('CapsLock'),
    numLock: event.getModifierState('NumLock'),
    scrollLock: event.getModifierState('ScrollLock'),
  };
  key(event.code, event.type === 'keydown', locks);
}

export function listenForKeys() {
  window.addEventListener('keydown', onKey);
  window.addEventListener('keyup', onKey);
  // The page hears no key go up once it loses focus, so none stays held.
  window.addEventListener('blur', releaseKeys);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) releaseKeys();
  });
}

export const stopKeys = ['ControlLeft', 'AltLeft'];

export function holdStopKeys() {
  for (const code of stopKeys) key(code, true, locks);
  heldForStop = true;
}

// Once the run the Stop control ended is over.
export function letGoOfStopKeys() {
  if (!heldForStop) return;
  for (const code of stopKeys) key(code, false, locks);
  heldForStop = false;
}
