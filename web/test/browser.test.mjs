// The game in headless Chromium, played as a player would: on the desktop
// (open the page, win level 1 with the arrow keys, reload, find the progress
// kept) and on a phone (taps only, portrait and landscape, sound after the
// first tap, a turn in the middle of a level, the app installed and started
// again with no network).
// Run by web/test/run, which serves the page and sets the environment.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import zlib from 'node:zlib';
import { execFileSync } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';

const require = createRequire(path.join(process.cwd(), 'package.json'));
const { chromium } = require('playwright-core');

const url = process.env.WRIGGLE_URL;
const artefacts = process.env.WRIGGLE_ARTEFACTS;
const level1 = JSON.parse(fs.readFileSync(path.join(process.env.WRIGGLE_ASSETS, 'RoridAdove/Easy/Level 1.json'), 'utf8'));
// Hint directions: 1 up, 2 down, 3 left, 4 right.
const arrows = { 1: 'ArrowUp', 2: 'ArrowDown', 3: 'ArrowLeft', 4: 'ArrowRight' };
const pads = { 1: 'Button_Move_Up', 2: 'Button_Move_Down', 3: 'Button_Move_Left', 4: 'Button_Move_Right' };
const solution = level1.hintData.allStep.map((s) => s.Direction);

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
const pressable = (s, name) => buttons(s).some((b) => (b.path === name || b.path.endsWith('/' + name)) && b.pressable);

async function shot(page, name) {
  // At CSS size: a 3x phone's screenshot stays small.
  await page.screenshot({ path: path.join(artefacts, name + '.png'), scale: 'css' });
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

// A real mouse click (or a finger's tap) at the middle of the button whose path
// ends with `name`, once it takes presses (a pop-up closing over it may still cover it)
// and has come to rest (a panel that pops in moves its buttons for a few frames).
async function click(page, s, name, how = 'mouse') {
  const find = (s) => buttons(s).find((b) => (b.path === name || b.path.endsWith('/' + name)) && b.pressable);
  let seen = find(s) && JSON.stringify(find(s).rect);
  s = await until(page, `${name} to take presses and stand still`, (n) => {
    const b = find(n), at = b && JSON.stringify(b.rect);
    const still = !!b && at === seen;
    seen = at;
    return still;
  }, 5000);
  const b = find(s);
  const p = await pagePoint(page, s, b.rect[0] + b.rect[2] / 2, b.rect[1] + b.rect[3] / 2);
  if (how === 'touch') await page.touchscreen.tap(p.x, p.y);
  else await page.mouse.click(p.x, p.y);
}
const tap = (page, s, name) => click(page, s, name, 'touch');

async function open(page, how) {
  await how();
  await page.waitForFunction(() => window.Module && Module.frames > 0, null, { timeout: 30000 });
  // The home screen, once it has come in and takes presses.
  return until(page, 'the home screen', (s) => onHome(s) && labelText(s, 'Button_PlayNow/LevelText').length > 0 &&
    pressable(s, 'Button_PlayNow'));
}

// The page's fullscreen button, once shown, lies over no button of the game.
async function assertFullscreenButtonCoversNothing(page, when) {
  await page.waitForFunction(() => getComputedStyle(document.getElementById('fullscreen')).display !== 'none', null,
    { timeout: 5000 });
  const s = await state(page);
  const fs = await page.evaluate(() => {
    const r = document.getElementById('fullscreen').getBoundingClientRect();
    return { l: r.left, t: r.top, r: r.right, b: r.bottom };
  });
  const view = page.viewportSize();
  assert.ok(fs.l >= 0 && fs.t >= 0 && fs.r <= view.width && fs.b <= view.height, `${when}: the button leaves the window`);
  for (const b of buttons(s)) {
    const a = await pagePoint(page, s, b.rect[0], b.rect[1]);
    const z = await pagePoint(page, s, b.rect[0] + b.rect[2], b.rect[1] + b.rect[3]);
    const apart = fs.r <= a.x || fs.l >= z.x || fs.b <= a.y || fs.t >= z.y;
    assert.ok(apart, `${when}: the fullscreen button [${Object.values(fs).map((v) => v.toFixed(0))}] covers ${b.path}`);
  }
}

const inLevel = (n) => (s) => panels(s).includes('GameUI') && !onHome(s) && s.level === n && s.canMove && !s.levelDone;

// Every cell of the level inside the game area, and the level not lost in a corner of it.
function assertFramed(s, when) {
  assert.ok(s.board, `${when}: no board in ${JSON.stringify(s)}`);
  const [l, t, r, b] = s.board, [w, h] = s.screen;
  const slack = 1;
  assert.ok(l >= -slack && r <= w + slack && t >= -slack && b <= h + slack,
    `${when}: the board [${s.board.map((v) => v.toFixed(0))}] runs off the ${w} x ${h} game area`);
  assert.ok(r - l >= w * 0.5, `${when}: the board is ${(r - l).toFixed(0)} px wide on a ${w} px screen`);
}

const browserArgs = ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];
const launch = () => chromium.launch({ executablePath: process.env.WRIGGLE_CHROMIUM, headless: true, args: browserArgs });

