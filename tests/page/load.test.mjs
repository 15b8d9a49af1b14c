// The built document loads on its own and takes the plug-in's load sequence.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage } from './harness.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

test('the page renders in quirks mode from the one document, without any request', async () => {
  const p = await openPage(browser);
  try {
    const state = await p.run(`({
      mode: document.compatMode,
      title: document.title,
      theme: document.documentElement.getAttribute('data-bs-theme'),
      fonts: [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family).sort(),
      controls: controls.length,
      parameters: parameters.map((d) => d.name),
      info: [GetParameterInfo(4) && GetParameterInfo(4).label, GetParameterInfo(6), GetParameterInfo('4')],
    })`);
    assert.deepEqual(state.info, ['Hz', null, null]);
    assert.equal(state.mode, 'BackCompat');
    assert.equal(state.title, 'Vardel Orvanthe');
    assert.deepEqual(state.parameters, ['Effect amount', 'Delta', 'Bypass', 'Learn mode', 'Lower Limit', 'Upper Limit']);
    assert.equal(state.controls, 6);
    assert.deepEqual(p.requests, []);
    assert.deepEqual(p.errors, []);
    assert.equal(await p.value('#effect-amount-val'), '50');
    assert.equal(await p.value('#low-limit'), '20');
    assert.equal(await p.value('#up-limit'), '20000');
  } finally {
    await p.close();
  }
});
