// Drives the built editor page in headless Chromium. A stand-in for the plug-in defines
// IPlugSendMsg before the page's scripts run, records every message the page posts, and calls the
// page the way the plug-in does after a load: six descriptions, six values, the plug-in
// information, the user-preset list, then spectrum frames.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const buildDir = process.env.VARDEL_BUILD_DIR || path.join(root, 'build');
export const pageFile = path.join(buildDir, 'editor', 'page.html');
export const pageUrl = pathToFileURL(pageFile).href;
export const artifactsDir = path.join(buildDir, 'artifacts');

// This machine has no network: without these flags Chromium keeps trying to reach its services.
// Playwright gives every launch a fresh temporary profile.
const kChromiumArgs = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

export async function launchBrowser() {
  if (!fs.existsSync(pageFile)) throw new Error(`${pageFile} is missing: build the project first`);
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: kChromiumArgs });
}

// ---- what the plug-in sends ----

const f6 = (x) => x.toFixed(6); // printf's %f

// Parameter descriptions as the bridge writes them, blanks and all.
export const kDescriptions = [
  { id: 0, name: 'Effect amount', type: 'float', min: 0, max: 100, def: 50, step: 1, displayType: 0, label: '%' },
  { id: 1, name: 'Delta', type: 'bool', min: 0, max: 1, def: 0, step: 1, displayType: 0, label: '' },
  { id: 2, name: 'Bypass', type: 'bool', min: 0, max: 1, def: 0, step: 1, displayType: 0, label: '' },
  { id: 3, name: 'Learn mode', type: 'enum', min: 0, max: 1, def: 0, step: 1, displayType: 0, label: '' },
  { id: 4, name: 'Lower Limit', type: 'float', min: 20, max: 1000, def: 20, step: 0.1, displayType: 1, label: 'Hz' },
  { id: 5, name: 'Upper Limit', type: 'float', min: 1000, max: 20000, def: 20000, step: 0.1, displayType: 1, label: 'Hz' },
].map((d) => ({
  ...d,
  text: `{"id":${d.id}, "name":"${d.name}", "type":"${d.type}", "min":${f6(d.min)}, "max":${f6(d.max)}, ` +
    `"default":${f6(d.def)}, "step":${f6(d.step)}, "rate":"control","displayType":${d.displayType},"label":"${d.label}"}`,
}));

export const kFactoryPresets = [
  'Empty', 'Bass Guitar', 'Distorted Guitar', 'Drums Bus', 'Drums Kick', 'Drums Overheads', 'Drums Room',
  'Drums Snare', 'Drums Tom', 'Guitars Bus', 'Master Full Band', 'Synth & Keyboards', 'Vocal Bus', 'Vocals',
];

export function pluginInfo(overrides = {}) {
  return {
    buildDate: 'Sep  4 2024', copyright: '\u00a9 2026 Vardel', dark: 0, factoryPresets: kFactoryPresets,
    height: 600, manufacturer: 'Vardel', name: 'VardelOrvanthe', trackname: '', version: '1.1.2', width: 800,
    ...overrides,
  };
}

const base64 = (text) => Buffer.from(text, 'utf8').toString('base64');
const bufferSize = (bytes) => Math.floor((bytes + 2) / 3) * 4 + 1;

export const scmfd = (index, text) => `SCMFD(${index}, -1, ${bufferSize(Buffer.byteLength(text))}, "${base64(text)}")`;
export const spvfd = (index, value) => `SPVFD(${index}, ${f6(value)})`;
export const samfd = (tag, text) => `SAMFD(${tag}, ${bufferSize(Buffer.byteLength(text))}, "${base64(text)}")`;

// Normalised defaults: 50 % of 0..100, off, off, Auto, 20 Hz, 20000 Hz.
export const kDefaultValues = [0.5, 0, 0, 0, 0, 1];

