// The editor's own window inside the host's window, with the real bundle opened by the test host
// vardel-editor-demo under a virtual display. With --socket-parent the host's window behaves like
// the GTK socket Ardour embeds a plug-in's view in: it destroys itself when the window plugged into
// it goes. Judged by the X11 window tree, the screen's top-level windows, what the plug-in prints,
// what the host's run loop holds, and the view program's page report (VARDEL_EDITOR_VIEW_GEOMETRY).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { markedProcesses, shownTopLevels, sleep, startDemo, startDisplay, until, viewPrograms } from '../../../editor_window/harness.mjs';

let screen;
before(async () => { screen = await startDisplay(); });
after(() => screen?.close());

const isSpectrumFill = ([r, g, b]) => b > 200 && g > 180 && r < 190;

async function startHost(options) {
  const host = await startDemo(screen, options);
  return Object.assign(host, {
    views: () => viewPrograms(host.child.pid),
    webProcesses: () => markedProcesses(host.mark).filter((pid) => {
      try { return fs.readFileSync(`/proc/${pid}/comm`, 'latin1').startsWith('WebKitWebProces'); } catch { return false; }
    }),
    shownAmount: () => host.geometry()?.boxes?.['effect-amount-val']?.value ?? null,
    // Scripts the view has run: every spectrum frame is one.
    scripts: () => host.geometry()?.scripts ?? 0,
    closedLines: () => host.stderr().split('\n').filter((l) => / the editor view has closed: /.test(l)),
    async parent() { return (await host.ask('window 0', /^window 0 /)).split(' ')[2]; },
    async status() { return (await host.ask('status', /^status /)).replace(/^status /, ''); },
  });
}

const xwininfo = (...args) => execFileSync('xwininfo', ['-display', screen.display, ...args]).toString();
// The ids of the windows directly inside a window.
const childIds = (window) => [...xwininfo('-children', '-id', window).matchAll(/^\s+(0x[0-9a-f]+) /gm)].map((m) => m[1]);
// Whether the view program's window is somewhere inside a window.
const viewInside = (window) => /"vardel-editor-view"/.test(xwininfo('-tree', '-id', window));
// The editor's own window (the one window inside the host's) and the view's window inside it, as
// "<width>x<height>": the host clips the view at the editor's edge, so the two must be equal.
function editorAndViewSizes(hostWindow) {
  const [editor] = childIds(hostWindow);
  const own = xwininfo('-id', editor);
  const view = xwininfo('-tree', '-id', editor).match(/"vardel-editor-view": \([^)]*\)\s+(\d+x\d+)\+/);
  return { editor: `${own.match(/Width: (\d+)/)[1]}x${own.match(/Height: (\d+)/)[1]}`, view: view?.[1] };
}
function assertViewFits(hostWindow, what) {
  const sizes = editorAndViewSizes(hostWindow);
  assert.equal(sizes.view, sizes.editor, `${what}: the view's window is the editor's size, none of the page cut off`);
}

// The page's light colours fill the middle of the editor (the window behind it is dark).
function pageShown(name) {
  return screen.screenshot(name).count({ x: 720, y: 520, w: 80, h: 80 }, ([r, g, b]) => r + g + b > 600) > 3000;
}

