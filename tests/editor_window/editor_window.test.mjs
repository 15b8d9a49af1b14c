// The real bundle's editor in an X11 window, opened by a host that drives it from its run loop, and
// used the way a user uses it: looked at (screenshots) and operated with the pointer and keyboard.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { markedProcesses, moduleFile, sleep, startDemo, startDisplay, until } from './harness.mjs';

let screen;
before(async () => { screen = await startDisplay(); });
after(() => screen?.close());

const backdropGone = (demo) => { const g = demo.geometry(); return g && !g.boxes['.modal-backdrop']; };

// Fill of the cut curve (magenta at half opacity) and of the input spectrum (light blue).
const isCutFill = ([r, g, b]) => r > 200 && b > 200 && g < 200;
const isSpectrumFill = ([r, g, b]) => b > 200 && g > 180 && r < 190;
// Sends a window what a window manager sends for its close button (there is none on the display).
const closeRequestProgram = process.env.VARDEL_SEND_CLOSE_REQUEST;

test('the module links no GUI toolkit and no web engine', () => {
  const libraries = execFileSync('ldd', [moduleFile]).toString();
  assert.doesNotMatch(libraries, /gtk|gdk|webkit|javascriptcore|glib|X11/i, libraries);
});

test('the editor in a window shows the plug-in at work and answers the user', async (t) => {
  const demo = await startDemo(screen);
  try {
    await demo.line(/^opened 0$/);
    const value = async (id) => (await demo.box(id)).value;
    await until(async () => (await value('effect-amount-val')) === '50', 'the page to show the parameter values');

    await t.test('the spectrum of the audio being processed, then the learned cut curve', async () => {
      const chart = await demo.box('spectrum-view');
      // Learning runs at first; the page shows it once the first spectrum frame has arrived, which
      // may be after the parameter values have.
      await until(async () => (await demo.box('.spectrum-view')).classes.includes('analysis'), 'the page to show learning');
      // While learning runs the chart fades to grey under the ring: no coloured fill is left.
      await until(() => {
        const learning = screen.screenshot('learning');
        return learning.count(chart, isSpectrumFill) === 0 && learning.count(chart, isCutFill) === 0;
      }, 'the chart to turn grey while learning');
      await until(async () => !(await demo.box('.spectrum-view')).classes.includes('analysis'), 'learning to complete', 180000);
      // The chart fades back from grey: judge the picture once it has.
      let spectrum = 0, cuts = 0;
      await until(() => {
        const learned = screen.screenshot('learned');
        spectrum = learned.count(chart, isSpectrumFill);
        cuts = learned.count(chart, isCutFill);
        return spectrum > 2000 && cuts > 200;
      }, () => `the input spectrum (${spectrum} pixels) and the learned cut curve (${cuts} pixels) drawn`);
    });

    await t.test('dragging the knob sets "Effect amount" and tells the host inside one gesture', async () => {
      const knob = await demo.box('effect-amount');
      const before = screen.screenshot('knob-before');
      const from = demo.lines.length;
      screen.xdotool('mousemove', Math.round(knob.cx), Math.round(knob.cy), 'mousedown', '1');
      for (let dy = 5; dy <= 60; dy += 5) screen.xdotool('mousemove', Math.round(knob.cx), Math.round(knob.cy - dy));
      screen.xdotool('mouseup', '1');
      // Each change the page sends reaches the host as a gesture of its own, and on a loaded machine
      // they may still be arriving when the first has ended: the drag has landed once the host's
      // last value, the plug-in's and the page's field agree, twice in a row with nothing new in
      // between. The page shows the value it sent, rounded; the host's text is truncated to whole
      // percent.
      let performed, plugin, text, shown, agreedAt = -1;
      await until(async () => {
        const performs = demo.lines.slice(from).filter((l) => l.startsWith('perform 0 0 '));
        if (performs.length === 0) return false;
        performed = Number(performs.at(-1).split(' ')[3]);
        [, , , plugin, text] = (await demo.ask('param 0 0', /^param 0 0 /)).split(' ');
        shown = await value('effect-amount-val');
        const agree = Math.abs(Number(plugin) - performed) < 1e-9 && Math.abs(Number(shown) - Number(text)) <= 1;
        const settled = agree && agreedAt === performs.length;
        agreedAt = agree ? performs.length : -1;
        return settled;
      }, () => `the host (${performed}), the plug-in (${plugin}, "${text}") and the field (${shown}) to agree`);
      assert.ok(performed > 0.55, `the knob moved up (${performed})`);
      const edits = () => demo.lines.slice(from).filter((l) => /^(begin|perform|end) 0 0\b/.test(l));
      await until(() => edits().at(-1) === 'end 0 0', 'the last gesture to end');
      assert.match(edits()[0], /^begin 0 0$/);
      // Every perform lies inside a begin ... end pair.
      let open = false;
      for (const line of edits()) {
        if (line.startsWith('begin')) { assert.ok(!open); open = true; }
        else if (line.startsWith('end')) { assert.ok(open); open = false; }
        else assert.ok(open, `${line} inside a gesture`);
      }
      await until(() => screen.screenshot('knob-dragged').difference(before, knob) > 0.01, 'the knob to turn');
    });

    await t.test('host automation turns the knob', async () => {
      const knob = await demo.box('effect-amount');
      const before = screen.screenshot('knob-before-automation');
      await demo.ask('automate 0 0 0.1', /^automated 0$/);
      await until(async () => (await value('effect-amount-val')) === '10', 'the page to show 10 %');
      await until(() => screen.screenshot('knob-automated').difference(before, knob) > 0.01, 'the knob to turn');
      assert.match(await demo.ask('param 0 0', /^param 0 0 /), /^param 0 0 0\.1 /);
    });

    await t.test('the About box opens', async () => {
      const logo = await demo.box('.plug-logo');
      screen.xdotool('mousemove', Math.round(logo.cx), Math.round(logo.cy), 'click', '1');
      await until(async () => (await demo.box('aboutModal')).classes.includes('show'), 'the About box');
      // The dialog slides into place: where its title is, is asked again with every look.
      await until(async () => {
        const dialog = await demo.box('aboutModalTitle');
        return screen.screenshot('about').count(dialog, ([r, g, b]) => r + g + b < 200) > 20;
      }, 'the title to be drawn');
      await sleep(500);  // the dialog fades in: the artifact shows it as a user sees it at rest
      screen.screenshot('about');
      const ok = await demo.box('aboutModalOk');
      screen.xdotool('mousemove', Math.round(ok.cx), Math.round(ok.cy), 'click', '1');
      await until(async () => !(await demo.box('aboutModal')).visible, 'the About box to close');
      // A click while its backdrop fades out would land on the backdrop.
      await until(() => backdropGone(demo), 'the About box\'s backdrop to go');
    });

    await t.test('a preset saved on the page lands in the settings folder', async () => {
      const save = await demo.box('savePreset');
      screen.xdotool('mousemove', Math.round(save.cx), Math.round(save.cy), 'click', '1');
      await until(async () => (await demo.box('savePresetModal')).classes.includes('show'), 'the Save box');
      // Keys typed before the box has finished opening would go elsewhere.
      await until(() => demo.geometry()?.focus === 'presetName', 'the name field to take the keyboard');
      screen.xdotool('type', '--delay', '30', 'Window Test');
      screen.xdotool('key', 'Return');
      const file = path.join(demo.settings, 'VardelOrvanthe', 'Window Test.fxp');
      await until(() => fs.existsSync(file), `${file}`);
      assert.equal(fs.readFileSync(file).subarray(0, 4).toString(), 'CcnK');
      screen.screenshot('preset-saved');
    });

    await t.test('the resize corner asks the host for a new size and the page follows', async () => {
      await until(async () => !(await demo.box('savePresetModal')).visible, 'the Save box to close');
      await until(() => backdropGone(demo), 'the Save box\'s backdrop to go');
      const corner = await demo.box('resize-corner');
      const from = demo.lines.length;
      const x = Math.round(corner.cx), y = Math.round(corner.cy);
      const requests = () => demo.lines.slice(from).filter((l) => l.startsWith('resize 0 '));
      // A drag that finds the fading backdrop of the Save box instead of the corner is made again.
      await until(async () => {
        screen.xdotool('mousemove', x, y, 'mousedown', '1');
        for (let d = 20; d <= 200; d += 20) screen.xdotool('mousemove', x + d, y + d);
        screen.xdotool('mouseup', '1');
        for (let k = 0; k < 30 && requests().length === 0; ++k) await sleep(100);
        return requests().length > 0;
      }, 'a resize request from the drag');
      // The drag sends a request per move, which may still be arriving: the host's window follows
      // the last one.
      let request, window;
      await until(async () => {
        request = requests().at(-1);
        window = (await demo.ask('window 0', /^window 0 /)).split(' ').slice(3).join(' ');
        return request === requests().at(-1) && request.split(' ').slice(2).join(' ') === window;
      }, () => `the host's window (${window}) to follow the last request (${request})`);
      const [, , width, height] = request.split(' ').map(Number);
      assert.ok(width > 900 && height > 650, request);
      await until(() => demo.geometry()?.width === width, () => `the page to fill the new size (${demo.geometry()?.width} for ${width})`);
      // The page's light colours fill the window to its new right edge (the window itself is dark).
      const edge = { x: 20 + width - 12, y: 20 + height * 0.2, w: 8, h: height * 0.6 };
      let lit = 0;
      await until(() => {
        lit = screen.screenshot('resized').count(edge, ([r, g, b]) => r + g + b > 450) / (edge.w * edge.h);
        return lit > 0.9;
      }, () => `page colour along the new right edge (share ${lit})`);
    });
  } finally {
    await demo.quit();
  }
});

