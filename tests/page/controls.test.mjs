// The parameter controls as a user works them: dragging, typing, double-clicks, the select and the
// switches, and values that come from the plug-in.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { pageTests, openPage, spvfd } from './harness.mjs';

const suite = pageTests();
const withPage = (body, options) => suite.withPage(body, options);

const valuesSent = (sent, paramIdx) => sent.filter((m) => m.msg === 'SPVFUI' && m.paramIdx === paramIdx).map((m) => m.value);
const logNorm = (hz, min, max) => Math.log(hz / min) / Math.log(max / min);

describe('dragging', () => {
  // Start values are the defaults: Effect amount 0.5, Lower Limit 0 (20 Hz).
  const cases = [
    { name: 'knob', id: 'effect-amount', start: 0.5, shift: false, perHeight: 0.25 },
    { name: 'knob with Shift', id: 'effect-amount', start: 0.5, shift: true, perHeight: 0.0625 },
    { name: 'limit field', id: 'low-limit', start: 0, shift: false, perHeight: 0.125 },
    { name: 'limit field with Shift', id: 'low-limit', start: 0, shift: true, perHeight: 0.03125 },
  ];
  for (const c of cases) {
    test(`a drag up over the full height of the ${c.name} changes the value by ${c.perHeight}`, () => withPage(async (p) => {
      const { height } = await p.control(c.id);
      assert.ok(height > 10, `the ${c.id} element is laid out (height ${height})`);
      const pixels = Math.round(height);
      await p.drag(`#${c.id}`, -pixels, { shift: c.shift });
      const expected = c.start + (c.perHeight * pixels) / height;
      const sent = valuesSent(await p.takeSent(), c.id === 'effect-amount' ? 0 : 4);
      assert.ok(sent.some((v) => Math.abs(v - expected) < 1e-9), `sent ${sent}, expected ${expected} among them`);
      // Releasing a number field takes its focus away, which commits the shown value: the drag's
      // value rounded to the field's 0.1 Hz.
      const settled = c.id === 'effect-amount' ? expected : logNorm(Math.round(20 * 50 ** expected * 10) / 10, 20, 1000);
      const { value, captured } = await p.control(c.id);
      assert.ok(Math.abs(value - settled) < 1e-9, `value ${value}, expected ${settled}`);
      assert.equal(captured, false);
    }));
  }

  test('holding Shift for a while and releasing it returns dragging to its normal speed', () => withPage(async (p) => {
    const { keyboard } = p.page;
    await keyboard.down('Shift');
    for (let k = 0; k < 10; ++k) await keyboard.down('Shift'); // auto-repeat of the held key
    assert.equal((await p.control('effect-amount')).gearing, 8);
    await keyboard.up('Shift');
    assert.equal((await p.control('effect-amount')).gearing, 2);
    assert.equal((await p.control('low-limit')).gearing, 4);

    const { height } = await p.control('effect-amount');
    await p.drag('#effect-amount', -Math.round(height));
    const { value } = await p.control('effect-amount');
    assert.ok(Math.abs(value - (0.5 + (0.25 * Math.round(height)) / height)) < 1e-9);
  }));

  test('Shift released while the editor had no focus does not leave dragging fine', () => withPage(async (p) => {
    await p.page.keyboard.down('Shift');
    await p.run('window.dispatchEvent(new Event("blur"))');
    assert.equal((await p.control('effect-amount')).gearing, 2);
  }));

  test('a value from the plug-in during a drag leaves the knob where the drag has it', () => withPage(async (p) => {
    const { height } = await p.control('effect-amount');
    const pixels = Math.round(height);
    await p.drag('#effect-amount', -pixels, { steps: 4, during: () => p.run(spvfd(0, 0.1)) });
    const expected = 0.5 + (0.25 * pixels) / height;
    assert.ok(Math.abs((await p.control('effect-amount')).value - expected) < 1e-9);
    assert.ok(!valuesSent(await p.takeSent(), 0).includes(0.1), 'the plug-in value is not sent back');
    // Once released, the knob follows the plug-in again.
    await p.run(spvfd(0, 0.1));
    assert.equal((await p.control('effect-amount')).value, 0.1);
    assert.equal(await p.value('#effect-amount-val'), '10');
  }));

  test('a drag released outside the window ends at the next move, and the plug-in moves the knob again', () => withPage(async (p) => {
    const b = await p.box('#effect-amount');
    const { mouse } = p.page;
    await mouse.move(b.x + b.width / 2, b.y + b.height / 2);
    await mouse.down();
    await mouse.move(b.x + b.width / 2, b.y);
    assert.equal((await p.control('effect-amount')).captured, true);
    await p.run('document.dispatchEvent(new MouseEvent("mousemove", { buttons: 0, clientX: 5, clientY: 5 }))');
    assert.equal((await p.control('effect-amount')).captured, false);
    await p.run(spvfd(0, 0.2));
    assert.equal(await p.value('#effect-amount-val'), '20');
    await mouse.up();
  }));
});

