// A shared level code opened in the browser build from the page address
// (#level=CODE), played and won there. Run by docs/editor/make.
import { createRequire } from 'node:module';
import path from 'node:path';

const require = createRequire(path.join(process.cwd(), 'package.json'));
const { chromium } = require('playwright-core');
const { WRIGGLE_URL: url, WRIGGLE_CODE: code, WRIGGLE_OUT: out, WRIGGLE_CHROMIUM: exe } = process.env;

const state = async (page) => JSON.parse(await page.evaluate(() => Module.ccall('wriggle_state', 'string')));
async function until(page, what, check, timeout = 30000) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    try { last = await state(page); if (check(last)) return last; } catch (e) { /* not started yet */ }
    await page.waitForTimeout(100);
  }
  throw new Error(`waited for ${what}; last state: ${JSON.stringify(last)}`);
}
const labels = (s) => (s.ui && s.ui.labels) || [];
const says = (s, text) => labels(s).some((l) => l.text === text);

const browser = await chromium.launch({ executablePath: exe, headless: true });
const page = await browser.newPage({ viewport: { width: 540, height: 960 } });
await page.goto(url + '#level=' + code);
await until(page, 'the guest level', (s) => says(s, 'GUEST LEVEL') && s.canMove);
await page.screenshot({ path: path.join(out, 'browser_code.png') });
// The level's shortest solution, found by the editor's check.
for (const key of ['ArrowUp', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowDown', 'ArrowRight']) {
  await until(page, 'the worm to stop', (s) => s.canMove || s.levelDone);
  await page.keyboard.press(key);
  await page.waitForTimeout(350);
}
await until(page, 'the win', (s) => says(s, 'You solved this level!'));
await page.screenshot({ path: path.join(out, 'browser_won.png') });
console.log('opened and won in the browser: ' + url + '#level=' + code);
await browser.close();
