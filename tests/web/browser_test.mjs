// The browser build in a real browser: Debian's Chromium, headless, driven by playwright-core, loads the page
// from a local server and plays the sample episode. Every picture is held against the frames tarsk-sim draws of
// the same run, pixel for pixel, and the F12 download against tarsk-sim's screenshot, byte for byte.
//
//   node tests/web/browser_test.mjs      (scripts/test-web.sh sets the environment below)
//     TARSK_WEB_DIST  the build to serve (build-web/dist)
//     TARSK_SIM       the tarsk-sim program
//     TARSK_EDIT      the tarsk-edit program (publishes an episode of its own for the page)
//     TARSK_ASSETS    the episode's content folder (assets/)
//     TARSK_CHROMIUM  the browser (default /usr/bin/chromium)
//
// The steps share one page and run in order; after the first failure the rest are skipped. Waits poll for a
// condition (a busy machine only makes them slower), and every process started here is stopped at the end.
import assert from 'node:assert/strict';
import {execFileSync, spawn} from 'node:child_process';
import {createHash} from 'node:crypto';
import {mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, symlinkSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {after, before, test} from 'node:test';
import {fileURLToPath} from 'node:url';
import {inflateSync} from 'node:zlib';

import {chromium} from 'playwright-core';

const kWidth = 320;
const kHeight = 240;
const kCodeBudgetBytes = 400 * 1024;  // tarsk.js and tarsk.wasm together
const kPollTimeoutMs = 30000;         // the longest any one condition is waited for

const dist = resolve(process.env.TARSK_WEB_DIST ?? 'build-web/dist');
const simProgram = resolve(process.env.TARSK_SIM ?? 'build/bin/tarsk-sim');
const editProgram = resolve(process.env.TARSK_EDIT ?? 'build/bin/tarsk-edit');
const assets = resolve(process.env.TARSK_ASSETS ?? 'assets');
const chromiumPath = process.env.TARSK_CHROMIUM ?? '/usr/bin/chromium';

// ---- tarsk-sim: frames and screenshots of scripted runs ----

const work = mkdtempSync(join(tmpdir(), 'tarsk-web-test-'));
symlinkSync(assets, join(work, 'assets'));
let simRuns = 0;

// Decodes the 8-bit RGB PNG files tarsk-sim writes into their RGB bytes.
function decodePng(bytes) {
  let at = 8;
  let width = 0;
  let height = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.deepEqual([body[8], body[9], body[12]], [8, 2, 0], 'tarsk-sim writes 8-bit RGB, not interlaced');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * 3;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= 3 ? out[y * stride + x - 3] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= 3 && y > 0 ? out[(y - 1) * stride + x - 3] : 0;
      let predictor = 0;
      if (filter === 1) predictor = a;
      else if (filter === 2) predictor = b;
      else if (filter === 3) predictor = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + x] = (line[x] + predictor) & 0xFF;
    }
  }
  return {width, height, rgb: out};
}

const digest = (rgb) => createHash('sha256').update(rgb).digest('hex');

// Runs tarsk-sim on a script (one "N KEY ..." step a line) with the game's own arguments, in a folder of its
// own beside the episode (or another content folder). Returns the frame digests by pass (1-based) and the screenshot it wrote, if any.
function simulate(script, gameArgs = [], content = assets) {
  const dir = join(work, `run-${++simRuns}`);
  const frames = join(dir, 'frames');
  mkdirSync(dir);
  symlinkSync(content, join(dir, 'assets'));
  writeFileSync(join(dir, 'input.sim'), script);
  execFileSync(simProgram, ['--script', 'input.sim', '--frames', frames, '--frame-every', '1', '--', ...gameArgs],
               {cwd: dir, stdio: ['ignore', 'ignore', 'inherit']});
  const byPass = [];
  for (const name of readdirSync(frames).sort()) {
    const png = decodePng(readFileSync(join(frames, name)));
    assert.equal(png.width, kWidth);
    byPass[Number(name.match(/(\d+)/)[1])] = digest(png.rgb);
  }
  let screenshot = null;
  try {
    screenshot = readFileSync(join(dir, 'screenshot.bmp'));
  } catch {}
  return {byPass, screenshot};
}