test('inside a host window that behaves like a GTK socket, the editor outlives every end of its view program',
  async (t) => {
    const host = await startHost({ args: ['--socket-parent'] });
    try {
      await host.line(/^opened 0$/);
      host.send('close 0');
      await host.line(/^closed 0$/);
      const closed = await host.status();
      const topLevel = await host.parent();
      assert.deepEqual(childIds(topLevel), [], 'the socket went with the editor');
      host.send('open 0');
      await host.line(/^opened 0$/, host.lines.indexOf('closed 0'));
      await until(() => host.shownAmount() === '50', 'the page to show "Effect amount"');
      await until(() => pageShown('socket-open'), 'the page on the screen');
      const socket = await host.parent();
      const open = await host.status();
      const topLevels = shownTopLevels(screen.display);
      const held = childIds(socket);
      assert.equal(held.length, 1, 'the editor\'s own window in the socket');
      assert.ok(viewInside(socket));
      const opened = host.lines.length;

      async function assertUnchanged(what) {
        assert.ok(!host.lines.slice(opened).some((l) => l.startsWith('socket-destroyed')), `${what}: the socket stays`);
        assert.deepEqual(childIds(socket), held, `${what}: the same window in the socket`);
        assert.deepEqual(shownTopLevels(screen.display), topLevels, `${what}: no window of the view stands on its own`);
        assert.equal(await host.status(), open, `${what}: the run loop and descriptors as before`);
        assertViewFits(socket, what);
      }

      const ends = [
        {
          name: 'the view program is killed',
          end: () => process.kill(host.views()[0], 'SIGKILL'),
          printed: /the editor view was ended by signal 9 \(SIGKILL\)$/,
        },
        { name: 'WebKit\'s web process is killed', end: () => process.kill(host.webProcesses()[0], 'SIGKILL') },
      ];
      for (const c of ends) {
        await t.test(`${c.name}: the editor comes back inside the same window`, async () => {
          const closedBefore = host.closedLines().length;
          fs.rmSync(host.geometryFile, { force: true });
          const started = Date.now();
          c.end();
          await until(() => host.shownAmount() === '50', () => `the page back (${host.stderr()})`);
          t.diagnostic(`${c.name}: the page back with its values after ${Date.now() - started} ms`);
          await until(() => pageShown(`socket-after-${c.printed ? 'view' : 'web'}-kill`), 'the page on the screen');
          assert.ok(viewInside(socket), 'the view inside the socket');
          if (c.printed) assert.match(host.closedLines().at(-1), c.printed);
          else assert.equal(host.closedLines().length, closedBefore, 'a web process that ends is no end of the view');
          await assertUnchanged(c.name);
        });
      }

      await t.test('keys the socket forwards to the window it holds reach the page of a view started again',
        async () => {
          const save = await host.box('savePreset');
          screen.xdotool('mousemove', Math.round(save.cx), Math.round(save.cy), 'click', '1');
          await until(() => host.geometry()?.focus === 'presetName', 'the name field to take the keyboard');
          // The page's focus asks the socket for the keyboard, as a GTK socket needs before it forwards keys.
          await host.line(/^socket-focus 0$/, opened);
          for (const key of ['v', 'x', 'Return']) await host.ask(`key 0 ${key}`, /^key 0$/);
          const file = path.join(host.settings, 'VardelOrvanthe', 'vx.fxp');
          await until(() => fs.existsSync(file), () => `${file} saved with the forwarded keys`);
          await assertUnchanged('keys');
        });

      await t.test('at the restart limit the window stays, empty, until the editor is closed', async () => {
        for (let k = 0; k < 5 && !/ is not started again /.test(host.stderr()); ++k) {
          const [pid] = await until(() => host.views().length === 1 && host.views(), 'a running view');
          const printed = host.closedLines().length;
          process.kill(pid, 'SIGKILL');
          await until(() => host.closedLines().length > printed, 'the end printed');
          await sleep(300);
        }
        assert.match(host.stderr(), / is not started again until the editor is opened again/);
        assert.deepEqual(host.views(), []);
        assert.ok(!host.lines.slice(opened).some((l) => l.startsWith('socket-destroyed')), 'the socket stays');
        assert.deepEqual(childIds(socket), held);
        assert.deepEqual(shownTopLevels(screen.display), topLevels);
        assert.match(await host.status(), /^views=1 timers=1 handlers=0 /);

        host.send('close 0');
        await host.line(/^socket-destroyed 0$/, opened);
        assert.equal(await host.status(), closed, 'nothing left of the restarts once closed');
        assert.deepEqual(childIds(topLevel), []);
        await until(() => markedProcesses(host.mark).every((pid) => pid === host.child.pid),
          () => `every view program and WebKit process to end (${markedProcesses(host.mark)})`);
        // Opened again (a new socket), the editor is back.
        fs.rmSync(host.geometryFile, { force: true });
        host.send('open 0');
        await until(() => host.shownAmount() === '50', 'the page after reopening');
        assert.ok(viewInside(await host.parent()));
      });
    } finally {
      await host.quit();
    }
    await until(() => markedProcesses(host.mark).length === 0, () => `nothing to outlive the host (${markedProcesses(host.mark)})`);
  });

