// Drives page_bridge_host through its line protocol without a browser, so that the program and
// the plug-in behind it also run in the sanitizer builds: the page load and its sequence, a page
// message, a preset save, spectrum frames, commands it must refuse, and a clean exit.
//   node protocol_check.mjs <path of page_bridge_host>
import { spawn } from 'node:child_process';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

const program = process.argv[2];
const root = fs.mkdtempSync(path.join(os.tmpdir(), 'vardel-bridge-host-'));
const child = spawn(program, ['--settings-root', root], { stdio: ['pipe', 'pipe', 'inherit'] });
const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
const lines = readline.createInterface({ input: child.stdout, crlfDelay: Infinity })[Symbol.asyncIterator]();

async function nextLine() {
  const { value, done } = await lines.next();
  assert.ok(!done, 'the host answers before it ends');
  return JSON.parse(value);
}

// Sends one command; returns its answer and what the plug-in sent before it.
let nextId = 1;
async function command(op, fields = {}) {
  const id = nextId++;
  child.stdin.write(`${JSON.stringify({ op, id, ...fields })}\n`);
  const sent = [];
  for (;;) {
    const line = await nextLine();
    if (line.id === id) return { answer: line, sent };
    sent.push(line);
  }
}

const kind = (line) => (line.event === 'load' ? 'load' : line.script.slice(0, line.script.indexOf(line.script.startsWith('SAMFD') ? ',' : '(')));
const samfuiSave = (name) => JSON.stringify({ msg: 'SAMFUI', msgTag: 102, ctrlTag: -1, data: Buffer.from(name).toString('base64') });

const timer = setTimeout(() => { child.kill('SIGKILL'); console.error('timed out'); process.exit(1); }, 120_000);
try {
  const started = await nextLine();
  assert.equal(started.event, 'started');
  assert.equal(started.settingsFolder, path.join(root, 'VardelOrvanthe'));

  // Ready: the plug-in loads its own document; the completed load brings the whole sequence.
  const ready = await command('ready');
  assert.deepEqual(ready.sent.map(kind), ['load']);
  assert.match(ready.sent[0].html, /^<!DOCTYPE html/i);
  assert.ok(ready.sent[0].html.endsWith('</html>\n'));
  const loaded = await command('loaded');
  assert.deepEqual(loaded.sent.map(kind), [...Array(6).fill('SCMFD'), ...Array(6).fill('SPVFD'), 'SAMFD(-2', 'SAMFD(200']);

  // A page message: a fractional index is truncated, the value stored.
  await command('message', { json: JSON.stringify({ msg: 'SPVFUI', paramIdx: 2.9, value: 1 }) });
  assert.equal((await command('param', { index: 2 })).answer.plain, 1);

  // A save writes the preset into the settings folder and sends the new list.
  const save = await command('message', { json: samfuiSave('Smoke') });
  assert.deepEqual(save.sent.map(kind), ['SAMFD(200']);
  assert.ok(fs.existsSync(path.join(started.settingsFolder, 'Smoke.fxp')));

  // Audio and idle ticks: one frame per tick.
  await command('process', { seconds: 0.5 });
  assert.deepEqual((await command('tick', { count: 2 })).sent.map(kind), ['SAMFD(90', 'SAMFD(90']);

  // Commands the host refuses are answered as errors, and it carries on.
  for (const [op, fields] of [['bogus', {}], ['process', { seconds: -1 }], ['param', { index: 99 }], ['tick', { count: -1 }], ['message', {}]]) {
    const { answer } = await command(op, fields);
    assert.equal(answer.event, 'error', `${op} ${JSON.stringify(fields)} is refused`);
  }
  child.stdin.write('not json\n');
  assert.equal((await nextLine()).event, 'error');
  assert.equal((await command('param', { index: 0 })).answer.plain, 50);

  child.stdin.end(`${JSON.stringify({ op: 'quit' })}\n`);
  assert.deepEqual(await exited, { code: 0, signal: null });
  console.log('page_bridge_host: protocol checked');
} catch (err) {
  child.kill('SIGKILL');
  console.error(err);
  process.exitCode = 1;
} finally {
  clearTimeout(timer);
  fs.rmSync(root, { recursive: true, force: true });
}