// The passes (1-based) whose frame has this digest.
const passesWith = (run, frameDigest) => run.byPass.flatMap((d, pass) => (d === frameDigest ? [pass] : []));

// ---- The browser and the page ----

let server = null;
let baseUrl = '';
let context = null;
let page = null;
let profile = null;
const consoleErrors = [];
let failed = false;
let downloads = 0;        // downloads the page offered
const dialogs = [];       // the types of the dialogs the page opened (each accepted)

// The canvas's drawing buffer as RGB bytes, and its digest.
async function canvasFrame() {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < rgba.length; i += 4) {
      text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    }
    return btoa(text);
  });
  const rgb = Buffer.from(base64, 'base64');
  assert.equal(rgb.length, kWidth * kHeight * 3);
  return digest(rgb);
}

// Polls until check() returns a value other than undefined (or false); fails with what() after the timeout.
async function until(check, what) {
  const deadline = Date.now() + kPollTimeoutMs;
  for (;;) {
    const value = await check();
    if (value !== undefined && value !== false) return value;
    if (Date.now() > deadline) assert.fail(`timed out waiting for ${what()}`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

// Polls the canvas until its frame is one of the run's frames; returns that pass (the first of them).
async function untilCanvasShows(run, what) {
  return until(async () => {
    const passes = passesWith(run, await canvasFrame());
    return passes.length > 0 ? passes[0] : undefined;
  }, () => `${what} (the canvas shows none of the ${run.byPass.length - 1} frames tarsk-sim drew)`);
}

// A step of the one page session: skipped once an earlier step failed.
function step(name, body) {
  test(name, async (t) => {
    if (failed) {
      t.skip('an earlier step failed');
      return;
    }
    try {
      await body();
    } catch (error) {
      failed = true;
      throw error;
    }
  });
}

before(async () => {
  const serve = fileURLToPath(new URL('../../web/serve.mjs', import.meta.url));
  server = spawn(process.execPath, [serve, dist, '0'], {stdio: ['ignore', 'pipe', 'inherit']});
  const url = await new Promise((done, fail) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const match = text.match(/serving (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (match) done(match[1]);
    });
    server.on('exit', (code) => fail(new Error(`the web server ended with ${code}`)));
  });
  profile = mkdtempSync(join(tmpdir(), 'tarsk-web-profile-'));
  context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    viewport: {width: 1400, height: 1100},
    acceptDownloads: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--autoplay-policy=user-gesture-required'],
  });
  page = context.pages()[0] ?? (await context.newPage());
  page.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  page.on('pageerror', (error) => consoleErrors.push(String(error)));
  page.on('download', () => { downloads += 1; });
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.type());
    dialog.accept().catch(() => {});
  });
  baseUrl = url;
});

// Stops the browser and the server and removes the scratch folders; safe to call twice.
let cleaned = false;
async function cleanUp() {
  if (cleaned) return;
  cleaned = true;
  if (context) await context.close().catch(() => {});
  if (episodeServer && episodeServer.exitCode === null) {
    const ended = new Promise((done) => episodeServer.on('exit', done));
    episodeServer.kill('SIGTERM');
    await ended;
  }
  if (server && server.exitCode === null) {
    const ended = new Promise((done) => server.on('exit', done));
    server.kill('SIGTERM');
    await ended;
  }
  if (profile) rmSync(profile, {recursive: true, force: true});
  rmSync(work, {recursive: true, force: true});
}

after(cleanUp);
// Stopped from outside (scripts/test-web.sh's time limit, Ctrl+C): the browser and the server go too.
for (const signal of ['SIGTERM', 'SIGINT']) {
  process.once(signal, () => cleanUp().finally(() => process.exit(1)));
}

// ---- The steps ----

// The episode's start, then W held from the second pass: every frame of a walk of up to 300 ticks.
let walk;
let walkTicks = 0;
// The finale from its start: its cutscene and what follows, 20 s of it.
let finale;

step('the build fits its budget', () => {
  const bytes = statSync(join(dist, 'tarsk.js')).size + statSync(join(dist, 'tarsk.wasm')).size;
  console.log(`# tarsk.js + tarsk.wasm: ${bytes} bytes (${(bytes / 1024).toFixed(1)} KiB)`);
  assert.ok(bytes <= kCodeBudgetBytes, `tarsk.js and tarsk.wasm hold ${bytes} bytes, over ${kCodeBudgetBytes}`);
});

