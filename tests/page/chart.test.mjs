// The spectrum chart: frames merged into held peaks, the decay per redraw, the cut curve within the
// limits, the limit bars and the analysis overlay.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { kDescriptions, pageTests, openPage, pluginInfo, samfd, scmfd, spectrumFrame, spvfd } from './harness.mjs';

const suite = pageTests();
const withPage = (body, options) => suite.withPage(body, options);

// Sends a frame and waits for the chart tick that draws it.
async function frameAndRedraw(p, frame) {
  await p.run(samfd(90, frame));
  await p.page.waitForFunction(() => !chartMustRedraw);
}

// Levels as the chart last drew them, read back from the drawn points of a dataset.
const drawn = (p, dataset, indices) => p.page.evaluate(([d, list]) => {
  const chart = document.freqChart;
  const meta = chart.getDatasetMeta(d);
  const scale = chart.scales[meta.yAxisID];
  return list.map((i) => Math.round(scale.getValueForPixel(meta.data[i]._view.y) * 1000) / 1000);
}, [dataset, indices]);

const frameFromLevels = (inputAt, outputAt = () => -50, cutsAt = () => -3) =>
  spectrumFrame({ input: inputAt, output: outputAt, cuts: cutsAt });

test('a held peak falls by 1 dB per redraw until a frame is higher', () => withPage(async (p) => {
  // Point 100 starts at -10 dB, then every frame brings -30 dB there; other points stay at -40.
  await frameAndRedraw(p, frameFromLevels((i) => (i === 100 ? -10 : -40), (i) => (i === 100 ? -20 : -50)));
  const seen = [], seenOut = [];
  for (let k = 0; k < 24; ++k) {
    seen.push((await drawn(p, 0, [100]))[0]);
    seenOut.push((await drawn(p, 1, [100]))[0]);
    await frameAndRedraw(p, frameFromLevels((i) => (i === 100 ? -30 : -40), (i) => (i === 100 ? -45 : -50)));
  }
  const expected = Array.from({ length: 24 }, (_, k) => Math.max(-10 - k, -30));
  assert.deepEqual(seen, expected);
  // Output: -20 held, falling, until -45 is higher.
  assert.deepEqual(seenOut, Array.from({ length: 24 }, (_, k) => Math.max(-20 - k, -45)));
  // The held points keep their frequency; the cut curve is replaced by every frame, never decayed.
  assert.deepEqual(await drawn(p, 2, [0, 100, 255]), [-3, -3, -3]);
}));

test('a second frame with a lower value leaves the held one; frames are merged, not drawn, until the tick', () => withPage(async (p) => {
  await frameAndRedraw(p, frameFromLevels(() => -12));
  const state = await p.run(`(() => {
    const before = inFFT[5].y;                // -13 after the decay of the first redraw
    SAMFD(90, 0, btoa(${JSON.stringify(frameFromLevels(() => -50))}));
    return { before, after: inFFT[5].y, mustRedraw: chartMustRedraw };
  })()`);
  assert.deepEqual(state, { before: -13, after: -13, mustRedraw: true });
}));

test('without frames the chart is not redrawn and nothing decays', () => withPage(async (p) => {
  await frameAndRedraw(p, frameFromLevels(() => -12));
  await p.run('window.__updates = 0; const u = document.freqChart.update; document.freqChart.update = function (...a) { ++window.__updates; return u.apply(this, a); }');
  const before = await p.run('inFFT.map((pt) => pt.y).join()');
  await p.page.waitForTimeout(250); // about six ticks
  assert.equal(await p.run('window.__updates'), 0);
  assert.equal(await p.run('inFFT.map((pt) => pt.y).join()'), before);
}));

test('frames that change nothing on the chart are not drawn again; a change is', () => withPage(async (p) => {
  // A silent track: every frame brings the floor, which the held levels fall back to.
  const silent = frameFromLevels(() => -120, () => -120, () => 0);
  await frameAndRedraw(p, silent);
  await p.run('window.__renders = 0; const r = document.freqChart.render; document.freqChart.render = function (...a) { ++window.__renders; return r.apply(this, a); }');
  for (let k = 0; k < 3; ++k) await frameAndRedraw(p, silent);
  assert.equal(await p.run('window.__renders'), 0);
  await frameAndRedraw(p, frameFromLevels(() => -120, () => -120, (i) => (i === 7 ? -1 : 0)));
  assert.equal(await p.run('window.__renders'), 1, 'a changed cut is drawn');
  assert.deepEqual(await drawn(p, 2, [6, 7]), [0, -1]);
  await p.run(spvfd(4, Math.log(100 / 20) / Math.log(50)));
  await frameAndRedraw(p, frameFromLevels(() => -120, () => -120, (i) => (i === 7 ? -1 : 0)));
  assert.equal(await p.run('window.__renders'), 2, 'a moved limit is drawn');
}));

