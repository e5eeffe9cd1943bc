// The page's size and speed, measured (not asserted): the gzipped download,
// the time from opening the page to its first frame (served from this
// machine, from the offline cache, and over a 20 Mbit/s link with 40 ms of
// latency), and the frame rate and per-frame cost on the level with the most
// things in it and on the win screen, on a phone of 1x and of 3x density.
// Run by `web/test/run SITE --measure`.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';

const require = createRequire(path.join(process.cwd(), 'package.json'));
const { chromium } = require('playwright-core');
const site = process.env.WRIGGLE_SITE, url = process.env.WRIGGLE_URL, assets = process.env.WRIGGLE_ASSETS;

// What a first visit downloads: each file's gzipped copy where the build made one.
const firstLoad = ['index.html', 'index.js', 'index.wasm', 'index.data', 'mascot.svg', 'manifest.webmanifest', 'favicon.ico'];
let total = 0, everything = 0;
const sent = (f) => {
  const gz = path.join(site, f + '.gz');
  return fs.existsSync(gz) ? fs.statSync(gz).size : fs.statSync(path.join(site, f)).size;
};
for (const f of firstLoad) {
  total += sent(f);
  console.log(`download ${f}: ${(fs.statSync(path.join(site, f)).size / 1e6).toFixed(2)} MB, sent ${(sent(f) / 1e6).toFixed(3)} MB`);
}
const walk = (d) => fs.readdirSync(d, { withFileTypes: true }).flatMap((e) =>
  e.isDirectory() ? walk(path.join(d, e.name)) : [path.relative(site, path.join(d, e.name))]);
for (const f of walk(site).filter((f) => !f.endsWith('.gz'))) everything += sent(f);
console.log(`download gzipped, first load: ${(total / 1e6).toFixed(2)} MB; every file of the app (icons, worker): ${(everything / 1e6).toFixed(2)} MB`);

// The busiest level: the most cells that are not empty.
let busiest = null, most = -1;
for (const dir of ['RoridAdove/Easy', 'Challenge']) {
  const folder = path.join(assets, dir);
  if (!fs.existsSync(folder)) continue;
  for (const f of fs.readdirSync(folder).filter((f) => f.endsWith('.json'))) {
    const level = JSON.parse(fs.readFileSync(path.join(folder, f), 'utf8'));
    const n = level.mapData.Data.join('').replace(/0/g, '').length;
    if (n > most) { most = n; busiest = `${dir}/${f}`; }
  }
}

const browser = await chromium.launch({
  executablePath: process.env.WRIGGLE_CHROMIUM, headless: true,
  // WebGL on Chromium's own software GPU through ANGLE: its fastest path on a machine without a GPU.
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
         '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
});
const phone = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true };
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const list = (xs) => xs.map((t) => t.toFixed(0)).join(', ');
async function firstFrame(page) {
  await page.waitForFunction(() => window.Module && Module.firstFrameMs !== null, null, { timeout: 60000 });
  return page.evaluate(() => Module.firstFrameMs);
}

// Served from this machine, a fresh browser profile each time.
const local = [];
let transferred = 0;
for (let i = 0; i < 5; ++i) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  let bytes = 0;
  cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
  await page.goto(url);
  local.push(await firstFrame(page));
  transferred = bytes;
  await context.close();
}
console.log(`bytes over the wire on a first visit (headers included): ${(transferred / 1e6).toFixed(2)} MB`);
console.log(`first frame, served locally: median ${median(local).toFixed(0)} ms (of ${list(local)})`);

// From the offline cache: the first visit installs the worker, then the network goes.
{
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  await page.goto(url);
  await firstFrame(page);
  await page.waitForFunction(async () => { const r = await navigator.serviceWorker.ready; return !!r.active && !!navigator.serviceWorker.controller; },
    null, { timeout: 30000 });
  await context.setOffline(true);
  const offline = [];
  for (let i = 0; i < 5; ++i) {
    await page.reload();
    offline.push(await firstFrame(page));
  }
  console.log(`first frame, offline from the cache: median ${median(offline).toFixed(0)} ms (of ${list(offline)})`);
  await context.close();
}

// A phone on a 20 Mbit/s link with 40 ms latency (Chromium's network conditions), first visit.
{
  const slow = [];
  for (let i = 0; i < 3; ++i) {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions',
      { offline: false, latency: 40, downloadThroughput: 20e6 / 8, uploadThroughput: 20e6 / 8 });
    await page.goto(url);
    slow.push(await firstFrame(page));
    await context.close();
  }
  console.log(`first frame, 20 Mbit/s 40 ms link: median ${median(slow).toFixed(0)} ms (of ${list(slow)})`);
}

