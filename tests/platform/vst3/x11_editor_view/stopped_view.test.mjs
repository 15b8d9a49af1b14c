// The host's UI thread while the editor's view program is stopped (SIGSTOP here, hung in a user's
// case): the test host vardel-editor-demo, whose one thread serves its standard input, the X
// connection and the plug-in's run loop, must answer every "status" within 100 ms, whatever the
// view does: stopped for 12 s, given up and replaced, ended, and given up at the restart limit.
// Judged by when each answer arrives, what the plug-in prints, what the host's run loop holds, and
// the processes under the host.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { markedProcesses, sleep, startDemo, startDisplay, until } from '../../../editor_window/harness.mjs';

// The answer to a command is a line on the host's standard output; a host busy elsewhere answers late.
const kPromptAnswerMs = 100;
const kStopMs = 12000;

let screen;
before(async () => { screen = await startDisplay(); });
after(() => screen?.close());

// The processes the host has started, by state (Z: ended but not reaped).
function children(host) {
  const found = [];
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const [, name, state, ppid] = fs.readFileSync(`/proc/${pid}/stat`, 'latin1').match(/^\d+ \((.*)\) (\S) (\d+)/);
      if (Number(ppid) === host.child.pid) found.push({ pid: Number(pid), name, state });
    } catch { /* gone meanwhile */ }
  }
  return found;
}
const views = (host) => children(host).filter((c) => c.name === 'vardel-editor-v' && c.state !== 'Z').map((c) => c.pid);
const zombies = (host) => children(host).filter((c) => c.state === 'Z').map((c) => c.pid);

// Asks "status" and resolves with the answer and how long it took, timed as the line arrives (the
// harness looks at its lines only every 100 ms).
function statusClock(host) {
  const waiting = [];
  let buffer = '';
  host.child.stdout.on('data', (data) => {
    buffer += data;
    for (let end; (end = buffer.indexOf('\n')) >= 0;) {
      const line = buffer.slice(0, end);
      buffer = buffer.slice(end + 1);
      if (line.startsWith('status ')) waiting.shift()?.({ line: line.slice(7), at: performance.now() });
    }
  });
  return async () => {
    const sent = performance.now();
    const answer = await new Promise((resolve) => {
      waiting.push(resolve);
      host.send('status');
    });
    return { status: answer.line, ms: answer.at - sent };
  };
}

