// The keys the program sees: only the held state of the modifiers reaches
// it, and every key but the page's own still does what the browser does
// with it. The Stop control holds Ctrl and Alt for the program, as a person
// ends a run.
let send = () => {}; // to the program (ProgramLink.send)
const key = (code, down) => send({ key: { code, down, locks } });
const releaseKeys = () => send({ releaseKeys: true });

let locks = { capsLock: false, numLock: false, scrollLock: false };
let heldForStop = false;

// The page's own keys, pressed without Ctrl, Alt or Meta, and the action
// of `actions` (given to listenForKeys) each does.
const pageKeys = [
  { code: 'Pause', action: 'togglePause' },
  { code: 'Space', action: 'togglePause' },
  { code: 'ArrowRight', action: 'step' },
  { code: 'Period', action: 'step' },
];

// A key pressed on a control (a button, the selects, the font picker) is
// the control's: Space and Enter do what it does, arrows work a select.
// The page's keys act where no control has the focus.
const controlSelector = 'button, select, input, textarea, a[href], label, [contenteditable]';

function onControl(event) {
  return event.target instanceof Element && event.target.closest(controlSelector) !== null;
}

function isPageKey(event) {
  return !onControl(event) && pageKeys.some((entry) => entry.code === event.code);
}

// What the page does with a key pressed: the action's name, or null.
function pageKeyAction(event) {
  if (event.type !== 'keydown' || event.repeat || event.ctrlKey || event.altKey || event.metaKey) return null;
  if (onControl(event)) return null;
  return pageKeys.find((entry) => entry.code === event.code)?.action ?? null;
}

let pageActions = {};

function onKey(event) {
  locks = {
    capsLock: event.getModifierState('CapsLock'),
    numLock: event.getModifierState('NumLock'),
    scrollLock: event.getModifierState('ScrollLock'),
  };
  key(event.code, event.type === 'keydown');
  const action = pageKeyAction(event);
  // Space would scroll the page.
  if (action || (event.type === 'keyup' && isPageKey(event)))
    event.preventDefault();
  if (action) pageActions[action]();
  // Ctrl and Alt held together reach a paused program too: it ends its run.
  if (event.type === 'keydown' && event.ctrlKey && event.altKey) pageActions.ctrlAndAlt();
}

// actions: { togglePause(), step(), ctrlAndAlt() }; sendToProgram(message)
export function listenForKeys(actions, sendToProgram) {
  pageActions = actions;
  send = sendToProgram;
  window.addEventListener('keydown', onKey);
  window.addEventListener('keyup', onKey);
  // The page hears no key go up once it loses focus, so none stays held.
  window.addEventListener('blur', releaseKeys);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) releaseKeys();
  });
}

const stopKeys = ['ControlLeft', 'AltLeft'];

export function holdStopKeys() {
  for (const code of stopKeys) key(code, true);
  heldForStop = true;
}

// Once the run the Stop control ended is over.
export function letGoOfStopKeys() {
  if (!heldForStop) return;
  for (const code of stopKeys) key(code, false);
  heldForStop = false;
}
