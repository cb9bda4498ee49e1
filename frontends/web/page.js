// The page around the program: the picture, the keys, the font, the runs.
// It comes before emscripten's own part of scroller.js, which calls
// Module.page (page_imports.js) while the program runs.
(function () {
  'use strict';
  var element = function (id) { return document.getElementById(id); };
  var screen = element('screen'), picture = element('picture'), textConsole = element('console');
  var notice = element('notice'), status = element('status');
  var againButton = element('again'), continueButton = element('continue');
  var fontInput = element('font'), rateSelect = element('rate'), fullscreenButton = element('fullscreen');

  // What the page is doing, for whoever drives it (the tests, the bench).
  var page = window.scroller = {
    state: 'loading',     // loading, running, paused, ended, or failed
    frame: 0,             // the frame shown last, from 1
    returnCode: null,     // once ended
    font: '',             // where font.dat came from
    frameTimes: [],       // milliseconds of main-thread work per animation frame that drew
  };

  function showNotice(text) {
    notice.textContent = text;
    notice.hidden = false;
  }

  if (typeof WebAssembly !== 'object') {
    page.state = 'failed';
    showNotice('This page needs WebAssembly, which this browser does not have.');
    status.textContent = '';
    Module.onAbort = function () {};
    return;
  }

  // Only a file's first megabyte is kept: the program reads far less.
  var fontBytesKept = 1 << 20;

  // URL options: ?rate=vga|display and ?pause=N,N,... (frames to stop at).
  var options = new URLSearchParams(location.search);
  var problems = [];
  var pauseFrames = new Set();
  (options.get('pause') || '').split(',').forEach(function (item) {
    if (item === '') return;
    if (/^[1-9][0-9]{0,8}$/.test(item)) pauseFrames.add(Number(item));
    else problems.push('pause: "' + item + '" is not a frame number');
  });
  if (options.has('rate')) {
    if (['vga', 'display'].indexOf(options.get('rate')) >= 0) rateSelect.value = options.get('rate');
    else problems.push('rate: "' + options.get('rate') + '" is not vga or display');
  }

  // --- the picture -------------------------------------------------------
  // The program sends one line for each run of scan lines that show the
  // same line; `source` holds them, one pixel row each. The visible canvas
  // holds the display enlarged by whole multiples without smoothing, and the
  // browser scales that to the 4:3 box with smoothing: sharp, even pixels.
  // Only the lines the program drew again go up and are enlarged; a new
  // size, or a canvas the browser lost, takes them all from its memory.
  var source = document.createElement('canvas');
  var sourceContext = source.getContext('2d');
  var pictureContext = picture.getContext('2d');
  var box = { width: 0, height: 0 };
  var display = { width: 0, height: 0 }; // the display's own pixels
  var lineRuns = new Int32Array(0);       // (top, lines, changed) of each line
  var linesAt = 0;                        // where the lines are in the program's memory
  var image = null;                       // the lines, over that memory

  function lineImage() {
    var count = lineRuns.length / 3;
    if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== linesAt ||
        image.width !== display.width || image.height !== count)
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, linesAt, display.width * count * 4),
                            display.width, count);
    return image;
  }

  // The lines from the first changed one to the last go up in one piece.
  function uploadLines(all) {
    var first = -1, last = -1;
    for (var run = 0; run < lineRuns.length / 3; ++run) {
      if (!all && !lineRuns[run * 3 + 2]) continue;
      if (first < 0) first = run;
      last = run;
    }
    if (first >= 0) sourceContext.putImageData(lineImage(), 0, 0, 0, first, display.width, last - first + 1);
  }

  // Neighbouring runs of one height are enlarged together: their lines
  // stand in a block, each over the same number of scan lines.
  function drawRuns(all) {
    var down = picture.height / display.height;
    pictureContext.imageSmoothingEnabled = false;
    for (var first = 0; first < lineRuns.length;) {
      var last = first + 3;
      if (all || lineRuns[first + 2]) {
        while (last < lineRuns.length && (all || lineRuns[last + 2]) && lineRuns[last + 1] === lineRuns[first + 1])
          last += 3;
        var count = (last - first) / 3, height = lineRuns[first + 1] * down;
        pictureContext.drawImage(source, 0, first / 3, source.width, count,
                                 0, lineRuns[first] * down, picture.width, count * height);
      }
      first = last;
    }
  }

  // After the browser drops a canvas's pixels (its graphics memory was
  // reclaimed, say), the picture is drawn whole again.
  function redrawAll() {
    if (!display.width) return;
    uploadLines(true);
    drawRuns(true);
  }
  [source, picture].forEach(function (canvas) { canvas.addEventListener('contextrestored', redrawAll); });

  function layout() {
    var ratio = window.devicePixelRatio || 1;
    var areaWidth = screen.clientWidth, areaHeight = screen.clientHeight;
    var width = Math.min(areaWidth, areaHeight * 4 / 3);
    // Whole device pixels, so the edges stay crisp.
    var deviceWidth = Math.max(1, Math.floor(width * ratio));
    var deviceHeight = Math.max(1, Math.floor(deviceWidth * 3 / 4));
    box.width = deviceWidth / ratio;
    box.height = deviceHeight / ratio;
    var left = Math.round((areaWidth - box.width) / 2 * ratio) / ratio;
    var top = Math.round((areaHeight - box.height) / 2 * ratio) / ratio;
    [picture, textConsole].forEach(function (item) {
      item.style.left = left + 'px';
      item.style.top = top + 'px';
    });
    picture.style.width = box.width + 'px';
    picture.style.height = box.height + 'px';
    layoutConsole();
    if (!display.width) return;
    var across = Math.max(1, Math.floor(deviceWidth / display.width));
    var down = Math.max(1, Math.floor(deviceHeight / display.height));
    if (picture.width !== display.width * across || picture.height !== display.height * down) {
      picture.width = display.width * across;
      picture.height = display.height * down;
    }
    drawRuns(true);
  }

  // The program's picture: `count` lines at byte `lines` of its memory,
  // and their runs at word `runs`.
  function show(lines, width, height, textMode, runs, count, frame) {
    var resized = display.width !== width || display.height !== height;
    display.width = width;
    display.height = height;
    linesAt = lines;
    if (lineRuns.length !== count * 3) lineRuns = new Int32Array(count * 3);
    for (var i = 0; i < count * 3; ++i) lineRuns[i] = HEAP32[runs + i];
    // A canvas given a new size is cleared.
    var newSource = source.width !== width || source.height !== count;
    if (newSource) {
      source.width = width;
      source.height = count;
    }
    uploadLines(newSource);
    if (resized) layout();
    else drawRuns(false);
    page.frame = frame;
    drewThisFrame = true;
    // DOS's text shows in the display's text mode.
    var hidden = !textMode || textConsole.textContent === '';
    if (textConsole.hidden !== hidden) textConsole.hidden = hidden;
  }

  // --- standard output, as the DOS console shows it ------------------------
  var columns = 80, rows = 25;
  var cp437 = ' ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼' +
    ' !"#$%&\'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂' +
    'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
    'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
  var lines, cursorRow, cursorColumn;

  function clearConsole() {
    lines = [];
    for (var r = 0; r < rows; ++r) lines.push([]);
    cursorRow = 0;
    cursorColumn = 0;
    textConsole.textContent = '';
    textConsole.hidden = true;
  }

  function consoleText() {
    return lines.map(function (line) {
      var text = '';
      for (var c = 0; c < line.length; ++c) text += line[c] || ' ';
      return text.replace(/ +$/, '');
    }).join('\n').replace(/\n+$/, '');
  }

  function lineFeed() {
    if (++cursorRow === rows) {
      lines.shift();
      lines.push([]);
      cursorRow = rows - 1;
    }
  }

  function write(bytes) {
    bytes.forEach(function (byte) {
      if (byte === 0x0A) lineFeed();
      else if (byte === 0x0D) cursorColumn = 0;
      else if (byte === 0x08) cursorColumn = Math.max(0, cursorColumn - 1);
      else if (byte === 0x09) cursorColumn = Math.min(columns - 1, (cursorColumn + 8) & ~7);
      else if (byte !== 0x07) {
        lines[cursorRow][cursorColumn] = cp437[byte] || ' ';
        if (++cursorColumn === columns) {
          cursorColumn = 0;
          lineFeed();
        }
      }
    });
    textConsole.textContent = consoleText();
  }

  // 80 x 25 cells over the box, as text mode lays them out: the font's
  // height fills a cell, and its width is squeezed to the cell's.
  var measure = document.createElement('canvas').getContext('2d');
  function layoutConsole() {
    var cellHeight = box.height / rows;
    var fontSize = cellHeight * 0.9;
    textConsole.style.fontSize = fontSize + 'px';
    textConsole.style.lineHeight = cellHeight + 'px';
    measure.font = fontSize + 'px ' + getComputedStyle(textConsole).fontFamily;
    var width = measure.measureText('M').width * columns;
    if (width > 0) textConsole.style.transform = 'scaleX(' + box.width / width + ')';
  }

  // --- the run -----------------------------------------------------------
  var waiting = null;        // how to wake the program, while it sleeps
  var animationFrame = 0;    // the animation frame asked for
  var drewThisFrame = false;
  var restarting = false;
  var startNext = null;      // starts the next run, once one has ended

  function wake(value) {
    var resume = waiting;
    waiting = null;
    resume(value);
  }

  function onAnimationFrame(now) {
    animationFrame = 0;
    drewThisFrame = false;
    var started = performance.now();
    wake(now);
    if (drewThisFrame) page.frameTimes.push(performance.now() - started);
  }

  function waitForAnimationFrame(resume) {
    waiting = resume;
    animationFrame = requestAnimationFrame(onAnimationFrame);
  }

  function waitForContinue(resume) {
    waiting = resume;
    setState('paused', 'frame ' + page.frame + ', paused');
  }

  function setState(state, text) {
    page.state = state;
    status.textContent = text + (page.font ? ' · ' + page.font : '') + (problems.length ? ' · ' + problems.join('; ') : '');
    continueButton.hidden = state !== 'paused';
    againButton.hidden = state !== 'ended';
  }

  // Ends the run in progress, or the wait after one, and starts another.
  function runAgain() {
    if (startNext) {
      var start = startNext;
      startNext = null;
      start();
    } else if (waiting) {
      restarting = true;
      cancelAnimationFrame(animationFrame);
      animationFrame = 0;
      wake(-1);
    }
  }

  function run() {
    clearConsole();
    page.frame = 0;
    page.returnCode = null;
    page.frameTimes = [];
    setState('running', 'running');
    Module.ccall('page_run', 'number', [], [], { async: true }).then(function (code) {
      if (restarting) {
        restarting = false;
        run();
        return;
      }
      page.returnCode = code;
      setState('ended', 'return code ' + code);
      startNext = run;
    });
  }

  // Calls into the program's side while it sleeps go straight to the
  // export: ccall would take them for the end of the run.
  function withString(text, call) {
    var saved = stackSave();
    var length = text.length * 4 + 1;
    var at = stackAlloc(length);
    stringToUTF8(text, at, length);
    try {
      return call(at);
    } finally {
      stackRestore(saved);
    }
  }

  function setRate(name) {
    withString(name, function (at) { Module._page_set_rate(at); });
  }

  // --- the font ----------------------------------------------------------
  function storeFont(bytes) {
    var kept = bytes.subarray(0, fontBytesKept);
    var at = Module._page_store_font(kept.length);
    HEAPU8.set(kept, at);
  }

  function openFont(file) {
    if (!file) return;
    file.slice(0, fontBytesKept).arrayBuffer().then(function (buffer) {
      storeFont(new Uint8Array(buffer));
    }, function () {
      Module._page_store_unreadable_font();
    }).then(function () {
      page.font = 'font.dat: ' + file.name;
      runAgain();
    });
  }

  function fetchFont() {
    return fetch('font.dat', { cache: 'no-cache' }).then(function (response) {
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return response.arrayBuffer();
    }).then(function (buffer) {
      storeFont(new Uint8Array(buffer));
      page.font = 'font.dat beside the page';
    }, function (error) {
      Module._page_remove_font();
      page.font = 'font.dat beside the page: ' + (error.message || 'not fetched');
    });
  }

  // --- keys --------------------------------------------------------------
  // Only the held state of the modifiers reaches the program; every key
  // still does what the browser does with it.
  function key(event) {
    if (page.state === 'loading') return;
    withString(event.code, function (code) {
      Module._page_key(code, event.type === 'keydown' ? 1 : 0, event.getModifierState('CapsLock') ? 1 : 0,
                       event.getModifierState('NumLock') ? 1 : 0, event.getModifierState('ScrollLock') ? 1 : 0);
    });
  }

  function releaseKeys() {
    if (page.state !== 'loading') Module._page_release_keys();
  }

  // --- start -------------------------------------------------------------
  Module.page = {
    waitForAnimationFrame: waitForAnimationFrame,
    waitForContinue: waitForContinue,
    pausesAt: function (frame) { return pauseFrames.has(frame); },
    show: show,
    write: write,
  };

  Module.onRuntimeInitialized = function () {
    setRate(rateSelect.value);
    window.addEventListener('keydown', key);
    window.addEventListener('keyup', key);
    window.addEventListener('blur', releaseKeys);
    document.addEventListener('visibilitychange', function () {
      if (document.hidden) releaseKeys();
    });
    fetchFont().then(run);
  };

  Module.onAbort = function (what) {
    page.state = 'failed';
    showNotice('The program stopped: ' + what);
  };

  clearConsole();
  new ResizeObserver(layout).observe(screen);
  window.addEventListener('resize', layout); // a change of zoom changes the device pixels
  layout();

  againButton.addEventListener('click', runAgain);
  continueButton.addEventListener('click', function () {
    if (page.state !== 'paused') return;
    setState('running', 'running');
    wake(0);
  });
  rateSelect.addEventListener('change', function () {
    if (page.state !== 'loading') setRate(rateSelect.value);
  });
  fontInput.addEventListener('change', function () {
    openFont(fontInput.files[0]);
    fontInput.value = '';
  });
  // A file dropped anywhere on the page opens it, rather than the browser
  // leaving the page for it.
  window.addEventListener('dragover', function (event) { event.preventDefault(); });
  window.addEventListener('drop', function (event) {
    event.preventDefault();
    if (page.state !== 'loading') openFont(event.dataTransfer.files[0]);
  });
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (screen.requestFullscreen) screen.requestFullscreen();
  }
  fullscreenButton.addEventListener('click', toggleFullscreen);
  screen.addEventListener('dblclick', toggleFullscreen);
})();
