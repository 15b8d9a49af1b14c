// What an open editor costs while the plug-in runs: spectrum frames arrive on every idle tick
// (20 ms on macOS, 50 ms on Windows) and the page merges and draws them. Reports the page's script,
// style and layout time per second of wall time from Chromium's performance metrics; the goal is
// under 5 % of one core. A measurement, not a test: timings depend on the machine, so the figures
// are reported (a TODO entry with diagnostics, and <build>/artifacts/page-cost.txt), never counted
// as a pass. Painting and compositing are not in these figures.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, pageTests, realisticFrame, samfd, writeArtifact } from './harness.mjs';

const suite = pageTests();

const kSeconds = 5;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function metrics(cdp) {
  const { metrics: list } = await cdp.send('Performance.getMetrics');
  return Object.fromEntries(list.map((m) => [m.name, m.value]));
}

async function measure(periodMs, complete) {
  const p = await openPage(suite.browser);
  try {
    // Frames prepared beforehand, so the measurement holds the page's work only.
    const frames = Array.from({ length: 16 }, (_, k) => samfd(90, realisticFrame(complete, k)));
    const cdp = await p.context.newCDPSession(p.page);
    await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
    for (const frame of frames) await p.run(frame); // warm up: the chart exists and is filled
    await sleep(200);

    const start = await metrics(cdp);
    const t0 = performance.now();
    let sent = 0;
    for (let next = t0; performance.now() - t0 < kSeconds * 1000; next += periodMs) {
      await p.run(frames[sent % frames.length]);
      ++sent;
      const wait = next + periodMs - performance.now();
      if (wait > 0) await sleep(wait);
    }
    const wall = (performance.now() - t0) / 1000;
    const end = await metrics(cdp);
    const share = (name) => (end[name] - start[name]) / wall;
    assert.deepEqual(p.errors, []);
    return {
      periodMs, complete, frames: sent, wall,
      script: share('ScriptDuration'), style: share('RecalcStyleDuration'), layout: share('LayoutDuration'),
      task: share('TaskDuration'),
    };
  } finally {
    await p.close();
  }
}

const kMeasurement = { todo: 'a measurement: its figures are reported, not asserted' };

test('the page\'s cost with a spectrum frame every 20 ms and every 50 ms', kMeasurement, async (t) => {
  const pct = (x) => `${(100 * x).toFixed(2)} %`;
  const lines = ['period  learning  frames  script   style    layout   script+style+layout  all main-thread tasks'];
  // Learned cuts in use (the usual state), then learning under the analysis overlay.
  for (const [period, complete] of [[20, true], [50, true], [20, false]]) {
    const r = await measure(period, complete);
    assert.ok(r.frames > 0.5 * (kSeconds * 1000) / period, `frames were delivered (${r.frames})`);
    lines.push(`${String(r.periodMs).padStart(3)} ms  ${(complete ? 'done' : 'running').padEnd(8)}  ${String(r.frames).padStart(6)}  ` +
      `${pct(r.script).padStart(7)}  ${pct(r.style).padStart(7)}  ${pct(r.layout).padStart(7)}  ` +
      `${pct(r.script + r.style + r.layout).padStart(19)}  ${pct(r.task).padStart(20)}`);
  }
  lines.push('(share of one core per second of wall time; goal: script+style+layout under 5 %)');
  for (const line of lines) t.diagnostic(line);
  t.diagnostic(`written to ${writeArtifact('page-cost.txt', lines.join('\n') + '\n')}`);
});
