// The main script: plug-in information, presets, the About box and colour modes, Reset, resizing,
// and messages that are not what they should be.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { kFactoryPresets, pageTests, openPage, pluginInfo, samfd } from './harness.mjs';

const suite = pageTests();
const withPage = (body, options) => suite.withPage(body, options);

const utf8AsBytes = (text) => Buffer.from(text, 'utf8').toString('latin1');
// Bootstrap ignores a close while the box is still fading in; a user is never that quick.
const waitShown = (p, id) => p.page.waitForFunction((elementId) => {
  const modal = bootstrap.Modal.getInstance(document.getElementById(elementId));
  return modal && modal._isShown && !modal._isTransitioning;
}, id);
const waitHidden = (p, id) => p.page.waitForSelector(`#${id}`, { state: 'hidden' });

describe('presets', () => {
  const userNames = ['Vox', 'Ünïcode ✓'];

  test('the list holds the factory presets, then the user presets, with "Empty" selected', () => withPage(async (p) => {
    const options = await p.page.$$eval('#presets option', (list) => list.map((o) => ({
      text: o.textContent, value: o.value, cls: o.className, disabled: o.disabled, selected: o.selected,
    })));
    assert.deepEqual(options.map((o) => o.text), ['Factory Presets', ...kFactoryPresets, 'User Presets', ...userNames]);
    assert.deepEqual(options.filter((o) => o.disabled).map((o) => o.text), ['Factory Presets', 'User Presets']);
    assert.deepEqual(options.filter((o) => o.cls === 'factory-preset').map((o) => o.value), kFactoryPresets);
    // Values keep the bytes the plug-in sent, so they go back unchanged; the text is readable.
    assert.deepEqual(options.filter((o) => o.cls === 'user-preset').map((o) => o.value), userNames.map(utf8AsBytes));
    assert.equal(options.find((o) => o.selected).text, 'Empty');
  }, { loadOptions: { presets: userNames.map(utf8AsBytes).map((s) => Buffer.from(s, 'latin1').toString('utf8')) } }));

  test('each choice sends one message, however many lists have arrived, and closes the box', () => withPage(async (p) => {
    await p.run(samfd(200, JSON.stringify(userNames)));
    await p.run(samfd(200, JSON.stringify(userNames)));
    await p.takeSent();
    await p.page.click('#loadPreset');
    await waitShown(p, 'loadPresetModal');
    await p.page.selectOption('#presets', 'Drums Kick');
    await waitHidden(p, 'loadPresetModal');
    await p.page.click('#loadPreset');
    await waitShown(p, 'loadPresetModal');
    await p.page.selectOption('#presets', utf8AsBytes('Ünïcode ✓'));
    const sent = (await p.takeSent()).filter((m) => m.msg === 'SAMFUI');
    assert.deepEqual(sent.map((m) => [m.msgTag, m.ctrlTag, m.text]), [
      [100, -1, 'Drums Kick'],
      [101, -1, utf8AsBytes('Ünïcode ✓')], // the very bytes of the list
    ]);
  }));

  const saves = [
    { name: 'an empty name', typed: '', bytes: '' },
    { name: 'a plain name', typed: 'Vox', bytes: 'Vox' },
    { name: 'a name outside Latin-1, as UTF-8', typed: 'Stimme ✓ 音', bytes: utf8AsBytes('Stimme ✓ 音') },
    { name: 'a Latin-1 name, also as UTF-8', typed: 'Café', bytes: utf8AsBytes('Café') },
  ];
  for (const c of saves) {
    test(`saving ${c.name} sends tag 102 with its bytes`, () => withPage(async (p) => {
      await p.page.click('#savePreset');
      await waitShown(p, 'savePresetModal');
      await p.page.fill('#presetName', c.typed);
      await p.page.click('#savePresetModalOk');
      await waitHidden(p, 'savePresetModal');
      const sent = await p.tagged(102);
      assert.deepEqual(sent.map((m) => [m.ctrlTag, m.text]), [[-1, c.bytes]]);
      assert.equal(await p.value('#presetName'), c.typed, 'the field keeps its text');
    }));
  }

  test('the name field takes the typing when the box opens, and Enter saves', () => withPage(async (p) => {
    await p.page.click('#savePreset');
    await waitShown(p, 'savePresetModal');
    await p.page.keyboard.type('Kick');
    await p.page.keyboard.press('Enter');
    await waitHidden(p, 'savePresetModal');
    assert.deepEqual((await p.tagged(102)).map((m) => m.text), ['Kick']);
  }));
});

