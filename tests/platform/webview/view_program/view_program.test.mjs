// The editor view program on a virtual display, with this test playing the plug-in's end of the
// socket: a host that is busy or answers in another protocol, a web engine whose process dies, and
// a window to embed into that is not there or goes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import { markedProcesses, shownTopLevels, sleep, startDisplay, until } from '../../../editor_window/harness.mjs';

const program = process.env.VARDEL_EDITOR_VIEW_PROGRAM_FILE;
const protocolVersion = 1;

let screen;
before(async () => { screen = await startDisplay(); });
after(() => screen?.close());

const encode = (verb, payload = '') =>
  `${verb}${payload === '' ? '' : ` ${payload.replace(/[\\\n\r]/g, (c) => ({ '\\': '\\\\', '\n': '\\n', '\r': '\\r' })[c])}`}\n`;

function decode(line) {
  const space = line.indexOf(' ');
  if (space < 0) return { verb: line, payload: '' };
  const payload = line.slice(space + 1).replace(/\\(.)/g, (_, c) => ({ n: '\n', r: '\r' })[c] ?? c);
  return { verb: line.slice(0, space), payload };
}

// A page of one colour, so a screenshot tells whether it is shown.
const page = '<!DOCTYPE html><html><body style="margin:0;background:rgb(20,200,90)"><p>view</p></body></html>';
const isPageColour = ([r, g, b]) => r < 60 && g > 160 && b > 50 && b < 130;

// Whether the page fills most of the view's 400 by 300 window.
function pageShown(name) {
  const shot = screen.screenshot(name);
  return shot.count({ x: 0, y: 0, w: shot.width, h: shot.height }, isPageColour) > 100000;
}

// The view program in a window of its own (or inside `parent`), and the lines it sends, as the
// plug-in would see them.
function startView({ parent = '0', title = 'view under test' } = {}) {
  const mark = `${process.pid}-${Math.random().toString(36).slice(2)}`;
  const child = spawn(program, ['--socket-fd', '3', '--parent', parent, '--size', '400x300', '--title', title], {
    stdio: ['ignore', 'pipe', 'pipe', 'pipe'],
    env: { ...process.env, DISPLAY: screen.display, VARDEL_TEST_MARK: mark },
  });
  const socket = child.stdio[3];
  socket.setEncoding('utf8');
  const lines = [];
  let partial = '';
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  socket.on('data', (text) => {
    partial += text;
    let end;
    while ((end = partial.indexOf('\n')) >= 0) {
      lines.push(decode(partial.slice(0, end)));
      partial = partial.slice(end + 1);
    }
  });
  socket.on('error', () => {});
  let socketEnded = false;
  socket.on('close', () => { socketEnded = true; });
  let exit = null;
  child.on('exit', (code, signal) => { exit = { code, signal }; });
  const view = {
    child, lines, mark, socket,
    exit: () => exit,
    output: () => output,
    send(verb, payload) { socket.write(encode(verb, payload)); },
    // The index of the first line with this verb at or after `from`.
    async line(verb, from = 0, timeoutMs = 60000) {
      return (await until(() => {
        const i = lines.findIndex((l, k) => k >= from && l.verb === verb);
        return i >= 0 ? i + 1 : (exit && socketEnded ? Promise.reject(new Error(`the view ended (${JSON.stringify(exit)}) waiting for "${verb}": ${output}`)) : 0);
      }, () => `"${verb}" from the view (${output})`, timeoutMs)) - 1;
    },
    messages: (from = 0) => lines.slice(from).filter((l) => l.verb === 'message').map((l) => JSON.parse(l.payload)),
    // Greets, loads the page and waits for it to have loaded.
    async open() {
      view.send('hello', String(protocolVersion));
      await view.line('ready');
      return view.load();
    },
    async load() {
      const from = lines.length;
      view.send('load', page);
      return view.line('loaded', from);
    },
    async end() {
      socket.destroy();
      const timer = setTimeout(() => child.kill('SIGKILL'), 10000);
      await until(() => exit, 'the view to end');
      clearTimeout(timer);
      await until(() => markedProcesses(mark).length === 0, () => `the view's processes to end (${markedProcesses(mark)})`);
    },
  };
  return view;
}

