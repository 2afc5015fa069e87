// The gallery in a real browser: writes it into a temporary folder, opens every page from file://
// in headless Chromium and checks that every picture loads, that there is one picture for every
// case in every family, appearance and rendering mode, that every link is on top where the widget
// draws it, that nothing outside the folder is fetched and that the page logs no error.
//
// Usage: node check-gallery.mjs VEXLA_WIDGET [SCREENSHOT_FOLDER]
// Exits 0 when every check holds, 1 when one fails, 77 (skipped) without Chromium.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const kSkipped = 77;
const kChromium = process.env.CHROMIUM || '/usr/bin/chromium';

const kCases = [
  'empty', 'score-100', 'score-90', 'score-89', 'score-75', 'score-74', 'score-50', 'score-49',
  'score-0', 'junk-absent', 'junk-zero', 'junk-positive', 'bytes-zero', 'bytes-one',
  'bytes-largest', 'bytes-negative', 'disk-full', 'disk-free-above-total',
];
// The medium widget offers the clean link exactly when there is junk to clean.
const kWithoutJunk = new Set(['empty', 'junk-absent', 'junk-zero', 'bytes-zero', 'bytes-negative']);
const kFamilies = ['small', 'medium'];
const kAppearances = ['dark', 'light'];
const kModes = ['full-color', 'accented'];
const kWidgetURL = 'vexlamac://open/health';
const kCleanURL = 'vexlamac://clean';
const kScale = 2;

const failures = [];
function check(condition, message) {
  if (!condition) failures.push(message);
  return condition;
}

const [binary, screenshots] = process.argv.slice(2);
if (!binary) {
  console.error('usage: node check-gallery.mjs VEXLA_WIDGET [SCREENSHOT_FOLDER]');
  process.exit(2);
}
if (!fs.existsSync(kChromium)) {
  console.log(`skipped: no Chromium at ${kChromium}`);
  process.exit(kSkipped);
}
const { default: puppeteer } = await import('puppeteer-core');

// The languages the gallery must have a page for besides English: the catalogues beside the binary.
function catalogues() {
  const folder = path.join(path.dirname(binary), 'locale');
  if (!fs.existsSync(folder)) return [];
  return fs.readdirSync(folder).filter((language) =>
    fs.existsSync(path.join(folder, language, 'LC_MESSAGES', 'vexla-widget.mo')));
}

// Inside the page: what every figure shows, and what a click at each link's centre and elsewhere
// on the picture would reach.
function inspectFigures() {
  const inside = (x, y, r) => x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  return [...document.querySelectorAll('figure')].map((figure) => {
    figure.scrollIntoView({ block: 'center', inline: 'center' });
    const img = figure.querySelector('img');
    const picture = img.getBoundingClientRect();
    const links = [...figure.querySelectorAll('a.link')].map((a) => {
      const r = a.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      return { href: a.getAttribute('href'), width: r.width, height: r.height, onTop: hit === a };
    });
    // A point of the picture outside every link: the widget's own URL is there.
    const linkRects = [...figure.querySelectorAll('a.link')].map((a) => a.getBoundingClientRect());
    const candidates = [[0.5, 0.5], [0.2, 0.5], [0.5, 0.2], [0.8, 0.8]].map(([fx, fy]) =>
      [picture.left + picture.width * fx, picture.top + picture.height * fy]);
    const free = candidates.find(([x, y]) => !linkRects.some((r) => inside(x, y, r)));
    const elsewhere = free ? document.elementFromPoint(free[0], free[1])?.closest('a') : null;
    return {
      caseId: figure.dataset.case,
      family: figure.dataset.family,
      appearance: figure.dataset.appearance,
      mode: figure.dataset.mode,
      src: img.getAttribute('src'),
      complete: img.complete,
      naturalWidth: img.naturalWidth,
      naturalHeight: img.naturalHeight,
      width: picture.width,
      height: picture.height,
      caption: figure.querySelector('figcaption')?.textContent ?? '',
      alt: img.getAttribute('alt') ?? '',
      links,
      elsewhere: elsewhere ? elsewhere.getAttribute('href') : null,
    };
  });
}