test('when the editor\'s window is destroyed under it, the view says why and is not started again into nothing',
  async () => {
    const host = await startHost({ args: ['--socket-parent'] });
    try {
      await host.line(/^opened 0$/);
      await until(() => host.shownAmount() === '50', 'the page to show "Effect amount"');
      const open = await host.status();
      const topLevels = shownTopLevels(screen.display);
      const [own] = childIds(await host.parent());
      // Any X client may destroy any window; here one takes the editor's own window away.
      execFileSync('xdotool', ['windowclose', own], { env: { ...process.env, DISPLAY: screen.display } });
      await until(() => / is not started again until the editor is opened again/.test(host.stderr()),
        () => `the plug-in to stop (${host.stderr()})`);
      assert.match(host.closedLines()[0], /status 1 after reporting: the editor's window was destroyed$/);
      for (const line of host.closedLines().slice(1))
        assert.match(line, /after reporting: the window to show the editor in \(0x[0-9a-f]+\) does not exist$/);
      assert.ok(host.closedLines().length <= 2, 'no loop of views that cannot be shown');
      assert.deepEqual(host.views(), []);
      assert.deepEqual(shownTopLevels(screen.display), topLevels, 'no window of the view on its own');
      assert.doesNotMatch(host.stderr(), /assertion|CRITICAL/);
      host.send('close 0');
      await host.line(/^closed 0$/);
      host.send('open 0');
      await until(() => host.shownAmount() === '50', 'the editor after reopening');
      assert.equal(await host.status(), open);
    } finally {
      await host.quit();
    }
  });

test('a hidden editor gets no spectrum frames and draws nothing; shown again it catches up at once', async (t) => {
  const host = await startHost();
  try {
    await host.line(/^opened 0$/);
    await until(() => host.shownAmount() === '50', 'the page to show "Effect amount"');
    const chart = await host.box('spectrum-view');
    await until(async () => !(await host.box('.spectrum-view')).classes.includes('analysis'), 'learning to complete', 180000);
    const open = await host.status();
    const spectrumPixels = () => screen.screenshot('hidden-spectrum').count(chart, isSpectrumFill);
    await until(() => spectrumPixels() > 2000, 'the spectrum drawn');
    const frames = async (ms) => { const from = host.scripts(); await sleep(ms); return host.scripts() - from; };
    assert.ok(await frames(1500) > 5, 'frames while shown');

    const hide = async () => {
      host.send('hide 0');
      await until(() => host.geometry()?.visibility === 'hidden', 'the page to be hidden');
    };
    await hide();
    assert.equal(await frames(1500), 0, 'no script at all reaches a hidden page without changes');
    await host.ask('automate 0 0 0.1', /^automated 0$/);
    await until(() => host.shownAmount() === '10', 'a hidden page still follows the values');

    await t.test('a view that ends while hidden comes back hidden, with the current values', async () => {
      const [pid] = host.views();
      fs.rmSync(host.geometryFile, { force: true });
      process.kill(pid, 'SIGKILL');
      await until(() => host.shownAmount() === '10', 'the new page with the current value');
      assert.equal(host.geometry().visibility, 'hidden');
      assert.equal(await frames(1500), 0, 'no frames');
    });

    host.send('show 0');
    const shown = Date.now();
    await until(() => host.geometry()?.visibility === 'visible', 'the page to be visible');
    await until(() => spectrumPixels() > 2000, 'the current spectrum drawn');
    t.diagnostic(`shown again: the spectrum drawn after ${Date.now() - shown} ms`);
    assertViewFits(await host.parent(), 'a view started while hidden, then shown');
    assert.ok(await frames(1500) > 5, 'frames again');
    assert.equal(host.shownAmount(), '10');
    assert.equal(await host.status(), open);
  } finally {
    await host.quit();
  }
});
