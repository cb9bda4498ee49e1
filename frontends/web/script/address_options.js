// The options a visitor gives in the page's address: ?rate=vga|display,
// ?look=sharp|crt and ?pause=N,N,... (the frames to stop at). Every problem is said once, however
// many items share it, so that no address can crowd the page.
import { shownSafely } from './shown_text.js';

const rateNames = ['vga', 'display'];
const lookNames = ['sharp', 'crt'];
const optionNames = ['rate', 'look', 'pause'];
const largestFrame = /^[1-9][0-9]{0,8}$/;
// Items named in a problem, at most; the rest are counted.
const itemsNamed = 3;

function quoted(text) {
  return '"' + shownSafely(text) + '"';
}

function listed(items) {
  const named = items.slice(0, itemsNamed).map(quoted).join(', ');
  return items.length > itemsNamed ? named + ', …' : named;
}

// { rate: a name or null, look: a name or null, pauseFrames: Set of frames
// from 1, problems: [text] }
export function readAddressOptions(search) {
  const given = new Map();
  for (const [name, value] of new URLSearchParams(search)) {
    if (!given.has(name)) given.set(name, []);
    given.get(name).push(value);
  }
  const options = { rate: null, look: null, pauseFrames: new Set(), problems: [] };
  const unknown = [...given.keys()].filter((name) => !optionNames.includes(name));
  if (unknown.length)
    options.problems.push((unknown.length === 1 ? 'unknown option ' : unknown.length + ' unknown options ') +
                          listed(unknown));
  for (const name of optionNames) {
    const values = given.get(name) || [];
    if (values.length > 1) options.problems.push(name + ': given ' + values.length + ' times, the first used');
  }

  const rate = given.get('rate')?.[0];
  if (rate !== undefined) {
    if (rateNames.includes(rate)) options.rate = rate;
    else options.problems.push('rate: ' + quoted(rate) + ' is not vga or display');
  }

  const look = given.get('look')?.[0];
  if (look !== undefined) {
    if (lookNames.includes(look)) options.look = look;
    else options.problems.push('look: ' + quoted(look) + ' is not sharp or crt');
  }

  const bad = [];
  for (const item of (given.get('pause')?.[0] || '').split(',')) {
    if (item === '') continue;
    if (largestFrame.test(item)) options.pauseFrames.add(Number(item));
    else bad.push(item);
  }
  if (bad.length === 1) options.problems.push('pause: ' + quoted(bad[0]) + ' is not a frame number');
  else if (bad.length) options.problems.push('pause: ' + bad.length + ' items are not frame numbers (' + listed(bad) + ')');
  return options;
}