test('the host answers at once while its view is stopped, given up, ended, restarted and at the restart limit',
  async (t) => {
    const host = await startDemo(screen);
    const ask = statusClock(host);
    const closedLines = () => host.stderr().split('\n').filter((l) => / the editor view has closed: /.test(l));
    const shownAmount = () => host.geometry()?.boxes?.['effect-amount-val']?.value ?? null;
    // Asks "status" every 150 ms for `ms`; the slowest answer.
    const askFor = async (ms) => {
      let slowest = 0;
      for (const end = Date.now() + ms; Date.now() < end; await sleep(150)) slowest = Math.max(slowest, (await ask()).ms);
      return slowest;
    };
    const stopFor = async (pid, ms, what) => {
      process.kill(pid, 'SIGSTOP');
      const slowest = await askFor(ms);
      t.diagnostic(`${what}: slowest answer ${slowest.toFixed(1)} ms while the view was stopped ${ms} ms`);
      assert.ok(slowest < kPromptAnswerMs, `${what}: every status answered within ${kPromptAnswerMs} ms (slowest ${slowest.toFixed(0)} ms)`);
    };
    try {
      await host.line(/^opened 0$/);
      host.send('close 0');
      const closed = (await ask()).status;
      assert.match(closed, /^views=0 timers=0 handlers=0 /);
      host.send('open 0');
      await until(() => shownAmount() === '50', 'the page to show "Effect amount"');
      const open = (await ask()).status;
      assert.match(open, /^views=1 timers=1 handlers=1 /);
      const [first] = views(host);

      // Stopped for less than the give-up: the same view reads on once it runs again.
      await stopFor(first, 3000, 'a short stop');
      process.kill(first, 'SIGCONT');
      await host.ask('automate 0 0 0.2', /^automated 0$/);
      await until(() => shownAmount() === '20', 'the same page to show the automated value');
      assert.deepEqual(views(host), [first]);
      assert.equal(closedLines().length, 0);

      // Stopped for 12 s: given up, killed and replaced meanwhile, all from the host's timer.
      fs.rmSync(host.geometryFile);
      await stopFor(first, kStopMs, 'the first view');
      assert.equal(closedLines().length, 1, host.stderr());
      assert.match(closedLines()[0], /the editor view stopped reading$/);
      assert.throws(() => process.kill(first, 'SIGCONT'), { code: 'ESRCH' }, 'the stopped view was killed and reaped');
      await until(() => shownAmount() === '20', 'a new page with the current value');
      const [second] = views(host);
      assert.notEqual(second, first);
      await until(async () => (await ask()).status === open, 'the run loop to hold what it held before');

      // The same for the view that replaced it.
      fs.rmSync(host.geometryFile);
      await stopFor(second, kStopMs, 'a restarted view');
      assert.equal(closedLines().length, 2, host.stderr());
      await until(() => shownAmount() === '20', 'a new page with the current value');
      await until(async () => (await ask()).status === open, 'the run loop to hold what it held before');

      // A view that ends is restarted a third time; the next end is one too many within the minute.
      const [third] = views(host);
      process.kill(third, 'SIGKILL');
      const slowestAfterEnd = await askFor(1000);
      assert.ok(slowestAfterEnd < kPromptAnswerMs, `answers after a view's end (slowest ${slowestAfterEnd.toFixed(0)} ms)`);
      const fourth = await until(() => views(host).find((p) => p !== third), 'a fourth view');
      await stopFor(fourth, kStopMs, 'the view at the restart limit');
      assert.equal(closedLines().length, 4, host.stderr());
      assert.match(closedLines()[2], /signal 9 \(SIGKILL\)$/);
      assert.match(closedLines()[3], /the editor view stopped reading$/);
      assert.match(host.stderr(), / is not started again until the editor is opened again/);
      assert.deepEqual(views(host), [], 'no fifth view');
      await until(() => zombies(host).length === 0, () => `no view left unreaped (${zombies(host)})`);
      assert.match((await ask()).status, /^views=1 timers=1 handlers=0 /);

      host.send('close 0');
      assert.equal((await ask()).status, closed, 'nothing left of the views once closed');
      assert.deepEqual(zombies(host), []);

      // Closed while its view is stopped: the close kills it, at once.
      host.send('open 0');
      await until(() => views(host).length === 1, 'a view after opening again');
      const [stopped] = views(host);
      process.kill(stopped, 'SIGSTOP');
      await sleep(500);
      host.send('close 0');
      const answer = await ask();
      t.diagnostic(`closing with the view stopped: status answered after ${answer.ms.toFixed(1)} ms`);
      assert.ok(answer.ms < kPromptAnswerMs, `the close and the status answered within ${kPromptAnswerMs} ms (${answer.ms.toFixed(0)} ms)`);
      assert.equal(answer.status, closed);
      assert.deepEqual(children(host).filter((c) => c.pid === stopped), [], 'the stopped view killed and reaped');
      await until(() => markedProcesses(host.mark).every((pid) => pid === host.child.pid),
        () => `every view program and WebKit process to end (${markedProcesses(host.mark)})`);
      assert.deepEqual(host.lines.filter((l) => /^bad-fd /.test(l)), [], 'no descriptor closed while the run loop watched it');
    } finally {
      await host.quit();
    }
    await until(() => markedProcesses(host.mark).length === 0, () => `nothing to outlive the host (${markedProcesses(host.mark)})`);
  });
