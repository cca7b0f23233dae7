// What the page does for a phone beside the game: it installs its service worker (sw.js) so that
// the game starts offline and can be added to the home screen, it takes the whole screen in
// portrait on the first touch where the browser allows it, and it keeps the screen awake while
// a song is played. Loaded after the game's code, which offers `tapline`.
(function () {
  // Service workers need a secure page (HTTPS, or this machine's own addresses).
  if ("serviceWorker" in navigator && window.isSecureContext) {
    navigator.serviceWorker.register("sw.js").catch(function (error) {
      console.warn("tapline: the page cannot be kept for offline play: " + error);
    });
  }

  // Browsers grant the full screen only from a gesture, and lock the orientation only in it. An
  // installed app is in portrait already (its manifest says so).
  var standalone = window.matchMedia && matchMedia("(display-mode: standalone)").matches;
  var phone = window.matchMedia && matchMedia("(pointer: coarse)").matches;
  var root = document.documentElement;
  if (phone && !standalone && root.requestFullscreen) {
    var takeScreen = function () {
      window.removeEventListener("touchend", takeScreen, true);
      if (document.fullscreenElement) return;
      root.requestFullscreen({ navigationUI: "hide" }).then(function () {
        if (screen.orientation && screen.orientation.lock) return screen.orientation.lock("portrait");
      }).catch(function () {}); // refused: the page plays as it is
    };
    window.addEventListener("touchend", takeScreen, true);
  }

  // The screen stays on in the game scene; the browser lets go of the lock when the page is
  // hidden, so it is taken again when the page is shown.
  var inGame = false;
  var lock = null;
  var keepAwake = function () {
    if (!inGame || lock || document.hidden || !navigator.wakeLock) return;
    navigator.wakeLock.request("screen").then(function (held) {
      lock = held;
      tapline.wakeLock = held;
      held.addEventListener("release", function () { if (lock === held) lock = null; });
      if (!inGame) letGo();
    }, function (error) {
      console.warn("tapline: the screen may sleep during songs: " + error);
    });
  };
  var letGo = function () {
    if (lock) lock.release();
    lock = null;
  };
  tapline.listeners.push(function (event) {
    if (event.event !== "scene") return;
    inGame = event.name === "Game";
    if (inGame) keepAwake();
    else letGo();
  });
  document.addEventListener("visibilitychange", keepAwake);
})();
