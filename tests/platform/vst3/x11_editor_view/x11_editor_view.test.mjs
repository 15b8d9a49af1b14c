// The Linux editor view of the real bundle, opened by the test host vardel-editor-demo under a
// virtual display, when its view program does not live as it should: killed while the host's window
// is open, killed again and again, not there or not executable, or started by a host that ignores
// SIGCHLD. Judged by what the plug-in prints, what the host's run loop holds, the view program's
// page report (VARDEL_EDITOR_VIEW_GEOMETRY), the X11 window tree and the screen.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { bundle, markedProcesses, startDemo, startDisplay, until, viewPrograms } from '../../../editor_window/harness.mjs';

const arch = `${os.arch() === 'x64' ? 'x86_64' : os.arch()}-linux`;
const viewProgramIn = (bundlePath) => path.join(bundlePath, 'Contents', arch, 'vardel-editor-view');

let screen;
before(async () => { screen = await startDisplay(); });
after(() => screen?.close());

// The test host with one instance, and what these tests ask of it besides.
async function startHost(options) {
  const host = await startDemo(screen, options);
  return Object.assign(host, {
    views: () => viewPrograms(host.child.pid),
    // What the page shows in the "Effect amount" field, once the page has loaded.
    shownAmount: () => host.geometry()?.boxes?.['effect-amount-val']?.value ?? null,
    closedLines: () => host.stderr().split('\n').filter((l) => / the editor view has closed: /.test(l)),
  });
}

// The windows inside the host's window: the view program's, while one is shown.
function childWindows(window) {
  const tree = execFileSync('xwininfo', ['-display', screen.display, '-children', '-id', window]).toString();
  const m = tree.match(/(\d+) child(?:ren)?[:.]/);
  return m ? Number(m[1]) : 0;
}

// The page's light colours fill the middle of the window (the host's window itself is dark).
function pageShown(name) {
  return screen.screenshot(name).count({ x: 720, y: 520, w: 80, h: 80 }, ([r, g, b]) => r + g + b > 600) > 3000;
}

const status = async (host) => (await host.ask('status', /^status /)).replace(/^status /, '');

async function killView(host, before) {
  const pid = await until(() => host.views().find((p) => !before.includes(p)), 'a new view program');
  process.kill(pid, 'SIGKILL');
  return pid;
}

test('a view that ends while the editor is open is reported and started again, a few times, and reopening tries again',
  async (t) => {
    const host = await startHost();
    try {
      await host.line(/^opened 0$/);
      const window = (await host.ask('window 0', /^window 0 /)).split(' ')[2];
      host.send('close 0');
      const closed = await status(host);
      assert.match(closed, /^views=0 timers=0 handlers=0 /);
      host.send('open 0');
      await host.line(/^opened 0$/, host.lines.indexOf('closed 0'));

      await t.test('a view that keeps ending is started again three times within the minute, then left alone', async () => {
        const killed = [];
        for (let k = 0; k < 4; ++k) {
          killed.push(await killView(host, killed));
          await until(() => host.closedLines().length === k + 1, () => `the end of view ${k + 1} printed (${host.stderr()})`);
        }
        await until(() => / is not started again until the editor is opened again/.test(host.stderr()),
          () => `the plug-in to give up (${host.stderr()})`);
        for (const line of host.closedLines()) assert.match(line, /the editor view was ended by signal 9 \(SIGKILL\)$/);
        assert.equal(host.closedLines().length, 4, 'each end printed once');
        assert.deepEqual(host.views(), [], 'no fifth view');
        // The editor is still attached: its timer stays, the dead view's descriptor does not.
        assert.match(await status(host), /^views=1 timers=1 handlers=0 /);
        await until(() => markedProcesses(host.mark).every((pid) => pid === host.child.pid),
          () => `the killed views' WebKit processes to end (${markedProcesses(host.mark)})`);
        host.send('close 0');
        assert.equal(await status(host), closed, 'nothing left of the restarts once closed');
        assert.equal(childWindows(window), 0);
      });

      await t.test('the next open tries again, and a killed view comes back with the page and its current values',
        async () => {
          host.send('open 0');
          await until(() => host.shownAmount() === '50', 'the page to show "Effect amount"');
          await host.ask('automate 0 0 0.1', /^automated 0$/);
          await until(() => host.shownAmount() === '10', 'the page to show the automated value');
          await until(() => pageShown('before-kill'), 'the page on the screen');
          const open = await status(host);
          assert.match(open, /^views=1 timers=1 handlers=1 /);
          const windows = childWindows(window);
          assert.equal(windows, 1);

          const [first] = host.views();
          fs.rmSync(host.geometryFile);
          process.kill(first, 'SIGKILL');
          await until(() => host.closedLines().length === 5, () => `the end printed (${host.stderr()})`);
          assert.match(host.closedLines()[4], /signal 9 \(SIGKILL\)$/);
          await until(() => host.views().some((p) => p !== first), 'a view started into the same window');
          // The new page shows the value the plug-in holds now, not the page's default.
          await until(() => host.shownAmount() === '10', () => `the new page to show 10 (${host.shownAmount()})`);
          await until(() => pageShown('after-kill'), 'the page on the screen again');
          assert.equal(await status(host), open, 'the same timer, one descriptor, no descriptor left of the dead view');
          assert.equal(childWindows(window), windows, 'no window left of the dead view');

          // A view that stops reading (stopped here, hung in a user's case) is given up after a
          // while, killed, and replaced the same way.
          const [stopped] = host.views();
          fs.rmSync(host.geometryFile);
          process.kill(stopped, 'SIGSTOP');
          await until(() => host.closedLines().length === 6, () => `the end printed (${host.stderr()})`);
          assert.match(host.closedLines()[5], /the editor view stopped reading$/);
          await until(() => host.views().some((p) => p !== stopped), 'a view started into the same window');
          await until(() => host.shownAmount() === '10', () => `the new page to show 10 (${host.shownAmount()})`);
          assert.equal(await status(host), open);
          assert.equal(childWindows(window), windows);

          host.send('close 0');
          assert.equal(await status(host), closed);
          assert.equal(childWindows(window), 0);
          await until(() => markedProcesses(host.mark).every((pid) => pid === host.child.pid),
            () => `every view program and WebKit process to end (${markedProcesses(host.mark)})`);
          assert.equal(host.closedLines().length, 6, 'a close asked for by the host is not printed');
        });
    } finally {
      await host.quit();
    }
    await until(() => markedProcesses(host.mark).length === 0, () => `nothing to outlive the host (${markedProcesses(host.mark)})`);
  });

