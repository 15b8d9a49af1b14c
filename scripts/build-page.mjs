#!/usr/bin/env node
// Builds the editor page: inlines the libraries, fonts, logos, styles and scripts into the markup
// and writes, from that one document,
//   <out>/page.html                          the document itself (the browser tests load it)
//   <out>/generated/editor/editor_page.h     kEditorPageSize and the declaration of EditorPage
//   <out>/generated/editor/editor_page.cpp   EditorPage: the document as base64 text
// The text and the size come out of the same run, so they cannot disagree. The text is written as
// the character codes of an array, not as string literals: MSVC takes none above 64 KB, joined
// pieces included.
//
// Usage: node scripts/build-page.mjs <out-dir>
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const pageDir = path.join(root, 'editor', 'page');
const modules = path.join(root, 'node_modules');

function read(file, encoding = 'utf8') {
  try {
    return fs.readFileSync(file, encoding);
  } catch (err) {
    const hint = file.startsWith(modules) ? ' (run scripts/setup to install the npm packages)' : '';
    throw new Error(`cannot read ${path.relative(root, file)}${hint}: ${err.code || err.message}`);
  }
}

// Text inlined inside a <script> or <style> element must not close that element early.
function inlineSafe(text, element, name) {
  if (new RegExp(`</${element}`, 'i').test(text)) {
    throw new Error(`${name} contains "</${element}" and cannot be inlined`);
  }
  return text;
}

const base64Of = (file) => read(file, null).toString('base64');

// The page's own sources, in the order the document holds them.
const pageScripts = ['parameters.js', 'controls.js', 'main.js', 'chart.js'];

// The tags the plug-in and the page share are written once, in C++: the page gets them as constants
// of the same names in a script ahead of its own. A header's `inline constexpr std::int32_t kName =
// value;` lines are read; a value may name a constant read before it.
const sharedConstantHeaders = [
  ['platform/framework/web_view_editor_delegate.h', ['kNoControlTag']],
  ['editor/message_tags.h', /^kMsgTag/],
];

export function sharedConstants() {
  const known = new Map();
  const wanted = [];
  for (const [header, pick] of sharedConstantHeaders) {
    const text = read(path.join(root, header));
    const pattern = /^inline constexpr std::int32_t (k\w+) = (-?\d+|k\w+);/gm;
    for (const [, name, value] of text.matchAll(pattern)) {
      const number = /^-?\d+$/.test(value) ? Number(value) : known.get(value);
      if (number === undefined) throw new Error(`${header}: ${name} names ${value}, which is not known`);
      known.set(name, number);
      if (Array.isArray(pick) ? pick.includes(name) : pick.test(name)) wanted.push([name, number]);
    }
    const missing = Array.isArray(pick) ? pick.filter((name) => !known.has(name)) : [];
    if (missing.length || wanted.length === 0) throw new Error(`${header}: no ${missing.join(', ') || 'constants'} found`);
  }
  return wanted;
}

function sharedConstantsScript() {
  const lines = sharedConstants().map(([name, value]) => `const ${name} = ${value};`);
  return `// Written by scripts/build-page.mjs from the plug-in's headers.\n"use strict";\n${lines.join('\n')}`;
}

export function buildPage() {
  const styles = read(path.join(pageDir, 'style.css'))
    .replace('@@OXANIUM_WOFF@@', () => base64Of(path.join(modules, '@fontsource/oxanium/files/oxanium-latin-400-normal.woff')))
    .replace('@@TITILLIUM_WOFF2@@', () =>
      base64Of(path.join(modules, '@fontsource/titillium-web/files/titillium-web-latin-400-normal.woff2')));

  const script = (file, name) => `<script>\n${inlineSafe(read(file), 'script', name)}\n</script>`;
  const scripts = [
    script(path.join(modules, 'bootstrap/dist/js/bootstrap.bundle.min.js'), 'bootstrap bundle'),
    script(path.join(modules, 'chart.js/dist/Chart.min.js'), 'Chart.js'),
    `<script>\n${sharedConstantsScript()}\n</script>`,
    ...pageScripts.map((name) => script(path.join(pageDir, name), name)),
  ].join('\n');

  const inserts = {
    BOOTSTRAP_CSS: inlineSafe(read(path.join(modules, 'bootstrap-style/dist/css/bootstrap.min.css')), 'style', 'bootstrap.css'),
    PAGE_CSS: inlineSafe(styles, 'style', 'style.css'),
    PLUGIN_LOGO: `data:image/png;base64,${base64Of(path.join(pageDir, 'plugin-logo.png'))}`,
    MAKER_LOGO: `data:image/png;base64,${base64Of(path.join(pageDir, 'maker-logo.png'))}`,
    SCRIPTS: scripts,
  };

  let html = read(path.join(pageDir, 'page.html'));
  html = html.replace(/@@([A-Z0-9_]+)@@/g, (marker, name) => {
    if (!(name in inserts)) throw new Error(`page.html: unknown marker ${marker}`);
    return inserts[name];
  });
  if (/@@[A-Z0-9_]+@@/.test(styles)) throw new Error('style.css: unknown marker');
  if (!html.endsWith('</html>\n')) throw new Error('page.html must end with </html> and a line feed');
  return Buffer.from(html, 'utf8');
}

// The stored text has no padding: the loader stops at the first character outside the alphabet or
// after kEditorPageSize bytes, whichever comes first.
function cppSources(page) {
  const text = page.toString('base64').replace(/=+$/, '');
  const codes = [...Buffer.from(text, 'ascii'), 0];
  const lines = [];
  for (let i = 0; i < codes.length; i += 24) lines.push(`    ${codes.slice(i, i + 24).join(', ')},`);
  const header = `// Generated by scripts/build-page.mjs from editor/page/. Do not edit.
#pragma once

#include <cstddef>

namespace vardel {

// Size in bytes of the decoded editor page (UTF-8 HTML).
inline constexpr std::size_t kEditorPageSize = ${page.length};

// Length of EditorPage in characters, without its terminating zero.
inline constexpr std::size_t kEditorPageTextLength = ${text.length};

// The editor page as standard base64 text without padding or line breaks, zero-terminated.
extern const char EditorPage[kEditorPageTextLength + 1];

}  // namespace vardel
`;
  const source = `// Generated by scripts/build-page.mjs from editor/page/. Do not edit.
#include "editor/editor_page.h"

namespace vardel {

const char EditorPage[kEditorPageTextLength + 1] = {
${lines.join('\n')}
};

}  // namespace vardel
`;
  return { header, source };
}

function write(file, content) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, content);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const out = process.argv[2];
  if (!out) {
    console.error('usage: node scripts/build-page.mjs <out-dir>');
    process.exit(2);
  }
  try {
    const page = buildPage();
    const { header, source } = cppSources(page);
    write(path.join(out, 'page.html'), page);
    write(path.join(out, 'generated/editor/editor_page.h'), header);
    write(path.join(out, 'generated/editor/editor_page.cpp'), source);
  } catch (err) {
    console.error(`build-page: ${err.message}`);
    process.exit(1);
  }
}