step('the page shows the episode\'s start as tarsk-sim draws it, at a whole scale', async () => {
  walk = simulate('1\n300 W\n');
  await page.goto(baseUrl);
  await until(() => page.evaluate(() => (window.Module.tarskWeb?.framesDrawn ?? 0) > 0), () => 'a first frame');
  const first = await page.evaluate(() => ({
    firstFrameAt: window.Module.tarskWeb.firstFrameAt,
    buffer: [document.getElementById('screen').width, document.getElementById('screen').height],
    css: [document.getElementById('screen').getBoundingClientRect().width,
          document.getElementById('screen').getBoundingClientRect().height],
    rendering: getComputedStyle(document.getElementById('screen')).imageRendering,
    focused: document.activeElement === document.getElementById('screen'),
  }));
  console.log(`# first frame ${first.firstFrameAt.toFixed(0)} ms after the page load began`);
  assert.deepEqual(first.buffer, [kWidth, kHeight]);
  const scale = first.css[0] / kWidth;
  assert.ok(Number.isInteger(scale) && scale >= 1 && first.css[1] === kHeight * scale, `CSS size ${first.css}`);
  assert.equal(first.rendering, 'pixelated');
  assert.ok(first.focused, 'the canvas has the focus');
  assert.equal(passesWith(walk, await canvasFrame())[0], 1, 'the canvas shows the start frame');
});

step('F12 offers screenshot.bmp, equal to tarsk-sim\'s screenshot byte for byte', async () => {
  const expected = simulate('1 F12\n').screenshot;
  assert.ok(expected !== null && expected.length === 307254);
  const [download] = await Promise.all([page.waitForEvent('download', {timeout: kPollTimeoutMs}),
                                        page.keyboard.press('F12')]);
  assert.equal(download.suggestedFilename(), 'screenshot.bmp');
  const bytes = readFileSync(await download.path());
  assert.ok(bytes.equals(expected), 'the download equals tarsk-sim\'s screenshot.bmp');
  assert.equal(downloads, 1, 'F12 offered one download');
});

step('holding W walks as tarsk-sim walks', async () => {
  const start = walk.byPass[1];
  await page.keyboard.down('KeyW');
  try {
    // Once the view has moved, a later frame is taken: still one of tarsk-sim's frames of the walk.
    await until(async () => (await canvasFrame()) !== start, () => 'the view to move');
    await new Promise((done) => setTimeout(done, 300));
    const pass = await untilCanvasShows(walk, () => 'a frame of the walk');
    assert.ok(pass > 1);
    walkTicks = pass - 1;
  } finally {
    await page.keyboard.up('KeyW');
  }
  // Released, the player stands: the frame stays one of the walk's.
  walkTicks = (await untilCanvasShows(walk, () => 'a frame of the walk after W is released')) - 1;
});

// The frames the page has drawn so far.
const framesDrawn = () => page.evaluate(() => window.Module.tarskWeb.framesDrawn);

// Waits until the page has drawn count more frames.
async function untilFramesDrawn(count) {
  const from = await framesDrawn();
  await until(async () => (await framesDrawn()) >= from + count, () => `${count} more frames`);
}

step('the game stands while the picture has not the focus, though W is still held', async () => {
  await page.keyboard.down('KeyW');
  try {
    const before = walk.byPass[walkTicks + 1];
    await until(async () => (await canvasFrame()) !== before, () => 'the view to move again');
    await page.focus('#fullscreen');  // W stays down, but its release would never reach the canvas
    await untilFramesDrawn(2);
    const frozen = await canvasFrame();
    const pass = passesWith(walk, frozen)[0];
    assert.ok(pass !== undefined, 'the view stopped on a frame of the walk');
    await untilFramesDrawn(30);
    assert.equal(await canvasFrame(), frozen, 'frames go on, and none of them moves');
    walkTicks = pass - 1;
  } finally {
    await page.keyboard.up('KeyW');
  }
  assert.ok(await page.isVisible('#notice'), 'the focus notice shows over the picture');
  assert.match(await page.textContent('#notice'), /click the picture to continue/);
  // The click that gives the picture the focus back only does that: no shot, the view as it stood.
  await page.click('#screen');
  await until(() => page.isHidden('#notice'), () => 'the focus notice to go');
  await untilFramesDrawn(30);
  assert.equal(await canvasFrame(), walk.byPass[walkTicks + 1], 'the focusing click fired nothing');
});