describe('About box and colour mode', () => {
  const gridColours = (p) => p.run(`(() => {
    const s = document.freqChart.options.scales;
    return [s.xAxes[0].gridLines.color, s.yAxes[0].gridLines.color, s.yAxes[1].gridLines && s.yAxes[1].gridLines.color];
  })()`);
  const theme = (p) => p.run('document.documentElement.getAttribute("data-bs-theme")');

  test('shows the plug-in information and switches to the dark mode at once', () => withPage(async (p) => {
    const about = await p.page.textContent('#about-text');
    assert.match(about, /Version 1\.1\.2/);
    assert.match(about, /© 2026 Vardel/);
    assert.match(about, /Built on Sep {2}4 2024/);
    assert.equal(await theme(p), 'light');
    assert.deepEqual((await gridColours(p)).slice(0, 2), ['#e9ecef', '#e9ecef']);

    await p.page.click('.plug-logo');
    await waitShown(p, 'aboutModal');
    assert.equal(await p.value('#dark'), '0');
    await p.page.selectOption('#dark', '2');
    assert.equal(await theme(p), 'dark');
    const [xGrid, aGrid, bGrid] = await gridColours(p);
    assert.deepEqual([xGrid, aGrid], ['#343a40', '#343a40']);
    assert.notEqual(bGrid, '#343a40', 'axis B keeps the default grid');
    assert.deepEqual((await p.tagged(999)).map((m) => JSON.parse(m.text)), [{ dark: '2' }]);

    await p.page.click('#aboutModalOk');
    await waitHidden(p, 'aboutModal');
    await p.page.click('.plug-logo');
    await waitShown(p, 'aboutModal');
    assert.equal(await p.value('#dark'), '2', 'the box shows the current mode when opened again');
    await p.page.selectOption('#dark', '1');
    assert.equal((await p.tagged(999)).length, 1, 'one message per change, however often the box was shown');
  }));

  test('a second information message leaves the About text as the first one made it', () => withPage(async (p) => {
    await p.run(samfd(-2, JSON.stringify(pluginInfo({ version: '9.9.9' }))));
    assert.match(await p.page.textContent('#about-text'), /Version 1\.1\.2/);
  }));

  test('plug-in text is shown as text, never read as markup', () => withPage(async (p) => {
    assert.equal(await p.page.$$eval('#about-text b', (list) => list.length), 0);
    assert.match(await p.page.textContent('#about-text'), /<b>x<\/b>/);
  }, { loadOptions: { info: pluginInfo({ copyright: '<b>x</b>' }) } }));

  test('the automatic mode follows the system scheme; the light and dark modes do not', () => withPage(async (p) => {
    assert.equal(await theme(p), 'light');
    await p.page.emulateMedia({ colorScheme: 'dark' });
    await p.page.waitForFunction(() => document.documentElement.getAttribute('data-bs-theme') === 'dark');
    await p.page.emulateMedia({ colorScheme: 'light' });
    await p.page.waitForFunction(() => document.documentElement.getAttribute('data-bs-theme') === 'light');
    await p.run(samfd(-2, JSON.stringify(pluginInfo({ dark: 1 }))));
    await p.page.emulateMedia({ colorScheme: 'dark' });
    await p.page.waitForFunction(() => matchMedia('(prefers-color-scheme: dark)').matches);
    await p.page.waitForTimeout(100);
    assert.equal(await theme(p), 'light');
  }));

  const modes = [
    { mode: '2', theme: 'dark' }, { mode: '7', theme: 'dark' }, { mode: '"1"', theme: 'light' }, { mode: '"x"', theme: 'light' },
    { mode: 'null', theme: 'light' }, { mode: '" 2 "', theme: 'dark' },
  ];
  test('handleUIModeChange takes numbers and their text; other values keep the mode', () => withPage(async (p) => {
    for (const c of modes) {
      await p.run(`handleUIModeChange(${c.mode})`);
      assert.equal(await theme(p), c.theme, `mode ${c.mode}`);
    }
  }));

  test('the mode in the plug-in information is applied', () => withPage(async (p) => {
    assert.equal(await theme(p), 'dark');
    assert.equal(await p.run('document.plugInfo.dark'), 2);
  }, { loadOptions: { info: pluginInfo({ dark: 2 }) } }));

  test('an empty track name reads "Track with no name"', () => withPage(async (p) => {
    await p.run(`document.body.insertAdjacentHTML('beforeend', '<span class="track-name"></span><span class="track-name"></span>')`);
    await p.run(samfd(-2, JSON.stringify(pluginInfo({ trackname: '' }))));
    assert.deepEqual(await p.page.$$eval('.track-name', (l) => l.map((e) => e.textContent)), ['Track with no name', 'Track with no name']);
    await p.run(samfd(-2, JSON.stringify(pluginInfo({ trackname: 'Lead Vox' }))));
    assert.deepEqual(await p.page.$$eval('.track-name', (l) => l.map((e) => e.textContent)), ['Lead Vox', 'Lead Vox']);
  }, { load: true }));
});

