// The page side of the browser backend, run before the game's code (--pre-js). It offers
// `window.tapline`: the trace of game events, the state of the storage, the page's messages,
// and the few questions tools and tests ask the running game. The player's data is kept by
// page_storage.js, one tab at a time by page_one_tab.js; both add themselves to `tapline`.

var tapline = (function () {
  var traceLimit = 20000;
  var params = new URLSearchParams(location.search);
  var api = {
    trace: [],
    traceToConsole: params.has("trace"),
    state: {
      storage: { persistent: false, pending: false, error: null, syncs: 0, songsGivenUp: [], songsNotKept: [] },
    },
    listeners: [],
    addTrace: function (line) {
      var event = JSON.parse(line);
      if (api.trace.length >= traceLimit) api.trace.splice(0, traceLimit / 2);
      api.trace.push(event);
      if (api.traceToConsole) console.log(line);
      for (var i = 0; i < api.listeners.length; ++i) api.listeners[i](event);
    },
    // Resolves once everything written so far is in IndexedDB.
    flush: function () {
      return new Promise(function (resolve) { api.storage.whenIdle(resolve); });
    },
    // The game's side: store what is written now (the page may be hidden, frozen or closed
    // next), and the game has stopped.
    storeNow: function () {
      api.storage.syncNow();
      api.oneTab.stored();
    },
    // The storage's side: a copy of the record failed (`full`: the browser's space is used up);
    // the game tells the player with its own warning.
    storeFailed: function (full) {
      if (typeof _tapline_store_failed === "function") _tapline_store_failed(full ? 1 : 0);
    },
    // The game is stopped for good (another tab took over the player's data).
    stopGame: function () {
      if (typeof _tapline_stop_game === "function") _tapline_stop_game();
    },
    stopped: function (reason) {
      api.gameStopped = true;
      if (reason === 1) api.leave();
      var texts = {
        1: "Tapline has closed. Reload the page to play again.",
        2: "The graphics were lost. Reload the page to go on playing.",
        3: "This browser cannot show Tapline: it needs WebGL 2.",
        4: "Tapline could not start its graphics. Reload the page to try again.",
      };
      api.showMessage(texts[reason] || "Tapline has stopped.");
    },
    // Quitting leaves the page, as it would leave an app: an installed app's window closes, a
    // tab goes back past the page and its own history entry (when it has somewhere to go).
    leave: function () {
      try {
        window.close();
      } catch (error) {}
      var armed = !!api.historyArmed;
      var steps = armed && !api.historyPopped ? 2 : 1;
      if (history.length >= (armed ? 3 : 2)) history.go(-steps);
    },
    // Questions to the running game (see platform/web/web_hooks.h).
    rect: function (path) { return api.ask(_tapline_hook_rect, path); },
    layout: function () { return api.ask(_tapline_hook_layout); },
    frameTimes: function () { return api.ask(_tapline_hook_frame_times); },
    download: function (request) { return api.ask(_tapline_hook_download, JSON.stringify(request)); },
    ask: function (hook, text) {
      if (text === undefined) return JSON.parse(UTF8ToString(hook()));
      var size = lengthBytesUTF8(text) + 1;
      var arg = _malloc(size);
      stringToUTF8(text, arg, size);
      try {
        return JSON.parse(UTF8ToString(hook(arg)));
      } finally {
        _free(arg);
      }
    },
    showNotice: function (text) {
      var box = document.getElementById("notice");
      if (!box) return;
      box.textContent = text;
      box.hidden = false;
      setTimeout(function () { box.hidden = true; }, 8000);
    },
    showMessage: function (text) {
      var box = document.getElementById("message");
      if (!box) return;
      box.textContent = text;
      box.hidden = false;
    },
    hideMessage: function () {
      var box = document.getElementById("message");
      if (box) box.hidden = true;
    },
  };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    // The game starts once this tab holds the player's data and has read it.
    addRunDependency("tapline-storage");
    api.oneTab.claim(function () {
      api.storage.load(function (kept) {
        if (!kept) api.showNotice("This browser does not keep Tapline's progress.");
        removeRunDependency("tapline-storage");
      });
    });
  });
  return api;
})();
window.tapline = tapline;