// Headless Chromium lets any page play sound, and counts every input that the
// test sends as a user gesture. A phone's browser starts an audio context only
// in a gesture that counts: a lifted finger, a click, a key, not a finger
// coming down. The page is held to that rule: a context starts suspended and
// resumes only while such an event is being handled.
function soundOnlyAfterAGesture() {
  const counts = new Set(['touchend', 'pointerup', 'click', 'keydown', 'mousedown']);
  let handling = null;
  for (const type of ['touchstart', 'touchmove', 'touchend', 'pointerdown', 'pointerup', 'mousedown', 'mouseup', 'click',
                      'keydown', 'keyup']) {
    // The window sees an event before anything in the page does.
    window.addEventListener(type, (e) => {
      handling = e.isTrusted ? type : null;
      setTimeout(() => { if (handling === type) handling = null; }, 0);
    }, true);
  }
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    constructor(...args) { super(...args); super.suspend(); }
    resume() {
      if (counts.has(handling)) return super.resume();
      console.warn('The AudioContext was not allowed to start.');
      return Promise.resolve();
    }
  };
}

function watchErrors(page) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') console.log('page:', m.text()); });
  return errors;
}

test('a level won in the browser stays won after a reload', async (t) => {
  const browser = await launch();
  t.after(() => browser.close());
  const page = await browser.newPage({ viewport: { width: 540, height: 960 }, hasTouch: true });
  const errors = watchErrors(page);

  await t.test('the page opens on the home screen', async () => {
    const s = await open(page, () => page.goto(url));
    await shot(page, '1-home');
    assert.deepEqual(labelText(s, 'Button_PlayNow/LevelText'), ['LEVEL 1']);
    assert.deepEqual(errors, []);
  });

  await t.test('a click on play starts level 1, and the arrow keys win it', async () => {
    await click(page, await state(page), 'Button_PlayNow');
    let s = await until(page, 'level 1 to take moves', inLevel(1));
    await shot(page, '2-level-1');
    for (const d of solution) {
      const key = arrows[d];
      const before = JSON.stringify(s.head);
      await page.keyboard.down(key);
      await page.waitForTimeout(60);
      await page.keyboard.up(key);
      s = await until(page, `${key} to move the worm`,
        (n) => n.levelDone || (JSON.stringify(n.head) !== before && n.canMove));
    }
    s = await until(page, 'the win screen', (s) => panels(s).includes('WinUI') && pressable(s, 'Button_Next'), 8000);
    assert.ok(s.levelDone);
    await page.waitForTimeout(800);  // its entrance and the coins' flight
    await shot(page, '3-won');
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
    // Every button shows its number (a locked one greyed, with a padlock).
    assert.deepEqual(labelText(s, 'LevelButton_2/LevelText'), ['2'],
                     JSON.stringify(labels(s).filter((l) => l.path.includes('LevelButton_'))));
    await click(page, s, 'Buutton_Back');
    await until(page, 'the home screen after a click', (s) => onHome(s) && !panels(s).includes('SelectLevelUI'));
    // Escape on home: a page cannot close its tab, so nothing is asked.
    await page.keyboard.press('Escape');
    await page.waitForTimeout(400);
    s = await state(page);
    assert.deepEqual(panels(s), ['HomeUI'], 'no quit question in a browser');
    assert.deepEqual(errors, []);
  });

  await t.test('a damaged store starts fresh', async () => {
    // What a disk fault or a foreign program could leave in the browser's storage.
    await page.evaluate(() => new Promise((done, fail) => {
      FS.writeFile('/data/prefs.db', 'not a database, just damage '.repeat(200));
      FS.syncfs(false, (err) => (err ? fail(err) : done()));
    }));
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.frames > 0, null, { timeout: 30000 });
    // The player is told, and plays on from a fresh start.
    let s = await until(page, 'the notice of the lost progress', (s) => panels(s).includes('MessageUI') &&
      pressable(s, 'Button_Ok'));
    await shot(page, '6-damaged-store');
    await click(page, s, 'Button_Ok');
    s = await until(page, 'the home screen', (s) => onHome(s) && !panels(s).includes('MessageUI') &&
      pressable(s, 'Button_PlayNow'));
    assert.deepEqual(labelText(s, 'Button_PlayNow/LevelText'), ['LEVEL 1']);
    assert.deepEqual(errors, []);
    const files = await page.evaluate(() => FS.readdir('/data'));
    assert.ok(files.some((f) => f.startsWith('prefs.db.corrupt-')), `the damaged file is kept aside: ${files}`);
  });
});

