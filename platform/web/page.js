// The page side of the browser backend, run before the game's code (--pre-js). It keeps the
// player's data folder in the browser's IndexedDB, holds the game to one tab at a time, and
// offers `window.tapline`: the trace of game events, the state of the storage, and the few
// questions tools and tests ask the running game.
//
// Storage: /data is an IDBFS folder, filled from IndexedDB before the game starts. Every file
// the game replaces there (the record is written to a temporary file and renamed over the old
// one) is copied back at once, every other write (logs, downloads) within a second; one copy is
// one IndexedDB transaction, so what is stored is always a whole earlier state of the folder,
// never half of one. When IndexedDB cannot be read the game runs on without keeping anything,
// and never writes over what IndexedDB holds.

var tapline = (function () {
  var traceLimit = 20000;
  var params = new URLSearchParams(location.search);
  var api = {
    trace: [],
    traceToConsole: params.has("trace"),
    storage: { persistent: false, pending: false, error: null, syncs: 0 },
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
      return new Promise(function (resolve) {
        storage.whenIdle(resolve);
        storage.sync();
      });
    },
    // The game's side: store what is written now (the page may be hidden, frozen or closed
    // next), and the game has stopped.
    storeNow: function () {
      storage.sync();
    },
    stopped: function (reason) {
      // Quitting on the browser's back gesture leaves the page, as it would leave an app.
      if (reason === 1 && api.historyPopped) history.back();
      var texts = {
        1: "Tapline has closed. Reload the page to play again.",
        2: "The graphics were lost. Reload the page to go on playing.",
        3: "This browser cannot show Tapline: it needs WebGL 2.",
        4: "Tapline could not start its graphics. Reload the page to try again.",
      };
      api.showMessage(texts[reason] || "Tapline has stopped.");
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
  };

  var storage = {
    running: false,
    again: false,
    dirtyTimer: 0,
    idle: [],
    sync: function () {
      var status = api.storage;
      if (!status.persistent) return storage.settle();
      if (storage.running) {
        storage.again = true;
        return;
      }
      storage.running = true;
      status.pending = true;
      FS.syncfs(false, function (error) {
        storage.running = false;
        if (error) {
          // IndexedDB still holds the last whole copy; the next store tries again.
          status.error = String(error);
          console.warn("tapline: the player's data could not be stored: " + status.error);
          api.showNotice("Tapline could not save your progress in this browser (is its storage full?).");
        } else {
          status.syncs += 1;
        }
        if (storage.again) {
          storage.again = false;
          storage.sync();
        } else {
          storage.settle();
        }
      });
    },
    soon: function () {
      if (!storage.dirtyTimer)
        storage.dirtyTimer = setTimeout(function () {
          storage.dirtyTimer = 0;
          storage.sync();
        }, 1000);
    },
    settle: function () {
      if (storage.running || storage.dirtyTimer) return;
      api.storage.pending = false;
      var waiting = storage.idle;
      storage.idle = [];
      waiting.forEach(function (resolve) { resolve(); });
    },
    whenIdle: function (resolve) {
      storage.idle.push(resolve);
    },
    watch: function () {
      var inData = function (path) { return typeof path === "string" && path.indexOf("/data/") === 0; };
      var rename = FS.rename;
      FS.rename = function (from, to) {
        rename(from, to);
        if (inData(to)) setTimeout(storage.sync, 0);
      };
      var write = FS.write;
      FS.write = function (stream) {
        var written = write.apply(null, arguments);
        // Partial files (a download, a record being written) are stored once they are renamed.
        if (stream && inData(stream.path) && !/\.(part|tmp)$/.test(stream.path)) {
          api.storage.pending = true;
          storage.soon();
        }
        return written;
      };
    },
  };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    // One tab at a time: two would each keep their own copy and overwrite the other's progress.
    if (navigator.locks && navigator.locks.request) {
      addRunDependency("tapline-one-tab");
      navigator.locks.request("tapline-player", { ifAvailable: true }, function (lock) {
        if (!lock) {
          api.showMessage("Tapline is already open in another tab.");
          return;
        }
        removeRunDependency("tapline-one-tab");
        return new Promise(function () {}); // held for the page's lifetime
      });
    }

    FS.mkdir("/data");
    try {
      FS.mount(IDBFS, {}, "/data");
    } catch (error) {
      api.storage.error = String(error);
      api.showNotice("This browser does not keep Tapline's progress.");
      return;
    }
    addRunDependency("tapline-storage");
    FS.syncfs(true, function (error) {
      if (error) {
        api.storage.error = String(error);
        console.warn("tapline: the player's data cannot be read (" + api.storage.error +
                     "); this session keeps nothing");
        api.showNotice("This browser does not keep Tapline's progress.");
      } else {
        api.storage.persistent = true;
        storage.watch();
        if (navigator.storage && navigator.storage.persist) navigator.storage.persist();
      }
      removeRunDependency("tapline-storage");
    });
  });
  return api;
})();
window.tapline = tapline;
