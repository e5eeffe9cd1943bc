// The game in headless Chromium, played as a player would: open the page,
// start level 1, win it with the arrow keys, reload, find the progress kept.
// Run by web/test/run, which serves the page and sets the environment.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';

const require = createRequire(path.join(process.cwd(), 'package.json'));
const { chromium } = require('playwright-core');

const url = process.env.WRIGGLE_URL;
const artefacts = process.env.WRIGGLE_ARTEFACTS;
const level1 = JSON.parse(fs.readFileSync(path.join(process.env.WRIGGLE_ASSETS, 'RoridAdove/Easy/Level 1.json'), 'utf8'));
// Hint directions: 1 up, 2 down, 3 left, 4 right.
const arrows = { 1: 'ArrowUp', 2: 'ArrowDown', 3: 'ArrowLeft', 4: 'ArrowRight' };
const solution = level1.hintData.allStep.map((s) => arrows[s.Direction]);

async function state(page) {
  return JSON.parse(await page.evaluate(() => Module.ccall('wriggle_state', 'string')));
}

async function until(page, what, check, timeout = 15000) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    last = await state(page);
    if (check(last)) return last;
    await page.waitForTimeout(50);
  }
  assert.fail(`waited ${timeout} ms for ${what}; last state: ${JSON.stringify(last)}`);
}

const panels = (s) => (s.ui && s.ui.panels) || [];
const labels = (s) => (s.ui && s.ui.labels) || [];
const buttons = (s) => (s.ui && s.ui.buttons) || [];
const labelText = (s, suffix) => labels(s).filter((l) => l.path.endsWith(suffix)).map((l) => l.text);
const onHome = (s) => panels(s).includes('HomeUI');

async function shot(page, name) {
  await page.screenshot({ path: path.join(artefacts, name + '.png') });
}

// Game-area pixels to page pixels: the canvas fills the window and the game's
// portrait area sits letterboxed in its middle.
async function pagePoint(page, s, x, y) {
  return page.evaluate(([sw, sh, x, y]) => {
    const c = Module.canvas, r = c.getBoundingClientRect();
    const ox = Math.floor((c.width - sw) / 2), oy = Math.floor((c.height - sh) / 2);
    return { x: r.left + (ox + x) * r.width / c.width, y: r.top + (oy + y) * r.height / c.height };
  }, [s.screen[0], s.screen[1], x, y]);
}

// A real mouse click at the middle of the button whose path ends with `name`.
async function click(page, s, name) {
  const b = buttons(s).find((b) => (b.path === name || b.path.endsWith('/' + name)) && b.pressable);
  assert.ok(b, `no pressable button ${name} among ${buttons(s).map((b) => b.path).join(', ')}`);
  const p = await pagePoint(page, s, b.rect[0] + b.rect[2] / 2, b.rect[1] + b.rect[3] / 2);
  await page.mouse.click(p.x, p.y);
}

async function open(page, how) {
  await how();
  await page.waitForFunction(() => window.Module && Module.frames > 0, null, { timeout: 20000 });
  // The home screen, once it has come in and takes presses.
  return until(page, 'the home screen', (s) => onHome(s) && labelText(s, 'Button_PlayNow/LevelText').length > 0 &&
    buttons(s).some((b) => b.path.endsWith('Button_PlayNow') && b.pressable));
}

test('a level won in the browser stays won after a reload', async (t) => {
  const browser = await chromium.launch({
    executablePath: process.env.WRIGGLE_CHROMIUM,
    headless: true,
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  t.after(() => browser.close());
  const page = await browser.newPage({ viewport: { width: 540, height: 960 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') console.log('page:', m.text()); });

  await t.test('the page opens on the home screen', async () => {
    const s = await open(page, () => page.goto(url));
    await shot(page, '1-home');
    assert.deepEqual(labelText(s, 'Button_PlayNow/LevelText'), ['LEVEL 1']);
    assert.deepEqual(errors, []);
  });

  await t.test('a click on play starts level 1, and the arrow keys win it', async () => {
    await click(page, await state(page), 'Button_PlayNow');
    let s = await until(page, 'level 1 to take moves', (s) => !onHome(s) && s.level === 1 && s.canMove && !s.levelDone);
    await shot(page, '2-level-1');
    for (const key of solution) {
      const before = JSON.stringify(s.head);
      await page.keyboard.down(key);
      await page.waitForTimeout(60);
      await page.keyboard.up(key);
      s = await until(page, `${key} to move the worm`,
        (n) => n.levelDone || (JSON.stringify(n.head) !== before && n.canMove));
    }
    s = await until(page, 'the win', (s) => s.levelDone);
    await page.waitForTimeout(700);
    await shot(page, '3-won');
    // The win screen (a build without one stops at the win itself).
    const winScreen = await until(page, 'the win screen', (s) => panels(s).includes('WinUI') || s.level === 2, 4000)
      .then(() => true, () => false);
    if (winScreen) {
      await page.waitForTimeout(700);  // its entrance
      await shot(page, '3-won');
    } else {
      console.log('no win screen in this build: the win itself stands for it');
    }
  });

  await t.test('after a reload level 2 is unlocked', async () => {
    await page.waitForFunction(() => Module.persistIdle(), null, { timeout: 10000 });
    let s = await open(page, () => page.reload());
    await shot(page, '4-reloaded');
    assert.deepEqual(labelText(s, 'Button_PlayNow/LevelText'), ['LEVEL 2']);
    await click(page, s, 'Button_SelectLevel');
    s = await until(page, 'the level selection', (s) => panels(s).includes('SelectLevelUI') &&
      labels(s).some((l) => l.path.includes('LevelButton_2/')));
    await page.waitForTimeout(500);
    await shot(page, '5-levels');
    // An unlocked button shows its number; a locked one a padlock.
    assert.ok(labelText(s, 'LevelButton_2/LevelText').includes('2') ||
              labels(s).some((l) => l.path.includes('LevelButton_2/') && l.text === '2'),
              JSON.stringify(labels(s).filter((l) => l.path.includes('LevelButton_'))));
    assert.ok(!labels(s).some((l) => l.path.includes('LevelButton_3/') && l.text === '3'), 'level 3 is still locked');
    assert.deepEqual(errors, []);
  });

  await t.test('a damaged store starts fresh', async () => {
    // What a disk fault or a foreign program could leave in the browser's storage.
    await page.evaluate(() => new Promise((done, fail) => {
      FS.writeFile('/data/prefs.db', 'not a database, just damage '.repeat(200));
      FS.syncfs(false, (err) => (err ? fail(err) : done()));
    }));
    const s = await open(page, () => page.reload());
    await shot(page, '6-damaged-store');
    assert.deepEqual(labelText(s, 'Button_PlayNow/LevelText'), ['LEVEL 1']);
    assert.deepEqual(errors, []);
    const files = await page.evaluate(() => FS.readdir('/data'));
    assert.ok(files.some((f) => f.startsWith('prefs.db.corrupt-')), `the damaged file is kept aside: ${files}`);
  });
});