// The browser draws every screen as the desktop does: the same screens taken
// natively (wriggle --script, software renderer) and in the page, both at
// 540 x 960 with reduced motion, differ nowhere by more than a rounding,
// except where something moves by itself (the worm's idle play, the win's
// multiplier pointer), found as what changes between two of the page's frames.
// Without a desktop build to compare with, the test is skipped.
const screens = [
  { name: 'settings', native: 'tap HomeUI/TopBar/Button_Setting\nwait 1.2', page: ['TopBar/Button_Setting'],
    ready: (s) => panels(s).includes('SettingUI') && pressable(s, 'Button_Close'),
    back: 'tap SettingUI/Button_Close\nwait 1', pageBack: 'SettingUI/Button_Close' },
  { name: 'coin-shop', native: 'tap HomeUI/TopBar/LabelCoin/Button_Plus\nwait 1.2', page: ['TopBar/LabelCoin/Button_Plus'],
    ready: (s) => panels(s).includes('ShopCoinUI') && pressable(s, 'ShopCoinUI/TopBar/Button_Close'),
    back: 'tap ShopCoinUI/TopBar/Button_Close\nwait 1', pageBack: 'ShopCoinUI/TopBar/Button_Close' },
  { name: 'level-1', native: 'tap HomeUI/Button_PlayNow\nwait 3', page: ['Button_PlayNow'], ready: inLevel(1) },
  // The win screen's rays, unturned.
  { name: 'won', native: 'key Right\nwait 0.4\n'.repeat(solution.length) + 'wait 5', keys: true,
    ready: (s) => panels(s).includes('WinUI') && pressable(s, 'Button_Next') &&
      labels(s).some((l) => l.path.startsWith('WinUI/') && l.path.includes('LabelCoin/') && l.text === '30') },
];

