// The page's size and speed, measured (not asserted): the gzipped download,
// the time from opening the page to its first frame, and the frame rate and
// per-frame cost on the level with the most things in it.
// Run by `web/test/run SITE --measure`.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const require = createRequire(path.join(process.cwd(), 'package.json'));
const { chromium } = require('playwright-core');
const site = process.env.WRIGGLE_SITE, url = process.env.WRIGGLE_URL, assets = process.env.WRIGGLE_ASSETS;

let total = 0;
for (const f of fs.readdirSync(site)) {
  const bytes = fs.readFileSync(path.join(site, f));
  const gz = zlib.gzipSync(bytes, { level: 9 }).length;
  total += gz;
  console.log(`download ${f}: ${(bytes.length / 1e6).toFixed(2)} MB, gzipped ${(gz / 1e6).toFixed(2)} MB`);
}
console.log(`download gzipped in all: ${(total / 1e6).toFixed(2)} MB`);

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
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const firsts = [];
for (let i = 0; i < 5; ++i) {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.firstFrameMs !== null, null, { timeout: 20000 });
  firsts.push(await page.evaluate(() => Module.firstFrameMs));
  await context.close();
}
firsts.sort((a, b) => a - b);
console.log(`first frame after opening: median ${firsts[2].toFixed(0)} ms (of ${firsts.map((t) => t.toFixed(0)).join(', ')})`);

const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
const page = await context.newPage();
await page.addInitScript((level) => {
  window.wriggleArguments = ['--assets', '/assets', '--level', '/assets/' + level, '--play'];
}, busiest);
await page.goto(url);
await page.waitForFunction(() => window.Module && Module.frames > 0, null, { timeout: 20000 });
await page.waitForTimeout(4000);  // past the level's opening
const [f0, w0, t0] = await page.evaluate(() => [Module.frames, Module.workMs, performance.now()]);
await page.waitForTimeout(5000);
const [f1, w1, t1] = await page.evaluate(() => [Module.frames, Module.workMs, performance.now()]);
const fps = (f1 - f0) / ((t1 - t0) / 1000);
console.log(`busiest level ${busiest} (${most} cells): ${fps.toFixed(1)} frames per second, ` +
            `${((w1 - w0) / (f1 - f0)).toFixed(2)} ms of game work per frame`);
await page.screenshot({ path: path.join(process.env.WRIGGLE_ARTEFACTS, 'busiest-level.png') });
await browser.close();