// A spectrum frame as the plug-in writes it: 256 log-spaced points from 20 Hz to 20 kHz.
export function spectrumFrame({ complete = true, input, output, cuts } = {}) {
  const freqs = [], inp = [], out = [], eq = [];
  for (let i = 0; i < 256; ++i) {
    const f = Math.floor(10 * 10 ** (i * 0.011764705882352941 + 1.3010299956639813)) / 10;
    freqs.push(f);
    inp.push(input ? input(i, f) : -40);
    out.push(output ? output(i, f) : -45);
    eq.push(cuts ? cuts(i, f) : -3);
  }
  return JSON.stringify({ complete, eq, freqs, in: inp, out });
}

// A plausible running mix: pink-ish slope with a few resonances, the output with them cut.
export function realisticFrame(complete = true, seed = 0) {
  const resonances = [[180, 9], [950, 12], [2600, 8], [5200, 6]];
  const bump = (f) => resonances.reduce((sum, [fc, g]) => sum + g * Math.exp(-((Math.log2(f / fc) * 6) ** 2)), 0);
  const noise = (i) => Math.sin(i * 12.9898 + seed * 78.233) * 1.5;
  const base = (f) => -18 - 9 * Math.log2(f / 100) * 0.5 - (f > 12000 ? (f - 12000) / 600 : 0);
  return spectrumFrame({
    complete,
    input: (i, f) => Math.max(-120, base(f) + bump(f) + noise(i)),
    output: (i, f) => Math.max(-120, base(f) + bump(f) * 0.15 + noise(i)),
    cuts: (i, f) => -resonances.reduce((sum, [fc, g]) => sum + g * 0.85 * Math.exp(-((Math.log2(f / fc) * 6) ** 2)), 0),
  });
}

// ---- a page under test ----

export class PageUnderTest {
  constructor(context, page) {
    this.context = context;
    this.page = page;
    this.errors = [];
    this.requests = [];
    page.on('pageerror', (err) => this.errors.push(err));
    page.on('request', (request) => {
      const url = request.url();
      if (url !== pageUrl && !url.startsWith('data:')) this.requests.push(url);
    });
  }

  // Runs script text in the page, as the plug-in's EvaluateJavaScript does.
  run(script) {
    return this.page.evaluate(script);
  }

  async sendLoadSequence({ values = kDefaultValues, info = pluginInfo(), presets = [] } = {}) {
    for (const d of kDescriptions) await this.run(scmfd(d.id, d.text));
    for (const [index, value] of values.entries()) await this.run(spvfd(index, value));
    await this.run(samfd(-2, JSON.stringify(info)));
    await this.run(samfd(200, JSON.stringify(presets)));
  }

  // Messages the page has posted since the last call, decoded: "data" of SAMFUI as its bytes.
  async takeSent() {
    const sent = await this.page.evaluate(() => window.__sent.splice(0));
    return sent.map((m) => (m.msg === 'SAMFUI' ? { ...m, text: Buffer.from(m.data, 'base64').toString('latin1') } : m));
  }

  async tagged(tag) {
    return (await this.takeSent()).filter((m) => m.msg === 'SAMFUI' && m.msgTag === tag);
  }

  // The page's current value text of a field.
  value(selector) {
    return this.page.$eval(selector, (el) => el.value);
  }

  box(selector) {
    return this.page.locator(selector).boundingBox();
  }

  // Drags vertically from the element's centre by dy whole pixels (negative is up), in steps of
  // whole pixels so that the distance the page sees is exactly dy.
  async drag(selector, dy, { steps = 4, shift = false, during = null } = {}) {
    const b = await this.box(selector);
    const x = Math.round(b.x + b.width / 2), y = Math.round(b.y + b.height / 2);
    const { mouse, keyboard } = this.page;
    await mouse.move(x, y);
    if (shift) await keyboard.down('Shift');
    await mouse.down();
    for (let k = 1; k <= steps; ++k) {
      await mouse.move(x, y + Math.round((dy * k) / steps));
      if (during && k === Math.ceil(steps / 2)) await during();
    }
    await mouse.up();
    if (shift) await keyboard.up('Shift');
  }