// A PNG's pixels as { w, h, rgb } (8-bit RGB or RGBA, not interlaced, as
// screenshots are written; the alpha left out).
function pixelsOf(png) {
  assert.equal(png.toString('latin1', 1, 4), 'PNG');
  let at = 8, w = 0, h = 0, channels = 0;
  const parts = [];
  while (at < png.length) {
    const n = png.readUInt32BE(at), type = png.toString('latin1', at + 4, at + 8), body = png.subarray(at + 8, at + 8 + n);
    if (type === 'IHDR') {
      w = body.readUInt32BE(0);
      h = body.readUInt32BE(4);
      assert.ok(body[8] === 8 && (body[9] === 2 || body[9] === 6) && body[12] === 0, 'an 8-bit RGB(A) PNG');
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') parts.push(body);
    at += 12 + n;
  }
  const raw = zlib.inflateSync(Buffer.concat(parts)), stride = w * channels, rgb = new Uint8Array(w * h * 3);
  let prev = new Uint8Array(stride), line = new Uint8Array(stride);
  for (let y = 0; y < h; ++y) {
    const f = raw[y * (stride + 1)], src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? line[x - channels] : 0, b = prev[x], c = x >= channels ? prev[x - channels] : 0;
      let p = 0;
      if (f === 1) p = a;
      else if (f === 2) p = b;
      else if (f === 3) p = (a + b) >> 1;
      else if (f === 4) {
        const q = a + b - c, pa = Math.abs(q - a), pb = Math.abs(q - b), pc = Math.abs(q - c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[x] = (src[x] + p) & 255;
    }
    for (let x = 0; x < w; ++x)
      for (let k = 0; k < 3; ++k) rgb[(y * w + x) * 3 + k] = line[x * channels + k];
    [prev, line] = [line, prev];
  }
  return { w, h, rgb };
}

// The largest difference of the three channels at pixel i.
const apart = (p, q, i) => Math.max(Math.abs(p.rgb[3 * i] - q.rgb[3 * i]), Math.abs(p.rgb[3 * i + 1] - q.rgb[3 * i + 1]),
                                    Math.abs(p.rgb[3 * i + 2] - q.rgb[3 * i + 2]));

// Each screen four times over most of a second, to see what moves (the
// win's needle sweeps its bar in 0.9 s).
const frames = 4, apartSeconds = 0.25;

// The desktop build's screenshots of `screens` ({ name, native: script lines
// that reach it, back: lines that leave it }), played in one run at 540 x 960
// with reduced motion: name -> its frames. Null without a desktop build.
function desktopShots(t, screens, args = []) {
  const native = process.env.WRIGGLE_NATIVE;
  if (!native || !fs.existsSync(native)) return null;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'wriggle-native-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  const shotOf = (sc, k) => path.join(work, `${sc.name}-${k}.png`);
  const script = screens.map((sc) => [sc.native, ...Array.from({ length: frames }, (_, k) =>
    `${k ? `wait ${apartSeconds}\n` : ''}shot ${shotOf(sc, k)}`), sc.back || ''].join('\n')).join('\n');
  fs.writeFileSync(path.join(work, 'screens.txt'), script + '\n');
  execFileSync(native, ['--script', path.join(work, 'screens.txt'), '--size', '540x960', '--reduce-motion',
                        '--data-dir', path.join(work, 'data'), '--assets', process.env.WRIGGLE_ASSETS, ...args],
               { stdio: 'inherit' });
  return Object.fromEntries(screens.map((sc) => [sc.name, Array.from({ length: frames }, (_, k) => shotOf(sc, k))]));
}

// A page at 540 x 960 with reduced motion, as the desktop's screenshots are taken.
async function pageLikeTheDesktop(t, options = {}) {
  const browser = await launch();
  t.after(() => browser.close());
  const context = await browser.newContext({ viewport: { width: 540, height: 960 }, ...options });
  await context.addInitScript(() => {
    window.wriggleArguments = ['--assets', '/assets', '--data-dir', '/data', '--reduce-motion'];
  });
  const page = await context.newPage();
  return page;
}

// The page shows what the desktop showed (`desktop`: its frames' files) but
// for roundings, leaving out what moves by itself in either.
async function assertLooksLikeTheDesktop(page, name, desktop) {
  // The page's own button is not the game's drawing.
  await page.addStyleTag({ content: '#fullscreen { visibility: hidden !important; }' });
  const grab = async () => pixelsOf(await page.screenshot({ scale: 'css' }));
  const wanted = desktop.map((f) => pixelsOf(fs.readFileSync(f)));
  const want = wanted[0];
  // At rest: no more than a few per cent of the pixels change from frame to frame.
  let a, moving;
  for (let tries = 0; ; ++tries) {
    await page.waitForTimeout(300);
    const shown = [];
    for (let k = 0; k < frames; ++k) {
      if (k) await page.waitForTimeout(apartSeconds * 1000);
      shown.push(await grab());
    }
    a = shown[0];
    for (const f of [...shown, ...wanted]) assert.deepEqual([f.w, f.h], [want.w, want.h], 'every picture of the same size');
    moving = [];
    for (let i = 0; i < a.w * a.h; ++i)
      if (shown.some((f) => apart(a, f, i)) || wanted.some((f) => apart(want, f, i))) moving.push(i);
    if (moving.length < a.w * a.h * 0.05 || tries >= 4) break;
  }
  fs.writeFileSync(path.join(artefacts, `look-${name}-page.png`), await page.screenshot({ scale: 'css' }));
  fs.copyFileSync(desktop[0], path.join(artefacts, `look-${name}-desktop.png`));
  // What moves, with a margin (the desktop caught it elsewhere in its motion), is left out.
  const r = 10, near = new Uint8Array(a.w * a.h);
  for (const i of moving) {
    const x = i % a.w, y = (i - x) / a.w;
    for (let yy = Math.max(0, y - r); yy <= Math.min(a.h - 1, y + r); ++yy)
      near.fill(1, yy * a.w + Math.max(0, x - r), yy * a.w + Math.min(a.w, x + r + 1));
  }
  let off = 0, still = 0, worst = 0;
  for (let i = 0; i < a.w * a.h; ++i) {
    if (near[i]) continue;
    ++still;
    const d = apart(a, want, i);
    worst = Math.max(worst, d);
    if (d > 12) ++off;
  }
  assert.ok(still > a.w * a.h * 0.8, `${name}: only ${still} of ${a.w * a.h} pixels stand still`);
  // A rounding apart at most: the rays' edges drawn a pixel wider, or a
  // line of text kerned otherwise, is a thousand pixels or more.
  assert.ok(off <= still * 0.0005, `${name}: ${off} pixels differ from the desktop's by more than 12 levels ` +
    `(the worst by ${worst}); see look-${name}-*.png in ${artefacts}`);
}

test('every screen in the browser looks as it does on the desktop', async (t) => {
  const desktop = desktopShots(t, screens);
  if (!desktop) {
    t.skip('no desktop build to compare with (WRIGGLE_NATIVE)');
    return;
  }
  const page = await pageLikeTheDesktop(t);
  const errors = watchErrors(page);
  let s = await open(page, () => page.goto(url));
  for (const sc of screens) {
    await t.test(sc.name, async () => {
      for (const d of sc.keys ? solution : []) {
        const before = JSON.stringify(s.head);
        await page.keyboard.press(arrows[d]);
        s = await until(page, `${arrows[d]} to move the worm`,
          (n) => n.levelDone || (JSON.stringify(n.head) !== before && n.canMove));
      }
      for (const name of sc.page || []) await click(page, await state(page), name);
      s = await until(page, sc.name, sc.ready, 10000);
      try {
        await assertLooksLikeTheDesktop(page, sc.name, desktop[sc.name]);
      } finally {
        // Back for the next screen, whatever this one showed.
        if (sc.pageBack) {
          await click(page, s, sc.pageBack);
          s = await until(page, 'home again', (n) => panels(n).length === 1 && onHome(n) && pressable(n, 'Button_PlayNow'));
        }
      }
    });
  }
  assert.deepEqual(errors, []);
});

// The fonts of Chinese, Japanese and Korean are fetched only for their
// language: a player of another never downloads or holds them.
test('Japanese letters come with Japanese only, and show', async (t) => {
  const fontRequests = (page) => {
    const asked = [];
    page.on('request', (r) => { if (new URL(r.url()).pathname.includes('/fonts/')) asked.push(r.url()); });
    return asked;
  };
  const chosen = desktopShots(t, [{ name: 'language-ja', native: 'tap HomeUI/TopBar/Button_Setting\nwait 1\n' +
    'tap SettingUI/Button_Accessibility\nwait 1\n' + 'tap AccessibilityUI/Button_Language\nwait 0.3\n'.repeat(8) + 'wait 1' }]);
  const japanese = desktopShots(t, [{ name: 'home-ja', native: 'wait 1.5' }], ['--language', 'ja']);

  await t.test('an English player fetches none, and gets them on choosing Japanese', async () => {
    const page = await pageLikeTheDesktop(t, { locale: 'en-US' });
    const asked = fontRequests(page);
    const errors = watchErrors(page);
    let s = await open(page, () => page.goto(url));
    assert.deepEqual(asked, [], 'no font fetched for English');
    assert.equal(await page.evaluate(() => FS.analyzePath('/assets/fonts/NotoSansCJKjp-Wriggle.ttf').exists), false,
                 'none in the asset folder');
    await click(page, s, 'TopBar/Button_Setting');
    await click(page, await state(page), 'Button_Accessibility');
    // SYSTEM, English, ... Русский, 日本語.
    for (let i = 0; i < 8; ++i) {
      s = await state(page);
      const before = labelText(s, 'Button_Language/Caption')[0];
      await click(page, s, 'AccessibilityUI/Button_Language');
      await until(page, 'the next language', (n) => labelText(n, 'Button_Language/Caption')[0] !== before);
    }
    s = await state(page);
    assert.deepEqual(labelText(s, 'Button_Language/Caption'), ['日本語']);
    await page.waitForFunction(() => FS.analyzePath('/assets/fonts/NotoSansCJKjp-Wriggle-Bold.ttf').exists &&
      FS.analyzePath('/assets/fonts/NotoSansCJKjp-Wriggle.ttf').exists, null, { timeout: 10000 });
    assert.ok(asked.length >= 2 && asked.every((u) => /NotoSansCJKjp/.test(u)), `only the Japanese fonts: ${asked}`);
    if (chosen) await assertLooksLikeTheDesktop(page, 'language-ja', chosen['language-ja']);
    assert.deepEqual(errors, []);
  });

  await t.test('a browser in Japanese has them before the first frame', async () => {
    const page = await pageLikeTheDesktop(t, { locale: 'ja-JP' });
    const errors = watchErrors(page);
    await page.goto(url);
    await page.waitForFunction(() => window.Module && Module.frames > 0, null, { timeout: 30000 });
    assert.ok(await page.evaluate(() => FS.analyzePath('/assets/fonts/NotoSansCJKjp-Wriggle.ttf').exists),
              'in the asset folder at the first frame');
    await until(page, 'the home screen', (s) => onHome(s) && pressable(s, 'Button_PlayNow'));
    if (japanese) await assertLooksLikeTheDesktop(page, 'home-ja', japanese['home-ja']);
    assert.deepEqual(errors, []);
  });
});

// A code copied from a chat message: PASTE CODE reads the browser's clipboard
// where the player allows it, and the game's own copy where not.
test('PASTE CODE in My levels opens a level from the browser clipboard', async (t) => {
  const browser = await launch();
  t.after(() => browser.close());
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  const page = await context.newPage();
  const errors = watchErrors(page);
  let s = await open(page, () => page.goto(url));
  const openMyLevels = async () => {
    await click(page, await state(page), 'Button_MyLevels');
    return until(page, 'My levels', (s) => panels(s).includes('MyLevelsUI') && pressable(s, 'Button_OpenCode'));
  };

  await t.test('refused, it says the clipboard holds no level', async () => {
    s = await openMyLevels();
    await click(page, s, 'Button_OpenCode');
    s = await until(page, 'the answer to an empty clipboard', (s) => panels(s).includes('MessageUI') &&
      pressable(s, 'Button_Ok'));
    await click(page, s, 'Button_Ok');
    await until(page, 'My levels again', (s) => !panels(s).includes('MessageUI') && pressable(s, 'Button_OpenCode'));
  });

  await t.test('allowed, it opens the copied level', async () => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(url).origin });
    // Level 3 of the campaign as a code (wriggle code), as a chat would hold it.
    const code = 'oRh3GMBWEMSMkOUM0AAAAAAABgBVad4qqqKqCO2n_HF__k__gFdtJA';
    await page.evaluate((text) => navigator.clipboard.writeText(text), `  ${url}#level=${code}\n`);
    s = await state(page);
    await click(page, s, 'Button_OpenCode');
    s = await until(page, 'the pasted level', inLevel(0));
    assertFramed(s, 'the pasted level');
    assert.deepEqual(errors, []);
  });
});

