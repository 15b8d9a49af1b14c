// Draws the two logos of the editor page as PNG files with alpha, from nothing but this file:
//   plugin-logo.png  513 x 135  the plug-in's word mark with a one-line tagline
//   maker-logo.png   526 x 135  the maker's emblem and word mark
// Letters come from a small stroke font on a 4 x 6 grid; strokes are rasterised with analytic
// anti-aliasing (pixel coverage from the distance to the segment), so every run gives the same pixels.
//
// Usage: node scripts/make-logos.mjs [out-dir]   (default: editor/page)
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

// Polylines per glyph, x 0..4 to the right, y 0..6 downwards.
const kGlyphs = {
  A: [[[0, 6], [0, 2], [2, 0], [4, 2], [4, 6]], [[0, 4], [4, 4]]],
  C: [[[4, 1], [3, 0], [1, 0], [0, 1], [0, 5], [1, 6], [3, 6], [4, 5]]],
  D: [[[0, 0], [0, 6], [3, 6], [4, 5], [4, 1], [3, 0], [0, 0]]],
  E: [[[4, 0], [0, 0], [0, 6], [4, 6]], [[0, 3], [3, 3]]],
  G: [[[4, 1], [3, 0], [1, 0], [0, 1], [0, 5], [1, 6], [3, 6], [4, 5], [4, 3], [2, 3]]],
  H: [[[0, 0], [0, 6]], [[4, 0], [4, 6]], [[0, 3], [4, 3]]],
  I: [[[2, 0], [2, 6]]],
  L: [[[0, 0], [0, 6], [4, 6]]],
  M: [[[0, 6], [0, 0], [2, 2.5], [4, 0], [4, 6]]],
  N: [[[0, 6], [0, 0], [4, 6], [4, 0]]],
  O: [[[1, 0], [3, 0], [4, 1], [4, 5], [3, 6], [1, 6], [0, 5], [0, 1], [1, 0]]],
  R: [[[0, 6], [0, 0], [3, 0], [4, 1], [4, 2], [3, 3], [0, 3]], [[2, 3], [4, 6]]],
  S: [[[4, 1], [3, 0], [1, 0], [0, 1], [0, 2], [1, 3], [3, 3], [4, 4], [4, 5], [3, 6], [1, 6], [0, 5]]],
  T: [[[0, 0], [4, 0]], [[2, 0], [2, 6]]],
  U: [[[0, 0], [0, 5], [1, 6], [3, 6], [4, 5], [4, 0]]],
  V: [[[0, 0], [2, 6], [4, 0]]],
  ' ': [],
};
const kAdvance = 5.6; // glyph width 4 plus the letter gap, in grid units

class Canvas {
  constructor(width, height) {
    this.width = width;
    this.height = height;
    this.rgba = new Float64Array(width * height * 4); // premultiplied
  }

  // Composites one colour over the canvas with per-pixel coverage from coverageAt(x, y).
  paint(colour, box, coverageAt) {
    const [r, g, b, a] = colour;
    const x0 = Math.max(0, Math.floor(box[0])), x1 = Math.min(this.width, Math.ceil(box[2]));
    const y0 = Math.max(0, Math.floor(box[1])), y1 = Math.min(this.height, Math.ceil(box[3]));
    for (let y = y0; y < y1; ++y) {
      for (let x = x0; x < x1; ++x) {
        const c = coverageAt(x + 0.5, y + 0.5) * a;
        if (c <= 0) continue;
        const i = (y * this.width + x) * 4;
        const keep = 1 - c;
        this.rgba[i] = r * c + this.rgba[i] * keep;
        this.rgba[i + 1] = g * c + this.rgba[i + 1] * keep;
        this.rgba[i + 2] = b * c + this.rgba[i + 2] * keep;
        this.rgba[i + 3] = c + this.rgba[i + 3] * keep;
      }
    }
  }

  // Thick round-capped strokes along polylines.
  stroke(polylines, width, colour) {
    const segments = [];
    for (const line of polylines) {
      for (let k = 1; k < line.length; ++k) segments.push([...line[k - 1], ...line[k]]);
    }
    if (segments.length === 0) return;
    const half = width / 2;
    const xs = segments.flatMap((s) => [s[0], s[2]]), ys = segments.flatMap((s) => [s[1], s[3]]);
    const box = [Math.min(...xs) - half - 1, Math.min(...ys) - half - 1, Math.max(...xs) + half + 1, Math.max(...ys) + half + 1];
    this.paint(colour, box, (px, py) => {
      let best = Infinity;
      for (const [ax, ay, bx, by] of segments) {
        const dx = bx - ax, dy = by - ay;
        const len2 = dx * dx + dy * dy;
        const t = len2 > 0 ? Math.min(1, Math.max(0, ((px - ax) * dx + (py - ay) * dy) / len2)) : 0;
        const ex = px - (ax + t * dx), ey = py - (ay + t * dy);
        best = Math.min(best, ex * ex + ey * ey);
      }
      return Math.min(1, Math.max(0, half + 0.5 - Math.sqrt(best)));
    });
  }

