// The player's data folder kept in IndexedDB (--pre-js, after page.js). /data is an in-memory
// folder filled from the database before the game starts; every file the game changes there is
// copied back. The database has two stores, so that one cannot take the other down with it:
//   files  the record and every other small file, all written in one transaction per copy, so
//          what is stored is always a whole earlier state of them, never half of one;
//   songs  downloaded music (/data/Music), each file in its own transaction.
// When the browser's space runs out, songs are given up, the least recently heard first; the
// small files never are. A copy of the small files that still fails is told to the game, which
// shows its warning. The record is replaced by a rename, so it is stored at once; other writes
// (logs, downloads) within a second.
//
// A player's data from earlier builds (one IDBFS database named "/data") is read once, when the
// new database holds nothing yet; it is left where it was.

tapline.storage = (function () {
  var DATABASE = "tapline";
  var OLD_DATABASE = "/data";
  var SONGS = "/data/Music/";
  var status = tapline.state.storage;
  var db = null;
  var dirty = new Set(); // files written since the last copy
  var removed = new Set(); // files removed since the last copy
  var heard = {}; // song file -> when it was last read (ms), for choosing what to give up
  var heardChanged = false;
  var written = new WeakSet(); // streams written to
  var active = 0, again = false, timer = 0, idle = []; // active: copies under way
  var failing = false; // the last copy of the small files failed

  var inData = function (path) { return typeof path === "string" && path.indexOf("/data/") === 0; };
  var isSong = function (path) { return path.indexOf(SONGS) === 0; };
  // Partial files (a download, a record being written) are stored once they are renamed.
  var isPartial = function (path) { return /\.(part|tmp)$/.test(path); };
  var isQuota = function (error) {
    return !!error && (error.name === "QuotaExceededError" || /quota/i.test(String(error)));
  };

  function request(r) {
    return new Promise(function (resolve, reject) {
      r.onsuccess = function () { resolve(r.result); };
      r.onerror = function () { reject(r.error); };
    });
  }
  function done(transaction) {
    return new Promise(function (resolve, reject) {
      transaction.oncomplete = function () { resolve(); };
      transaction.onabort = transaction.onerror = function () {
        reject(transaction.error || new Error("the transaction was aborted"));
      };
    });
  }

  function open(name, upgrade) {
    var r = indexedDB.open(name, 1);
    r.onupgradeneeded = function (event) { if (upgrade) upgrade(r.result, event); };
    return request(r);
  }

  function put(path, contents) {
    var folder = path.substring(0, path.lastIndexOf("/"));
    FS.mkdirTree(folder);
    FS.writeFile(path, contents);
  }

  async function readAll(store) {
    var transaction = db.transaction(store, "readonly");
    var objects = transaction.objectStore(store);
    var keys = await request(objects.getAllKeys());
    var values = await request(objects.getAll());
    return keys.map(function (key, i) { return [key, values[i]]; });
  }

  // Files of the earlier single database, when there is one.
  async function readOldDatabase() {
    if (indexedDB.databases) {
      var names = (await indexedDB.databases()).map(function (d) { return d.name; });
      if (names.indexOf(OLD_DATABASE) < 0) return [];
    }
    var old = await open(OLD_DATABASE);
    try {
      if (!old.objectStoreNames.contains("FILE_DATA")) return [];
      var objects = old.transaction("FILE_DATA", "readonly").objectStore("FILE_DATA");
      var keys = await request(objects.getAllKeys());
      var values = await request(objects.getAll());
      return keys.map(function (key, i) { return [key, values[i]]; })
        .filter(function (entry) { return inData(entry[0]) && entry[1] && entry[1].contents; });
    } finally {
      old.close();
    }
  }

  async function load() {
    db = await open(DATABASE, function (created) {
      created.createObjectStore("files");
      created.createObjectStore("songs");
      created.createObjectStore("heard");
    });
    db.onversionchange = function () { db.close(); };
    FS.mkdirTree("/data");
    var files = await readAll("files");
    var songs = await readAll("songs");
    (await readAll("heard")).forEach(function (entry) { heard[entry[0]] = entry[1]; });
    files.concat(songs).forEach(function (entry) { put(entry[0], entry[1]); });
    if (files.length === 0 && songs.length === 0) {
      var old = await readOldDatabase();
      old.forEach(function (entry) {
        put(entry[0], entry[1].contents);
        dirty.add(entry[0]);
      });
      if (old.length) console.log("tapline: " + old.length + " files kept from the earlier storage");
    }
  }

  // Gives up the least recently heard stored song but `keep`; false when there is none.
  async function giveUpOneSong(keep) {
    var stored = await request(db.transaction("songs", "readonly").objectStore("songs").getAllKeys());
    stored = stored.filter(function (path) { return path !== keep; });
    if (stored.length === 0) return false;
    stored.sort(function (a, b) { return (heard[a] || 0) - (heard[b] || 0); });
    var transaction = db.transaction(["songs", "heard"], "readwrite");
    transaction.objectStore("songs").delete(stored[0]);
    transaction.objectStore("heard").delete(stored[0]);
    await done(transaction);
    console.warn("tapline: the browser's space is full: " + stored[0] + " is no longer kept");
    status.songsGivenUp.push(stored[0]);
    return true;
  }

  // Runs `write` (which returns a transaction's completion) until it fits, giving up songs.
  async function withSpace(write, keep) {
    for (;;) {
      try {
        return await write();
      } catch (error) {
        if (!isQuota(error) || !(await giveUpOneSong(keep))) throw error;
      }
    }
  }

  // The files at `path`: itself when it is a file, else every file below it.
  function filesUnder(path) {
    var stat;
    try {
      stat = FS.stat(path);
    } catch (error) {
      return [];
    }
    if (!FS.isDir(stat.mode)) return [path];
    var found = [];
    FS.readdir(path).forEach(function (name) {
      if (name !== "." && name !== "..") found = found.concat(filesUnder(path + "/" + name));
    });
    return found;
  }

  function readFile(path) {
    try {
      return FS.readFile(path);
    } catch (error) {
      return null; // removed since it was written
    }
  }

  async function copySmallFiles(paths, gone) {
    if (paths.length === 0 && gone.length === 0) return;
    await withSpace(function () {
      var transaction = db.transaction(["files", "songs"], "readwrite");
      var files = transaction.objectStore("files");
      paths.forEach(function (path) {
        var contents = readFile(path);
        if (contents) files.put(contents, path);
        else files.delete(path);
      });
      gone.forEach(function (path) {
        files.delete(path);
        transaction.objectStore("songs").delete(path);
      });
      return done(transaction);
    });
  }

  async function copySong(path) {
    var contents = readFile(path);
    try {
      await withSpace(function () {
        var transaction = db.transaction("songs", "readwrite");
        if (contents) transaction.objectStore("songs").put(contents, path);
        else transaction.objectStore("songs").delete(path);
        return done(transaction);
      }, path);
    } catch (error) {
      // The song plays on from memory and is downloaded again next time.
      console.warn("tapline: " + path + " could not be kept in this browser: " + error);
      status.songsNotKept.push(path);
    }
  }

  async function copyHeard() {
    if (!heardChanged) return;
    heardChanged = false;
    var transaction = db.transaction("heard", "readwrite");
    Object.keys(heard).forEach(function (path) { transaction.objectStore("heard").put(heard[path], path); });
    await done(transaction).catch(function () {}); // only an order for giving up songs
  }

  async function copy() {
    var paths = Array.from(dirty), gone = Array.from(removed);
    dirty.clear();
    removed.clear();
    var small = paths.filter(function (p) { return !isSong(p); });
    try {
      await copySmallFiles(small, gone);
      status.syncs += 1;
      status.error = null;
      failing = false;
    } catch (error) {
      // Kept for the next copy; what the database holds is the last whole copy.
      small.forEach(function (p) { dirty.add(p); });
      gone.forEach(function (p) { removed.add(p); });
      status.error = String(error);
      console.warn("tapline: the player's data could not be stored: " + status.error);
      if (!failing) tapline.storeFailed(isQuota(error));
      failing = true;
    }
    for (var i = 0; i < paths.length; ++i)
      if (isSong(paths[i])) await copySong(paths[i]);
    await copyHeard();
  }

  function settle() {
    if (active > 0 || timer) return;
    status.pending = dirty.size > 0 || removed.size > 0;
    var waiting = idle;
    idle = [];
    waiting.forEach(function (resolve) { resolve(); });
  }

  // Copies what changed. One copy runs at a time, the next one after it, unless `now`: the page
  // may be gone before a copy waiting for another could start (its transaction is made at
  // once, and IndexedDB commits transactions in the order they were made).
  function sync(now) {
    if (!status.persistent || !tapline.oneTab.holds()) return settle();
    if (active > 0 && !now) {
      again = true;
      return;
    }
    active += 1;
    status.pending = true;
    copy().finally(function () {
      active -= 1;
      if (again && active === 0) {
        again = false;
        sync();
      } else {
        settle();
      }
    });
  }

  function soon() {
    status.pending = true;
    if (!timer)
      timer = setTimeout(function () {
        timer = 0;
        sync();
      }, 1000);
  }

  function watch() {
    var rename = FS.rename;
    FS.rename = function (from, to) {
      rename(from, to);
      // A folder moved into place (a song imported whole) moves every file in it.
      filesUnder(to).forEach(function (path) {
        var was = from + path.substring(to.length);
        if (inData(was)) {
          removed.add(was);
          dirty.delete(was);
        }
        if (inData(path) && !isPartial(path)) {
          dirty.add(path);
          removed.delete(path);
        }
      });
      if (inData(to)) setTimeout(sync, 0);
    };
    var unlink = FS.unlink;
    FS.unlink = function (path) {
      unlink(path);
      if (inData(path) && !isPartial(path)) {
        dirty.delete(path);
        removed.add(path);
        soon();
      }
    };
    var write = FS.write;
    FS.write = function (stream) {
      var count = write.apply(null, arguments);
      if (stream && inData(stream.path)) written.add(stream);
      return count;
    };
    var close = FS.close;
    FS.close = function (stream) {
      close(stream);
      if (stream && written.has(stream) && !isPartial(stream.path)) {
        dirty.add(stream.path);
        removed.delete(stream.path);
        soon();
      }
    };
    var openFile = FS.open;
    FS.open = function (path, flags) {
      var stream = openFile.apply(null, arguments);
      if (typeof path === "string" && isSong(path) && (flags === 0 || flags === "r")) {
        heard[path] = Date.now();
        heardChanged = true;
      }
      return stream;
    };
  }

  return {
    // Fills /data from the database; `ready(ok)` once the game may start.
    load: function (ready) {
      if (!window.indexedDB) {
        status.error = "no IndexedDB";
        return ready(false);
      }
      load().then(function () {
        status.persistent = true;
        watch();
        if (dirty.size) sync();
        if (navigator.storage && navigator.storage.persist) navigator.storage.persist();
        ready(true);
      }, function (error) {
        status.error = String(error);
        console.warn("tapline: the player's data cannot be read (" + status.error + "); this session keeps nothing");
        ready(false);
      });
    },
    // Stores what changed, now (the page may be hidden, frozen or closed next).
    syncNow: function () { sync(true); },
    sync: sync,
    whenIdle: function (resolve) {
      idle.push(resolve);
      sync();
    },
  };
})();