// The check runs in the page itself, a slice of search a frame.
test('CHECK in the level editor solves a new level in the browser', async (t) => {
  const browser = await launch();
  t.after(() => browser.close());
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  const page = await context.newPage();
  const errors = watchErrors(page);
  let s = await open(page, () => page.goto(url));
  await click(page, s, 'Button_MyLevels');
  s = await until(page, 'My levels', (s) => pressable(s, 'Button_New'));
  await click(page, s, 'Button_New');
  s = await until(page, 'the editor', (s) => pressable(s, 'Button_Check'));
  await click(page, s, 'Button_Check');
  s = await until(page, 'the check\'s answer', (s) => labelText(s, '/Status').some((t) => t.startsWith('Solvable in 5 moves')));
  assert.match(labelText(s, '/Status')[0], /difficulty/);
  assert.deepEqual(errors, []);
});

// The win is written the moment the worm reaches the exit, before the win sequence.
test('a tab closed right after the winning move keeps the level', async (t) => {
  const browser = await launch();
  t.after(() => browser.close());
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  let page = await context.newPage();
  const errors = watchErrors(page);
  await open(page, () => page.goto(url));
  await click(page, await state(page), 'Button_PlayNow');
  let s = await until(page, 'level 1 to take moves', inLevel(1));
  for (const d of solution) {
    const before = JSON.stringify(s.head);
    await page.keyboard.press(arrows[d]);
    s = await until(page, `${arrows[d]} to move the worm`,
      (n) => n.levelDone || (JSON.stringify(n.head) !== before && n.canMove));
  }
  // The player closes the tab while the win sequence plays.
  await page.waitForTimeout(150);
  await page.close();
  page = await context.newPage();
  s = await open(page, () => page.goto(url));
  assert.deepEqual(labelText(s, 'Button_PlayNow/LevelText'), ['LEVEL 2'], 'the win was stored when it happened');
  assert.deepEqual(errors, []);
});