step('Esc shows the pause panel as tarsk-sim draws it', async () => {
  const paused = simulate(`1\n${walkTicks} W\n1 ESC\n2\n`);
  const last = paused.byPass.length - 1;
  const want = paused.byPass[last];
  await page.keyboard.press('Escape');
  await until(async () => (await canvasFrame()) === want, () => `the pause panel of tarsk-sim's pass ${last}`);
});

step('a dropped level file starts, and its cues start Web Audio', async () => {
  finale = simulate('1200\n', ['assets/finale.dat']);
  // The file names a sound and a portal's level in another letter case than the files have: the file store is
  // case-sensitive, the game's lookup is not.
  const bytes = Buffer.from(readFileSync(join(assets, 'finale.dat')));
  for (const [name, asNamed] of [['machine.wav', 'MACHINE.wav'], ['map.dat', 'MAP.dat']]) {
    const at = bytes.indexOf(name, 0, 'latin1');
    assert.ok(at >= 0, `finale.dat names ${name}`);
    bytes.write(asNamed, at, 'latin1');
  }
  await dropFile('finale.dat', bytes.toString('base64'));
  await untilCanvasShows(finale, () => 'a frame of the finale\'s cutscene');
  const sound = await until(() => page.evaluate(() => {
    const web = window.Module.tarskWeb;
    return web.playing !== '' && web.audio !== null ? {playing: web.playing, state: web.audio.state} : undefined;
  }), () => 'the finale\'s first cue to play');
  assert.equal(sound.playing, 'assets/sounds/machine.wav');
  assert.equal(sound.state, 'running');
  // From tick 90 to 210 the room's hum loops.
  await until(() => page.evaluate(() => {
    const web = window.Module.tarskWeb;
    return web.playing === 'assets/sounds/ambient.wav' && web.source !== null && web.source.loop;
  }), () => 'the looping cue ambient.wav');
});

// Drops one file, named name with these bytes, on the page.
async function dropFile(name, base64) {
  await page.evaluate(([fileName, data]) => {
    const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], fileName));
    document.getElementById('stage').dispatchEvent(
        new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
  }, [name, base64]);
}

step('a file that is not a level is said on the status line, and the game goes on', async () => {
  const cases = [
    {name: 'notes.txt', says: /notes\.txt: not a level file \(\.dat\)/},
    {name: 'bad level.dat', says: /level bad level\.dat: .*\(the level in play goes on\)/},
  ];
  for (const {name, says} of cases) {
    await dropFile(name, Buffer.from('not a level').toString('base64'));
    await until(async () => says.test(await page.textContent('#status')),
                async () => `the status line to say ${says}, not "${await page.textContent('#status')}"`);
    await untilCanvasShows(finale, () => 'the finale\'s cutscene going on');
  }
});

step('the cutscene ends through its portal into the episode\'s first level, silent', async () => {
  // Through portal 0 (MAP.dat) to the checkpoint's start: the episode's start frame again, the sound stopped.
  await until(async () => (await canvasFrame()) === walk.byPass[1], () => 'the start frame of map.dat');
  assert.ok(passesWith(finale, walk.byPass[1]).every((pass) => pass > 560), 'reached after the cutscene');
  assert.equal(await page.evaluate(() => window.Module.tarskWeb.playing), '');
  let line = '';
  await until(async () => /^playing assets\/map\.dat$/i.test(line = await page.textContent('#status')),
              () => `the status line to name map.dat, not "${line}"`);
  assert.equal(downloads, 1, 'no dropped file was offered as a download');
});

step('a level file picked with the button starts', async () => {
  const cellar = simulate('600\n', ['assets/cellar.dat']);
  await page.setInputFiles('#level-file', join(assets, 'cellar.dat'));
  assert.ok(passesWith(cellar, walk.byPass[1]).length === 0, 'the cellar looks unlike the checkpoint');
  await untilCanvasShows(cellar, () => 'a frame of the cellar');
});

