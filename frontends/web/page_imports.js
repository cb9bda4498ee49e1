// The page's side of page_imports.h: each call goes to the page's script.
mergeInto(LibraryManager.library, {
  page_wait_for_animation_frame__sig: 'd',
  page_wait_for_animation_frame: function () {
    return Asyncify.handleSleep(function (wakeUp) { Module.page.waitForAnimationFrame(wakeUp); });
  },
  page_wait_for_continue__sig: 'd',
  page_wait_for_continue: function () {
    return Asyncify.handleSleep(function (wakeUp) { Module.page.waitForContinue(wakeUp); });
  },
  page_pauses_at__sig: 'id',
  page_pauses_at: function (frame) {
    return Module.page.pausesAt(frame) ? 1 : 0;
  },
  page_draw_picture__sig: 'viiiiiid',
  page_draw_picture: function (lines, width, height, textMode, runs, runCount, frame) {
    Module.page.drawPicture(lines, width, height, textMode !== 0, runs >> 2, runCount, frame);
  },
  page_write_output__sig: 'vii',
  page_write_output: function (bytes, count) {
    Module.page.write(HEAPU8.subarray(bytes, bytes + count));
  },
});