test('on a phone, by touch alone', async (t) => {
  // A phone of today: 390 x 844 CSS pixels at 3x, a touch screen and no mouse;
  // a profile on disk, as installing needs (a private window cannot install).
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'wriggle-phone-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.WRIGGLE_CHROMIUM, headless: true, args: browserArgs,
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  });
  t.after(async () => { await context.close(); fs.rmSync(profile, { recursive: true, force: true }); });
  await context.addInitScript(soundOnlyAfterAGesture);
  const page = context.pages()[0] || await context.newPage();
  const errors = watchErrors(page);

  await t.test('the loading screen shows real progress, then the home screen', async () => {
    // The download held back at its middle, to see the page's own loading screen.
    let release;
    const held = new Promise((r) => { release = r; });
    await page.route('**/index.data*', async (route) => { await held; await route.continue(); }, { times: 1 });
    await page.goto(url);
    await page.waitForFunction(() => {
      const bar = document.getElementById('bar');
      return bar && Number(bar.getAttribute('aria-valuenow')) > 0;
    }, null, { timeout: 20000 });
    const loading = await page.evaluate(() => ({
      shown: getComputedStyle(document.getElementById('loading')).display !== 'none',
      pct: Number(document.getElementById('bar').getAttribute('aria-valuenow')),
    }));
    assert.ok(loading.shown && loading.pct > 0 && loading.pct < 100, JSON.stringify(loading));
    await shot(page, 'phone-0-loading');
    release();
    const s = await open(page, async () => {});
    assert.deepEqual(labelText(s, 'Button_PlayNow/LevelText'), ['LEVEL 1']);
    // Drawn at a capped size: sharp, and few enough pixels to keep the frame rate.
    const canvas = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    assert.ok(canvas[0] * canvas[1] <= 1.05e6 && canvas[0] >= 390 * 1.7, `canvas ${canvas}`);
    await assertFullscreenButtonCoversNothing(page, 'home in portrait');
    await page.waitForFunction(() => getComputedStyle(document.getElementById('loading')).display === 'none');
    await shot(page, 'phone-1-home-portrait');
  });

  await t.test('sound starts with the first tap', async () => {
    assert.equal(await page.evaluate(() => Module.audioContext && Module.audioContext.state), 'suspended');
    await tap(page, await state(page), 'Button_Setting');
    await page.waitForFunction(() => Module.audioContext.state === 'running', null, { timeout: 5000 });
    let s = await until(page, 'the settings', (s) => panels(s).includes('SettingUI') && pressable(s, 'Button_Close'));
    await tap(page, s, 'Button_Close');
    await until(page, 'the settings to close', (s) => !panels(s).includes('SettingUI'));
  });

  await t.test('level 1 is won by taps on the move pad', async () => {
    await tap(page, await state(page), 'Button_PlayNow');
    let s = await until(page, 'level 1 to take moves', inLevel(1));
    assertFramed(s, 'level 1 in portrait');
    await shot(page, 'phone-2-level-1-portrait');
    for (const d of solution) {
      s = await until(page, `${pads[d]} to take a tap`, (n) => n.canMove && pressable(n, pads[d]));
      const before = JSON.stringify(s.head);
      await tap(page, s, pads[d]);
      s = await until(page, `a tap on ${pads[d]} to move the worm`,
        (n) => n.levelDone || (JSON.stringify(n.head) !== before && n.canMove));
    }
    s = await until(page, 'the win screen', (s) => panels(s).includes('WinUI') && pressable(s, 'Button_Next'), 8000);
    await page.waitForTimeout(800);
    await shot(page, 'phone-3-won');
    await tap(page, s, 'Button_Next');
    await until(page, 'level 2', inLevel(2));
  });

  await t.test('turned to landscape and back mid-level, the board stays framed', async () => {
    await page.setViewportSize({ width: 844, height: 390 });
    // The game's area at its widest shape, letterboxed in the middle of the landscape screen.
    let s = await until(page, 'the landscape frame', (s) => s.screen[0] > s.screen[1] * 0.75 && !!s.board);
    await page.waitForTimeout(300);
    s = await state(page);
    assertFramed(s, 'level 2 turned to landscape');
    await shot(page, 'phone-4-level-2-landscape');
    await page.setViewportSize({ width: 390, height: 844 });
    s = await until(page, 'the portrait frame', (s) => s.screen[0] < s.screen[1] * 0.5);
    await page.waitForTimeout(300);
    assertFramed(await state(page), 'level 2 turned back to portrait');
  });

  await t.test('buttons take taps in landscape, letterboxed', async () => {
    await page.setViewportSize({ width: 844, height: 390 });
    let s = await until(page, 'the home button', (s) => pressable(s, 'Button_Home') && s.screen[0] > s.screen[1] * 0.75);
    await tap(page, s, 'Button_Home');
    s = await until(page, 'the home screen', (s) => onHome(s) && pressable(s, 'Button_Setting'));
    await page.waitForTimeout(500);  // the page places its button at its next look
    await assertFullscreenButtonCoversNothing(page, 'home in landscape');
    await shot(page, 'phone-5-home-landscape');
    await tap(page, s, 'Button_Setting');
    s = await until(page, 'the settings', (s) => panels(s).includes('SettingUI') && pressable(s, 'Button_Close'));
    await tap(page, s, 'Button_Close');
    s = await until(page, 'the settings to close', (s) => !panels(s).includes('SettingUI') && pressable(s, 'Button_SelectLevel'));
    await tap(page, s, 'Button_SelectLevel');
    s = await until(page, 'the level selection', (s) => panels(s).includes('SelectLevelUI') && pressable(s, 'Buutton_Back'));
    await tap(page, s, 'Buutton_Back');
    await until(page, 'home again', (s) => onHome(s) && !panels(s).includes('SelectLevelUI'));
    await page.setViewportSize({ width: 390, height: 844 });
  });

  await t.test('the fullscreen button covers no button of the game at any shape', async () => {
    // Tall and narrow, nearly square, a desktop window (the phone's two shapes are checked above).
    for (const [w, h] of [[300, 900], [600, 500], [1024, 768]]) {
      await page.setViewportSize({ width: w, height: h });
      await page.waitForTimeout(900);  // the game lays out again, then the page places its button
      await until(page, `home at ${w} x ${h}`, (s) => onHome(s) && pressable(s, 'Button_Setting'));
      await assertFullscreenButtonCoversNothing(page, `home at ${w} x ${h}`);
    }
    await page.setViewportSize({ width: 390, height: 844 });
  });

  await t.test('a hidden tab stops its frames and music and saves', async () => {
    await until(page, 'the music', (s) => s.music === true);
    const runs = await page.evaluate(() => Module.persistRuns());
    const hide = (hidden) => page.evaluate((hidden) => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await hide(true);
    const f0 = await page.evaluate(() => Module.frames);
    await page.waitForTimeout(300);
    const s = await state(page);
    assert.equal(await page.evaluate(() => Module.frames), f0, 'no frames while hidden');
    assert.equal(s.music, false, 'the music waits');
    assert.ok(await page.evaluate(() => Module.persistRuns()) > runs, 'the progress was saved');
    await hide(false);
    await page.waitForFunction((f0) => Module.frames > f0 + 5, f0, { timeout: 5000 });
    await until(page, 'the music again', (s) => s.music === true && !s.hidden);
  });

  await t.test('it installs: a manifest with its icons, and a worker that controls the page', async () => {
    await page.waitForFunction(async () => {
      const r = await navigator.serviceWorker.ready;
      return !!r.active && !!navigator.serviceWorker.controller;
    }, null, { timeout: 30000 });
    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, [], 'Chromium finds it installable');
    const manifest = await page.evaluate(async () => {
      const link = document.querySelector('link[rel=manifest]');
      return (await fetch(link.href)).json();
    });
    for (const key of ['name', 'short_name', 'start_url', 'theme_color', 'background_color'])
      assert.ok(manifest[key], `manifest ${key}`);
    assert.equal(manifest.display, 'standalone');
    assert.equal(manifest.orientation, 'portrait');
    const sizes = manifest.icons.filter((i) => i.type === 'image/png').map((i) => i.sizes);
    assert.ok(sizes.includes('192x192') && sizes.includes('512x512'), JSON.stringify(manifest.icons));
    assert.ok(manifest.icons.some((i) => i.purpose === 'maskable'), 'a maskable icon');
    // Each picture is there, and as big as it says.
    for (const icon of manifest.icons.filter((i) => i.type === 'image/png')) {
      const [w, h] = await page.evaluate(async (src) => {
        const bytes = new DataView(await (await fetch(src)).arrayBuffer());
        return [bytes.getUint32(16), bytes.getUint32(20)];  // the PNG header's width and height
      }, icon.src);
      assert.equal(`${w}x${h}`, icon.sizes, icon.src);
    }
    assert.ok(await page.evaluate(async () => (await fetch('favicon.ico')).ok), 'a favicon');
  });

  await t.test('with no network it starts again from its cache', async () => {
    await context.setOffline(true);
    const s = await open(page, () => page.reload());
    assert.deepEqual(labelText(s, 'Button_PlayNow/LevelText'), ['LEVEL 2'], 'with the progress kept');
    await shot(page, 'phone-6-offline');
    await tap(page, s, 'Button_PlayNow');
    await until(page, 'level 2, offline', inLevel(2));
    await context.setOffline(false);
  });

  await t.test('a damaged cache is dropped and filled again, never mixed', async () => {
    const keys = async () => page.evaluate(async () => {
      const names = (await caches.keys()).filter((k) => k.startsWith('wriggle-'));
      if (names.length !== 1) return names;
      const cache = await caches.open(names[0]);
      return (await cache.keys()).length;
    });
    const whole = await keys();
    assert.ok(typeof whole === 'number' && whole >= 10, `one cache of every file: ${JSON.stringify(whole)}`);
    // One file lost, another replaced by one of some other build.
    await page.evaluate(async () => {
      const name = (await caches.keys()).find((k) => k.startsWith('wriggle-'));
      const cache = await caches.open(name);
      await cache.delete('index.data');
      await cache.put('index.wasm', new Response('not this build', { headers: { 'X-Wriggle-Version': 'older' } }));
    });
    const s = await open(page, () => page.reload());
    assert.deepEqual(labelText(s, 'Button_PlayNow/LevelText'), ['LEVEL 2']);
    await page.waitForFunction(async (whole) => {
      const name = (await caches.keys()).find((k) => k.startsWith('wriggle-'));
      if (!name) return false;
      const cache = await caches.open(name);
      const wasm = await cache.match('index.wasm');
      return (await cache.keys()).length === whole && wasm && wasm.headers.get('X-Wriggle-Version') !== 'older';
    }, whole, { timeout: 20000 });
    // And it starts offline again.
    await context.setOffline(true);
    await open(page, () => page.reload());
    await context.setOffline(false);
    assert.deepEqual(errors, []);
  });
});
