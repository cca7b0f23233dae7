// One tab at a time (--pre-js, after page.js): two would each keep their own copy of the
// player's data and overwrite the other's progress. A second tab waits, saying so, and starts
// once the first is closed.
//
// Where the browser offers `navigator.locks` (secure pages) the tab holds a lock for its
// lifetime. Elsewhere (a phone on plain HTTP) the tab holds a lease in localStorage, renewed
// every second and given up when the page goes, once its last store has begun; a waiting tab asks the holder over a
// BroadcastChannel whether it is still there, so a hidden holder whose timers are slowed keeps
// its lease, and one that is gone (closed without a word, or frozen) is taken over after a few
// seconds. A holder that finds its lease taken stores nothing more and says so: a frozen tab
// saved when it was hidden, so what it held is stored already.

tapline.oneTab = (function () {
  var LEASE = "tapline-tab-lease";
  var LOCK = "tapline-player";
  // Generous: a busy phone may leave a holder's timers and answers late by seconds.
  var RENEW_MS = 1000, STALE_MS = 8000, ASK_MS = 3000;
  var id = Math.random().toString(36).slice(2) + Date.now().toString(36);
  var holding = false, lost = false, leaving = false;
  var channel = window.BroadcastChannel ? new BroadcastChannel("tapline-tabs") : null;
  var lastAnswer = 0;

  function readLease() {
    try {
      return JSON.parse(localStorage.getItem(LEASE) || "null");
    } catch (error) {
      return null;
    }
  }
  function writeLease() {
    localStorage.setItem(LEASE, JSON.stringify({ id: id, at: Date.now() }));
  }

  function waiting() {
    tapline.showMessage("Tapline is already open in another tab.");
  }

  function lose() {
    if (lost) return;
    lost = true;
    holding = false;
    tapline.showMessage("Tapline was opened in another tab. Reload the page to play here.");
    tapline.stopGame();
  }

  function leaseHolds() {
    var lease = readLease();
    if (lease && lease.id === id) return true;
    lose();
    return false;
  }

  function holdLease(start) {
    holding = true;
    writeLease();
    setInterval(function () { if (holding && leaseHolds()) writeLease(); }, RENEW_MS);
    document.addEventListener("visibilitychange", function () { if (!document.hidden) leaseHolds(); });
    // The game stores what it has last in its own pagehide handler, after this one: the lease
    // is given up once that is stored (see `stored`), or at once when the game had stopped.
    window.addEventListener("pagehide", function () {
      if (!holding || lost) return;
      leaving = true;
      if (tapline.gameStopped) tapline.storage.whenIdle(release);
    });
    start();
  }

  function release() {
    var lease = readLease();
    if (!holding || !lease || lease.id !== id) return;
    holding = false;
    localStorage.removeItem(LEASE);
    if (channel) channel.postMessage({ released: id });
  }

  function claimLease(start) {
    var shown = false, asked = 0;
    var attempt = function () {
      var lease = readLease();
      var now = Date.now();
      // Without a channel to ask on, a lease not renewed for a while is taken as given up.
      var unanswered = channel ? asked && now - asked > ASK_MS && lastAnswer < asked : true;
      var free = !lease || lease.id === id || (now - lease.at > STALE_MS && unanswered);
      if (!free) {
        if (!shown) waiting();
        shown = true;
        if (channel && (!asked || now - asked > ASK_MS)) {
          asked = now;
          channel.postMessage({ ask: id });
        }
        setTimeout(attempt, 250);
        return;
      }
      // Two tabs starting together may both find the lease free: the last writer keeps it.
      writeLease();
      setTimeout(function () {
        var mine = readLease();
        if (!mine || mine.id !== id) return setTimeout(attempt, 250);
        if (shown) tapline.hideMessage();
        holdLease(start);
      }, 100);
    };
    if (channel)
      channel.onmessage = function (event) {
        var message = event.data || {};
        if (message.ask && holding && !lost) channel.postMessage({ here: id });
        if (message.here) lastAnswer = Date.now();
        if (message.released && !holding) setTimeout(attempt, 0);
      };
    attempt();
  }

  function claimLock(start) {
    var forever = function () { return new Promise(function () {}); };
    navigator.locks.request(LOCK, { ifAvailable: true }, function (lock) {
      if (lock) {
        holding = true;
        start();
        return forever();
      }
      waiting();
      navigator.locks.request(LOCK, function () {
        holding = true;
        tapline.hideMessage();
        start();
        return forever();
      });
    });
  }

  return {
    // Runs `start` once this tab holds the player's data.
    claim: function (start) {
      if (navigator.locks && navigator.locks.request) claimLock(start);
      else claimLease(start);
    },
    // The game has stored what it had as the page goes: a lease may go too. Its copy's
    // transaction is made already, and a tab taking over reads after it.
    stored: function () {
      if (leaving && !(navigator.locks && navigator.locks.request)) release();
    },
    // Whether this tab may store the player's data now.
    holds: function () {
      if (!holding) return false;
      return navigator.locks && navigator.locks.request ? true : leaseHolds();
    },
  };
})();