test('opening and closing editors leaves no process, window, descriptor or timer behind', async () => {
  const demo = await startDemo(screen, { instances: 2 });
  try {
    await demo.line(/^opened 0$/);
    await demo.line(/^opened 1$/);
    assert.match(await demo.ask('status', /^status /), /views=2 timers=2 handlers=2 /);
    // Both pages show in their own windows (placed at 20 and 60 on the screen).
    await until(() => {
      const shot = screen.screenshot('two-instances');
      return [20, 60].every((o) => shot.count({ x: o + 700, y: o + 500, w: 80, h: 80 }, ([r, g, b]) => r + g + b > 600) > 3000);
    }, 'both editors to show their pages');
    demo.send('close 0');
    demo.send('close 1');
    const closed = await demo.ask('status', /^status /);
    assert.match(closed, /views=0 timers=0 handlers=0 /);
    const fds = closed.match(/fds=(\d+)/)[1];
    // Reopened many times, closed at once while the page loads, and closed after it has loaded.
    for (let round = 0; round < 6; ++round) {
      demo.send('open 0');
      demo.send('open 1');
      if (round % 2) await sleep(2500);
      demo.send('close 1');
      demo.send('close 0');
    }
    const status = await demo.ask('status', /^status /);
    assert.match(status, /views=0 timers=0 handlers=0 /);
    assert.equal(status.match(/fds=(\d+)/)[1], fds, 'no descriptor left open');
    const host = demo.child.pid;
    await until(() => markedProcesses(demo.mark).every((pid) => pid === host), 'the view programs and WebKit to end');
    // And the editor still opens after all that.
    demo.send('open 0');
    await until(() => demo.lines.filter((l) => l === 'opened 0').length === 8, 'the editor to open again');
  } finally {
    await demo.quit();
  }
  // The view programs end when their sockets close, which on a loaded machine takes a moment.
  await until(() => markedProcesses(demo.mark).length === 0, () => `nothing to outlive the host (${markedProcesses(demo.mark)})`);
});

