// The layout at the editor's default size and in a wide window, and screenshots of the page as a
// user sees it (checked, and written to <build>/artifacts/).
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { pageTests, openPage, pluginInfo, realisticFrame, samfd, screenshotColours, writeArtifact } from './harness.mjs';

const suite = pageTests();
const withPage = (body, options) => suite.withPage(body, options);

const visible = (p, selector) => p.page.isVisible(selector);

describe('layout', () => {
  for (const size of [{ width: 800, height: 600 }, { width: 960, height: 600 }]) {
    test(`at ${size.width} by ${size.height} both panes are stacked, without pills, the canvas 52vh high`, () => withPage(async (p) => {
      assert.equal(await visible(p, '#filters-view'), true);
      assert.equal(await visible(p, '#controls-view'), true);
      assert.equal(await visible(p, '#ui-tabs'), false);
      const canvas = await p.box('.canvas-container');
      assert.equal(canvas.height, 0.52 * size.height);
      const spectrum = await p.box('#filters-view'), controls = await p.box('#controls-view');
      assert.ok(spectrum.y + spectrum.height <= controls.y, 'the spectrum above the controls');
      // Everything a user needs is inside the window.
      for (const id of ['#reset-btn', '#loadPreset', '#savePreset', '#bypass', '#up-limit']) {
        const b = await p.box(id);
        assert.ok(b.y + b.height <= size.height && b.x + b.width <= size.width, `${id} inside the window`);
      }
    }, { viewport: size }));
  }

  test('in a wide window one pane shows at a time and the pills switch between them', () => withPage(async (p) => {
    assert.equal(await visible(p, '#ui-tabs'), true);
    assert.equal(await visible(p, '#filters-view'), true);
    assert.equal(await visible(p, '#controls-view'), false);
    assert.equal((await p.box('.canvas-container')).height, 0.65 * 600);
    await p.page.click('#ui-tabs .nav-link >> text=Controls');
    await p.page.waitForSelector('#controls-view', { state: 'visible' });
    assert.equal(await visible(p, '#filters-view'), false);
    await p.page.click('#ui-tabs .nav-link >> text=Spectrum');
    await p.page.waitForSelector('#filters-view', { state: 'visible' });
    assert.equal(await visible(p, '#controls-view'), false);
  }, { viewport: { width: 1200, height: 600 } }));

  test('a switch\'s thumb is black in both colour modes, on or off, focused or not', () => withPage(async (p) => {
    const thumb = (id) => p.page.$eval(id, (el) => getComputedStyle(el).backgroundImage);
    for (const dark of [1, 2]) {
      await p.run(samfd(-2, JSON.stringify(pluginInfo({ dark }))));
      await p.page.click('#delta'); // on, and focused
      for (const [id, state] of [['#bypass', 'off'], ['#delta', 'on and focused']]) {
        assert.match(await thumb(id), /circle r='3' fill='black'/, `${id} ${state} in mode ${dark}`);
      }
      await p.page.click('#delta'); // off again, still focused
      await p.run('document.activeElement.blur()');
      assert.match(await thumb('#delta'), /fill='black'/, `#delta off in mode ${dark}`);
    }
  }));

  test('fonts and logos are part of the document', () => withPage(async (p) => {
    const state = await p.run(`(async () => {
      await document.fonts.load('16px "Oxanium"');
      await document.fonts.load('16px "Titillium Web"');
      return {
        fonts: [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family.replace(/"/g, '')).sort(),
        heading: getComputedStyle(document.querySelector('h5')).fontFamily,
        body: getComputedStyle(document.body).fontFamily,
        logos: [...document.images].map((img) => [img.className.split(' ')[0], img.naturalWidth, img.naturalHeight, img.src.startsWith('data:image/png;base64,')]),
      };
    })()`);
    assert.deepEqual(state.fonts, ['Oxanium', 'Titillium Web']);
    assert.match(state.heading, /^"?Oxanium"?, sans-serif$/);
    assert.match(state.body, /^"?Titillium Web"?, sans-serif$/);
    assert.deepEqual(state.logos, [
      ['plug-logo', 513, 135, true], ['vardel-logo', 526, 135, true],
      ['vardel-logo', 526, 135, true], ['plug-logo', 513, 135, true],
    ]);
    assert.deepEqual(p.requests, []);
  }));
});

