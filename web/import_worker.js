// The importer's thread. The page sends {files: [{path, bytes}], decoded: [{path, bytes}]}:
// the picked files with their paths as picked, and the sound the page decoded from each audio
// file (see songs/import/audio_decode.h). The worker answers {progress: 0..1} as it goes, then
// {songs, problems, stored: [{id, files: {name: bytes}}]}, one import at a time.
"use strict";
importScripts("tapline_import.js");

var ready = TaplineImport({
  print: function (text) { console.log(text); },
  printErr: function (text) { console.warn(text); },
});

// A picked path made safe to use under `root`: no empty, "." or ".." parts.
function under(root, path) {
  var parts = String(path).split(/[\\/]+/).filter(function (part) {
    return part !== "" && part !== "." && part !== "..";
  });
  if (parts.length === 0) parts = ["unnamed"];
  return root + "/" + parts.join("/");
}

function removeTree(FS, path) {
  var node;
  try { node = FS.stat(path); } catch (e) { return; }
  if (FS.isDir(node.mode)) {
    FS.readdir(path).forEach(function (name) {
      if (name !== "." && name !== "..") removeTree(FS, path + "/" + name);
    });
    FS.rmdir(path);
  } else {
    FS.unlink(path);
  }
}

function writeFile(FS, path, bytes) {
  var folder = path.substring(0, path.lastIndexOf("/"));
  FS.mkdirTree(folder);
  FS.writeFile(path, new Uint8Array(bytes));
}

onmessage = function (event) {
  ready.then(function (module) {
    var FS = module.FS;
    ["/in", "/decoded", "/out"].forEach(function (root) { removeTree(FS, root); });
    FS.mkdir("/in");
    event.data.files.forEach(function (file) { writeFile(FS, under("/in", file.path), file.bytes); });
    event.data.decoded.forEach(function (file) {
      writeFile(FS, under("/decoded/in", file.path), file.bytes);
    });
    var answer = JSON.parse(module.ccall("tapline_import_picked", "string", [], []));
    var stored = [];
    var transfers = [];
    answer.songs.forEach(function (song) {
      var folder = "/out/songs/" + song.song;
      var files = {};
      FS.readdir(folder).forEach(function (name) {
        if (name === "." || name === "..") return;
        var bytes = FS.readFile(folder + "/" + name);
        files[name] = bytes;
        transfers.push(bytes.buffer);
      });
      stored.push({ id: song.song, files: files });
    });
    ["/in", "/decoded", "/out"].forEach(function (root) { removeTree(FS, root); });
    postMessage({ songs: answer.songs, problems: answer.problems, stored: stored }, transfers);
  }).catch(function (error) {
    postMessage({ songs: [], problems: ["The import stopped: " + error], stored: [] });
  });
};
