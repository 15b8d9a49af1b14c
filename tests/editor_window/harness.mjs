// The editor in a real X11 window: a virtual display (Xvfb), the test host vardel-editor-demo that
// loads the real bundle and opens its editor, pointer and keyboard input through XTest (xdotool),
// and screenshots of the display (ImageMagick's import), read back as raw pixels.
//
// The view program reports the page's element boxes to a file when VARDEL_EDITOR_VIEW_GEOMETRY
// names one; tests use them only to know where to point, and judge by pixels and by what the
// plug-in and the host report.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
export const buildDir = process.env.VARDEL_BUILD_DIR ?? path.join(root, 'build');
export const bundle = path.join(buildDir, 'VardelOrvanthe.vst3');
export const moduleFile = path.join(bundle, 'Contents', `${os.arch() === 'x64' ? 'x86_64' : os.arch()}-linux`, 'VardelOrvanthe.so');
const demoProgram = process.env.VARDEL_EDITOR_DEMO ?? path.join(buildDir, 'host', 'vardel-editor-demo');
export const artifactDir = path.join(buildDir, 'artifacts', 'editor-window');

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls check() until it returns something truthy; throws with what after timeoutMs. The deadlines
// are generous: on a loaded machine (tests side by side) WebKit may take many seconds to start.
export async function until(check, what, timeoutMs = 60000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const result = await check();
    if (result) return result;
    if (Date.now() > end) throw new Error(`timed out waiting for ${typeof what === 'function' ? what() : what}`);
    await sleep(100);
  }
}

