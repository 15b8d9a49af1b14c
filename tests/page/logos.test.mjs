// The logos are drawn by scripts/make-logos.mjs; the committed files must be what it draws today.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { drawLogos } from '../../scripts/make-logos.mjs';

const pageDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../editor/page');

// Size, colour type and the unfiltered pixel rows of a PNG (compression may differ between zlib
// versions; the pixels may not).
function decodePng(bytes) {
  assert.equal(bytes.subarray(0, 8).toString('hex'), '89504e470d0a1a0a', 'PNG signature');
  let offset = 8, header = null;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString('ascii', offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colour: body[9] };
    if (type === 'IDAT') data.push(body);
    offset += 12 + length;
  }
  return { ...header, pixels: zlib.inflateSync(Buffer.concat(data)) };
}

const expected = { 'plugin-logo.png': [513, 135], 'maker-logo.png': [526, 135] };

test('the committed logos are the drawn ones, at their sizes, with alpha', () => {
  const drawn = drawLogos();
  for (const [name, [width, height]] of Object.entries(expected)) {
    const committed = decodePng(fs.readFileSync(path.join(pageDir, name)));
    const fresh = decodePng(drawn[name]);
    assert.deepEqual([committed.width, committed.height, committed.depth, committed.colour], [width, height, 8, 6], name);
    assert.ok(committed.pixels.equals(fresh.pixels), `${name} differs from what scripts/make-logos draws`);
    // Transparent where nothing is drawn, opaque strokes somewhere.
    const alpha = [];
    for (let y = 0; y < height; ++y) for (let x = 0; x < width; ++x) alpha.push(committed.pixels[y * (width * 4 + 1) + 1 + x * 4 + 3]);
    assert.equal(alpha[0], 0, `${name}: corner transparent`);
    assert.ok(alpha.some((a) => a === 255), `${name}: has opaque pixels`);
  }
});
