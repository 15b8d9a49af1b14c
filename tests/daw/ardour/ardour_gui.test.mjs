// The editor in Debian's Ardour 7 with its GUI, as a Linux user runs it: a virtual display with a
// window manager (openbox), Ardour's Dummy audio backend, and a session whose one track holds the
// plug-in with its window marked open, so Ardour opens the plug-in's window (and the editor in it)
// when it loads the session. Judged by the X11 window tree (which X client's window lies inside
// which), the view program's page report (VARDEL_EDITOR_VIEW_GEOMETRY), the answers of Ardour's
// GUI thread to window-manager pings, and the processes left. Screenshots and Ardour's log go to
// build/artifacts/daw-ardour.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildDir, bundle, markedProcesses, sleep, startDisplay, until } from '../../editor_window/harness.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const artifactDir = path.join(buildDir, 'artifacts', 'daw-ardour');
const listXWindows = process.env.VARDEL_LIST_X_WINDOWS ?? path.join(buildDir, 'tests', 'daw', 'ardour', 'list-x-windows');
const pingXClient = process.env.VARDEL_PING_X_CLIENT ?? path.join(buildDir, 'tests', 'daw', 'ardour', 'ping-x-client');
// What the user waits at most for the editor to be back inside Ardour after its program ended.
const kComeBackMs = 5000;
// Ardour's GUI thread answers within this while the view is stopped; today's stall is ~7 s, and a
// loaded machine (tests side by side) delays an answer by far less.
const kLongestAnswerMs = 2000;
// The X server gives each client ids under its own base: the bits above Xvfb's resource-id mask.
const clientBase = (id) => Math.floor(id / 0x200000);

let screen, windowManager, ardour, work, mark, geometryFile, log;
const times = {};

function shot(name) {
  fs.mkdirSync(artifactDir, { recursive: true });
  try {
    execFileSync('import', ['-display', screen.display, '-window', 'root', path.join(artifactDir, `${name}.png`)]);
  } catch { /* a picture is a help, not a result */ }
}

// Ardour, openbox and the plug-in keep their settings under the private home, whatever the
// caller's XDG folders are.
function environment(extra = {}) {
  const home = path.join(work, 'home');
  return { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local', 'share'), XDG_CACHE_HOME: path.join(home, '.cache'),
    DISPLAY: screen.display, ...extra };
}

// The processes directly under a parent: pid, short name and state.
function childrenOf(parent) {
  const found = [];
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const [, name, state, ppid] = fs.readFileSync(`/proc/${pid}/stat`, 'latin1').match(/^\d+ \((.*)\) (\S) (\d+)/);
      if (Number(ppid) === parent && state !== 'Z') found.push({ pid: Number(pid), name, state });
    } catch { /* gone meanwhile */ }
  }
  return found;
}
const viewPrograms = () => childrenOf(ardour.pid).filter((p) => p.name === 'vardel-editor-v').map((p) => p.pid);
const webProcesses = (view) => childrenOf(view).filter((p) => p.name === 'WebKitWebProces').map((p) => p.pid);

// The editor as the display shows it: Ardour's plug-in window, the view programs' windows inside it
// and those that stand anywhere else.
function editorState() {
  const windows = new Map();
  for (const line of execFileSync(listXWindows, { env: environment() }).toString().split('\n')) {
    const m = line.match(/^(0x[0-9a-f]+) (0x[0-9a-f]+) ([01]) (\d+) (\d+) (\d+) ?(.*)$/);
    if (m) windows.set(Number(m[1]), { id: Number(m[1]), parent: Number(m[2]), viewable: m[3] === '1',
      w: Number(m[4]), h: Number(m[5]), pid: Number(m[6]), name: m[7] });
  }
  const plugin = [...windows.values()].find((w) => /VardelOrvanthe.*\[VST3\]/.test(w.name) && w.pid === ardour.pid);
  const views = viewPrograms();
  const viewClients = new Set([...windows.values()].filter((w) => views.includes(w.pid)).map((w) => clientBase(w.id)));
  const inside = (w, ancestor) => {
    for (let p = w.parent; p; p = windows.get(p)?.parent) if (p === ancestor) return true;
    return false;
  };
  // A view's window that shows something: mapped in a mapped chain, more than a placeholder pixel.
  const shown = [...windows.values()].filter((w) => viewClients.has(clientBase(w.id)) && w.viewable && w.w > 1 && w.h > 1);
  const embedded = plugin ? shown.filter((w) => inside(w, plugin.id) && w.w >= 200 && w.h >= 200) : [];
  const stray = shown.filter((w) => !plugin || !inside(w, plugin.id));
  // A view's outermost window inside the plug-in window that is not the size of the window it lies
  // in: Ardour clips it there, and the edge of the page is cut off (or the window shows bare).
  const misfit = embedded.filter((w) => !viewClients.has(clientBase(w.parent))).filter((w) => {
    const holder = windows.get(w.parent);
    return holder && (holder.w !== w.w || holder.h !== w.h);
  }).map((w) => ({ ...w, holder: windows.get(w.parent) }));
  return { plugin, views, embedded, stray, misfit };
}

