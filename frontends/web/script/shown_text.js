// Text from outside the page (its address, a file's name) as the page shows
// it: control characters, and those that turn or isolate the direction of
// the text around them, would change the status line itself, so each is
// shown as \u{…}, and so is the backslash that starts one.
const unsafeCharacters = /[\\\p{Cc}\u061C\u200B-\u200F\u2028-\u202E\u2060-\u2069\uFEFF]/gu;

export function shownSafely(text) {
  return text.replace(unsafeCharacters, (c) => '\\u{' + c.codePointAt(0).toString(16).toUpperCase() + '}');
}