step('the keys the game reads do not scroll the page', async () => {
  // Made long enough to scroll, whatever the layout.
  await page.evaluate(() => {
    document.body.style.paddingBottom = '2000px';
    window.scrollTo(0, 0);
  });
  try {
    assert.ok(await page.evaluate(() => document.documentElement.scrollHeight > window.innerHeight),
              'the page is long enough to scroll');
    for (const key of ['ArrowDown', 'Space', 'ArrowUp']) await page.keyboard.press(key);
    assert.equal(await page.evaluate(() => window.scrollY), 0);
  } finally {
    await page.evaluate(() => { document.body.style.paddingBottom = ''; });
  }
});

step('a shot fired by a key is mixed into the stream Web Audio plays', async () => {
  // First a second of play, so the earlier step's shot (Space fires too) has ended and its cooldown passed.
  const start = await page.evaluate(() => window.Module.tarskWeb.streamFed);
  await until(() => page.evaluate((from) => window.Module.tarskWeb.streamFed >= from + 44100, start),
              () => 'a second of the stream');
  const fedBefore = await page.evaluate(() => {
    window.Module.tarskWeb.streamPeak = 0;
    return window.Module.tarskWeb.streamFed;
  });
  // Held until the shot is heard, so a pass surely sees it. The pistol underfoot: its own samples, peaking
  // at -1 dBFS.
  await page.keyboard.down('Control');
  let peak;
  let seen = {};
  try {
    peak = await until(async () => {
      seen = await page.evaluate(() => {
        const web = window.Module.tarskWeb;
        return {peak: web.streamPeak, fed: web.streamFed, dropped: web.streamDropped,
                audio: web.audio ? web.audio.state : 'none'};
      });
      return seen.peak > 20000 ? seen.peak : undefined;
    }, () => `the shot in the stream (${JSON.stringify(seen)})`);
  } finally {
    await page.keyboard.up('Control');
  }
  assert.ok(peak <= 29300, `peak ${peak}`);
  const fed = await page.evaluate(() => window.Module.tarskWeb.streamFed);
  assert.ok(fed > fedBefore && fed % 735 === 0, `${fed} frames fed, in blocks of one tick`);
});

step('the button and Alt+Enter toggle fullscreen, the picture at a whole scale that fits', async () => {
  const picture = () => page.evaluate(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    return {full: document.fullscreenElement !== null, width: box.width, height: box.height,
            screen: [window.innerWidth, window.innerHeight]};
  });
  await page.click('#fullscreen');
  // The page fits the picture once the browser has told it of the change: polled until the scale is the one.
  const largest = (now) => Math.min(Math.floor(now.screen[0] / kWidth), Math.floor(now.screen[1] / kHeight));
  const full = await until(async () => {
    const now = await picture();
    return now.full && now.width === kWidth * largest(now) ? now : undefined;
  }, () => 'fullscreen after the button, at the largest whole scale');
  const scale = full.width / kWidth;
  assert.ok(Number.isInteger(scale) && full.height === kHeight * scale, `fullscreen picture ${full.width}`);
  assert.ok(full.width <= full.screen[0] && full.height <= full.screen[1] &&
            ((scale + 1) * kWidth > full.screen[0] || (scale + 1) * kHeight > full.screen[1]),
            `scale ${scale} is the largest that fits ${full.screen}`);
  await page.keyboard.press('Alt+Enter');
  await until(async () => !(await picture()).full, () => 'the page again after Alt+Enter');
});

step('F5 and F9 are the game\'s: the page is not reloaded', async () => {
  await page.evaluate(() => { window.tarskStillHere = true; });
  await page.focus('#screen');
  for (const key of ['F5', 'F9']) await page.keyboard.press(key);
  await untilFramesDrawn(10);
  assert.equal(await page.evaluate(() => window.tarskStillHere), true);
});