const describe = (s) => {
  const plugin = s.plugin ? `Ardour's plug-in window 0x${s.plugin.id.toString(16)} is ${s.plugin.w}x${s.plugin.h}`
    : 'Ardour shows no plug-in window';
  const stray = s.stray.map((w) => `0x${w.id.toString(16)} "${w.name}" ${w.w}x${w.h}`).join(', ');
  return `${plugin}; view programs ${JSON.stringify(s.views)}; view windows inside it: ${s.embedded.length}` +
    `; view windows standing on their own: ${stray || 'none'}`;
};

// The page in some view shows the plug-in's values again (the report file was removed before).
const pageReported = () => {
  try { return Boolean(JSON.parse(fs.readFileSync(geometryFile, 'utf8'))?.boxes?.['effect-amount-val']?.value); } catch { return false; }
};

// After something ended the editor's program: the editor is back inside the same plug-in window
// within kComeBackMs, its page is shown again, and no window of a view stands on its own.
async function expectEditorBack(t, { plugin, started, name }) {
  let state = editorState();
  while (state.embedded.length === 0 && Date.now() - started <= kComeBackMs) {
    await sleep(50);
    state = editorState();
  }
  const back = Date.now() - started;
  shot(name);
  assert.ok(state.embedded.length > 0, `the editor is not back inside Ardour's plug-in window ${kComeBackMs} ms after ` +
    `its program ended: ${describe(state)}`);
  assert.equal(state.plugin.id, plugin, 'Ardour opened another plug-in window');
  assert.deepEqual(state.stray, [], `a window of the view stands on its own: ${describe(state)}`);
  times[name] = back;
  t.diagnostic(`${name}: the editor is back inside Ardour's plug-in window after ${back} ms`);
  await until(pageReported, () => `the page shown again (${describe(editorState())})`);
  times[`${name}-page`] = Date.now() - started;
  t.diagnostic(`${name}: the page shows the plug-in's values again after ${times[`${name}-page`]} ms`);
  state = editorState();
  shot(`${name}-page`);
  assert.ok(state.embedded.length > 0 && state.plugin.id === plugin, `the page came back, not inside: ${describe(state)}`);
  assert.deepEqual(state.stray, [], `a window of the view stands on its own: ${describe(state)}`);
  assert.deepEqual(state.misfit.map((w) => `${w.w}x${w.h} in ${w.holder.w}x${w.holder.h}`), [],
    'the view\'s window is the size of the editor\'s window it lies in');
}

// A private home for Ardour and openbox: Ardour's configuration (no first-run wizard, the Dummy
// backend started without asking), its plug-in cache and ~/.vst3 with this build's bundle.
function prepareHome() {
  const home = path.join(work, 'home');
  const config = path.join(home, '.config', 'ardour7');
  fs.mkdirSync(path.join(home, '.vst3'), { recursive: true });
  fs.mkdirSync(config, { recursive: true });
  fs.cpSync(bundle, path.join(home, '.vst3', path.basename(bundle)), { recursive: true });
  // Ardour takes VST3 plug-ins from its cache only, and only a cache entry written in a later second
  // than the module counts; its scanner (run as Ardour's own wrapper runs its programs) writes it.
  execFileSync('find', [path.join(home, '.vst3'), '-exec', 'touch', '-d', '1 hour ago', '{}', '+']);
  execFileSync('/usr/lib/ardour7/ardour-vst3-scanner', ['-q', '-f', path.join(home, '.vst3', path.basename(bundle))], {
    env: environment({ LD_LIBRARY_PATH: '/usr/lib/ardour7', ARDOUR_DATA_PATH: '/usr/share/ardour7',
      ARDOUR_CONFIG_PATH: '/etc/ardour7', ARDOUR_DLL_PATH: '/usr/lib/ardour7' }),
  });
  // ".a7" tells Ardour 7 it ran here before. The Dummy backend is hidden in the GUI by default.
  fs.writeFileSync(path.join(config, '.a7'), '');
  fs.writeFileSync(path.join(config, 'config'), `<?xml version="1.0" encoding="UTF-8"?>
<Ardour version="7.3.0">
  <Config>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device=""
               sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0"
               lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="No MIDI I/O"
               lru="${Math.floor(Date.now() / 1000)}">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
`);
}