  // A control's state by its element id.
  control(id) {
    return this.page.evaluate((elementId) => {
      const c = GetControlById(elementId);
      return { value: c.getValue(), height: c._height, gearing: c._gearing, captured: c.isCaptured() };
    }, id);
  }

  close() {
    return this.context.close();
  }
}

// Opens the page in a new context. platform stands in for navigator.platform ("MacIntel",
// "Win32"); screen is what screen.width and screen.height report.
export async function openPage(browser, {
  viewport = { width: 800, height: 600 },
  screen = { width: 1920, height: 1080 },
  deviceScaleFactor = 1,
  platform = null,
  colorScheme = 'light',
  load = true,
  loadOptions = {},
} = {}) {
  const context = await browser.newContext({ viewport, screen, deviceScaleFactor, colorScheme });
  const page = await context.newPage();
  await page.addInitScript((platformName) => {
    window.__sent = [];
    window.IPlugSendMsg = (message) => window.__sent.push(JSON.parse(JSON.stringify(message)));
    if (platformName) Object.defineProperty(Navigator.prototype, 'platform', { get: () => platformName });
  }, platform);
  const under = new PageUnderTest(context, page);
  await page.goto(pageUrl);
  if (load) await under.sendLoadSequence(loadOptions);
  return under;
}

export function writeArtifact(name, data) {
  fs.mkdirSync(artifactsDir, { recursive: true });
  const file = path.join(artifactsDir, name);
  fs.writeFileSync(file, data);
  return file;
}

// Colours a user tells apart in a screenshot (PNG bytes), counted in each named rectangle of CSS
// pixels ({x, y, width, height}) as shares of its area: the chart's cyan and magenta, the accent
// yellow, black, and any saturated colour; plus the mean luminance (0 to 255). Decoded by the
// page's own browser, so no image library is needed.
export function screenshotColours(p, png, rects) {
  return p.page.evaluate(async ([base64, regions]) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const scale = bitmap.width / window.innerWidth;
    const result = {};
    for (const [name, r] of Object.entries(regions)) {
      const x = Math.round(r.x * scale), y = Math.round(r.y * scale);
      const w = Math.max(1, Math.round(r.width * scale)), h = Math.max(1, Math.round(r.height * scale));
      const data = context.getImageData(x, y, w, h).data;
      const counts = { cyan: 0, magenta: 0, yellow: 0, black: 0, saturated: 0, luminance: 0 };
      for (let i = 0; i < data.length; i += 4) {
        const [red, green, blue] = [data[i], data[i + 1], data[i + 2]];
        const luminance = 0.2126 * red + 0.7152 * green + 0.0722 * blue;
        counts.luminance += luminance;
        if (luminance < 20) ++counts.black;
        if (Math.max(red, green, blue) - Math.min(red, green, blue) > 60) ++counts.saturated;
        if (blue > 150 && green > 110 && red < green - 40 && red < blue - 60) ++counts.cyan;
        if (red > 120 && blue > 120 && green < Math.min(red, blue) - 50) ++counts.magenta;
        if (red > 180 && green > 140 && blue < 110) ++counts.yellow;
      }
      const n = data.length / 4;
      result[name] = Object.fromEntries(Object.entries(counts).map(([k, v]) => [k, v / n]));
    }
    return result;
  }, [Buffer.from(png).toString('base64'), rects]);
}

// One browser for the tests of a file; withPage opens a fresh page for one test, runs the test's
// body and checks that the page raised no script error.
export function pageTests() {
  let browser = null;
  before(async () => { browser = await launchBrowser(); });
  after(async () => { await browser?.close(); });
  return {
    get browser() { return browser; },
    async withPage(body, options) {
      const p = await openPage(browser, options);
      try {
        await body(p);
        assert.deepEqual(p.errors, [], 'no script error in the page');
      } finally {
        await p.close();
      }
    },
  };
}