// The screenshots are kept as artifacts for a person to look at, and checked for what anyone
// would see at a glance.
describe('screenshots', () => {
  for (const mode of [{ name: 'light', dark: 1 }, { name: 'dark', dark: 2 }]) {
    test(`the editor at 800 by 600 in the ${mode.name} mode`, (t) => withPage(async (p) => {
      await p.run(samfd(-2, JSON.stringify(pluginInfo({ dark: mode.dark }))));
      await p.run('SPVFD(0, 0.650000); SPVFD(4, 0.177185); SPVFD(5, 0.768622)'); // 65 %, 40 Hz, 10 kHz
      for (let k = 0; k < 8; ++k) {
        await p.run(samfd(90, realisticFrame(true, k)));
        await p.page.waitForTimeout(45);
      }
      await p.page.waitForFunction(() => !chartMustRedraw);
      const regions = {
        canvas: await p.box('#spectrum-view'),
        delta: await p.box('#delta'),
        bypass: await p.box('#bypass'),
        whole: { x: 0, y: 0, width: 800, height: 600 },
        corner: { x: 0, y: 0, width: 8, height: 8 },
      };
      const shot = await p.page.screenshot();
      t.diagnostic(`screenshot: ${writeArtifact(`editor-800x600-${mode.name}.png`, shot)}`);
      const running = await screenshotColours(p, shot, regions);
      // The spectra fill a good part of the chart, and the learned cuts hang from its top.
      assert.ok(running.canvas.cyan > 0.2, `spectra cover ${running.canvas.cyan} of the chart`);
      assert.ok(running.canvas.magenta > 0.01, `cuts cover ${running.canvas.magenta} of the chart`);
      // The page's background follows the mode.
      if (mode.name === 'light') assert.ok(running.corner.luminance > 200, `light page: ${running.corner.luminance}`);
      else assert.ok(running.corner.luminance < 60, `dark page: ${running.corner.luminance}`);
      // Both switches are off; each shows its black thumb.
      for (const id of ['delta', 'bypass']) assert.ok(running[id].black > 0.05, `${id} thumb: ${running[id].black} black`);

      await p.run(samfd(90, realisticFrame(false, 9)));
      await p.page.waitForTimeout(1000); // the fade takes 0.8 s
      const analysing = await p.page.screenshot();
      writeArtifact(`editor-800x600-${mode.name}-analysis.png`, analysing);
      const grey = await screenshotColours(p, analysing, regions);
      // The chart has faded to grey under the yellow ring.
      assert.ok(grey.canvas.cyan < 0.001 && grey.canvas.magenta < 0.001, `colours left: ${JSON.stringify(grey.canvas)}`);
      assert.ok(grey.canvas.yellow > 0.001, `the ring: ${grey.canvas.yellow}`);

      await p.page.click('.plug-logo');
      await p.page.waitForSelector('#aboutModal.show');
      await p.page.waitForTimeout(400);
      const about = await p.page.screenshot();
      writeArtifact(`editor-800x600-${mode.name}-about.png`, about);
      const box = await p.box('#aboutModal .modal-content');
      const withBox = await screenshotColours(p, about, { ...regions, box });
      // The box stands in front of a darkened page and shows the yellow plug-in logo.
      assert.ok(withBox.corner.luminance < running.corner.luminance * 0.7, 'the page behind the box is darkened');
      assert.ok(withBox.box.yellow > 0.005, `logo in the box: ${withBox.box.yellow}`);
    }));
  }
});
