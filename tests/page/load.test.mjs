// The built document loads on its own and takes the plug-in's load sequence.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageTests } from './harness.mjs';

const suite = pageTests();

test('the page renders in quirks mode from the one document, without any request', () => suite.withPage(async (p) => {
  const state = await p.run(`({
    mode: document.compatMode,
    title: document.title,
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
  assert.equal(await p.value('#effect-amount-val'), '50');
  assert.equal(await p.value('#low-limit'), '20');
  assert.equal(await p.value('#up-limit'), '20000');
}));