function checkFigures(page, figures) {
  const expected = kCases.length * kFamilies.length * kAppearances.length * kModes.length;
  check(figures.length === expected, `${page}: ${figures.length} pictures, not ${expected}`);
  const seen = new Set();
  for (const figure of figures) {
    const name = `${page}: ${figure.caseId} ${figure.family} ${figure.appearance} ${figure.mode}`;
    check(kCases.includes(figure.caseId) && kFamilies.includes(figure.family) &&
          kAppearances.includes(figure.appearance) && kModes.includes(figure.mode), `${name}: no such case`);
    check(!seen.has(name), `${name}: shown twice`);
    seen.add(name);
    check(figure.complete && figure.naturalWidth > 0, `${name}: the picture did not load`);
    check(figure.naturalWidth === figure.width * kScale && figure.naturalHeight === figure.height * kScale,
          `${name}: ${figure.naturalWidth}×${figure.naturalHeight} pixels shown at ${figure.width}×${figure.height}`);
    check(figure.caption.trim().length > 0, `${name}: no caption`);
    // The alternative text is what a screen reader meets in the widget: the brand, shown verbatim in
    // every layout and language, among it.
    check(figure.alt.split(', ').includes('Vexla') && figure.alt !== figure.caption,
          `${name}: alternative text ${JSON.stringify(figure.alt)}`);
    const wantsClean = figure.family === 'medium' && !kWithoutJunk.has(figure.caseId);
    const clean = figure.links.filter((link) => link.href === kCleanURL);
    check(clean.length === (wantsClean ? 1 : 0) && figure.links.length === clean.length,
          `${name}: links ${JSON.stringify(figure.links.map((link) => link.href))}`);
    for (const link of figure.links) {
      check(link.width > 0 && link.height > 0, `${name}: an empty region for ${link.href}`);
      check(link.onTop, `${name}: ${link.href} is not on top at its region's centre`);
    }
    check(figure.elsewhere === kWidgetURL, `${name}: the picture opens ${figure.elsewhere}, not ${kWidgetURL}`);
  }
}

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vexla-gallery-'));
let browser;
try {
  // The plain environment tests give the host: the C locale, so the languages come from LANGUAGE.
  const run = spawnSync(binary, ['gallery', '--out-dir', folder],
                        { env: { PATH: '/usr/bin:/bin' }, encoding: 'utf8', timeout: 45000 });
  if (!check(run.status === 0, `gallery exited with ${run.status ?? run.signal}: ${run.stderr}`)) {
    throw new Error('no gallery');
  }

  const args = ['--disable-gpu', '--disable-dev-shm-usage'];
  // Chromium refuses to run as root inside its own sandbox.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  // headless: true is Chromium's new headless mode (--headless=new).
  browser = await puppeteer.launch({
    executablePath: kChromium, headless: true, args, defaultViewport: { width: 1400, height: 1000 },
  });

  const visit = async (file) => {
    const page = await browser.newPage();
    page.on('console', (message) => {
      if (message.type() === 'error') failures.push(`${file}: console error: ${message.text()}`);
    });
    page.on('pageerror', (error) => failures.push(`${file}: page error: ${error.message}`));
    page.on('requestfailed', (request) => failures.push(`${file}: failed to load ${request.url()}`));
    page.on('request', (request) => {
      const url = request.url();
      const local = url.startsWith('file://') &&
        !path.relative(folder, fileURLToPath(url)).startsWith('..');
      check(local, `${file}: a request outside the folder: ${url}`);
    });
    await page.goto(pathToFileURL(path.join(folder, file)).href, { waitUntil: 'load' });
    return page;
  };

  // Every page lists every page, English first; one page per catalogue besides.
  const index = await visit('index.html');
  const navigation = await index.$$eval('nav a', (links) => links.map((a) => a.getAttribute('href')));
  check(navigation[0] === 'index.html', `the first page is ${navigation[0]}, not index.html`);
  check(navigation.length === 1 + catalogues().length,
        `pages ${JSON.stringify(navigation)} for catalogues ${JSON.stringify(catalogues())}`);
  const pictureOf = new Map();
  for (const file of navigation) {
    const page = file === 'index.html' ? index : await visit(file);
    const links = await page.$$eval('nav a', (all) => all.map((a) => a.getAttribute('href')));
    check(JSON.stringify(links) === JSON.stringify(navigation), `${file}: pages ${JSON.stringify(links)}`);
    const figures = await page.evaluate(inspectFigures);
    checkFigures(file, figures);
    const empty = figures.find((figure) => figure.caseId === 'empty' && figure.family === 'medium');
    if (empty) pictureOf.set(file, fs.readFileSync(path.join(folder, empty.src)));
    if (screenshots) {
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.screenshot({ path: path.join(screenshots, `${file.replace(/\.html$/, '')}.png`) });
      await page.evaluate(() => document.querySelector('#case-junk-positive')?.scrollIntoView());
      await page.screenshot({ path: path.join(screenshots, `${file.replace(/\.html$/, '')}-junk.png`) });
    }
    await page.close();
  }
  // Each translation speaks its own language: its empty widget is not the English one.
  for (const [file, picture] of pictureOf) {
    if (file !== 'index.html') {
      check(!picture.equals(pictureOf.get('index.html')), `${file}: the empty widget is the English one`);
    }
  }
} catch (error) {
  if (error.message !== 'no gallery') failures.push(String(error.stack || error));
} finally {
  await browser?.close();
  fs.rmSync(folder, { recursive: true, force: true });
}

if (failures.length > 0) {
  console.error(failures.slice(0, 50).join('\n'));
  if (failures.length > 50) console.error(`... and ${failures.length - 50} more`);
  process.exit(1);
}
console.log('the gallery holds up in Chromium');
