// One main-loop pass of the browser build against the same pass of the native build: the page played in
// headless Chromium turns on the spot (Left held, so that every pass runs a tick and composes a new frame),
// and the page's own figures (Module.tarskWeb: passes that put a new frame and the time they took, by
// performance.now(), less the time the frame took to reach the canvas) give the mean; tarsk-sim runs the same turn for as many ticks, and its time over its
// passes is the native figure. Prints both and their ratio. Speed only: nothing is asserted.
//
//   node scripts/measure-web-pass.mjs DIST TARSK_SIM ASSETS [SECONDS]
import {execFileSync, spawn} from 'node:child_process';
import {mkdtempSync, rmSync, symlinkSync, writeFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, '..', 'tests', 'web', 'package.json'));
const {chromium} = require('playwright-core');

const [dist, sim, assets] = process.argv.slice(2, 5).map((path) => resolve(path));
const seconds = Number(process.argv[5] ?? 5);
const work = mkdtempSync(join(tmpdir(), 'tarsk-web-pass-'));
const server = spawn(process.execPath, [join(here, '..', 'web', 'serve.mjs'), dist, '0'],
                     {stdio: ['ignore', 'pipe', 'inherit']});
let browser = null;
try {
  const url = await new Promise((done) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const match = text.match(/serving (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (match) done(match[1]);
    });
  });
  browser = await chromium.launch({executablePath: process.env.TARSK_CHROMIUM ?? '/usr/bin/chromium',
                                   headless: true, args: ['--disable-gpu']});
  const page = await browser.newPage({viewport: {width: 1400, height: 1100}});
  await page.goto(url);
  await page.waitForFunction(() => (window.Module?.tarskWeb?.framesDrawn ?? 0) > 0);
  await page.focus('#screen');
  await page.keyboard.down('ArrowLeft');
  await new Promise((done) => setTimeout(done, 1000));
  const from = await page.evaluate(() => [Module.tarskWeb.composedPasses, Module.tarskWeb.composedMicros, Module.tarskWeb.presentMicros]);
  await new Promise((done) => setTimeout(done, seconds * 1000));
  const to = await page.evaluate(() => [Module.tarskWeb.composedPasses, Module.tarskWeb.composedMicros, Module.tarskWeb.presentMicros]);
  await page.keyboard.up('ArrowLeft');
  const passes = to[0] - from[0];
  const put = (to[2] - from[2]) / passes;
  const wasm = (to[1] - from[1]) / passes - put;

  symlinkSync(assets, join(work, 'assets'));
  const ticks = 20000;
  writeFileSync(join(work, 'turn.sim'), `1\n${ticks} LEFT\n`);
  const run = () => {
    const start = process.hrtime.bigint();
    execFileSync(sim, ['--script', 'turn.sim'], {cwd: work, stdio: 'ignore'});
    return Number(process.hrtime.bigint() - start) / 1000;
  };
  writeFileSync(join(work, 'start.sim'), '1\n');
  const startUp = Math.min(...[0, 1, 2].map(() => {
    const start = process.hrtime.bigint();
    execFileSync(sim, ['--script', 'start.sim'], {cwd: work, stdio: 'ignore'});
    return Number(process.hrtime.bigint() - start) / 1000;
  }));
  const native = (Math.min(run(), run(), run()) - startUp) / ticks;
  console.log(`wasm pass (tick + composed frame), Chromium: ${wasm.toFixed(1)} µs over ${passes} passes, ` +
              `and ${put.toFixed(1)} µs more to convert and put the frame into the canvas`);
  console.log(`native pass, tarsk-sim: ${native.toFixed(1)} µs over ${ticks} passes`);
  console.log(`wasm ÷ native: ${(wasm / native).toFixed(2)}`);
} finally {
  if (browser) await browser.close();
  server.kill('SIGTERM');
  rmSync(work, {recursive: true, force: true});
}