// The frame rate on the busiest level, a phone at 1x and at 3x density (and
// at 3x without the page's cap on the canvas's pixels, for comparison): three
// runs of each, taken in turn so that the machine's load falls on all alike.
const runs = { '1': [], '3': [], '3u': [] };
let canvases = {};
for (let round = 0; round < 3; ++round) {
  for (const [density, maxPixels] of [[1, 0], [3, 0], [3, 1e9]]) {
    const key = `${density}${maxPixels ? 'u' : ''}`;
    const context = await browser.newContext({ ...phone, deviceScaleFactor: density });
    const page = await context.newPage();
    await page.addInitScript(([level, maxPixels]) => {
      window.wriggleArguments = ['--assets', '/assets', '--level', '/assets/' + level, '--play'];
      if (maxPixels) window.wriggleMaxPixels = maxPixels;
    }, [busiest, maxPixels]);
    await page.goto(url);
    await page.waitForFunction(() => window.Module && Module.frames > 0, null, { timeout: 30000 });
    await page.waitForTimeout(4000);  // past the level's opening
    const [f0, w0, t0] = await page.evaluate(() => [Module.frames, Module.workMs, performance.now()]);
    await page.waitForTimeout(5000);
    const [f1, w1, t1] = await page.evaluate(() => [Module.frames, Module.workMs, performance.now()]);
    canvases[key] = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    runs[key].push({ fps: (f1 - f0) / ((t1 - t0) / 1000), work: (w1 - w0) / (f1 - f0) });
    if (!maxPixels && round === 0)
      await page.screenshot({ path: path.join(process.env.WRIGGLE_ARTEFACTS, `busiest-level-${density}x.png`) });
    await context.close();
  }
}
// The win screen (its turning rays over the whole screen, the coins' flight
// over), at 1x and 3x: level 1 played with the arrow keys from a fresh start.
const level1 = JSON.parse(fs.readFileSync(path.join(assets, 'RoridAdove/Easy/Level 1.json'), 'utf8'));
const keys = { 1: 'ArrowUp', 2: 'ArrowDown', 3: 'ArrowLeft', 4: 'ArrowRight' };
const state = async (page) => JSON.parse(await page.evaluate(() => Module.ccall('wriggle_state', 'string')));
async function until(page, check) {
  for (let end = Date.now() + 20000; Date.now() < end; await page.waitForTimeout(50))
    if (check(await state(page))) return;
  throw new Error('the win screen did not come');
}
const wins = { '1': [], '3': [] };
for (let round = 0; round < 3; ++round) {
  for (const density of [1, 3]) {
    const context = await browser.newContext({ ...phone, deviceScaleFactor: density });
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.Module && Module.frames > 0, null, { timeout: 30000 });
    await until(page, (s) => s.ui && s.ui.buttons.some((b) => b.path.endsWith('Button_PlayNow') && b.pressable));
    await page.waitForTimeout(500);  // the home screen at rest
    const home = await state(page), play = home.ui.buttons.find((b) => b.path.endsWith('Button_PlayNow')).rect;
    const at = await page.evaluate(([sw, sh, x, y]) => {
      const c = Module.canvas, r = c.getBoundingClientRect();
      const ox = Math.floor((c.width - sw) / 2), oy = Math.floor((c.height - sh) / 2);
      return { x: r.left + (ox + x) * r.width / c.width, y: r.top + (oy + y) * r.height / c.height };
    }, [home.screen[0], home.screen[1], play[0] + play[2] / 2, play[1] + play[3] / 2]);
    await page.touchscreen.tap(at.x, at.y);
    await until(page, (s) => s.canMove && s.level === 1);
    for (const step of level1.hintData.allStep) {
      const before = JSON.stringify((await state(page)).head);
      await page.keyboard.press(keys[step.Direction]);
      await until(page, (s) => s.levelDone || (JSON.stringify(s.head) !== before && s.canMove));
    }
    await until(page, (s) => s.ui && s.ui.panels.includes('WinUI'));
    await page.waitForTimeout(3000);  // past its entrance and the coins' flight
    const [f0, w0, t0] = await page.evaluate(() => [Module.frames, Module.workMs, performance.now()]);
    await page.waitForTimeout(4000);
    const [f1, w1, t1] = await page.evaluate(() => [Module.frames, Module.workMs, performance.now()]);
    wins[density].push({ fps: (f1 - f0) / ((t1 - t0) / 1000), work: (w1 - w0) / (f1 - f0) });
    await context.close();
  }
}
const load = fs.readFileSync('/proc/loadavg', 'utf8').split(' ')[0];
for (const [key, label] of [['1', '1x density'], ['3', '3x density'], ['3u', '3x density, uncapped']]) {
  const fps = runs[key].map((r) => r.fps), work = runs[key].map((r) => r.work);
  console.log(`busiest level ${busiest} (${most} cells), ${label}, canvas ${canvases[key].join(' x ')}: ` +
              `median ${median(fps).toFixed(1)} frames per second (of ${fps.map((f) => f.toFixed(1)).join(', ')}), ` +
              `${median(work).toFixed(2)} ms of game work per frame`);
}
for (const density of ['1', '3']) {
  const fps = wins[density].map((r) => r.fps), work = wins[density].map((r) => r.work);
  console.log(`win screen, ${density}x density: median ${median(fps).toFixed(1)} frames per second ` +
              `(of ${fps.map((f) => f.toFixed(1)).join(', ')}), ${median(work).toFixed(2)} ms of game work per frame`);
}
console.log(`(the machine's load average at the end: ${load})`);
await browser.close();
