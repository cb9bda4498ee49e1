// The page's controls and what it says: the status line under the picture,
// the notice over it, and the buttons. Each control is an element of
// index.html; `on` gives what each one does.
const element = (id) => document.getElementById(id);

export class Controls {
  constructor() {
    this.status = element('status');
    this.notice = element('notice');
    this.noticeText = element('notice-text');
    this.noticeFont = element('notice-font');
    this.buttons = { continue: element('continue'), pause: element('pause'), step: element('step'),
                     stop: element('stop'), again: element('again'), save: element('save') };
    this.fontInput = element('font');
    this.rateSelect = element('rate');
    this.lookSelect = element('look');
    this.fullscreenButton = element('fullscreen');
    this.screen = element('screen');
  }

  // on: { continue(), pause(), step(), stop(), again(), save(), font(file),
  // rate(name), look(name) }
  listen(on) {
    for (const [name, button] of Object.entries(this.buttons)) button.addEventListener('click', () => on[name]());
    this.rateSelect.addEventListener('change', () => on.rate(this.rateSelect.value));
    this.lookSelect.addEventListener('change', () => on.look(this.lookSelect.value));
    this.fontInput.addEventListener('change', () => {
      const file = this.fontInput.files[0];
      this.fontInput.value = '';
      if (file) on.font(file);
    });
    // A file dropped anywhere on the page opens it, rather than the browser
    // leaving the page for it.
    window.addEventListener('dragover', (event) => event.preventDefault());
    window.addEventListener('drop', (event) => {
      event.preventDefault();
      const file = event.dataTransfer?.files[0];
      if (file) on.font(file);
    });
    const toggle = () => {
      if (document.fullscreenElement) document.exitFullscreen();
      else this.screen.requestFullscreen?.();
    };
    this.fullscreenButton.addEventListener('click', toggle);
    this.screen.addEventListener('dblclick', toggle);
  }

  // The status line: one line whatever it holds; the whole text is its title.
  say(parts) {
    const text = parts.filter(Boolean).join(' · ');
    this.status.textContent = text;
    this.status.title = text;
  }

  // Which buttons a state offers. Pause, Stop and Run again are in place
  // from the start, and only Continue and Step take Pause's place while
  // paused, so the rows don't move as the page loads and runs start and end.
  offer(state) {
    const { continue: continueButton, pause, step, stop, again, save } = this.buttons;
    continueButton.hidden = step.hidden = state !== 'paused';
    pause.hidden = state === 'paused';
    pause.disabled = state !== 'running';
    save.disabled = state === 'loading' || state === 'failed' || state === 'waiting';
    stop.disabled = state !== 'running' && state !== 'paused';
    again.disabled = state === 'loading' || state === 'failed' || state === 'waiting';
  }

  // A notice over the picture, with the font picker offered in it or not.
  notify(text, { offerFont = false } = {}) {
    this.noticeText.textContent = text;
    this.noticeFont.hidden = !offerFont;
    this.notice.hidden = false;
  }

  clearNotice() {
    this.notice.hidden = true;
  }

  setRate(name) {
    this.rateSelect.value = name;
  }

  setLook(name) {
    this.lookSelect.value = name;
  }

  // At the end of a run, the page leaves full screen, where the status and
  // Run again are out of sight.
  leaveFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  }
}