// WebKit's web process that renders the view's page (its comm is cut to 15 characters).
function webProcesses(view) {
  return markedProcesses(view.mark).filter((pid) => {
    try { return fs.readFileSync(`/proc/${pid}/comm`, 'latin1').startsWith('WebKitWebProces'); } catch { return false; }
  });
}

async function killWebProcess(view) {
  const [pid] = await until(() => { const p = webProcesses(view); return p.length ? p : null; }, 'a web process');
  process.kill(pid, 'SIGKILL');
  await until(() => !webProcesses(view).includes(pid), 'the web process to end');
}

// Page messages carry a running number; all must arrive, each once and in order.
const postScript = (count, batch, everyMs) => `(() => {
  let next = 0;
  const pad = 'x'.repeat(150);
  const post = () => { for (let k = 0; k < ${batch} && next < ${count}; ++k) IPlugSendMsg({ n: next++, pad }); };
  post();
  const timer = setInterval(() => { post(); if (next >= ${count}) clearInterval(timer); }, ${everyMs});
})()`;

function assertAllInOrder(messages, count) {
  assert.equal(messages.length, count, `${messages.length} of ${count} page messages arrived`);
  messages.forEach((m, i) => assert.equal(m.n, i));
}

test('a plug-in that speaks another protocol version is left at once', async (t) => {
  for (const version of ['2', '0', '']) {
    await t.test(`hello "${version}"`, async () => {
      const view = startView();
      try {
        view.send('hello', version);
        await until(() => view.exit(), () => `the view to end (lines ${JSON.stringify(view.lines)})`, 30000);
        assert.notEqual(view.exit().code, 0, 'a refusal is not an ordinary end');
        assert.ok(!view.lines.some((l) => l.verb === 'loaded'));
      } finally {
        await view.end();
      }
    });
  }
});

test('a host that reads nothing for 3 s loses none of the messages the page sent meanwhile', async () => {
  const view = startView();
  try {
    await view.open();
    const from = view.lines.length;
    view.socket.pause();
    // About 3000 messages of 170 bytes over the stall: far more than a socket holds.
    view.send('script', postScript(3000, 100, 100));
    await sleep(3000);
    assert.equal(view.exit(), null, `the view ended while the host was busy: ${view.output()}`);
    view.socket.resume();
    await until(() => view.messages(from).length >= 3000 || view.exit(), 'the page messages', 60000);
    assertAllInOrder(view.messages(from), 3000);
    assert.equal(view.exit(), null);
  } finally {
    await view.end();
  }
});

// A host whose UI thread reads its sockets between other work: 10 ms of every 50.
test('a burst of page messages reaches a host that keeps reading between other work', async () => {
  const view = startView();
  let turns;
  try {
    await view.open();
    const from = view.lines.length;
    turns = setInterval(() => { view.socket.pause(); setTimeout(() => view.socket.resume(), 40); }, 50);
    view.send('script', postScript(2000, 2000, 1000));
    await until(() => view.messages(from).length >= 2000 || view.exit(), 'the page messages', 60000);
    assertAllInOrder(view.messages(from), 2000);
    // And the view still answers.
    const next = view.lines.length;
    view.send('script', 'IPlugSendMsg({ after: true })');
    await view.line('message', next);
    assert.deepEqual(view.messages(next), [{ after: true }]);
  } finally {
    clearInterval(turns);
    view.socket.resume();
    await view.end();
  }
});

