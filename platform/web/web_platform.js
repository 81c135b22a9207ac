// The JavaScript half of the web back end (linked with --js-library): the canvas, the page's key, mouse and
// focus events, the clock, Web Audio, the downloads of the files the game writes in its working folder, the
// user's configuration folder kept in the browser's storage (IndexedDB), and the page's hooks.
// The page may set Module.onTarskProblem(line) and Module.onTarskEnded(code); Module.tarskWeb is this state,
// read by the page and its tests.
mergeInto(LibraryManager.library, {
  $TarskWeb: {
    canvas: null,
    context: null,
    image: null,
    words: null,             // the image's pixels as 32-bit words
    firstFrameAt: 0,         // performance.now() when the first frame was drawn
    framesDrawn: 0,          // frames the game presented, the ones already in the canvas included
    framesPut: 0,            // frames converted and put into the canvas (only those that differ)
    audio: null,             // the AudioContext, made on the first key or click
    cue: null,               // the sound asked for: {path, loop}; null after a stop
    source: null,            // the AudioBufferSourceNode playing it
    playing: '',             // the path of the sound playing, '' for none
    buffers: {},             // path -> Promise of its decoded AudioBuffer
    cueGain: null,           // the cue's GainNode (the cue volume)
    cueVolume: 100,          // percent
    streamTime: 0,           // the context's time at which the next block of the engine's stream starts
    streamFed: 0,            // frames of the stream scheduled so far (read by the page's tests)
    streamDropped: 0,        // frames dropped because the schedule ran more than the latency ahead
    streamPeak: 0,           // the largest sample scheduled so far (a page's test may set it back to 0)
    downloads: 0,            // files offered as downloads so far
    pointerWanted: false,    // the game asks for the pointer (mouse turning)
    configFolder: '/home/web_user/.config/tarsk',  // UserConfigPath's folder (config_path.cpp)
    // The folders kept in the browser's storage: the configuration folder and the save folder (save_folder.cpp).
    storedFolders: ['/home/web_user/.config/tarsk', '/tarsk/saves'],
    passes: 0,               // main-loop passes run, and the microseconds they took (performance.now())
    passMicros: 0,
    composedPasses: 0,       // the passes among them that put a new frame, and their microseconds
    composedMicros: 0,
    presentMicros: 0,        // of which converting and putting the frames into the canvas took
    wakeTimer: null,         // the timer of a resting main loop (setTimeout's id)
    heldButtons: 0,          // bits of the mouse buttons whose press only gave the canvas the focus
    storeReady: false,       // the configuration folder holds what the browser's storage kept
    storing: false,          // a copy into the browser's storage is under way
    storeAgain: false,       // and another one was asked for meanwhile
    motionX: 0,              // pointer motion while locked, not yet taken

    // Mounts the stored folders over IndexedDB and fills them with what the browser kept, before main runs.
    mountStores: function() {
      var W = TarskWeb;
      try {
        W.storedFolders.forEach(function(folder) {
          FS.mkdirTree(folder);
          FS.mount(IDBFS, {}, folder);
        });
      } catch (e) {
        return;  // no storage: the defaults, kept for the visit only
      }
      addRunDependency('tarsk-store');
      FS.syncfs(true, function(error) {
        if (error) console.warn('tarsk: the browser\'s storage could not be read: ' + error);
        W.storeReady = !error;
        removeRunDependency('tarsk-store');
      });
    },

    // An event of the page's input: a resting main loop first runs the ticks due so far with the input as it
    // was, then the event is recorded, and the passes run per animation frame again.
    input: function(record) {
      callUserCallback(_tarsk_web_rested_pass);
      record();
      _tarsk_web_wake();
    },

    pointerLocked: function() { return document.pointerLockElement === TarskWeb.canvas; },

    // A click on the canvas while the game wants the pointer locks it (browsers allow it only on a click).
    lockPointer: function() {
      var canvas = TarskWeb.canvas;
      if (!TarskWeb.pointerWanted || TarskWeb.pointerLocked() || !canvas.requestPointerLock) return;
      try {
        var request = canvas.requestPointerLock();
        if (request && request.catch) request.catch(function() {});
      } catch (e) {}
    },

    startCue: function(cue) {
      var W = TarskWeb;
      if (!W.audio) return;
      if (!W.buffers[cue.path]) {
        var bytes;
        try {
          bytes = FS.readFile(cue.path);
        } catch (e) {
          W.cue = null;  // gone from the file store: silence
          return;
        }
        W.buffers[cue.path] = W.audio.decodeAudioData(bytes.buffer.slice(bytes.byteOffset,
                                                                          bytes.byteOffset + bytes.length));
      }
      W.buffers[cue.path].then(function(buffer) {
        if (W.cue !== cue) return;  // stopped or replaced while the browser decoded it
        var source = W.audio.createBufferSource();
        source.buffer = buffer;
        source.loop = cue.loop;
        source.connect(W.cueGain);
        source.onended = function() {
          if (W.source === source) { W.source = null; W.playing = ''; }
        };
        source.start();
        W.source = source;
        W.playing = cue.path;
      }, function() {
        if (W.cue === cue) W.cue = null;  // not a sound the browser can decode: silence
      });
    },

    // The page wrote a new file at this path: its decoded sound, if any, is made again when next asked for.
    forgetSound: function(path) { delete TarskWeb.buffers[path]; },

    stopSound: function() {
      var W = TarskWeb;
      W.cue = null;
      W.playing = '';
      if (W.source) {
        var source = W.source;
        W.source = null;
        source.onended = null;
        try { source.stop(); } catch (e) {}
      }
    },

    // Browsers let a page start audio only from a key press or a click: the first one makes the context,
    // and a looping sound already asked for then starts.
    unlockAudio: function() {
      var W = TarskWeb;
      if (W.audio) return;
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      try {
        W.audio = new Context({sampleRate: 44100, latencyHint: 'interactive'});
      } catch (e) {
        W.audio = new Context();  // a browser that cannot run at 44100 Hz resamples the stream
      }
      W.cueGain = W.audio.createGain();
      W.cueGain.gain.value = W.cueVolume / 100;
      W.cueGain.connect(W.audio.destination);
      if (W.cue && W.cue.loop) W.startCue(W.cue);
    },

    // One block of the engine's stream (interleaved stereo 16-bit at 44100 Hz), scheduled right after the
    // one before; a block that would start more than 50 ms from now is dropped, and after a gap (nothing fed)
    // the next one starts 10 ms from now.
    feedStream: function(samples, frames) {
      var W = TarskWeb;
      if (!W.audio) return;
      var now = W.audio.currentTime;
      if (W.streamTime < now + 0.01) W.streamTime = now + 0.01;
      if (W.streamTime > now + 0.05) { W.streamDropped += frames; return; }
      var buffer = W.audio.createBuffer(2, frames, 44100);
      var left = buffer.getChannelData(0);
      var right = buffer.getChannelData(1);
      var peak = W.streamPeak;
      for (var i = 0; i < frames; ++i) {
        left[i] = samples[2 * i] / 32768;
        right[i] = samples[2 * i + 1] / 32768;
        peak = Math.max(peak, Math.abs(samples[2 * i]), Math.abs(samples[2 * i + 1]));
      }
      W.streamPeak = peak;
      var source = W.audio.createBufferSource();
      source.buffer = buffer;
      source.connect(W.audio.destination);
      source.start(W.streamTime);
      W.streamTime += frames / 44100;
      W.streamFed += frames;
    },

    offerDownload: function(path) {
      var bytes = FS.readFile(path);
      var url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
      var link = document.createElement('a');
      link.href = url;
      link.download = path.substring(path.lastIndexOf('/') + 1);
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function() { URL.revokeObjectURL(url); }, 60000);
      TarskWeb.downloads += 1;
    },

    // In fullscreen the page asks for the keyboard lock, so that the keys the browser otherwise keeps (Esc,
    // Ctrl+W) reach the game; holding Esc still leaves fullscreen.
    toggleFullscreen: function() {
      var stage = TarskWeb.canvas.parentElement || TarskWeb.canvas;
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else if (stage.requestFullscreen) {
        stage.requestFullscreen().then(function() {
          if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock().catch(function() {});
        }, function() {});
      }
      TarskWeb.canvas.focus();
    },

    // Copies the configuration folder into the browser's storage; one copy at a time, the last ask always
    // followed by one.
    store: function() {
      var W = TarskWeb;
      if (!W.storeReady) return;
      if (W.storing) {
        W.storeAgain = true;
        return;
      }
      W.storing = true;
      FS.syncfs(false, function(error) {
        W.storing = false;
        if (error) console.warn('tarsk: the settings could not be kept in the browser: ' + error);
        if (W.storeAgain) {
          W.storeAgain = false;
          W.store();
        }
      });
    },
  },

  // The user's configuration folder (the controls file) lives in the browser's storage: before the game
  // starts, the folder is mounted from IndexedDB and filled with what it kept.
  $TarskWeb__postset: 'addOnPreRun(function() { TarskWeb.mountStores(); });',
  $TarskWeb__deps: ['$IDBFS', '$FS', '$callUserCallback'],

  tarsk_web_open_canvas__deps: ['$TarskWeb'],
  tarsk_web_open_canvas: function(titlePtr) {
    var W = TarskWeb;
    var canvas = document.getElementById('screen');
    if (!canvas || !canvas.getContext) return 0;
    W.canvas = canvas;
    W.context = canvas.getContext('2d', {alpha: false});
    document.title = UTF8ToString(titlePtr);
    Module.tarskWeb = W;

    var key = function(event, down) {
      if (down && event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter')) {
        event.preventDefault();
        if (!event.repeat) W.toggleFullscreen();
        return;
      }
      var used = 0;
      W.input(function() {
        used = ccall('tarsk_web_key', 'number', ['string', 'number'], [event.code, down ? 1 : 0]);
      });
      if (used) event.preventDefault();
    };
    canvas.addEventListener('keydown', function(event) { key(event, true); });
    canvas.addEventListener('keyup', function(event) { key(event, false); });
    canvas.addEventListener('blur', function() { W.input(_tarsk_web_release_keys); });
    canvas.addEventListener('focus', function() { W.input(function() {}); });
    window.addEventListener('resize', function() { _tarsk_web_wake(); });
    // A press that gives the canvas the focus only does that (and locks the pointer when the game wants it):
    // the game never sees it, nor its release.
    canvas.addEventListener('mousedown', function(event) {
      var focusing = document.activeElement !== canvas || !document.hasFocus();
      canvas.focus();
      W.lockPointer();
      if (focusing) {
        if (event.button >= 0 && event.button < 3) W.heldButtons |= 1 << event.button;
        event.preventDefault();
        return;
      }
      W.input(function() { _tarsk_web_mouse_button(event.button, 1); });
    });
    window.addEventListener('mouseup', function(event) {
      if (event.button >= 0 && event.button < 3 && (W.heldButtons & (1 << event.button)) !== 0) {
        W.heldButtons &= ~(1 << event.button);
        return;
      }
      W.input(function() { _tarsk_web_mouse_button(event.button, 0); });
    });
    canvas.addEventListener('contextmenu', function(event) { event.preventDefault(); });
    document.addEventListener('mousemove', function(event) {
      if (!W.pointerLocked()) return;
      W.input(function() { W.motionX += event.movementX || 0; });
    });
    window.addEventListener('keydown', W.unlockAudio, true);
    window.addEventListener('mousedown', W.unlockAudio, true);

    // A file the game writes in its working folder (the F12 screenshot) is offered as a download under its
    // own name once it is whole (a file written as NAME.part, once it is renamed over NAME); one written in the
    // configuration or the save folder is kept in the browser's storage. Files written elsewhere in the file
    // store (the level files the page hands over) stay there.
    var whole = function(path) {
      var folder = path.substring(0, path.lastIndexOf('/')) || '/';
      if (folder === FS.cwd()) W.offerDownload(path);
      for (var i = 0; i < W.storedFolders.length; ++i) {
        if (path.indexOf(W.storedFolders[i] + '/') === 0) W.store();
      }
    };
    var close = FS.close;
    FS.close = function(stream) {
      var path = stream.path;
      var written = (stream.flags & 3) !== 0;  // O_WRONLY or O_RDWR
      close(stream);
      if (!written || !path || /\.part$/.test(path)) return;
      whole(path);
    };
    var rename = FS.rename;
    FS.rename = function(oldPath, newPath) {
      rename(oldPath, newPath);
      if (/\.part$/.test(oldPath)) whole(newPath);
    };
    document.addEventListener('fullscreenchange', function() {
      if (!document.fullscreenElement && navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
    });

    canvas.focus();
    return 1;
  },

  tarsk_web_present__deps: ['$TarskWeb'],
  tarsk_web_present: function(pixels, width, height) {
    var W = TarskWeb;
    if (!W.context) return;
    var start = performance.now();
    if (W.canvas.width !== width || W.canvas.height !== height) {
      W.canvas.width = width;
      W.canvas.height = height;
    }
    if (!W.image || W.image.width !== width || W.image.height !== height) {
      W.image = W.context.createImageData(width, height);
      W.words = new Uint32Array(W.image.data.buffer);
    }
    // 0x00RRGGBB to the canvas's bytes R, G, B, A (a little-endian word 0xAABBGGRR), fully opaque.
    var words = W.words;
    var first = pixels >> 2;
    var count = width * height;
    for (var i = 0; i < count; ++i) {
      var v = HEAPU32[first + i];
      words[i] = 0xFF000000 | ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >>> 16) & 0xFF);
    }
    W.context.putImageData(W.image, 0, 0);
    W.presentMicros += (performance.now() - start) * 1000;
    if (W.framesDrawn === 0) W.firstFrameAt = performance.now();
    W.framesDrawn += 1;
    W.framesPut += 1;
  },

  // A frame the game presented that the canvas already shows: counted, neither converted nor put.
  tarsk_web_present_held__deps: ['$TarskWeb'],
  tarsk_web_present_held: function() {
    if (TarskWeb.context && TarskWeb.framesDrawn > 0) TarskWeb.framesDrawn += 1;
  },

  tarsk_web_canvas_focused__deps: ['$TarskWeb'],
  tarsk_web_canvas_focused: function() {
    return TarskWeb.canvas !== null && document.hasFocus() && document.activeElement === TarskWeb.canvas ? 1 : 0;
  },

  tarsk_web_wake_after_us__deps: ['$TarskWeb', '$callUserCallback'],
  tarsk_web_wake_after_us: function(microseconds) {
    var W = TarskWeb;
    if (W.wakeTimer !== null) clearTimeout(W.wakeTimer);
    W.wakeTimer = setTimeout(function() {
      W.wakeTimer = null;
      callUserCallback(_tarsk_web_rested_pass);
    }, Math.ceil(microseconds / 1000));
  },

  tarsk_web_cancel_wake__deps: ['$TarskWeb'],
  tarsk_web_cancel_wake: function() {
    if (TarskWeb.wakeTimer !== null) clearTimeout(TarskWeb.wakeTimer);
    TarskWeb.wakeTimer = null;
  },

  tarsk_web_count_pass__deps: ['$TarskWeb'],
  tarsk_web_count_pass: function(microseconds, put) {
    var W = TarskWeb;
    W.passes += 1;
    W.passMicros += microseconds;
    if (put) {
      W.composedPasses += 1;
      W.composedMicros += microseconds;
    }
  },

  tarsk_web_now_us: function() { return Math.floor(performance.now() * 1000); },

  tarsk_web_set_pointer_captured__deps: ['$TarskWeb'],
  tarsk_web_set_pointer_captured: function(captured) {
    var W = TarskWeb;
    W.pointerWanted = captured !== 0;
    W.motionX = 0;
    if (!W.pointerWanted && W.pointerLocked()) document.exitPointerLock();
    // Asked just after the click that gave the canvas the focus, the browser still counts that click.
    if (W.pointerWanted) W.lockPointer();
  },

  tarsk_web_take_pointer_motion_x__deps: ['$TarskWeb'],
  tarsk_web_take_pointer_motion_x: function() {
    var W = TarskWeb;
    var motion = W.pointerLocked() ? Math.max(-1e6, Math.min(1e6, Math.round(W.motionX))) : 0;
    W.motionX = 0;
    return motion;
  },

  // The standard mapping's buttons behind GamepadState's bits: A, B, X, Y, Back, Start, the shoulders, the
  // stick clicks, the d-pad up, down, left and right; its triggers are buttons 6 and 7, the left stick axes 0, 1.
  tarsk_web_read_gamepad: function(out) {
    var kButtonOfBit = [0, 1, 2, 3, 8, 9, 4, 5, 10, 11, 12, 13, 14, 15];
    var values = [0, 0, 0, 0, 0, 0];
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (var i = 0; i < pads.length; ++i) {
      var pad = pads[i];
      if (!pad || !pad.connected || pad.mapping !== 'standard') continue;
      var axis = function(value) { return Math.max(-32768, Math.min(32767, Math.round((value || 0) * 32767))); };
      var buttons = 0;
      for (var bit = 0; bit < kButtonOfBit.length; ++bit) {
        var button = pad.buttons[kButtonOfBit[bit]];
        if (button && button.pressed) buttons |= 1 << bit;
      }
      var trigger = function(index) { return pad.buttons[index] ? axis(pad.buttons[index].value) : 0; };
      values = [1, buttons, axis(pad.axes[0]), axis(pad.axes[1]), trigger(6), trigger(7)];
      break;
    }
    for (var v = 0; v < 6; ++v) HEAP32[(out >> 2) + v] = values[v];
  },

  tarsk_web_play_sound__deps: ['$TarskWeb'],
  tarsk_web_play_sound: function(pathPtr, loop) {
    var W = TarskWeb;
    W.stopSound();
    W.cue = {path: UTF8ToString(pathPtr), loop: loop !== 0};
    W.startCue(W.cue);
  },

  tarsk_web_stop_sound__deps: ['$TarskWeb'],
  tarsk_web_stop_sound: function() { TarskWeb.stopSound(); },

  tarsk_web_set_cue_volume__deps: ['$TarskWeb'],
  tarsk_web_set_cue_volume: function(percent) {
    var W = TarskWeb;
    W.cueVolume = percent;
    if (W.cueGain) W.cueGain.gain.value = percent / 100;
  },

  tarsk_web_feed_sound__deps: ['$TarskWeb'],
  tarsk_web_feed_sound: function(framesPtr, frameCount) {
    TarskWeb.feedStream(HEAP16.subarray(framesPtr >> 1, (framesPtr >> 1) + 2 * frameCount), frameCount);
  },

  tarsk_web_report: function(linePtr) {
    var line = UTF8ToString(linePtr);
    console.warn('tarsk: ' + line);
    if (Module.onTarskProblem) Module.onTarskProblem(line);
  },

  tarsk_web_ended__deps: ['$TarskWeb'],
  tarsk_web_ended: function(code) {
    TarskWeb.stopSound();
    if (Module.onTarskEnded) Module.onTarskEnded(code);
  },
});