step('the page keeps the picture at ×2 at 800×600 and the key table in view at 1280×960', async () => {
  const layout = () => page.evaluate(() => {
    const canvas = document.getElementById('screen').getBoundingClientRect();
    const keys = document.getElementById('keys').getBoundingClientRect();
    return {width: canvas.width, height: canvas.height, keysBottom: keys.bottom, keysRight: keys.right,
            view: [window.innerWidth, window.innerHeight]};
  });
  try {
    for (const [width, height, scale, tableInView] of [[800, 600, 2, false], [1280, 960, 2, true]]) {
      await page.setViewportSize({width, height});
      const now = await until(async () => {
        const got = await layout();
        return got.view[0] === width && got.width === kWidth * scale ? got : undefined;
      }, () => `×${scale} at ${width}×${height}`);
      assert.ok(now.height <= height, `the picture fits ${height}`);
      if (tableInView) {
        assert.ok(now.keysBottom <= height && now.keysRight <= width, `the key table in view: ${JSON.stringify(now)}`);
      }
    }
  } finally {
    await page.setViewportSize({width: 1400, height: 1100});
  }
});

step('a rebinding, mouse turning and a quick save survive a reload', async () => {
  const saves = () => page.evaluate(() => window.Module.FS.readdir('/tarsk/saves').filter((n) => n[0] !== '.'));
  await page.focus('#screen');
  await page.keyboard.press('F5');
  // The level's autosave is there from its start; the quick save comes with F5.
  const saved = await until(async () => {
    const names = await saves();
    return names.includes('quick.sav') ? names : undefined;
  }, () => 'the quick save in the save folder');
  await page.evaluate(() => { document.getElementById('settings').open = true; });
  await page.fill('#controls-text', 'forward = T\n');
  await page.click('#controls-apply');
  await page.check('#mouse-turn');
  const text = await page.inputValue('#controls-text');
  assert.match(text, /^forward = T$/m, `status: ${await page.textContent("#status")} errors: ${consoleErrors}`);
  assert.match(text, /^mouse_turn = on$/m);
  // Kept in the browser's storage: the copy into IndexedDB is asynchronous.
  await until(() => page.evaluate(() => !window.Module.tarskWeb.storing), () => 'the settings to be kept');
  // Leaving the page while a level is played asks first (accepted here).
  await page.reload();
  assert.ok(dialogs.includes('beforeunload'), `the page asked before it was left: ${dialogs}`);
  await until(() => page.evaluate(() => (window.Module.tarskWeb?.framesDrawn ?? 0) > 0), () => 'the game again');
  assert.deepEqual(await saves(), saved, 'the save folder as it was');
  await page.evaluate(() => { document.getElementById('settings').open = true; });
  assert.match(await page.inputValue('#controls-text'), /^forward = T$/m);
  assert.ok(await page.isChecked('#mouse-turn'));
  assert.equal(await canvasFrame(), walk.byPass[1]);
  // T walks as W did; W does nothing now.
  await page.focus('#screen');
  await page.keyboard.down('KeyW');
  await untilFramesDrawn(20);
  await page.keyboard.up('KeyW');
  assert.equal(await canvasFrame(), walk.byPass[1], 'W is no longer bound');
  await page.keyboard.down('KeyT');
  try {
    await until(async () => (await canvasFrame()) !== walk.byPass[1], () => 'T to walk');
  } finally {
    await page.keyboard.up('KeyT');
  }
  await untilCanvasShows(walk, () => 'a frame of the walk after T');
  // The picture locks the pointer (at once when the browser still counts the last key or click as the
  // player's, else on the next click on it), and the pointer's sideways motion turns the view.
  await page.evaluate(() => window.scrollTo(0, 0));
  await untilFramesDrawn(5);
  if (!(await page.evaluate(() => window.Module.tarskWeb.pointerLocked()))) await page.click('#screen', {force: true});
  await until(() => page.evaluate(() => window.Module.tarskWeb.pointerLocked()), () => 'the pointer lock');
  const before = await canvasFrame();
  await page.mouse.move(900, 500);
  await page.mouse.move(1100, 500);
  await until(async () => (await canvasFrame()) !== before, () => 'the pointer to turn the view');
  assert.equal(downloads, 1, 'the controls file was not offered as a download');
  await page.evaluate(() => document.exitPointerLock());
  await until(() => page.evaluate(() => !window.Module.tarskWeb.pointerLocked()), () => 'the pointer released');
});

