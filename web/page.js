// The page around the game: the canvas's whole-number scale, the status line (the level in play, problems,
// the loading progress), the focus notice, fullscreen, files dropped or picked (levels, a texture pack, sounds,
// a folder or a .zip of them), a published episode served beside the page, the settings panel, and the end of
// the game. The game itself (tarsk.js) reads Module, defined here first.
'use strict';

var Module = {
  arguments: [],  // the game's command line after its name: the episode's first level, when the page has one
  print: function(text) { console.log(text); },
  printErr: function(text) { console.warn(text); },
};

(function() {
  var kFrameWidth = 320;
  var kFrameHeight = 240;
  var kDroppedFolder = '/dropped';
  var kContentFolder = '/assets';  // where the game looks for the levels portals name, the pack, the sounds
  var kEpisodeList = 'episode.txt';  // beside a published page: its episode's files and first level
  var kMaxFiles = 256;             // files taken from one drop, folder or .zip
  var kMaxFileBytes = 16 << 20;    // the largest file taken

  var gameReady = false;  // the game's runtime is up: its exports can be called
  var ended = false;
  var canvas = document.getElementById('screen');
  var stage = document.getElementById('stage');
  var picture = document.getElementById('picture');
  var side = document.getElementById('side');
  var status = document.getElementById('status');
  var notice = document.getElementById('notice');
  var shownNames = {};  // file-store path -> the name the player's file had
  var levelShown = '';  // the level path the status line last named
  var episode = null;   // a published episode: {start, files: [{path, bytes}]}

  function say(text) { status.textContent = text; }

  // A file-store path as the player knows it: the name of the file handed over, else the path itself.
  function shownName(path) { return shownNames[path] || path.replace(/\\/g, '/').replace(/^\//, ''); }
  function withShownNames(line) {
    return line.replace(/\/dropped\/[A-Za-z0-9._\/-]+/g, function(path) { return shownName(path); });
  }

  // The frame at the largest whole scale that fits (the game's own presentation rule, tarsk_web_fit_scale).
  // The key table stays in view beside the picture when that still gives at least ×2; otherwise the picture
  // takes the whole width and the table goes below it. In fullscreen, the largest that fits the screen.
  function fit() {
    if (!gameReady) return;
    var scaleIn = function(width, height) {
      return Module._tarsk_web_fit_scale(Math.floor(Math.max(width, 0)), Math.floor(Math.max(height, 0)));
    };
    if (document.fullscreenElement) {
      var full = scaleIn(window.innerWidth, window.innerHeight);
      canvas.style.width = kFrameWidth * full + 'px';
      canvas.style.height = kFrameHeight * full + 'px';
      stage.style.height = '';
      return;
    }
    var room = document.getElementById('play').clientWidth;
    var height = window.innerHeight - (stage.getBoundingClientRect().top + window.scrollY) - status.offsetHeight - 8;
    var beside = scaleIn(room - side.offsetWidth - 16, height);
    var alone = scaleIn(room, height);
    var scale = beside >= 2 || beside >= alone ? beside : alone;
    document.body.classList.toggle('side-by-side', scale === beside);
    canvas.style.width = kFrameWidth * scale + 'px';
    canvas.style.height = kFrameHeight * scale + 'px';
    stage.style.width = kFrameWidth * scale + 'px';
    stage.style.height = kFrameHeight * scale + 'px';
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);

  // "click the picture to continue" over the canvas while it has not the keys (the game then stands).
  function showFocus() {
    notice.hidden = !gameReady || ended || (document.hasFocus() && document.activeElement === canvas);
  }
  canvas.addEventListener('focus', showFocus);
  canvas.addEventListener('blur', showFocus);
  window.addEventListener('focus', showFocus);
  window.addEventListener('blur', showFocus);

  // Loading: the bytes of the packed content fetched so far.
  Module.setStatus = function(text) {
    if (gameReady) return;
    var got = /\((\d+)\/(\d+)\)/.exec(text || '');
    if (got) say('Loading… ' + Math.round(got[1] / 1024) + ' of ' + Math.round(got[2] / 1024) + ' KiB');
  };

  // A published episode: episode.txt beside the page names its files ("file PATH", under assets/) and its
  // first level ("start PATH"). They are fetched before the game starts, and replace the sample episode.
  Module.preRun = [function() {
    Module.addRunDependency('tarsk-episode');
    var done = function() { Module.removeRunDependency('tarsk-episode'); };
    fetch(kEpisodeList, {cache: 'no-cache'}).then(function(response) {
      if (!response.ok) return null;
      return response.text();
    }).then(function(text) {
      if (text === null) return done();
      var list = {start: '', files: []};
      text.split('\n').forEach(function(line) {
        var words = /^(start|file) (assets\/[A-Za-z0-9._\/-]+)$/.exec(line.trim());
        if (!words || words[2].indexOf('..') >= 0) return;
        if (words[1] === 'start') list.start = words[2];
        else if (list.files.length < kMaxFiles) list.files.push({path: words[2], bytes: null});
      });
      return Promise.all(list.files.map(function(file) {
        return fetch(file.path).then(function(response) {
          if (!response.ok) throw new Error(file.path + ': ' + response.status);
          return response.arrayBuffer();
        }).then(function(bytes) { file.bytes = new Uint8Array(bytes); });
      })).then(function() {
        if (list.files.length > 0) episode = list;
        done();
      });
    }).catch(function(error) {
      say('the episode could not be loaded: ' + error.message);
      done();
    });
  }];

  // Removes a folder of the file store with everything in it.
  function removeTree(FS, path) {
    if (!FS.analyzePath(path).exists) return;
    FS.readdir(path).forEach(function(name) {
      if (name === '.' || name === '..') return;
      var child = path + '/' + name;
      if (FS.isDir(FS.stat(child).mode)) removeTree(FS, child);
      else FS.unlink(child);
    });
    FS.rmdir(path);
  }

  function writeFile(FS, path, bytes) {
    FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
    FS.writeFile(path, bytes);
  }

  Module.onRuntimeInitialized = function() {
    if (episode !== null) {
      var FS = Module.FS;
      removeTree(FS, kContentFolder);
      episode.files.forEach(function(file) { writeFile(FS, '/' + file.path, file.bytes); });
      if (episode.start) Module.arguments.push(episode.start);
    }
    // The rest once the game's main has run (it reads the controls file, and starts the first level).
    setTimeout(function() {
      say('');
      gameReady = true;
      fit();
      showFocus();
      fillSettings();
      setInterval(followLevel, 250);
    }, 0);
  };
  // A problem line stays on the status line until the level in play changes.
  Module.onTarskProblem = function(line) {
    say(withShownNames(line));
    if (gameReady) levelShown = levelPath();
  };
  Module.onTarskEnded = function() {
    ended = true;
    document.body.classList.add('ended');
    document.getElementById('ended').hidden = false;
    notice.hidden = true;
    say('');
    document.getElementById('restart').focus();
  };
  document.getElementById('restart').addEventListener('click', function() { location.reload(); });
  document.getElementById('fullscreen').addEventListener('click', function() {
    if (Module.tarskWeb) Module.tarskWeb.toggleFullscreen();
  });

  // The status line names the level in play whenever it changes (a portal, a restart, a file handed over).
  function levelPath() { return Module.ccall('tarsk_web_level_path', 'string', [], []); }
  function followLevel() {
    if (ended) return;
    var path = levelPath();
    if (path === levelShown) return;
    levelShown = path;
    say(path ? 'playing ' + shownName(path) : 'playing the built-in level');
  }

  // Leaving the page while a level is being played asks first.
  window.addEventListener('beforeunload', function(event) {
    if (!gameReady || ended) return;
    event.preventDefault();
    event.returnValue = '';
  });

  // ---- Files from the player ----

  // The file-store path a file of the player's goes to, by its kind, or '' for a file the game has no use
  // for. A name of the page's own making (letters, digits, '.', '-' and '_' only) can never reach outside the
  // folder. Levels go to the dropped folder (the level in play is named by it) and, for the portals that name
  // them, to the content folder; a texture pack and sounds go where the game looks for them.
  function placeOf(name) {
    var base = name.substring(name.lastIndexOf('/') + 1).replace(/[^A-Za-z0-9._-]/g, '_').slice(-60);
    if (/\.dat$/i.test(base)) return kContentFolder + '/' + base;
    if (/^texturepack\.bin$/i.test(base)) return kContentFolder + '/textures/texturepack.bin';
    if (/\.wav$/i.test(base)) return kContentFolder + '/sounds/' + base;
    return '';
  }

  // The files of one drop or pick ([{name, bytes}], in order) put into play: every level, the texture pack
  // and the sounds written where the game looks for them, then the first level started.
  function playFiles(files) {
    if (!Module.tarskWeb) {
      say('the game has not started yet');
      return;
    }
    var FS = Module.FS;
    // A level alone is played from the dropped folder only; with other files it joins the episode's.
    var alone = files.length === 1;
    var first = '';
    var pack = false;
    var unused = [];
    files.forEach(function(file) {
      var place = placeOf(file.name);
      if (alone && /\.dat$/i.test(place)) place = kDroppedFolder + place.substring(kContentFolder.length);
      if (!place) {
        unused.push(file.name);
        return;
      }
      writeFile(FS, place, file.bytes);
      Module.tarskWeb.forgetSound(place.substring(1));
      if (/\.bin$/.test(place)) pack = true;
      if (/\.dat$/i.test(place)) {
        var handed = kDroppedFolder + place.substring(place.lastIndexOf('/'));
        if (handed !== place) writeFile(FS, handed, file.bytes);
        shownNames[handed] = file.name;
        if (!first) first = handed;
      }
    });
    if (pack) Module.ccall('tarsk_web_reload_textures', 'number', [], []);
    if (first) {
      Module.ccall('tarsk_web_hand_level', 'number', ['string'], [first]);
      canvas.focus();
    }
    if (unused.length > 0) {
      say(unused.join(', ') + ': not a level file (.dat), texture pack (texturepack.bin) or sound (.wav)');
      levelShown = levelPath();  // the refusal stays on the line
    } else if (!first) {
      say(pack ? 'the texture pack is in play' : 'sounds taken: the levels name them');
    }
  }

  function readFile(file, name) {
    if (file.size > kMaxFileBytes) return Promise.resolve({name: name, bytes: null});
    return file.arrayBuffer().then(function(bytes) { return {name: name, bytes: new Uint8Array(bytes)}; });
  }

  // The entries of a .zip archive (stored or deflated), read through the browser's own decompression.
  function unzip(bytes) {
    var view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    var end = -1;
    for (var at = bytes.length - 22; at >= Math.max(0, bytes.length - 65557); --at) {
      if (view.getUint32(at, true) === 0x06054b50) { end = at; break; }
    }
    if (end < 0) return Promise.reject(new Error('not a .zip archive'));
    var count = Math.min(view.getUint16(end + 10, true), kMaxFiles);
    var entry = view.getUint32(end + 16, true);
    var reads = [];
    for (var i = 0; i < count && entry + 46 <= bytes.length; ++i) {
      if (view.getUint32(entry, true) !== 0x02014b50) break;
      var method = view.getUint16(entry + 10, true);
      var packed = view.getUint32(entry + 20, true);
      var size = view.getUint32(entry + 24, true);
      var nameLength = view.getUint16(entry + 28, true);
      var skip = nameLength + view.getUint16(entry + 30, true) + view.getUint16(entry + 32, true);
      var local = view.getUint32(entry + 42, true);
      var name = new TextDecoder().decode(bytes.subarray(entry + 46, entry + 46 + nameLength));
      entry += 46 + skip;
      if (name.endsWith('/') || size > kMaxFileBytes || local + 30 > bytes.length) continue;
      var start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
      var data = bytes.subarray(start, Math.min(start + packed, bytes.length));
      if (method === 0) {
        reads.push(Promise.resolve({name: name, bytes: data.slice()}));
      } else if (method === 8 && window.DecompressionStream) {
        reads.push(new Response(new Blob([data]).stream().pipeThrough(new DecompressionStream('deflate-raw')))
                       .arrayBuffer()
                       .then(function(n) { return function(out) { return {name: n, bytes: new Uint8Array(out)}; }; }(name)));
      }
    }
    return Promise.all(reads);
  }

  // Every file of a folder dropped on the page, its subfolders included.
  function readEntry(entry, out) {
    if (out.length >= kMaxFiles) return Promise.resolve();
    if (entry.isFile) {
      return new Promise(function(done) { entry.file(function(file) { out.push(file); done(); }, done); });
    }
    return new Promise(function(done) {
      var reader = entry.createReader();
      var all = [];
      var next = function() {
        reader.readEntries(function(entries) {
          if (entries.length === 0) {
            Promise.all(all.map(function(child) { return readEntry(child, out); })).then(done);
            return;
          }
          all = all.concat(entries);
          next();
        }, done);
      };
      next();
    });
  }

  // Files picked or dropped: a .zip is opened, the rest read as they are; the levels go into play in the
  // order of their names.
  function takeFiles(fileList) {
    var reads = [];
    fileList.slice(0, kMaxFiles).forEach(function(file) {
      if (/\.zip$/i.test(file.name)) {
        reads.push(readFile(file, file.name).then(function(zip) {
          return zip.bytes ? unzip(zip.bytes) : [];
        }));
      } else {
        reads.push(readFile(file, file.name).then(function(one) { return [one]; }));
      }
    });
    Promise.all(reads).then(function(groups) {
      var files = [].concat.apply([], groups).filter(function(file) { return file.bytes !== null; });
      files.sort(function(a, b) { return a.name < b.name ? -1 : a.name > b.name ? 1 : 0; });
      if (files.length > 0) playFiles(files);
    }, function(error) { say('the files cannot be read: ' + error.message); });
  }

  document.getElementById('level-file').addEventListener('change', function(event) {
    takeFiles(Array.prototype.slice.call(event.target.files));
    event.target.value = '';
  });
  document.addEventListener('dragover', function(event) {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', function() { document.body.classList.remove('dragging'); });
  document.addEventListener('drop', function(event) {
    event.preventDefault();
    document.body.classList.remove('dragging');
    var transfer = event.dataTransfer;
    if (!transfer) return;
    var entries = [];
    for (var i = 0; transfer.items && i < transfer.items.length; ++i) {
      var entry = transfer.items[i].webkitGetAsEntry ? transfer.items[i].webkitGetAsEntry() : null;
      if (entry && entry.isDirectory) entries.push(entry);
    }
    if (entries.length === 0) {
      takeFiles(Array.prototype.slice.call(transfer.files));
      return;
    }
    var found = [];
    Promise.all(entries.map(function(entry) { return readEntry(entry, found); })).then(function() {
      takeFiles(found.concat(Array.prototype.slice.call(transfer.files).filter(function(file) {
        return file.size > 0 && /\.[A-Za-z]+$/.test(file.name);
      })));
    });
  });

  // ---- The settings panel: the controls file's text, read and written by the game itself ----

  var controlsText = document.getElementById('controls-text');
  var mouseTurn = document.getElementById('mouse-turn');

  function fillSettings() {
    controlsText.value = Module.ccall('tarsk_web_controls_text', 'string', [], []);
    mouseTurn.checked = /^mouse_turn\s*=\s*on\b/m.test(controlsText.value);
  }
  function applyControls(text, fromDefaults) {
    if (!gameReady) return;
    say('');
    var written = Module.ccall('tarsk_web_apply_controls', 'number', ['string', 'number'], [text, fromDefaults]);
    fillSettings();
    if (!written) say('the controls could not be kept in this browser');
  }
  document.getElementById('controls-apply').addEventListener('click', function() {
    applyControls(controlsText.value, 1);
  });
  document.getElementById('controls-defaults').addEventListener('click', function() { applyControls('', 1); });
  mouseTurn.addEventListener('change', function() {
    applyControls('mouse_turn = ' + (mouseTurn.checked ? 'on' : 'off') + '\n', 0);
  });
})();
