// The runs of the program: one at a time, each to its end, then the next on
// request. The program sleeps at each retrace; the page wakes it at the next
// animation frame, or at Continue where it pauses, or with -1 to abandon the
// run for another.
import { runToEnd } from './program.js';

// What the page is doing, for whoever drives it (the tests, the benchmark).
export const pageState = window.scroller = {
  state: 'loading',  // loading, waiting (for a font), running, paused, ended or failed
  frame: 0,          // the frame drawn last, from 1
  returnCode: null,  // once ended
  font: '',          // where font.dat came from
  pictureDrawnBy: '', // worker, or page where the browser can't hand a canvas to a worker
};

export class Runs {
  // pauseFrames: the frames to pause at; events: { state(name, text),
  // started(), ended() }, told as runs change.
  constructor(pauseFrames, events) {
    this.pauseFrames = pauseFrames;
    this.events = events;
    this.waiting = null;      // how to wake the program, while it sleeps
    this.animationFrame = 0;  // the animation frame asked for
    this.inProgress = false;
    this.restarting = false;
    this.pauseNext = false;   // pause at the next frame: the Pause key, or a step
  }

  setState(state, text) {
    pageState.state = state;
    this.events.state(state, text);
  }

  wake(value) {
    const resume = this.waiting;
    this.waiting = null;
    resume(value);
  }

  // The program's imports.
  waitForAnimationFrame(resume) {
    this.waiting = resume;
    this.animationFrame = requestAnimationFrame((now) => {
      this.animationFrame = 0;
      this.wake(now);
    });
  }

  waitForContinue(resume) {
    this.waiting = resume;
    this.setState('paused', 'frame ' + pageState.frame + ', paused');
  }

  pausesAt(frame) {
    const pause = this.pauseNext || this.pauseFrames.has(frame);
    this.pauseNext = false;
    return pause;
  }

  // Pause and step. While paused the program waits for its retrace and the
  // picture holds; a step lets exactly one more frame pass, and the run
  // goes on from where it stood, as much longer as it was paused.
  togglePause() {
    if (pageState.state === 'paused') this.continue();
    else if (pageState.state === 'running') this.pauseNext = true;
  }

  step() {
    if (pageState.state !== 'paused') return;
    this.continue();
    this.pauseNext = true;
  }

  // Starts a run, ending the one in progress first.
  start() {
    if (!this.inProgress) {
      this.begin();
      return;
    }
    this.restarting = true;
    if (this.waiting) {
      cancelAnimationFrame(this.animationFrame);
      this.animationFrame = 0;
      this.wake(-1);
    }
  }

  begin() {
    this.pauseNext = false;
    pageState.frame = 0;
    pageState.returnCode = null;
    this.inProgress = true;
    this.events.started();
    this.setState('running', 'running');
    runToEnd().then((code) => {
      this.inProgress = false;
      if (this.restarting) {
        this.restarting = false;
        this.begin();
        return;
      }
      pageState.returnCode = code;
      this.setState('ended', 'return code ' + code);
      this.events.ended();
    });
  }

  continue() {
    if (pageState.state !== 'paused') return;
    this.setState('running', 'running');
    this.wake(0);
  }

  running() {
    return this.inProgress;
  }
}
