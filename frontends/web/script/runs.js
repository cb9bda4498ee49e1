// The runs of the program: one at a time, each to its end, then the next on
// request. The program sleeps at each retrace; it is woken at the next
// animation frame, or at Continue where it pauses, or with -1 to abandon
// the run for another. This runs where the program runs.
import { runToEnd } from './program.js';

export class Runs {
  // pauseFrames: the frames to pause at; events: { state({ state, text,
  // frame, returnCode }), started(), failed(what) }, told as runs change.
  constructor(pauseFrames, events) {
    this.pauseFrames = pauseFrames;
    this.events = events;
    this.state = 'loading';   // then running, paused or ended
    this.frame = 0;           // the frame drawn last, from 1
    this.returnCode = null;   // once ended
    this.waiting = null;      // how to wake the program, while it sleeps
    this.animationFrame = 0;  // the animation frame asked for
    this.waitingForFrame = false; // the program sleeps until an animation frame
    this.inProgress = false;
    this.restarting = false;
    this.pauseNext = false;   // pause at the next frame: the Pause key, or a step
    this.pauseFirst = false;  // the next run pauses at its first frame
    this.hidden = false;      // the page is out of sight: the clock holds
  }

  setState(state, text) {
    this.state = state;
    this.events.state({ state, text, frame: this.frame, returnCode: this.returnCode });
  }

  wake(value) {
    const resume = this.waiting;
    this.waiting = null;
    resume(value);
  }

  // The program's imports.
  waitForAnimationFrame(resume) {
    this.waiting = resume;
    this.waitingForFrame = true;
    if (!this.hidden) this.askForFrame();
  }

  askForFrame() {
    this.animationFrame = requestAnimationFrame((now) => {
      this.animationFrame = 0;
      this.waitingForFrame = false;
      this.wake(now);
    });
  }

  // Out of sight no frame runs, even where a worker's animation frames go
  // on (Chromium's do); back in sight the run goes on where its clock says.
  setHidden(hidden) {
    this.hidden = hidden;
    if (hidden && this.animationFrame) {
      cancelAnimationFrame(this.animationFrame);
      this.animationFrame = 0;
    } else if (!hidden && this.waitingForFrame && !this.animationFrame) {
      this.askForFrame();
    }
  }

  // Where the visitor's browser asks for reduced motion, the first run
  // opens paused at its first frame.
  pauseFirstRun() {
    this.pauseFirst = true;
  }

  waitForContinue(resume) {
    this.waiting = resume;
    this.setState('paused', 'frame ' + this.frame + ', paused');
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
    if (this.state === 'paused') this.continue();
    else if (this.state === 'running') this.pauseNext = true;
  }

  step() {
    if (this.state !== 'paused') return;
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
      this.waitingForFrame = false;
      this.wake(-1);
    }
  }

  begin() {
    this.pauseNext = this.pauseFirst;
    this.pauseFirst = false;
    this.frame = 0;
    this.returnCode = null;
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
      this.returnCode = code;
      this.setState('ended', 'return code ' + code);
    }).catch((error) => {
      // A run that fails after the program was ready: said, never a run
      // that seems to go on.
      this.inProgress = false;
      this.events.failed(String(error?.message || error));
    });
  }

  continue() {
    if (this.state !== 'paused') return;
    this.setState('running', 'running');
    this.waitingForFrame = false;
    this.wake(0);
  }
}