// The session, made headless; then its plug-in window marked open as Ardour's GUI saves it
// ("P-<route id>-<processor id>" in the session's UI state).
function prepareSession() {
  const dir = path.join(work, 'session');
  const out = execFileSync('timeout', ['120', 'ardour7-lua', path.join(here, 'make_gui_session.lua')], {
    env: environment({ VARDEL_ARDOUR_SESSION: dir }), stdio: ['ignore', 'pipe', 'pipe'],
  }).toString();
  const route = out.match(/^route (\S+)$/m)?.[1];
  const processor = out.match(/^processor (\S+)$/m)?.[1];
  assert.ok(route && processor, `the session was not made: ${out}`);
  const file = path.join(dir, 'editor.ardour');
  const xml = fs.readFileSync(file, 'utf8');
  assert.ok(!xml.includes('<UI'), 'the headless session already has GUI state');
  fs.writeFileSync(file, xml.replace('</Session>', `  <Extra>
    <UI>
      <Window name="P-${route}-${processor}" visible="1" x-off="200" y-off="150" custom-ui="1"/>
    </UI>
  </Extra>
</Session>`));
  return file;
}

before(async () => {
  screen = await startDisplay();
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'vardel-ardour-gui-'));
  fs.rmSync(artifactDir, { recursive: true, force: true });
  fs.mkdirSync(artifactDir, { recursive: true });
  prepareHome();
  windowManager = spawn('openbox', ['--sm-disable'], { env: environment(), stdio: 'ignore' });
  await until(() => /window id/.test(execFileSync('xprop', ['-root', '-display', screen.display, '_NET_SUPPORTING_WM_CHECK'])
    .toString()), 'openbox managing the display');
  const session = prepareSession();
  mark = `${process.pid}-${Math.random().toString(36).slice(2)}`;
  geometryFile = path.join(work, 'geometry.json');
  log = fs.openSync(path.join(artifactDir, 'ardour.log'), 'w');
  // -n: no splash, -a: no announcements from the network.
  ardour = spawn('ardour', ['-n', '-a', session], {
    env: environment({ VARDEL_TEST_MARK: mark, VARDEL_EDITOR_VIEW_GEOMETRY: geometryFile }),
    stdio: ['ignore', log, log],
  });
  ardour.exited = new Promise((resolve) => ardour.on('exit', (code, signal) => resolve({ code, signal })));
});