step('the pause menu\'s exit ends the game, and the page starts it again', async () => {
  await page.keyboard.press('Escape');
  await page.keyboard.press('Digit5');
  await until(() => page.isVisible('#ended'), () => 'the end of the game');
  assert.match(await page.textContent('#ended'), /the game has ended/i);
  assert.equal(await page.isVisible('#screen'), false, 'the ended game\'s picture gives way to the notice');
  await page.click('#restart');
  await until(() => page.evaluate(() => (window.Module?.tarskWeb?.framesDrawn ?? 0) > 0), () => 'a new start');
  assert.equal(await page.isVisible('#ended'), false);
});

// A designer's episode: two levels made with tarsk-edit, the first with a portal on every side of its start
// into the second, whose cutscene plays a sound of the episode's own; a texture pack of its own (the sample's
// with every texel inverted). Published with tarsk-edit's publish web and served as a site of its own.
let episodeServer = null;
step('a published episode plays as tarsk-sim plays it, through its portal into its second level', async () => {
  const folder = join(work, 'episode');
  const content = join(folder, 'assets');
  mkdirSync(join(content, 'textures'), {recursive: true});
  mkdirSync(join(content, 'sounds'));
  const pack = Buffer.from(readFileSync(join(assets, 'textures', 'texturepack.bin')));
  for (let i = 8; i < pack.length; ++i) pack[i] ^= 0xFF;
  writeFileSync(join(content, 'textures', 'texturepack.bin'), pack);
  writeFileSync(join(content, 'sounds', 'hum.wav'), readFileSync(join(assets, 'sounds', 'machine.wav')));
  const portals = [[3, 2], [1, 2], [2, 3], [2, 1]];
  // A batch writes its files when its last line has run: the levels first, then the site of the first one.
  writeFileSync(join(folder, 'levels.txt'), [
    'new', 'start 5 5 0', 'text add hum.wav', 'event add 0 sound 0', 'event add 30 end', 'cutscene autostart on',
    'build assets/second.dat',
    'new', 'start 2 2 0', ...portals.map(([x, y]) => `cell ${x} ${y} 10`),
    ...portals.map(([x, y]) => `portal add ${x} ${y} second.dat 5 5 0`), 'build assets/first.dat', ''].join('\n'));
  writeFileSync(join(folder, 'publish.txt'), `publish web site from=${dist}\n`);
  for (const args of [['--batch', 'levels.txt'], ['--batch', 'publish.txt', 'assets/first.dat']]) {
    execFileSync(editProgram, args, {cwd: folder, stdio: ['ignore', 'ignore', 'inherit']});
  }
  const site = join(folder, 'site');
  assert.match(readFileSync(join(site, 'episode.txt'), 'latin1'), /^start assets\/first\.dat$/m);

  const serve = fileURLToPath(new URL('../../web/serve.mjs', import.meta.url));
  episodeServer = spawn(process.execPath, [serve, site, '0'], {stdio: ['ignore', 'pipe', 'inherit']});
  const url = await new Promise((done, fail) => {
    let text = '';
    episodeServer.stdout.on('data', (chunk) => {
      text += chunk;
      const match = text.match(/serving (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (match) done(match[1]);
    });
    episodeServer.on('exit', (code) => fail(new Error(`the episode's web server ended with ${code}`)));
  });

  const start = simulate('1\n', ['assets/first.dat'], content);
  const second = simulate('200\n', ['assets/second.dat'], content);
  assert.ok(passesWith(start, walk.byPass[1]).length === 0, 'the episode looks unlike the sample');
  await page.goto(url);
  await until(() => page.evaluate(() => (window.Module?.tarskWeb?.framesDrawn ?? 0) > 0), () => 'a first frame');
  assert.equal(await canvasFrame(), start.byPass[1], 'the start view is tarsk-sim\'s');
  await page.focus('#screen');
  await page.keyboard.down('KeyW');
  try {
    await until(async () => /^playing assets\/second\.dat$/.test(await page.textContent('#status')),
                () => 'the portal into second.dat');
  } finally {
    await page.keyboard.up('KeyW');
  }
  await untilCanvasShows(second, () => 'a frame of second.dat');
  await until(() => page.evaluate(() => window.Module.tarskWeb.cue?.path === 'assets/sounds/hum.wav'),
              () => 'second.dat\'s cue hum.wav');
});

step('nothing went to the console as an error', () => {
  assert.deepEqual(consoleErrors, []);
});
