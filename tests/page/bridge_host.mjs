// Runs page_bridge_host (the real plug-in behind its editor bridge) and joins it to a page in
// Chromium: the page's IPlugSendMsg posts to the plug-in, and every script and document the plug-in
// hands its web view is run in, or loaded into, the page, in the order the plug-in sent them.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { pathToFileURL } from 'node:url';
import { buildDir } from './harness.mjs';

export const hostProgram = path.join(buildDir, 'tests', 'page', 'bridge_host', 'page_bridge_host');

// No command of the tests takes this long, even in a slow build; a hang fails instead of stalling.
const kCommandTimeoutMs = 60_000;

export class BridgeHost {
  // Starts the program with a fresh settings root; resolves once it has reported its set-up.
  static async start() {
    if (!fs.existsSync(hostProgram)) throw new Error(`${hostProgram} is missing: build the project first`);
    const host = new BridgeHost();
    await host.#begin();
    return host;
  }

  constructor() {
    this.settingsRoot = fs.mkdtempSync(path.join(os.tmpdir(), 'vardel-e2e-'));
    this.page = null;            // the Playwright page the plug-in's scripts run in
    this.pageFile = path.join(this.settingsRoot, 'loaded-page.html');
    this.loads = 0;              // documents the plug-in loaded into its view
    this.scripts = [];           // every script the plug-in ran, in order
    this.scriptErrors = [];      // scripts that threw in the page
    this.posted = [];            // what the page posted, parsed
    this.bridgeErrors = [];      // refused page messages or load reports, damaged lines
    this.stderr = '';
    this.#nextId = 1;
    this.#pending = new Map();
    this.#chain = Promise.resolve();
  }

  #process = null;
  #nextId;
  #pending;
  #chain;
  #started = null;
  #exited = null;

  async #begin() {
    this.#process = spawn(hostProgram, ['--settings-root', this.settingsRoot], { stdio: ['pipe', 'pipe', 'pipe'] });
    this.#process.stderr.on('data', (chunk) => { this.stderr += chunk; });
    // A write after the program has ended fails; the exit itself is what reports it.
    this.#process.stdin.on('error', () => {});
    this.#exited = new Promise((resolve) => this.#process.on('exit', (code, signal) => resolve({ code, signal })));
    this.#exited.then(({ code, signal }) => this.#failAll(new Error(`page_bridge_host exited (${code ?? signal}): ${this.stderr}`)));
    const started = new Promise((resolve) => { this.#started = resolve; });
    const lines = readline.createInterface({ input: this.#process.stdout, crlfDelay: Infinity });
    // Lines are handled one after another: a command's answer resolves only after every script
    // sent before it has run in the page.
    lines.on('line', (line) => {
      this.#chain = this.#chain.then(() => this.#handle(line)).catch((err) => this.bridgeErrors.push(String(err)));
    });
    this.started = await withTimeout(started, 'the host to start', () => this.stderr);
    this.settingsFolder = this.started.settingsFolder;
  }

  async #handle(line) {
    const message = JSON.parse(line);
    switch (message.event) {
      case 'started':
        this.#started(message);
        break;
      case 'script':
        this.scripts.push(message.script);
        if (!this.page) break; // no page yet: as a web view that has none, nothing runs
        try {
          await this.page.evaluate(message.script);
        } catch (err) {
          this.scriptErrors.push({ script: message.script.slice(0, 200), error: String(err) });
        }
        break;
      case 'load':
        ++this.loads;
        if (!this.page) break;
        // A fresh document, as every load of the real view is; then the completed load goes back.
        fs.writeFileSync(this.pageFile, message.html);
        await this.page.goto(pathToFileURL(this.pageFile).href, { waitUntil: 'load' });
        this.#send('loaded').catch((err) => this.bridgeErrors.push(String(err)));
        break;
      case 'done':
      case 'error': {
        const waiter = this.#pending.get(message.id);
        this.#pending.delete(message.id);
        if (!waiter) break;
        if (message.event === 'done') waiter.resolve(message);
        else waiter.reject(new Error(`page_bridge_host: ${message.what}`));
        break;
      }
      default:
        break;
    }
  }

  #failAll(error) {
    for (const waiter of this.#pending.values()) waiter.reject(error);
    this.#pending.clear();
  }

  #send(op, fields = {}) {
    const id = this.#nextId++;
    const answer = new Promise((resolve, reject) => this.#pending.set(id, { resolve, reject }));
    this.#process.stdin.write(`${JSON.stringify({ op, id, ...fields })}\n`);
    return answer;
  }

  // Sends one command and waits for its answer (and so for every script sent before it).
  command(op, fields = {}) {
    return withTimeout(this.#send(op, fields), `the answer to ${op}`, () => this.stderr);
  }

  // Joins the page: before its scripts run, IPlugSendMsg forwards each message to the plug-in.
  async attach(page) {
    this.page = page;
    await page.exposeFunction('__vardelPostToPlugin', (json) => {
      this.posted.push(JSON.parse(json));
      this.#send('message', { json }).catch((err) => this.bridgeErrors.push(String(err)));
    });
    await page.addInitScript(() => {
      window.__vardelPosted = 0;
      window.IPlugSendMsg = (message) => {
        ++window.__vardelPosted;
        window.__vardelPostToPlugin(JSON.stringify(message));
      };
    });
  }

  // Waits until the plug-in has handled everything the page has posted so far (and the page has
  // run what the plug-in answered).
  async settle() {
    const postedByPage = await this.page.evaluate(() => window.__vardelPosted);
    const deadline = Date.now() + kCommandTimeoutMs;
    while (this.posted.length < postedByPage) {
      if (Date.now() > deadline) throw new Error('the page\'s messages never reached the plug-in');
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
    await this.command('tick', { count: 0 });
  }

  async param(index) {
    const { plain, normalized } = await this.command('param', { index });
    return { plain, normalized };
  }

  async stop() {
    if (this.#process.exitCode === null && this.#process.signalCode === null) {
      this.#process.stdin.end(`${JSON.stringify({ op: 'quit' })}\n`);
      const timer = setTimeout(() => this.#process.kill('SIGKILL'), 10_000);
      await this.#exited;
      clearTimeout(timer);
    }
    this.exit = await this.#exited;
    fs.rmSync(this.settingsRoot, { recursive: true, force: true });
    return this.exit;
  }
}

async function withTimeout(promise, what, details) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}: ${details()}`)), kCommandTimeoutMs);
  });
  try {
    return await Promise.race([promise, timeout]);
  } finally {
    clearTimeout(timer);
  }
}
