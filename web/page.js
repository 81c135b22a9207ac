// The page around the game: the canvas's whole-number scale, the status line, fullscreen, level files dropped
// or picked, and the end of the game. The game itself (tarsk.js) reads Module, defined here first.
'use strict';

var Module = {
  print: function(text) { console.log(text); },
  printErr: function(text) { console.warn(text); },
};

(function() {
  var kFrameWidth = 320;
  var kFrameHeight = 240;
  var kDroppedFolder = '/dropped';

  var gameReady = false;  // the game's runtime is up: its exports can be called
  var canvas = document.getElementById('screen');
  var stage = document.getElementById('stage');
  var status = document.getElementById('status');

  function say(text) { status.textContent = text; }

  // The frame at the largest whole scale that fits the page (the screen, in fullscreen), at least 1: the
  // game's own presentation rule (tarsk_web_fit_scale), asked once the game has started.
  function fit() {
    if (!gameReady) return;
    var width = stage.clientWidth;
    var height = document.fullscreenElement ? window.innerHeight : window.innerHeight - stage.offsetTop - 48;
    var scale = Module._tarsk_web_fit_scale(Math.floor(width), Math.floor(Math.max(height, 0)));
    canvas.style.width = kFrameWidth * scale + 'px';
    canvas.style.height = kFrameHeight * scale + 'px';
    stage.style.height = document.fullscreenElement ? '' : kFrameHeight * scale + 'px';
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);

  Module.onRuntimeInitialized = function() {
    say('');
    gameReady = true;
    fit();
  };
  Module.onTarskProblem = function(line) { say(line); };
  Module.onTarskEnded = function() {
    document.getElementById('ended').hidden = false;
    say('');
  };
  document.getElementById('restart').addEventListener('click', function() { location.reload(); });
  document.getElementById('fullscreen').addEventListener('click', function() {
    if (Module.tarskWeb) Module.tarskWeb.toggleFullscreen();
  });

  // A level file from the player: written into the file store under a name of its own making (letters,
  // digits, '.', '-' and '_' only, so the name can never reach outside the folder), then handed to the game,
  // which starts it at its next frame.
  function playLevelFile(file) {
    if (!file) return;
    if (!/\.dat$/i.test(file.name)) {
      say(file.name + ': not a level file (.dat)');
      return;
    }
    if (!Module.tarskWeb) {
      say('the game has not started yet');
      return;
    }
    var name = file.name.replace(/[^A-Za-z0-9._-]/g, '_').slice(-60);
    file.arrayBuffer().then(function(bytes) {
      var FS = Module.FS;
      if (!FS.analyzePath(kDroppedFolder).exists) FS.mkdir(kDroppedFolder);
      var path = kDroppedFolder + '/' + name;
      FS.writeFile(path, new Uint8Array(bytes));
      Module.ccall('tarsk_web_hand_level', 'number', ['string'], [path]);
      say('playing ' + file.name);
      canvas.focus();
    }, function() { say(file.name + ': cannot be read'); });
  }

  document.getElementById('level-file').addEventListener('change', function(event) {
    playLevelFile(event.target.files[0]);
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
    if (event.dataTransfer && event.dataTransfer.files.length > 0) playLevelFile(event.dataTransfer.files[0]);
  });
})();