test('a host that ignores SIGCHLD gets its editor, and a view that ends is still reported and started again', async () => {
  const host = await startHost({ ignoreSigchld: true });
  try {
    const ignored = BigInt(`0x${fs.readFileSync(`/proc/${host.child.pid}/status`, 'latin1').match(/SigIgn:\s*(\w+)/)[1]}`);
    assert.ok(ignored & (1n << 16n), 'the host runs with SIGCHLD ignored');
    await host.line(/^(opened|open-failed) 0/);
    assert.ok(host.lines.includes('opened 0'), `the editor opens (stderr: ${host.stderr()})`);
    await until(() => host.shownAmount() === '50', 'the page to show "Effect amount"');
    assert.doesNotMatch(host.stderr(), /WebKitGTK/);

    const [first] = host.views();
    fs.rmSync(host.geometryFile);
    process.kill(first, 'SIGKILL');
    await until(() => host.closedLines().length === 1, () => `the end printed (${host.stderr()})`);
    assert.match(host.closedLines()[0], /the editor view ended \(its exit status is unknown: the host ignores SIGCHLD/);
    await until(() => host.shownAmount() === '50', 'the page back');
    host.send('close 0');
    assert.match(await status(host), /^views=0 timers=0 handlers=0 /);
    await until(() => markedProcesses(host.mark).every((pid) => pid === host.child.pid),
      () => `every view program and WebKit process to end (${markedProcesses(host.mark)})`);
  } finally {
    await host.quit();
  }
});

test('a view program that is missing or not executable is named for what is wrong and where it is', async () => {
  const cases = [
    { name: 'not executable', spoil: (file) => fs.chmodSync(file, 0o644), says: /is not executable/, not: /missing/ },
    { name: 'missing', spoil: (file) => fs.rmSync(file), says: /is missing \(/, not: /not executable/ },
  ];
  for (const c of cases) {
    const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'vardel-bundle-'));
    const copied = path.join(copy, path.basename(bundle));
    fs.cpSync(bundle, copied, { recursive: true });
    const program = viewProgramIn(copied);
    c.spoil(program);
    const host = await startHost({ bundlePath: copied });
    try {
      await host.line(/^open-failed 0 /);
      await until(() => host.stderr().includes('\n'), 'the reason on standard error');
      assert.match(host.stderr(), c.says, c.name);
      assert.doesNotMatch(host.stderr(), c.not, c.name);
      assert.ok(host.stderr().includes(program), `${c.name}: where it is (${host.stderr()})`);
      assert.doesNotMatch(host.stderr(), /WebKitGTK/, c.name);
    } finally {
      await host.quit();
      fs.rmSync(copy, { recursive: true, force: true });
    }
  }
});