test('Reset from the Controls pane shows the Spectrum pane and starts a new learning', () => withPage(async (p) => {
  await p.page.click('#ui-tabs .nav-link >> text=Controls');
  await p.page.waitForSelector('#controls-view', { state: 'visible' });
  assert.equal(await p.page.isVisible('#filters-view'), false);
  await p.takeSent();
  await p.page.click('#reset-btn');
  await p.page.waitForSelector('#filters-view', { state: 'visible' });
  assert.equal(await p.page.isVisible('#controls-view'), false);
  assert.deepEqual(await p.page.$$eval('.nav-link', (l) => l.map((e) => e.classList.contains('active'))), [true, false]);
  assert.deepEqual((await p.tagged(1000)).map((m) => [m.ctrlTag, m.text]), [[-1, '{}']]);
}, { viewport: { width: 1200, height: 600 } }));

test('Reset in the stacked layout keeps both panes in view and starts one new learning per click', () => withPage(async (p) => {
  const shown = () => Promise.all(['#filters-view', '#controls-view', '#ui-tabs'].map((s) => p.page.isVisible(s)));
  assert.deepEqual(await shown(), [true, true, false]);
  await p.takeSent();
  await p.page.click('#reset-btn');
  await p.page.click('#reset-btn');
  assert.deepEqual(await shown(), [true, true, false]);
  assert.deepEqual((await p.tagged(1000)).map((m) => [m.ctrlTag, m.text]), [[-1, '{}'], [-1, '{}']]);
  // Widened afterwards, the window shows the spectrum, where the learning's progress shows.
  await p.page.setViewportSize({ width: 1200, height: 600 });
  await p.page.waitForSelector('#ui-tabs', { state: 'visible' });
  assert.deepEqual(await shown(), [true, false, true]);
  assert.deepEqual(await p.page.$$eval('.nav-link', (l) => l.map((e) => e.classList.contains('active'))), [true, false]);
}));