// WebKit's process that renders the page (its comm is cut to 15 characters) can crash or be
// ended by the system; the editor comes back by itself with the plug-in's current values.
test('an editor whose web engine dies comes back with the current values', async () => {
  const demo = await startDemo(screen);
  const webProcesses = () => markedProcesses(demo.mark).filter((pid) => {
    try { return fs.readFileSync(`/proc/${pid}/comm`, 'latin1').startsWith('WebKitWebProces'); } catch { return false; }
  });
  const pageShown = (name) => screen.screenshot(name).count({ x: 720, y: 520, w: 80, h: 80 }, ([r, g, b]) => r + g + b > 600) > 3000;
  try {
    await demo.line(/^opened 0$/);
    await until(async () => (await demo.box('effect-amount-val')).value === '50', 'the page to show the parameter values');
    await demo.ask('automate 0 0 0.2', /^automated 0$/);
    await until(async () => (await demo.box('effect-amount-val')).value === '20', 'the page to show 20 %');
    await until(() => pageShown('before-web-engine-ends'), 'the page to show');
    const [pid] = await until(() => { const p = webProcesses(); return p.length === 1 ? p : null; }, 'one web process');
    process.kill(pid, 'SIGKILL');
    await until(() => !webProcesses().includes(pid), 'the web process to end');
    // What the dead page last reported says nothing about the new one.
    fs.rmSync(path.join(demo.settings, 'geometry.json'), { force: true });
    await until(() => demo.geometry()?.boxes?.['effect-amount-val']?.value === '20', 'the page to come back showing 20 %');
    await until(() => pageShown('after-web-engine-ends'), 'the page to show again');
    // And it still follows the host.
    await demo.ask('automate 0 0 0.7', /^automated 0$/);
    await until(async () => (await demo.box('effect-amount-val')).value === '70', 'the page to show 70 %');
    assert.match(await demo.ask('status', /^status /), /views=1 timers=1 handlers=1 /);
  } finally {
    await demo.quit();
  }
  await until(() => markedProcesses(demo.mark).length === 0, () => `nothing to outlive the host (${markedProcesses(demo.mark)})`);
});

