// The real plug-in and the real page together: page_bridge_host runs VardelOrvanthe behind its
// editor bridge, and its web view is this Chromium page. The page must load the plug-in's own
// document, receive everything the plug-in sends after a load and while it runs, and what the user
// does in the page must reach the plug-in: a knob drag its parameter, a save its settings folder.
//
// The tests run in order on one session: the plug-in keeps what earlier steps did to it, as it
// would in a host.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { kDescriptions, kFactoryPresets, launchBrowser, PageUnderTest } from './harness.mjs';
import { BridgeHost } from './bridge_host.mjs';

// The last spectrum frame the plug-in sent, as the page received it.
function lastFrame(host) {
  const script = host.scripts.findLast((s) => s.startsWith('SAMFD(90, '));
  assert.ok(script, 'the plug-in sent a spectrum frame');
  return JSON.parse(Buffer.from(script.slice(script.indexOf('"') + 1, -2), 'base64').toString('utf8'));
}

// Bootstrap ignores a close while a box is still fading in; a user is never that quick.
const modalShown = (p, id) => p.page.waitForFunction((elementId) => {
  const modal = bootstrap.Modal.getInstance(document.getElementById(elementId));
  return modal && modal._isShown && !modal._isTransitioning;
}, id);

// A box has gone, its backdrop too: the page takes the mouse again.
async function modalClosed(p, id) {
  await p.page.waitForSelector(`#${id}`, { state: 'hidden' });
  await p.page.waitForSelector('.modal-backdrop', { state: 'detached' });
}

const nearestPoint = (freqs, hz) => freqs.reduce((best, f, i) => (Math.abs(Math.log(f / hz)) < Math.abs(Math.log(freqs[best] / hz)) ? i : best), 0);