after(async () => {
  for (const view of ardour ? viewPrograms() : []) try { process.kill(view, 'SIGCONT'); } catch { /* gone */ }
  if (ardour && ardour.exitCode === null && ardour.signalCode === null) {
    ardour.kill('SIGKILL');
    await ardour.exited;
  }
  for (const pid of mark ? markedProcesses(mark) : []) try { process.kill(pid, 'SIGKILL'); } catch { /* gone */ }
  windowManager?.kill('SIGTERM');
  screen?.close();
  if (log !== undefined) fs.closeSync(log);
  if (Object.keys(times).length) fs.writeFileSync(path.join(artifactDir, 'times.json'), `${JSON.stringify(times, null, 2)}\n`);
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

let plugin;

test('Ardour opens the plug-in window of the session with the editor inside it', async () => {
  // Ardour starts slowly on a loaded machine, and WebKit after it.
  const state = await until(() => {
    if (ardour.exitCode !== null || ardour.signalCode !== null) throw new Error('Ardour ended while starting');
    const s = editorState();
    return s.embedded.length > 0 && pageReported() ? s : null;
  }, () => `the editor inside Ardour's plug-in window (${describe(editorState())})`, 180000);
  shot('opened');
  plugin = state.plugin.id;
  assert.deepEqual(state.stray, [], `a window of the view stands on its own: ${describe(state)}`);
  assert.equal(state.views.length, 1);
});

test("after WebKit's web process is killed, the editor comes back inside the same plug-in window", async (t) => {
  const [view] = viewPrograms();
  assert.ok(view, 'no view program runs');
  const [web] = await until(() => { const w = webProcesses(view); return w.length ? w : null; }, 'a web process of the view');
  fs.rmSync(geometryFile, { force: true });
  const started = Date.now();
  process.kill(web, 'SIGKILL');
  await until(() => !webProcesses(view).includes(web), 'the killed web process reaped');
  await expectEditorBack(t, { plugin, started, name: 'web-process-killed' });
  const now = viewPrograms();
  assert.ok(now.some((v) => webProcesses(v).length > 0), 'no web process runs the page again');
});

test('after its view program is killed, the editor comes back inside the same plug-in window', async (t) => {
  const [view] = viewPrograms();
  assert.ok(view, 'no view program runs');
  fs.rmSync(geometryFile, { force: true });
  const started = Date.now();
  process.kill(view, 'SIGKILL');
  await until(() => !viewPrograms().includes(view), 'the killed view program reaped');
  await expectEditorBack(t, { plugin, started, name: 'view-killed' });
});

test("with the view stopped for 10 s, Ardour's GUI keeps answering", async (t) => {
  const [view] = viewPrograms();
  assert.ok(view, 'no view program runs');
  // The measure itself: Ardour answers pings at once while nothing holds it.
  const idle = Number(execFileSync(pingXClient, [String(plugin), '1000'], { env: environment() }).toString()
    .match(/^longest (\S+)$/m)[1]);
  assert.ok(idle < kLongestAnswerMs, `Ardour's GUI answers slowly even with the view running: ${idle} ms`);

  process.kill(view, 'SIGSTOP');
  let pings;
  try {
    pings = await new Promise((resolve, reject) => {
      const ping = spawn(pingXClient, [String(plugin), '10000'], { env: environment() });
      let out = '';
      ping.stdout.on('data', (d) => { out += d; });
      ping.on('error', reject);
      ping.on('exit', () => resolve(out));
    });
    shot('view-stopped');
  } finally {
    try { process.kill(view, 'SIGCONT'); } catch { /* given up and reaped meanwhile */ }
  }
  const longest = Number(pings.match(/^longest (\S+)$/m)[1]);
  const answered = pings.split('\n').filter((l) => l.startsWith('answered')).length;
  times['longest-answer-with-view-stopped'] = longest;
  t.diagnostic(`with the view stopped: ${answered} pings answered, the longest after ${longest} ms (idle ${idle} ms)`);
  assert.ok(!/^unanswered/m.test(pings) && longest < kLongestAnswerMs,
    `Ardour's GUI did not answer for ${longest} ms while the view was stopped`);

  // Whatever the plug-in made of the stopped view (kept or given up and started anew), the editor
  // is inside Ardour's window afterwards and nowhere else.
  const state = await until(() => { const s = editorState(); return s.embedded.length > 0 ? s : null; },
    () => `the editor inside Ardour's plug-in window after the stop (${describe(editorState())})`);
  shot('view-continued');
  assert.equal(state.plugin.id, plugin, 'Ardour opened another plug-in window');
  assert.deepEqual(state.stray, [], `a window of the view stands on its own: ${describe(state)}`);
});

test('Ardour quits cleanly when asked and leaves no process of the editor behind', async () => {
  // The user's way: Session > Quit (Ctrl+Q) in Ardour's main window; where Ardour asks about an
  // unsaved session, its default answer "Save and quit" (the session is this run's own).
  const visible = (name) => {
    try {
      return execFileSync('xdotool', ['search', '--all', '--onlyvisible', '--pid', String(ardour.pid), '--name', name],
        { env: environment() }).toString().trim().split('\n')[0];
    } catch { return null; }
  };
  const running = () => ardour.exitCode === null && ardour.signalCode === null;
  const main = visible(' - Ardour$');
  assert.ok(main, "Ardour's main window is not shown");
  execFileSync('xdotool', ['windowactivate', '--sync', main, 'key', 'ctrl+q'], { env: environment() });
  const question = await until(() => !running() || visible('^Unsaved Session$'), 'Ardour ending or asking about saving');
  if (running()) {
    shot('quit-asked');
    execFileSync('xdotool', ['windowactivate', '--sync', question, 'key', 'Return'], { env: environment() });
  }
  let timer;
  const result = await Promise.race([ardour.exited, new Promise((resolve) => { timer = setTimeout(resolve, 60000, null); })]);
  clearTimeout(timer);
  shot('quit');
  assert.ok(result, 'Ardour did not end within a minute of being asked to quit');
  assert.deepEqual(result, { code: 0, signal: null }, 'Ardour did not end cleanly');
  // WebKit's processes notice the end of their view a moment later.
  await until(() => markedProcesses(mark).length === 0, () => `the editor's processes gone (left: ${
    markedProcesses(mark).map((p) => {
      try { return `${p} ${fs.readFileSync(`/proc/${p}/comm`, 'latin1').trim()}`; } catch { return String(p); }
    }).join(', ')})`, 15000);
});