test('a host without a run loop gets no editor; one that offers it through its context does', async () => {
  const without = await startDemo(screen, { args: ['--no-run-loop'] });
  try {
    await without.line(/^open-failed 0 /);
    // The reason goes to standard error, a pipe of its own that may be read after the line above.
    await until(() => /no run loop/.test(without.stderr()), () => `the reason on standard error (${without.stderr()})`);
    assert.match(await without.ask('status', /^status /), /views=0 timers=0 handlers=0 /);
    await until(() => markedProcesses(without.mark).every((pid) => pid === without.child.pid), 'no view program');
  } finally {
    await without.quit();
  }
  const context = await startDemo(screen, { args: ['--run-loop-in-context'] });
  try {
    await context.line(/^opened 0$/);
    const open = await context.ask('status', /^status /);
    assert.match(open, /views=1 timers=\d+ handlers=1 /);
    context.send('close 0');
    const closed = await context.ask('status', /^status /);
    // The instance may keep a timer of its own on a loop offered this way; the editor's is gone.
    assert.equal(Number(closed.match(/timers=(\d+)/)[1]), Number(open.match(/timers=(\d+)/)[1]) - 1);
    assert.match(closed, /views=0 timers=\d+ handlers=0 /);
  } finally {
    await context.quit();
  }
});

test('the window manager\'s close request quits the host cleanly', async () => {
  const demo = await startDemo(screen, { instances: 2 });
  try {
    await demo.line(/^opened 1$/);
    const window = (await demo.ask('window 1', /^window 1 /)).split(' ')[2];
    execFileSync(closeRequestProgram, [window], { env: { ...process.env, DISPLAY: screen.display } });
    await demo.line(/^close-requested 1$/);
    assert.equal(await demo.exited, 0, demo.stderr());
    assert.doesNotMatch(demo.stderr(), /X connection|X Error|XIO/);
    assert.match(demo.lines.join('\n'), /^closed 0$/m);
    assert.match(demo.lines.join('\n'), /^closed 1$/m);
  } finally {
    await demo.quit();
  }
  await until(() => markedProcesses(demo.mark).length === 0, () => `nothing to outlive the host (${markedProcesses(demo.mark)})`);
});