describe('the plug-in and its page', () => {
  let browser = null;
  let host = null;
  let p = null;

  before(async () => {
    browser = await launchBrowser();
    host = await BridgeHost.start();
    console.log(`test signal: resonances ${host.started.resonances.join(', ')} Hz, seed ${host.started.seed}`);
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const page = await context.newPage();
    p = new PageUnderTest(context, page);
    await host.attach(page);
    // The view is ready: the plug-in loads its page, the completed load goes back, and the plug-in
    // describes itself. "loaded" leaves before the answer to "ready" arrives, so the answer to the
    // next command comes after the whole sequence.
    await host.command('ready');
    await host.settle();
  });

  after(async () => {
    await p?.close();
    await browser?.close();
    const exit = await host?.stop();
    if (exit) assert.deepEqual(exit, { code: 0, signal: null }, `page_bridge_host ended cleanly: ${host.stderr}`);
  });

  test('the plug-in loads its own page once, and the page shows the descriptions, values, information and presets', async () => {
    assert.equal(host.loads, 1);
    // The descriptions come first, the values, the information and the list after them.
    const kinds = host.scripts.map((s) => s.slice(0, s.indexOf('(')) + (s.startsWith('SAMFD(') ? s.slice(5, s.indexOf(',')) + ')' : ''));
    assert.deepEqual(kinds.slice(0, 14), [
      ...Array(6).fill('SCMFD'), ...Array(6).fill('SPVFD'), 'SAMFD(-2)', 'SAMFD(200)',
    ]);
    const described = await p.run('parameters');
    assert.deepEqual(described, kDescriptions.map((d) => JSON.parse(d.text)));

    assert.equal(await p.value('#effect-amount-val'), '50');
    assert.equal(await p.value('#low-limit'), '20');
    assert.equal(await p.value('#up-limit'), '20000');
    assert.equal(await p.value('#learn-mode'), '0');
    assert.match(await p.page.textContent('#about-text'), /Version 1\.1\.2/);
    const options = await p.page.$$eval('#presets option', (list) => list.map((o) => o.textContent));
    assert.deepEqual(options, ['Factory Presets', ...kFactoryPresets, 'User Presets']);
    assert.deepEqual(p.requests.filter((url) => !url.startsWith('file:')), [], 'the page fetched nothing');
  });

  test('spectrum frames from the running plug-in reach the chart: the analysis overlay while learning, then the learned cuts', async () => {
    await host.command('process', { seconds: 1 });
    await host.command('tick', { count: 1 });
    await p.page.waitForFunction(() => eq.length === 256 && !chartMustRedraw);
    const learning = lastFrame(host);
    assert.equal(learning.complete, false);
    assert.equal(await p.run('document.getElementsByClassName("spectrum-view")[0].classList.contains("analysis")'), true);
    assert.deepEqual(await p.run('eq.map((pt) => pt.y)'), learning.eq, 'the curve of the bands as learning has set them so far');

    // "Auto" learns for ten seconds; then the bands cut what it found.
    await host.command('process', { seconds: 10 });
    const { bands } = await host.command('bands');
    for (const hz of host.started.resonances) {
      assert.ok(bands.some((b) => Math.abs(b.frequency - hz) <= 0.02 * hz && b.gain < 0), `a cut learned at ${hz} Hz: ${JSON.stringify(bands)}`);
    }
    await host.command('tick', { count: 1 });
    await p.page.waitForFunction(() => !chartMustRedraw && !document.getElementsByClassName("spectrum-view")[0].classList.contains("analysis"));
    const learned = lastFrame(host);
    assert.equal(learned.complete, true);
    const chart = await p.run('({ freqs: eq.map((pt) => pt.x), eq: eq.map((pt) => pt.y), input: inFFT.map((pt) => pt.y) })');
    // The cut curve is the plug-in's, point for point; the spectrum shows the signal.
    assert.deepEqual(chart.freqs, learned.freqs);
    assert.deepEqual(chart.eq, learned.eq);
    assert.ok(Math.min(...chart.eq) < -3, `the curve shows the cuts (deepest ${Math.min(...chart.eq)} dB)`);
    assert.ok(chart.eq.every((y, i) => learned.freqs[i] > 500 || y > -0.5), 'no cut far below the resonances');
    assert.ok(chart.input.every(Number.isFinite));
    assert.ok(Math.max(...chart.input) > -60, `the input spectrum shows the signal (max ${Math.max(...chart.input)} dB)`);
  });

  // The cuts are only worth having if they sit on what was learned: the plug-in's own frame must
  // show the output below the input at each resonance.
  test('the learned cuts lower the output at the resonances', () => {
    const frame = lastFrame(host);
    const median = [...frame.in].sort((a, b) => a - b)[128];
    let seen = 0;
    for (const hz of host.started.resonances) {
      const i = nearestPoint(frame.freqs, hz);
      if (frame.in[i] < median + 20) continue; // the frame's point does not see this resonance
      seen += 1;
      assert.ok(frame.out[i] < frame.in[i] - 3, `at ${frame.freqs[i]} Hz the output (${frame.out[i]} dB) is cut below the input (${frame.in[i]} dB)`);
    }
    assert.ok(seen > 0, 'the frame shows at least one resonance');
  });

  test('dragging the knob sets the plug-in\'s "Effect amount"', async () => {
    const before = await host.param(0);
    assert.equal(before.plain, 50);
    const { height } = await p.control('effect-amount');
    await p.drag('#effect-amount', -Math.round(height / 2));
    await host.settle();
    const { value } = await p.control('effect-amount');
    assert.ok(value > 0.55, `the knob moved up (${value})`);
    // The page's value itself: "Effect amount" is not stepped (the page only shows it rounded).
    const after = await host.param(0);
    assert.ok(Math.abs(after.normalized - value) < 1e-9, `the plug-in holds ${after.normalized}, the knob ${value}`);
    assert.equal(await p.value('#effect-amount-val'), String(Math.round(value * 100)));
    assert.ok(host.posted.some((m) => m.msg === 'SPVFUI' && m.paramIdx === 0), 'the page sent the values');
  });

  test('a host change moves the page\'s control and nothing is sent back', async () => {
    await host.settle();
    const postedBefore = host.posted.length;
    await host.command('host-param', { index: 5, normalized: 0 });
    assert.equal((await host.param(5)).plain, 1000);
    assert.equal(await p.value('#up-limit'), '1000');
    await host.settle();
    assert.equal(host.posted.length, postedBefore);
  });

  test('saving a preset through the page writes the .fxp file, lists it, and loading it restores the knob', async () => {
    const saved = (await host.param(0)).plain;
    await p.page.click('#savePreset');
    await modalShown(p, 'savePresetModal');
    await p.page.fill('#presetName', 'End to end');
    await p.page.click('#savePresetModalOk');
    await modalClosed(p, 'savePresetModal');
    await host.settle();

    const file = path.join(host.settingsFolder, 'End to end.fxp');
    assert.ok(fs.existsSync(file), `${file} was written`);
    const bytes = fs.readFileSync(file);
    assert.equal(bytes.subarray(0, 4).toString('latin1'), 'CcnK');
    assert.equal(bytes.readUInt32BE(4), bytes.length, 'the header counts the whole file');
    assert.equal(bytes.subarray(8, 12).toString('latin1'), 'FPCh');
    assert.equal(bytes.subarray(16, 20).toString('latin1'), 'gCUy');
    // The program name is the current preset slot's, which no factory preset has replaced yet.
    assert.equal(bytes.subarray(28, 56).toString('latin1'), 'Empty'.padEnd(28, '\0'));
    await p.page.waitForFunction(() => [...document.querySelectorAll('#presets option.user-preset')].some((o) => o.textContent === 'End to end'));

    // Move the knob away, then load the preset through the page: the plug-in and the knob go back.
    await p.drag('#effect-amount', Math.round((await p.control('effect-amount')).height / 4));
    await host.settle();
    assert.notEqual((await host.param(0)).plain, saved);
    await p.page.click('#loadPreset');
    await modalShown(p, 'loadPresetModal');
    await p.page.selectOption('#presets', 'End to end');
    await modalClosed(p, 'loadPresetModal');
    await host.settle();
    assert.equal((await host.param(0)).plain, saved);
    assert.equal(await p.value('#effect-amount-val'), String(Math.round(saved)));
  });

  test('Reset on the page starts a new learning: the plug-in drops its cuts and the chart shows the analysis again', async () => {
    assert.notDeepEqual((await host.command('bands')).bands, [], 'cuts from the earlier learning');
    await p.page.click('#reset-btn');
    await host.settle();
    assert.deepEqual((await host.command('bands')).bands, []);
    await host.command('tick', { count: 1 });
    await p.page.waitForFunction(() => document.getElementsByClassName("spectrum-view")[0].classList.contains("analysis"));
    assert.equal(lastFrame(host).complete, false);
  });

  test('the colour mode chosen in the About box is kept in the settings folder', async () => {
    await p.page.click('.plug-logo');
    await modalShown(p, 'aboutModal');
    await p.page.selectOption('#dark', '2');
    await host.settle();
    const preferences = fs.readFileSync(path.join(host.settingsFolder, 'preferences.json'), 'utf8');
    assert.equal(preferences, '{"dark":2}');
    await p.page.click('#aboutModalOk');
    await modalClosed(p, 'aboutModal');
  });

  test('nothing went wrong on either side', () => {
    assert.deepEqual(host.scriptErrors, [], 'every script of the plug-in ran in the page');
    assert.deepEqual(host.bridgeErrors, [], 'the plug-in took every message of the page, and every line went through');
    assert.deepEqual(p.errors, [], 'no script error in the page');
  });
});