test('a web process that dies is replaced: the view asks for its page again and shows it', async () => {
  const view = startView();
  try {
    await view.open();
    await until(() => pageShown('view-before-crash'), 'the page to show');
    const from = view.lines.length;
    await killWebProcess(view);
    await view.line('ready', from);
    await view.load();
    await until(() => pageShown('view-after-crash'), 'the page to show again');
    const next = view.lines.length;
    view.send('script', 'IPlugSendMsg({ alive: true })');
    await view.line('message', next);
    assert.deepEqual(view.messages(next), [{ alive: true }]);
  } finally {
    await view.end();
  }
});

test('a web process that dies three times within a minute ends the view with a reason', async () => {
  const view = startView();
  try {
    await view.open();
    for (let end = 1; end <= 2; ++end) {
      const from = view.lines.length;
      await killWebProcess(view);
      await view.line('ready', from);
      await view.load();
    }
    const from = view.lines.length;
    await killWebProcess(view);
    const failed = view.lines[await view.line('failed', from)];
    assert.match(failed.payload, /web engine .*3 times within a minute/);
    await until(() => view.exit(), 'the view to end');
    assert.notEqual(view.exit().code, 0);
    await until(() => markedProcesses(view.mark).length === 0, () => `nothing left (${markedProcesses(view.mark)})`);
  } finally {
    await view.end();
  }
});

// Watches the screen's top-level windows until stopped: every one that was shown meanwhile.
function watchTopLevels(display) {
  const seen = new Set();
  const timer = setInterval(() => { for (const w of shownTopLevels(display)) seen.add(w); }, 50);
  return { stop() { clearInterval(timer); for (const w of shownTopLevels(display)) seen.add(w); return [...seen]; } };
}

test('a view whose window to embed into does not exist says why and ends, without a window of its own', async () => {
  const before = shownTopLevels(screen.display);
  const watch = watchTopLevels(screen.display);
  // Far above any id the display has handed out.
  const view = startView({ parent: '0x1ffffff0' });
  try {
    view.send('hello', String(protocolVersion));
    const failed = view.lines[await view.line('failed')];
    assert.match(failed.payload, /^the window to show the editor in \(0x1ffffff0\) does not exist$/);
    await until(() => view.exit(), 'the view to end');
    assert.equal(view.exit().code, 1);
    assert.ok(!view.lines.some((l) => l.verb === 'ready'), 'no view was made');
    assert.deepEqual(watch.stop(), before, 'no window of the view on the screen at any time');
  } finally {
    watch.stop();
    await view.end();
  }
});

test('a view whose window goes with the window it is embedded in says why and ends', async () => {
  // Another view in a window of its own plays the host: its window holds the view under test.
  const host = startView({ title: 'embedding host' });
  let view;
  try {
    await host.open();
    const hostWindow = await until(() => {
      try {
        const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^embedding host$'],
          { env: { ...process.env, DISPLAY: screen.display } }).toString().trim().split('\n');
        return ids[0] ? `0x${Number(ids[0]).toString(16)}` : null;
      } catch { return null; }
    }, 'the embedding window on the screen');
    view = startView({ parent: hostWindow });
    await view.open();
    const before = shownTopLevels(screen.display).filter((w) => Number(w) !== Number(hostWindow));
    const watch = watchTopLevels(screen.display);
    process.kill(host.child.pid, 'SIGKILL');
    const failed = view.lines[await view.line('failed')];
    assert.equal(failed.payload, "the editor's window was destroyed");
    await until(() => view.exit(), 'the view to end');
    assert.equal(view.exit().code, 1);
    await until(() => markedProcesses(view.mark).length === 0, () => `the view's processes to end (${markedProcesses(view.mark)})`);
    assert.deepEqual(watch.stop().filter((w) => Number(w) !== Number(hostWindow)), before,
      'the view never showed a window of its own');
    assert.doesNotMatch(view.output(), /CRITICAL|assertion/);
  } finally {
    await host.end();
    await view?.end();
  }
});