describe('typed values', () => {
  const cases = [
    { field: '#effect-amount-val', id: 'effect-amount', param: 0, start: 0.5, text: '150', commit: 'Enter', shown: '100', sent: 1 },
    { field: '#effect-amount-val', id: 'effect-amount', param: 0, start: 0.5, text: '-7', commit: 'blur', shown: '0', sent: 0 },
    { field: '#effect-amount-val', id: 'effect-amount', param: 0, start: 0.5, text: '33.4', commit: 'Enter', shown: '33', sent: 0.33 },
    { field: '#low-limit', id: 'low-limit', param: 4, start: logNorm(100, 20, 1000), text: '5', commit: 'blur', shown: '20', sent: 0 },
    { field: '#low-limit', id: 'low-limit', param: 4, start: 0, text: '', commit: 'blur', shown: '20', sent: null },
    { field: '#up-limit', id: 'up-limit', param: 5, start: 1, text: '5000', commit: 'Enter', shown: '5000', sent: logNorm(5000, 1000, 20000) },
  ];
  for (const c of cases) {
    test(`"${c.text}" in ${c.field} with ${c.commit} shows ${c.shown}`, () => withPage(async (p) => {
      await p.run(spvfd(c.param, c.start));
      await p.takeSent();
      await p.page.click(c.field);
      await p.page.keyboard.press('Control+A');
      if (c.text === '') await p.page.keyboard.press('Backspace');
      else await p.page.keyboard.type(c.text);
      if (c.commit === 'Enter') await p.page.keyboard.press('Enter');
      else await p.page.click('#t-st', { position: { x: 5, y: 5 } });
      assert.equal(await p.value(c.field), c.shown);
      // A click into a limit field commits its shown text too, so only the last message is the typed one.
      const sent = valuesSent(await p.takeSent(), c.param);
      if (c.sent === null) assert.deepEqual(sent, []);
      else assert.ok(Math.abs(sent[sent.length - 1] - c.sent) < 1e-9, `sent ${sent}, expected ${c.sent} last`);
      assert.equal(await p.run('document.activeElement === document.body'), true, 'the field lost the focus');
    }));
  }

  test('values are shown rounded to the step', () => withPage(async (p) => {
    await p.run(spvfd(4, logNorm(100, 20, 1000)));
    assert.equal(await p.value('#low-limit'), '100');
    assert.ok(Math.abs((await p.control('low-limit')).value - Math.log(5) / Math.log(50)) < 1e-6);
    await p.run('GetControlById("low-limit").setValue(0.5)');
    assert.equal(await p.value('#low-limit'), '141.4');
    await p.run(spvfd(0, 0.503));
    assert.equal(await p.value('#effect-amount-val'), '50');
  }));

  test('clicking into a field and out again takes the shown, rounded value', () => withPage(async (p) => {
    await p.run(spvfd(0, 0.503));
    await p.takeSent();
    await p.page.click('#effect-amount-val');
    await p.page.click('#t-st', { position: { x: 5, y: 5 } });
    assert.deepEqual(valuesSent(await p.takeSent(), 0), [0.5]);
  }));

  test('a value from the plug-in equal to the current one sends nothing and still redraws', () => withPage(async (p) => {
    await p.run('document.getElementById("effect-amount-val").value = "77"');
    await p.run(spvfd(0, 0.5));
    assert.equal(await p.value('#effect-amount-val'), '50');
    assert.deepEqual(await p.takeSent(), []);
  }));
});

