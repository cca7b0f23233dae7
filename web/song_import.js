// The page's song import (run after the game's code, --post-js): the lobby's "Add songs"
// calls tapline.pickSongs(), the player picks files or a folder, the browser decodes the audio
// among them, the importer's worker (web/import_worker.js) makes the songs, and they are stored
// under /data/songs/ before the game is told (web/song_picker.cpp).
(function () {
  var audioExtensions = /\.(wav|flac|ogg|oga|opus|mp3)$/i;
  // Decoded at one rate, the rate the desktop's music nearly always has.
  var decodeRate = 44100;
  var korean = /^ko\b/i.test(navigator.language || "");
  var words = korean
    ? { title: "노래 추가", files: "파일", folder: "폴더", cancel: "취소",
        decoding: "음악을 읽는 중…", importing: "노래를 만드는 중…", storing: "저장하는 중…" }
    : { title: "Add songs", files: "Files", folder: "A folder", cancel: "Cancel",
        decoding: "Reading the music…", importing: "Making the songs…", storing: "Storing…" };

  var worker = null;
  var busy = false;
  var inputs = {};

  function input(kind) {
    if (inputs[kind]) return inputs[kind];
    var element = document.createElement("input");
    element.type = "file";
    element.multiple = true;
    element.hidden = true;
    element.id = "tapline-pick-" + kind;
    if (kind === "folder") element.webkitdirectory = true;
    element.addEventListener("change", function () {
      var files = Array.prototype.slice.call(element.files || []);
      element.value = "";
      if (files.length) importFiles(files);
    });
    document.body.appendChild(element);
    inputs[kind] = element;
    return element;
  }

  function panel() {
    var box = document.createElement("div");
    box.style.cssText = "position:fixed;left:50%;top:40%;transform:translate(-50%,-50%);" +
      "min-width:240px;max-width:80%;font:16px/1.4 system-ui,sans-serif;color:#fff;" +
      "text-align:center;background:rgba(15,18,33,0.95);border-radius:12px;padding:16px 20px;" +
      "box-shadow:0 4px 24px rgba(0,0,0,0.5);z-index:10";
    document.body.appendChild(box);
    return box;
  }

  function button(parent, text, action) {
    var element = document.createElement("button");
    element.textContent = text;
    element.style.cssText = "margin:6px;padding:10px 18px;font:inherit;color:#fff;border:0;" +
      "border-radius:8px;background:#3a4fa8;touch-action:manipulation";
    element.addEventListener("click", action);
    parent.appendChild(element);
    return element;
  }

  // Where the browser picks folders, the player says which; elsewhere the files' picker opens.
  function pickSongs() {
    if (busy) return;
    if (!("webkitdirectory" in document.createElement("input"))) {
      input("files").click();
      return;
    }
    var box = panel();
    box.id = "tapline-pick";
    var title = document.createElement("div");
    title.textContent = words.title;
    title.style.marginBottom = "8px";
    box.appendChild(title);
    var choose = function (kind) {
      return function () {
        box.remove();
        if (kind) input(kind).click();
      };
    };
    button(box, words.files, choose("files"));
    button(box, words.folder, choose("folder"));
    button(box, words.cancel, choose(null)).style.background = "#444";
  }

  var progress = {
    box: null, label: null, bar: null,
    show: function (text, done) {
      if (!progress.box) {
        progress.box = panel();
        progress.box.id = "tapline-import-progress";
        progress.label = document.createElement("div");
        progress.box.appendChild(progress.label);
        var track = document.createElement("div");
        track.style.cssText = "margin-top:10px;height:10px;border-radius:5px;background:#2a2f4a;overflow:hidden";
        progress.bar = document.createElement("div");
        progress.bar.style.cssText = "height:100%;width:0;background:#6f8cff;transition:width 0.2s";
        track.appendChild(progress.bar);
        progress.box.appendChild(track);
      }
      progress.label.textContent = text;
      progress.bar.style.width = Math.round(Math.max(0, Math.min(1, done)) * 100) + "%";
      progress.box.dataset.done = String(done);
    },
    hide: function () {
      if (progress.box) progress.box.remove();
      progress.box = null;
    },
  };

  function pickedPath(file) {
    return file.webkitRelativePath || file.name;
  }

  // The sound as the importer reads it: "TLPCM1\0\0", channels, rate, frames, then each
  // channel's samples in turn (songs/import/audio_decode.h).
  function decodedBytes(sound) {
    var frames = sound.length;
    var bytes = new ArrayBuffer(24 + 4 * frames * sound.numberOfChannels);
    var head = new DataView(bytes);
    "TLPCM1\0\0".split("").forEach(function (c, i) { head.setUint8(i, c.charCodeAt(0)); });
    head.setUint32(8, sound.numberOfChannels, true);
    head.setUint32(12, sound.sampleRate, true);
    head.setUint32(16, frames % 4294967296, true);
    head.setUint32(20, Math.floor(frames / 4294967296), true);
    for (var c = 0; c < sound.numberOfChannels; ++c)
      new Float32Array(bytes, 24 + 4 * frames * c, frames).set(sound.getChannelData(c));
    return bytes;
  }

  // A file the browser cannot decode is sent without its sound: the importer says why.
  function decode(bytes) {
    var context = new OfflineAudioContext(2, 1, decodeRate);
    return context.decodeAudioData(bytes.slice(0)).then(decodedBytes, function () { return null; });
  }

  function startWorker() {
    if (!worker) worker = new Worker("import_worker.js");
    return worker;
  }

  function runWorker(message, transfers) {
    return new Promise(function (resolve) {
      var w = startWorker();
      w.onmessage = function (event) {
        if (event.data.progress !== undefined) {
          progress.show(words.importing, 0.3 + 0.65 * event.data.progress);
          return;
        }
        resolve(event.data);
      };
      w.onerror = function (event) {
        event.preventDefault();
        // A worker that failed is not used again.
        w.terminate();
        worker = null;
        resolve({ songs: [], stored: [], problems: ["The import stopped: " + (event.message || "an error")] });
      };
      w.postMessage(message, transfers);
    });
  }

  function removeTree(path) {
    var node;
    try { node = FS.stat(path); } catch (e) { return; }
    if (FS.isDir(node.mode)) {
      FS.readdir(path).forEach(function (name) {
        if (name !== "." && name !== "..") removeTree(path + "/" + name);
      });
      FS.rmdir(path);
    } else {
      FS.unlink(path);
    }
  }

  function exists(path) {
    try { FS.stat(path); return true; } catch (e) { return false; }
  }

  // Each song is written whole into a hidden folder, then renamed into place: the game never
  // sees half a song, and an older import of it gives way only once the new one is complete.
  function store(song) {
    if (!/^[0-9a-f]{8}$/.test(song.id)) throw new Error("a song id that is not one: " + song.id);
    var songs = "/data/songs";
    FS.mkdirTree(songs);
    var staged = songs + "/.picked-" + song.id;
    var old = songs + "/.replaced-" + song.id;
    var target = songs + "/" + song.id;
    removeTree(staged);
    removeTree(old);
    FS.mkdir(staged);
    Object.keys(song.files).forEach(function (name) {
      if (!/^[a-z]+\.(json|ogg)$/.test(name)) return;
      FS.writeFile(staged + "/" + name, song.files[name]);
    });
    if (exists(target)) FS.rename(target, old);
    FS.rename(staged, target);
    removeTree(old);
  }

  function tellGame(songs, problems) {
    var text = JSON.stringify({ songs: songs, problems: problems });
    var size = lengthBytesUTF8(text) + 1;
    var arg = _malloc(size);
    stringToUTF8(text, arg, size);
    try {
      _tapline_hook_songs_imported(arg);
    } finally {
      _free(arg);
    }
  }

  function importFiles(files) {
    busy = true;
    var started = performance.now();
    var decodeSeconds = 0;
    progress.show(words.decoding, 0);
    var message = { files: [], decoded: [] };
    var transfers = [];
    var index = 0;
    function next() {
      if (index >= files.length) return Promise.resolve();
      var file = files[index++];
      var path = pickedPath(file);
      return file.arrayBuffer().then(function (bytes) {
        var decoding = audioExtensions.test(path) ? decode(bytes) : Promise.resolve(null);
        return decoding.then(function (sound) {
          message.files.push({ path: path, bytes: bytes });
          transfers.push(bytes);
          if (sound) {
            message.decoded.push({ path: path, bytes: sound });
            transfers.push(sound);
          }
          progress.show(words.decoding, 0.3 * index / files.length);
        });
      }).then(next);
    }
    return next().then(function () {
      decodeSeconds = (performance.now() - started) / 1000;
      return runWorker(message, transfers);
    }).then(function (answer) {
      progress.show(words.storing, 0.97);
      var problems = answer.problems.slice();
      var stored = [];
      answer.stored.forEach(function (song) {
        try {
          store(song);
          stored.push(song.id);
        } catch (error) {
          problems.push("The song " + song.id + " could not be stored: " + error);
        }
      });
      // For tools and tests: what was imported, and how long the reading and the whole took.
      tapline.lastImport = { songs: answer.songs, problems: problems, decodeSeconds: decodeSeconds,
                             seconds: (performance.now() - started) / 1000 };
      tellGame(stored, problems);
      tapline.storeNow();
    }).catch(function (error) {
      var problems = ["The picked files could not be read: " + error];
      tapline.lastImport = { songs: [], problems: problems };
      tellGame([], problems);
    }).then(function () {
      progress.hide();
      busy = false;
    });
  }

  tapline.pickSongs = pickSongs;
  tapline.importFiles = importFiles;
})();