test('the cut curve is zero outside the limits and the bars stand at the limits', () => withPage(async (p) => {
  await p.run(spvfd(4, Math.log(100 / 20) / Math.log(50)));
  await p.run(spvfd(5, Math.log(5000 / 1000) / Math.log(20)));
  assert.deepEqual([await p.value('#low-limit'), await p.value('#up-limit')], ['100', '5000']);
  const freqs = [20, 99.9, 100, 100.1, 1000, 4999.9, 5000, 5000.1, 20000];
  const frame = JSON.stringify({ complete: true, eq: freqs.map(() => -6), freqs, in: freqs.map(() => -30), out: freqs.map(() => -40) });
  await frameAndRedraw(p, frame);
  const state = await p.run(`({
    eq: eq.map((pt) => pt.y),
    low: document.freqChart.data.datasets[3].data.map((pt) => [pt.x, pt.y]),
    up: document.freqChart.data.datasets[4].data.map((pt) => [pt.x, pt.y]),
  })`);
  assert.deepEqual(state.eq, [0, 0, -6, -6, -6, -6, -6, 0, 0], 'a frequency on a limit keeps its value');
  assert.deepEqual(state.low, [[100, -120], [100, 0]]);
  assert.deepEqual(state.up, [[5000, -120], [5000, 0]]);
}));

test('the overlay shows while learning runs and goes when it completes', () => withPage(async (p) => {
  const analysing = () => p.run('document.querySelector(".spectrum-view").classList.contains("analysis")');
  const overlayText = () => p.run('getComputedStyle(document.querySelector(".spectrum-view"), "::after").content');
  await frameAndRedraw(p, spectrumFrame({ complete: false }));
  assert.equal(await analysing(), true);
  assert.equal(await overlayText(), '"Analysis in progress ... "');
  await frameAndRedraw(p, spectrumFrame({ complete: true }));
  assert.equal(await analysing(), false);
  await p.run(samfd(90, JSON.stringify({ eq: [], freqs: [], in: [], out: [] })));
  assert.equal(await analysing(), false, 'a frame without "complete" counts as complete');
}));

test('the chart is set up as the picture needs it', () => withPage(async (p) => {
  await frameAndRedraw(p, spectrumFrame());
  const setup = await p.run(`(() => {
    const c = document.freqChart;
    const x = c.scales['x-axis-0'];
    return {
      datasets: c.data.datasets.map((d) => [d.order, d.fill, d.yAxisID || 'A', d.backgroundColor]),
      xRange: [x.min, x.max], aRange: [c.scales.A.min, c.scales.A.max], bRange: [c.scales.B.min, c.scales.B.max],
      labels: x.ticks.filter((t) => t !== ''),
      fontSize: c.options.scales.xAxes[0].ticks.fontSize,
    };
  })()`);
  assert.deepEqual(setup.datasets, [
    [0, 'start', 'A', 'rgba(67, 205, 255, 0.5)'],
    [1, 'start', 'A', 'rgba(67, 205, 255, 1.)'],
    [2, 'end', 'B', 'rgba(255, 67, 255, 0.5)'],
    [-5, 'start', 'A', 'rgba(128,128,128,0.5)'],
    [-5, 'start', 'A', 'rgba(128,128,128,0.5)'],
  ]);
  assert.deepEqual([setup.xRange, setup.aRange, setup.bRange], [[20, 20000], [-60, 0], [-20, 0]]);
  assert.deepEqual(setup.labels, ['20', '50', '100', '200', '500', '1,000', '2,000', '5,000', '10,000', '20,000']);
  assert.equal(setup.fontSize, 16, 'the body font size at 800 pixels wide');
}));

// How many points of a dataset the chart has elements for, i.e. can draw.
const drawnPointCount = (p, dataset) => p.run(`document.freqChart.getDatasetMeta(${dataset}).data.length`);

test('frames that come before the plug-in information are drawn', () => withPage(async (p) => {
  // The chart tick runs from the first description on; the information may come much later.
  for (const d of kDescriptions) await p.run(scmfd(d.id, d.text));
  await frameAndRedraw(p, frameFromLevels((i) => (i === 100 ? -10 : -40)));
  assert.deepEqual([await drawnPointCount(p, 0), await drawnPointCount(p, 1), await drawnPointCount(p, 2)], [256, 256, 256]);
  assert.deepEqual(await drawn(p, 0, [0, 100, 255]), [-40, -10, -40]);
  await frameAndRedraw(p, frameFromLevels(() => -40));
  assert.deepEqual(await drawn(p, 0, [0, 100]), [-40, -11], 'later frames are drawn too');
  await p.run(samfd(-2, JSON.stringify(pluginInfo())));
  await frameAndRedraw(p, frameFromLevels(() => -40));
  assert.deepEqual(await drawn(p, 0, [0, 100]), [-40, -12]);
}, { load: false }));

test('a frame with more points than the ones before is drawn whole', () => withPage(async (p) => {
  const freqs = [20, 100, 1000, 10000, 20000];
  const short = JSON.stringify({ complete: true, eq: freqs.map(() => -3), freqs, in: freqs.map(() => -20), out: freqs.map(() => -30) });
  await frameAndRedraw(p, short);
  assert.equal(await drawnPointCount(p, 0), 5);
  await frameAndRedraw(p, frameFromLevels(() => -40, () => -50, () => -6));
  assert.deepEqual([await drawnPointCount(p, 0), await drawnPointCount(p, 1), await drawnPointCount(p, 2)], [256, 256, 256]);
  assert.deepEqual(await drawn(p, 0, [200, 255]), [-40, -40]);
  assert.deepEqual(await drawn(p, 2, [200, 255]), [-6, -6]);
}));