  png() {
    const row = this.width * 4 + 1;
    const raw = Buffer.alloc(row * this.height);
    for (let y = 0; y < this.height; ++y) {
      raw[y * row] = 0; // filter: none
      for (let x = 0; x < this.width; ++x) {
        const i = (y * this.width + x) * 4, o = y * row + 1 + x * 4;
        const a = this.rgba[i + 3];
        for (let c = 0; c < 3; ++c) raw[o + c] = a > 0 ? Math.round(Math.min(1, this.rgba[i + c] / a) * 255) : 0;
        raw[o + 3] = Math.round(a * 255);
      }
    }
    const ihdr = Buffer.alloc(13);
    ihdr.writeUInt32BE(this.width, 0);
    ihdr.writeUInt32BE(this.height, 4);
    ihdr.set([8, 6, 0, 0, 0], 8); // 8 bits, RGBA, deflate, adaptive filtering, no interlace
    return Buffer.concat([
      Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
      chunk('IHDR', ihdr),
      chunk('IDAT', zlib.deflateSync(raw, { level: 9 })),
      chunk('IEND', Buffer.alloc(0)),
    ]);
  }
}

const kCrcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = kCrcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// Polylines of a text, its top-left corner at (x, y), one grid unit = scale pixels.
function textLines(text, x, y, scale) {
  const lines = [];
  [...text].forEach((ch, n) => {
    const glyph = kGlyphs[ch];
    if (!glyph) throw new Error(`no glyph for ${JSON.stringify(ch)}`);
    for (const line of glyph) lines.push(line.map(([gx, gy]) => [x + (n * kAdvance + gx) * scale, y + gy * scale]));
  });
  return lines;
}

const textWidth = (text, scale) => ((text.length - 1) * kAdvance + 4) * scale;

const kBlack = [0, 0, 0, 1];
const kYellow = [1, 205 / 255, 67 / 255, 1];
const kCyan = [67 / 255, 205 / 255, 1, 1];

// Yellow word mark with a black outline over a spectrum line with three notches, cyan tagline:
// readable on the light and the dark page alike.
function drawPluginLogo() {
  const canvas = new Canvas(513, 135);
  const name = 'ORVANTHE', nameScale = 10.5;
  const nameX = (513 - textWidth(name, nameScale)) / 2;
  const nameLines = textLines(name, nameX, 10, nameScale);
  canvas.stroke(nameLines, 12, kBlack);
  canvas.stroke(nameLines, 7, kYellow);

  const spectrum = [[14, 90]];
  for (const [centre, depth] of [[150, 10], [262, 16], [380, 8]]) {
    spectrum.push([centre - 18, 90], [centre - 5, 90 + depth], [centre + 5, 90 + depth], [centre + 18, 90]);
  }
  spectrum.push([499, 90]);
  canvas.stroke([spectrum], 5, kBlack);
  canvas.stroke([spectrum], 2.5, kYellow);

  const tagline = 'LEARNS AND TAMES RESONANCES', tagScale = 3;
  const tagLines = textLines(tagline, (513 - textWidth(tagline, tagScale)) / 2, 108, tagScale);
  canvas.stroke(tagLines, 4.5, kBlack);
  canvas.stroke(tagLines, 2.2, kCyan);
  return canvas;
}

// A hexagon holding a V, beside the maker's name; all black so the dark page can invert it.
function drawMakerLogo() {
  const canvas = new Canvas(526, 135);
  const cx = 70, cy = 67.5, radius = 56;
  const hexagon = Array.from({ length: 7 }, (_, k) => {
    const angle = Math.PI / 6 + (k * Math.PI) / 3;
    return [cx + radius * Math.cos(angle), cy + radius * Math.sin(angle)];
  });
  canvas.stroke([hexagon], 8, kBlack);
  canvas.stroke([[[cx - 24, cy - 28], [cx, cy + 30], [cx + 24, cy - 28]]], 10, kBlack);
  canvas.stroke([[[cx - 38, cy - 6], [cx - 16, cy - 6]], [[cx + 16, cy - 6], [cx + 38, cy - 6]]], 4, kBlack);

  const name = 'VARDEL', scale = 11;
  canvas.stroke(textLines(name, 150 + (376 - textWidth(name, scale)) / 2, cy - 3 * scale, scale), 9, kBlack);
  return canvas;
}

export function drawLogos() {
  return { 'plugin-logo.png': drawPluginLogo().png(), 'maker-logo.png': drawMakerLogo().png() };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
  const out = process.argv[2] || path.join(root, 'editor', 'page');
  fs.mkdirSync(out, { recursive: true });
  for (const [name, png] of Object.entries(drawLogos())) fs.writeFileSync(path.join(out, name), png);
}
