// Page functions that the game's libraries call, in the page's own way.
mergeInto(LibraryManager.library, {
  // SDL opens its audio context before any gesture, when browsers keep it
  // suspended. Their own helper resumes it on `touchstart`, which browsers do
  // not count as a gesture, and gives up after one try; the page's
  // (web/shell.html) waits for a gesture that counts and keeps trying until
  // the context runs.
  $autoResumeAudioContext: function (ctx) {
    if (Module.resumeAudioOnGesture) Module.resumeAudioOnGesture(ctx);
  },
  // The canvas's pixels per CSS pixel: the screen's density, capped by the
  // page so that a dense phone screen is drawn at a size that keeps its frame rate.
  emscripten_get_device_pixel_ratio__sig: 'd',
  emscripten_get_device_pixel_ratio: function () {
    if (Module.canvasPixelRatio) return Module.canvasPixelRatio();
    return (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1.0;
  },
});