// A virtual display of its own, so tests can run side by side. It must not reset when its last
// client leaves (an X server's default): a program that connects meanwhile, such as the next test's
// host, would be refused.
export async function startDisplay() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1200x24', '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let stderr = '';
  xvfb.stderr.on('data', (d) => { stderr += d; });
  const number = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(text.trim());
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${stderr}`)));
  });
  const display = `:${number}`;
  return {
    display,
    xdotool: (...args) => execFileSync('xdotool', args.map(String), { env: { ...process.env, DISPLAY: display } }),
    // The whole screen as raw RGB, and as a PNG among the artifacts.
    screenshot(name) {
      fs.mkdirSync(artifactDir, { recursive: true });
      // Read back from a file of this run's own: runs side by side share the artifact folder.
      const file = path.join(artifactDir, `.${name}-${process.pid}.png`);
      execFileSync('import', ['-display', display, '-window', 'root', file]);
      const rgb = execFileSync('convert', [file, '-depth', '8', 'rgb:-'], { maxBuffer: 64 << 20 });
      const size = execFileSync('identify', ['-format', '%w %h', file]).toString().split(' ').map(Number);
      fs.renameSync(file, path.join(artifactDir, `${name}.png`));
      return new Screen(rgb, size[0], size[1]);
    },
    close() { xvfb.kill('SIGTERM'); },
  };
}

export class Screen {
  constructor(rgb, width, height) { Object.assign(this, { rgb, width, height }); }
  pixel(x, y) {
    const i = 3 * (Math.round(y) * this.width + Math.round(x));
    return [this.rgb[i], this.rgb[i + 1], this.rgb[i + 2]];
  }
  // How many pixels of the box satisfy test([r, g, b]).
  count(box, test) {
    let n = 0;
    for (let y = Math.floor(box.y); y < box.y + box.h; ++y)
      for (let x = Math.floor(box.x); x < box.x + box.w; ++x) if (test(this.pixel(x, y))) ++n;
    return n;
  }
  // The share of the box's pixels that differ from the other screen's.
  difference(other, box) {
    let n = 0;
    for (let y = Math.floor(box.y); y < box.y + box.h; ++y)
      for (let x = Math.floor(box.x); x < box.x + box.w; ++x) {
        const a = this.pixel(x, y), b = other.pixel(x, y);
        if (Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]) + Math.abs(a[2] - b[2]) > 30) ++n;
      }
    return n / (box.w * box.h);
  }
}

// Every process that carries this run's mark in its environment: the demo host and whatever it
// started (the view program, WebKit's processes).
export function markedProcesses(mark) {
  const found = [];
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const environ = fs.readFileSync(`/proc/${pid}/environ`, 'latin1');
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'latin1');
      if (environ.includes(`VARDEL_TEST_MARK=${mark}\0`) && !/\) Z /.test(stat)) found.push(Number(pid));
    } catch { /* gone meanwhile, or not ours */ }
  }
  return found;
}

// The editor view programs a process has started that are still running (not yet reaped zombies).
export function viewPrograms(parentPid) {
  const found = [];
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'latin1');
      const [, name, state, ppid] = stat.match(/^\d+ \((.*)\) (\S) (\d+)/);
      if (Number(ppid) === parentPid && name === 'vardel-editor-v' && state !== 'Z') found.push(Number(pid));
    } catch { /* gone meanwhile */ }
  }
  return found;
}

// The test host with its own settings folder; lines it prints are kept and can be waited for.
// bundlePath loads another copy of the bundle. With ignoreSigchld the host starts with SIGCHLD
// ignored, as some hosts run (perl sets the disposition, which exec keeps).
export async function startDemo(screen, { instances = 1, args = [], bundlePath = bundle, ignoreSigchld = false } = {}) {
  const settings = fs.mkdtempSync(path.join(os.tmpdir(), 'vardel-editor-window-'));
  const geometryFile = path.join(settings, 'geometry.json');
  const mark = `${process.pid}-${Math.random().toString(36).slice(2)}`;
  const hostArgs = ['--bundle', bundlePath, '--instances', String(instances), ...args];
  const [program, programArgs] = ignoreSigchld
    ? ['perl', ['-e', '$SIG{CHLD} = "IGNORE"; exec @ARGV or die "exec: $!"', demoProgram, ...hostArgs]]
    : [demoProgram, hostArgs];
  const child = spawn(program, programArgs, {
    stdio: ['pipe', 'pipe', 'pipe'],
    env: { ...process.env, DISPLAY: screen.display, XDG_DATA_HOME: settings, VARDEL_EDITOR_VIEW_GEOMETRY: geometryFile,
      VARDEL_TEST_MARK: mark },
  });
  const lines = [];
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  let outputEnded = false;
  readline.createInterface({ input: child.stdout }).on('line', (line) => lines.push(line)).on('close', () => { outputEnded = true; });
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  const demo = {
    child, lines, mark, settings, geometryFile, exited,
    stderr: () => stderr,
    send(command) { child.stdin.write(`${command}\n`); },
    // The first line after index `from` that matches. A host that has ended prints nothing more:
    // waiting for it then fails at once, with what the host said.
    async line(pattern, from = 0, timeoutMs = 60000) {
      return until(() => {
        const found = lines.slice(from).find((l) => pattern.test(l));
        if (found || !outputEnded || (child.exitCode === null && child.signalCode === null)) return found;
        throw new Error(`the host ended (${child.exitCode ?? child.signalCode}) before a line like ${pattern}: ${stderr}`);
      }, () => `a line like ${pattern} (stderr: ${stderr})`, timeoutMs);
    },
    async ask(command, pattern) {
      const from = lines.length;
      demo.send(command);
      return demo.line(pattern, from);
    },
    geometry() {
      try { return JSON.parse(fs.readFileSync(geometryFile, 'utf8')); } catch { return null; }
    },
    async box(id, instance = 0) {
      const g = await until(() => { const g = demo.geometry(); return g?.boxes?.[id] ? g : null; }, `the box of ${id}`);
      const b = g.boxes[id];
      // The demo places instance i's window at 20 + 40 i on the screen.
      const origin = 20 + 40 * instance;
      return { ...b, x: b.x + origin, y: b.y + origin, cx: b.x + origin + b.w / 2, cy: b.y + origin + b.h / 2 };
    },
    async quit() {
      if (child.exitCode === null) {
        demo.send('quit');
        const timer = setTimeout(() => child.kill('SIGKILL'), 10000);
        await exited;
        clearTimeout(timer);
      }
      fs.rmSync(settings, { recursive: true, force: true });
    },
  };
  await demo.line(/^started /);
  return demo;
}

// The windows shown directly on the screen (children of the root window that are viewable), by id,
// in stacking order. Without a window manager each program's top-level window is one of them.
export function shownTopLevels(display) {
  const run = (...args) => execFileSync('xwininfo', ['-display', display, ...args]).toString();
  const ids = [...run('-root', '-children').matchAll(/^\s+(0x[0-9a-f]+) /gm)].map((m) => m[1]);
  return ids.filter((id) => {
    try { return /Map State: IsViewable/.test(run('-id', id)); } catch { return false; /* gone meanwhile */ }
  });
}