describe('double-clicks and switches', () => {
  test('a double-click returns the knob and the Upper Limit to their defaults', () => withPage(async (p) => {
    await p.run(spvfd(0, 0.9));
    await p.run(spvfd(5, 0.2));
    await p.page.dblclick('#effect-amount');
    await p.page.dblclick('#up-limit');
    const sent = await p.takeSent();
    assert.deepEqual(valuesSent(sent, 0), [0.5]);
    assert.equal(valuesSent(sent, 5).at(-1), 1);
    assert.equal(await p.value('#up-limit'), '20000');
  }));

  test('a double-click on a switch that is on sends 0, 1, 0 and leaves it off', () => withPage(async (p) => {
    await p.run(spvfd(2, 1));
    assert.equal(await p.page.isChecked('#bypass'), true);
    await p.page.dblclick('#bypass');
    assert.deepEqual(valuesSent(await p.takeSent(), 2), [0, 1, 0]);
    assert.equal(await p.page.isChecked('#bypass'), false);
  }));

  test('a click on the label toggles its own switch', () => withPage(async (p) => {
    await p.page.click('label[for="bypass"]');
    await p.page.click('label[for="delta"]');
    const sent = await p.takeSent();
    assert.deepEqual(valuesSent(sent, 2), [1]);
    assert.deepEqual(valuesSent(sent, 1), [1]);
    assert.equal(await p.page.isChecked('#bypass'), true);
    assert.equal(await p.page.isChecked('#delta'), true);
  }));

  test('the plug-in switches a switch without anything being sent back', () => withPage(async (p) => {
    await p.run(spvfd(1, 1));
    assert.equal(await p.page.isChecked('#delta'), true);
    await p.run(spvfd(1, 0));
    assert.equal(await p.page.isChecked('#delta'), false);
    assert.deepEqual(await p.takeSent(), []);
  }));
});

describe('learn mode select', () => {
  test('choosing "On Stop" sends SPVFUI(3, 1) once', () => withPage(async (p) => {
    await p.page.selectOption('#learn-mode', '1');
    assert.deepEqual(valuesSent(await p.takeSent(), 3), [1]);
  }));

  test('SPVFD(3, 0.000000) selects "Auto" without sending', () => withPage(async (p) => {
    await p.run(spvfd(3, 1));
    assert.equal(await p.value('#learn-mode'), '1');
    await p.run('SPVFD(3, 0.000000)');
    assert.equal(await p.value('#learn-mode'), '0');
    assert.deepEqual(await p.takeSent(), []);
  }));
});

test('the control kinds the markup does not use work on markup of their own', () => withPage(async (p) => {
  const result = await p.run(`(() => {
    document.body.insertAdjacentHTML('beforeend',
      '<div id="fader" style="height:100px"><div class="cursor" style="height:10px"></div></div><input id="fader-val">' +
      '<input type="radio" id="radio" value="1"><input type="text" id="text">' +
      '<div id="segments"><div data-value="-2"></div><div data-value="-1"></div><div data-value="0"></div><div data-value="1"></div></div>' +
      '<div id="needle" style="width:200px"></div>');
    const paramData = { id: 9, min: 0, max: 1, default: 0, step: 1, displayType: 0, label: '' };
    const fader = new iVerticalFader({ id: 'fader', paramData, inputValueId: 'fader-val' });
    const radio = new iRadio({ id: 'radio', paramData });
    const text = new iText({ id: 'text', paramData });
    const meter = new iSegmentMeter({ id: 'segments', messageId: 7, minVal: -2, maxVal: 1 });
    const needle = new iNeedleVUMeter({ id: 'needle', messageId: 8 });
    [fader, radio, text, meter, needle].forEach(AddControl);
    window.__sent.splice(0);
    SCVFD(7, 0.4);
    meter.updateMeter();
    radio.setValue(1);
    return {
      faderGearing: fader._gearing,
      cursor: document.querySelector('#fader .cursor').style.transform,
      radioChecked: document.getElementById('radio').checked,
      faderText: document.getElementById('fader-val').value,
      text: document.getElementById('text').value,
      lit: [...document.querySelectorAll('#segments div')].map((d) => d.classList.contains('meter-on')),
      needleTicks: document.querySelectorAll('#needle line').length,
      sent: window.__sent.map((m) => [m.paramIdx, m.value]),
    };
  })()`);
  assert.equal(result.faderGearing, 0.5);
  assert.equal(result.cursor, 'translateY(-90px)', 'the fader cursor travels the height less its own');
  assert.equal(result.radioChecked, true);
  assert.equal(result.faderText, '1');
  assert.equal(result.text, '1');
  assert.deepEqual(result.lit, [true, true, true, false], 'segments up to the level light up');
  assert.equal(result.needleTicks, 12, 'eleven ticks and the needle');
  assert.deepEqual(result.sent, [[9, 1]], 'the controls of one parameter follow each other with one message; meters send nothing');
}));