describe('resizing', () => {
  const drags = [
    { platform: 'Win32', scale: 1.5, clientX: 700, expect: { x: 1050, y: 787.5 } },
    { platform: 'Win32', scale: 1.5, clientX: 1200, expect: { x: 1600, y: 1200 } },
    { platform: 'Win32', scale: 1.5, clientX: 200, expect: { x: 400, y: 300 } },
    { platform: 'MacIntel', scale: 2, clientX: 300, expect: { x: 400, y: 300 } },
    { platform: 'MacIntel', scale: 2, clientX: 1000, expect: { x: 1000, y: 750 } },
  ];
  for (const c of drags) {
    test(`${c.platform} at scale ${c.scale}: the corner dragged to ${c.clientX} asks for ${c.expect.x} by ${c.expect.y}`, () => withPage(async (p) => {
      await p.takeSent();
      const corner = await p.box('#resize-corner');
      assert.deepEqual([corner.x + corner.width, corner.y + corner.height], [800, 600], 'the corner sits at the bottom right');
      const { mouse } = p.page;
      await mouse.move(790, 590);
      await mouse.down();
      await mouse.move(c.clientX, 400);
      await mouse.up();
      await mouse.move(500, 300); // after the release nothing more is sent
      const sent = await p.tagged(-99);
      assert.deepEqual(sent.map((m) => JSON.parse(m.text)), [c.expect]);
      assert.ok(sent[0].text.startsWith('{"x":'), 'x comes first');
    }, { platform: c.platform, deviceScaleFactor: c.scale }));
  }

  test('a drag released outside the window ends at the next move', () => withPage(async (p) => {
    await p.takeSent();
    const { mouse } = p.page;
    await mouse.move(790, 590);
    await mouse.down();
    await mouse.move(700, 500);
    // Outside the window the release reaches no page: the next move comes with no button held.
    for (const x of [600, 650]) await p.run(`window.dispatchEvent(new MouseEvent("mousemove", { buttons: 0, clientX: ${x}, clientY: 450 }))`);
    await mouse.up();
    await mouse.move(500, 300);
    assert.deepEqual((await p.tagged(-99)).map((m) => JSON.parse(m.text)), [{ x: 700, y: 525 }]);
    // The corner still starts the next drag.
    await mouse.move(790, 590);
    await mouse.down();
    await mouse.move(1000, 500);
    await mouse.up();
    assert.deepEqual((await p.tagged(-99)).map((m) => JSON.parse(m.text)), [{ x: 1000, y: 750 }]);
  }));

  for (const [height, expected] of [[800, [{ x: 800, y: 600 }]], [900, []]]) {
    test(`a screen ${height} pixels high asks for 800 by 600 at set-up ${expected.length} time(s)`, () => withPage(async (p) => {
      assert.deepEqual((await p.tagged(-99)).map((m) => JSON.parse(m.text)), expected);
    }, { screen: { width: 1280, height } }));
  }
});

describe('messages that are not what they should be', () => {
  test('text that is not JSON, not base64 or of another tag is dropped', () => withPage(async (p) => {
    const before = await p.run('JSON.stringify([document.plugInfo, document.getElementById("presets").options.length, chartMustRedraw])');
    for (const script of [
      samfd(-2, 'not json'), samfd(-2, '[1,2'), samfd(200, '{"a":1}'), samfd(200, 'nope'), samfd(90, '{"in":'),
      samfd(90, '42'), samfd(-2, '"text"'), 'SAMFD(-2, 5, "@@@@")', samfd(7, '{}'), samfd(-99, '{}'),
    ]) await p.run(script);
    const afterwards = await p.run('JSON.stringify([document.plugInfo, document.getElementById("presets").options.length, chartMustRedraw])');
    assert.equal(afterwards, before);
    assert.deepEqual(await p.takeSent().then((s) => s.filter((m) => m.msgTag !== -99)), []);
  }));

  test('the page runs without the host\'s message function', async () => {
    const context = await suite.browser.newContext({ viewport: { width: 800, height: 600 } });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e));
    try {
      const { pageUrl, scmfd, kDescriptions } = await import('./harness.mjs');
      await page.goto(pageUrl);
      for (const d of kDescriptions) await page.evaluate(scmfd(d.id, d.text));
      await page.click('#reset-btn');
      await page.dblclick('#effect-amount');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});
